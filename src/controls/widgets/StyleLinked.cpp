/*
 * Clears a link's style set when that very set is removed, leaving no dangling pointer.
 */
#include "controls/widgets/StyleLinked.h"

void unbindRemovedSet(TStyleLink *link, Component *component, Component::Operation operation)
{
    if (operation != Component::opRemove || !link || !link->StyleSet())
        return;
    if (static_cast<Component *>(link->StyleSet()) == component)
        link->setStyleSet(nullptr);
}
