#include "designer/DesignerControls.h"

#include "controls/widgets/Zt3CodeBox.h"
#include "controls/widgets/Zt3Ctrls.h"
#include "controls/widgets/Zt3DBCodeBox.h"
#include "controls/widgets/Zt3HCtrls.h"
#include "data/widgets/DBCheckBox.h"
#include "data/widgets/DBComboBox.h"
#include "data/widgets/DBEdit.h"
#include "data/widgets/DBGrid.h"
#include "data/widgets/DBRadioGroup.h"
#include "entry/widgets/DetailGridWidget.h"
#include "entry/widgets/MaskEditWidget.h"
#include "navigator/widgets/Zt3Nav.h"
#include "platform/Component.h"
#include "resources/widgets/Pictures.h"

#include <QXmlStreamWriter>

namespace {

template <typename Control>
QWidget *make(QWidget *parent)
{
    return new Control(parent);
}

} // namespace

namespace designer {

const QList<DesignerControl> &controls()
{
    static const QList<DesignerControl> table = {
        {"TZEdit", "controls/widgets/Zt3Ctrls.h", ":/glyphs/BN_MODIFY.bmp",
         "Styled edit: role style (ControlType), Enter moves on (TabOnEnter), byte limit (MaxLength), "
         "auto-skip, left padding (AddChar), the site's input method (UseDefaultIME)",
         false, "ZEdit", {121, 24}, nullptr, nullptr, make<TZEdit>},
        {"TZComboBox", "controls/widgets/Zt3Ctrls.h", ":/glyphs/BN_NEXT.bmp",
         "Styled combo box: role style (ControlType), Enter moves on (TabOnEnter), the site's input method",
         false, "ZComboBox", {145, 24}, nullptr, nullptr, make<TZComboBox>},
        {"TZLabel", "controls/widgets/Zt3HCtrls.h", ":/glyphs/BN_COPYRECORD.bmp",
         "Styled label: role style (ControlType), colour, transparent", false, "ZLabel", {64, 16},
         "text", "ZLabel", make<TZLabel>},
        {"MaskEditWidget", "entry/widgets/MaskEditWidget.h", ":/entry/pictures/save.xpm",
         "Masked edit of a header field: mask and byte limit come from the field it is bound to", false,
         "MaskEdit", {121, 24}, nullptr, nullptr, make<MaskEditWidget>},
        {"TZCodeBox", "controls/widgets/Zt3CodeBox.h", ":/glyphs/BN_ENTERQUERY.bmp",
         "Code box: a code and the list of its texts, fixed (Items, Values) or from a code table's list "
         "(Classify); role style, byte limit, padding",
         false, "ZCodeBox", {185, 29}, nullptr, nullptr, make<TZCodeBox>},
        {"TZDBCodeBox", "controls/widgets/Zt3DBCodeBox.h", ":/glyphs/BN_EXECQUERY.bmp",
         "Data-aware code box: the code box on a field (DataSourceName, DataField)", false, "ZDBCodeBox",
         {185, 29}, nullptr, nullptr, make<TZDBCodeBox>},
        {"TZCoreNavigator", "navigator/widgets/Zt3Nav.h", ":/glyphs/BN_FIRST.bmp",
         "Record navigator: the fourteen command buttons (VisibleButtons), their hot keys (HotKey...), "
         "layout and glyphs (ImagesName), bound to a data core (CoreName) or a data source (DataSourceName); "
         "holds extra controls",
         true, "NAV", {581, 51}, nullptr, nullptr, make<TZCoreNavigator>},
        {"DBEdit", "data/widgets/DBEdit.h", ":/glyphs/BN_ADD.bmp",
         "Data-aware edit: a field of the current record (DataSourceName, DataField)", false, "DBEdit",
         {121, 24}, nullptr, nullptr, make<DBEdit>},
        {"DBCheckBox", "data/widgets/DBCheckBox.h", ":/glyphs/BN_OK.bmp",
         "Data-aware check box: a field as checked, unchecked or greyed (ValueChecked, ValueUnchecked)", false,
         "DBCheckBox", {97, 22}, "text", "DBCheckBox", make<DBCheckBox>},
        {"DBRadioGroup", "data/widgets/DBRadioGroup.h", ":/glyphs/BN_HELP.bmp",
         "Data-aware radio group: one button per entry of Items, each standing for its entry of Values", false,
         "DBRadioGroup", {185, 105}, "title", "DBRadioGroup", make<DBRadioGroup>},
        {"DBComboBox", "data/widgets/DBComboBox.h", ":/glyphs/BN_LAST.bmp",
         "Data-aware combo box: a field's text with Items to pick from", false, "DBComboBox", {145, 24},
         nullptr, nullptr, make<DBComboBox>},
        {"DBGrid", "data/widgets/DBGrid.h", ":/entry/pictures/add.xpm",
         "Data-aware grid: the records of a data source (DataSourceName), one line each, the fields as "
         "columns (Editing)",
         false, "DBGrid", {320, 120}, nullptr, nullptr, make<DBGrid>},
        {"DetailGridView", "entry/widgets/DetailGridWidget.h", ":/entry/pictures/deleteall.xpm",
         "The entry form's grid of goods items on the entry model's detail grid", false, "DetailGrid",
         {320, 120}, nullptr, nullptr, make<DetailGridView>},
    };
    return table;
}

QString group()
{
    return QStringLiteral("Zantor Controls");
}

QIcon icon(const DesignerControl &control)
{
    const QPixmap picture = pictures::fromResource(QString::fromLatin1(control.picture));
    // The glyph bitmaps are strips of a normal and a disabled picture.
    return picture.width() > picture.height() ? pictures::iconFromStrip(picture) : QIcon(picture);
}

QString domXml(const DesignerControl &control)
{
    QString xml;
    QXmlStreamWriter w(&xml);
    w.writeStartElement(QStringLiteral("ui"));
    w.writeAttribute(QStringLiteral("language"), QStringLiteral("c++"));
    w.writeStartElement(QStringLiteral("widget"));
    w.writeAttribute(QStringLiteral("class"), QString::fromLatin1(control.className));
    w.writeAttribute(QStringLiteral("name"), QString::fromLatin1(control.objectName));
    w.writeStartElement(QStringLiteral("property"));
    w.writeAttribute(QStringLiteral("name"), QStringLiteral("geometry"));
    w.writeStartElement(QStringLiteral("rect"));
    w.writeTextElement(QStringLiteral("x"), QStringLiteral("0"));
    w.writeTextElement(QStringLiteral("y"), QStringLiteral("0"));
    w.writeTextElement(QStringLiteral("width"), QString::number(control.size.width()));
    w.writeTextElement(QStringLiteral("height"), QString::number(control.size.height()));
    w.writeEndElement();  // rect
    w.writeEndElement();  // property
    if (control.captionProperty) {
        w.writeStartElement(QStringLiteral("property"));
        w.writeAttribute(QStringLiteral("name"), QString::fromLatin1(control.captionProperty));
        w.writeTextElement(QStringLiteral("string"), QString::fromLatin1(control.caption));
        w.writeEndElement();  // property
    }
    w.writeEndElement();  // widget
    w.writeEndElement();  // ui
    return xml;
}

void enterDesignMode(QWidget *control)
{
    if (Component *c = Component::from(control))
        c->setDesigning(true);
    // A new navigator carries no glyph until its Images is set: the designer
    // sees the fourteen resource glyphs.
    if (auto *nav = qobject_cast<TZCoreNavigator *>(control))
        nav->setImages(nullptr);
}

} // namespace designer
