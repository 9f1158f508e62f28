// The family's controls as Qt Designer offers them: one table of what the
// widget box shows of each (class, header, icon, tool tip, whether it holds
// other controls, the name, size and caption it is dropped with), and the switch
// into design mode for a control that Designer creates.
#pragma once

#include <QIcon>
#include <QList>
#include <QSize>
#include <QString>

class QWidget;

struct DesignerControl {
    const char *className;
    const char *header;      // the include file, as the forms name it
    const char *picture;     // the framework's picture shown as the icon
    const char *toolTip;
    bool container;          // holds controls dropped onto it
    const char *objectName;  // the name a dropped control starts with
    QSize size;              // and its size
    const char *captionProperty;  // and its caption (nullptr: none)
    const char *caption;
    QWidget *(*create)(QWidget *parent);
};

namespace designer {

// Every control of the widget box, in its order.
const QList<DesignerControl> &controls();

// The widget box's group of the family's controls.
QString group();

// The icon of a control: its picture from the framework's resources.
QIcon icon(const DesignerControl &control);

// The XML Designer drops a new control with (its name, size and caption).
QString domXml(const DesignerControl &control);

// Puts a control that Designer created into design mode: no hot keys, no
// data access, no message boxes; a data-aware control shows its field
// name and the navigator its buttons with their glyphs.
void enterDesignMode(QWidget *control);

} // namespace designer
