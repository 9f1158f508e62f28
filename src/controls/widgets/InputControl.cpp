/*
 * Gives the focus back to a control and decides which focus changes count as leaving one.
 */
#include "controls/widgets/InputControl.h"

int FocusRecall::s_depth = 0;

void FocusRecall::recall(QWidget *control)
{
    if (!control || !control->isVisible() || !control->isEnabled())
        return;
    ++s_depth;
    control->setFocus(Qt::OtherFocusReason);
    --s_depth;
}

bool FocusRecall::isLeaving(Qt::FocusReason reason)
{
    switch (reason) {
    case Qt::MouseFocusReason:
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
    case Qt::OtherFocusReason:
        // recall() also moves the focus with OtherFocusReason, so only the depth tells it apart.
        return !active();
    default:
        return false;
    }
}
