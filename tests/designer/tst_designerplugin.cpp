// The designer plugin as Qt Designer and the form loaders use it, loaded
// from the build's plugin folder as Designer loads it: every control of the
// widget box with its header, icon and tool tip, the XML it is dropped with
// and the control it makes with the framework's defaults; every property a
// form designer sets survives a .ui written and read back; the two program
// forms load with their real controls into the tree their compiled forms
// build; and the controls made for Designer are in design mode. The test
// links none of the framework: it sees the controls as Designer does. With
// RVX_DESIGNER_INSTALLED set it tests the installed plugin, in Qt's designer
// plugin folder, which Designer and the form loaders search by themselves
// (scripts/package-check.sh).
#include <QBuffer>
#include <QDomDocument>
#include <QFile>
#include <QLibraryInfo>
#include <QMetaProperty>
#include <QPluginLoader>
#include <QProcess>
#include <QTest>
#include <QToolButton>
#include <QXmlStreamReader>
#include <QtDesigner/QDesignerFormEditorInterface>
#include <QtDesigner/QFormBuilder>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiTools/QUiLoader>

#include <memory>

namespace {

bool installed()
{
    return qEnvironmentVariableIsSet("RVX_DESIGNER_INSTALLED");
}

QString pluginDir()
{
    return installed() ? QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/designer")
                       : QStringLiteral(RVX_DESIGNER_PLUGIN_DIR);
}
const QString SourceDir = QStringLiteral(RVX_SOURCE_DIR);

// The first Qt class a control derives from (the rest are the framework's).
const QMetaObject *qtBase(const QMetaObject *meta)
{
    while (meta && !QByteArray(meta->className()).startsWith('Q'))
        meta = meta->superClass();
    return meta;
}

// Each widget's class and name, parents first, one line each.
void dumpTree(QStringList &lines, const QWidget *widget, int depth)
{
    lines << QStringLiteral("%1 %2 %3").arg(depth).arg(QLatin1String(widget->metaObject()->className()),
                                                       widget->objectName());
    for (const QObject *child : widget->children())
        if (child->isWidgetType())
            dumpTree(lines, static_cast<const QWidget *>(child), depth + 1);
}

// Every <widget> of a .ui by name: its class.
QHash<QString, QString> widgetClasses(const QString &uiFile)
{
    QHash<QString, QString> classes;
    QFile file(uiFile);
    if (!file.open(QIODevice::ReadOnly))
        return classes;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("widget"))
            classes.insert(xml.attributes().value(QLatin1String("name")).toString(),
                           xml.attributes().value(QLatin1String("class")).toString());
    return classes;
}

// A value of a property's type that differs from `current`; invalid for a
// type a form definition does not hold.
QVariant otherValue(const QMetaProperty &p, const QVariant &current)
{
    if (p.isEnumType()) {
        const QMetaEnum e = p.enumerator();
        const int first = e.value(0);
        return current.toInt() == first ? e.value(1) : first;
    }
    switch (p.metaType().id()) {
    case QMetaType::Bool: return !current.toBool();
    case QMetaType::Int: return current.toInt() + 1;
    case QMetaType::UInt: return QVariant::fromValue(current.toUInt() == 0x00123456u ? 0x00654321u : 0x00123456u);
    case QMetaType::QString: return current.toString() + QStringLiteral("dsItems");
    case QMetaType::QStringList: return QStringList{QStringLiteral("A1"), QStringLiteral("B2")};
    case QMetaType::QChar: return QVariant::fromValue(QChar(current.toChar() == QLatin1Char('0') ? '*' : '0'));
    default: return {};
    }
}

} // namespace

class tst_DesignerPlugin : public QObject {
    Q_OBJECT

    QDesignerCustomWidgetCollectionInterface *m_collection = nullptr;
    QDesignerCustomWidgetInterface *entry(const QString &className) const;
    std::unique_ptr<QWidget> create(const QString &className, QWidget *parent = nullptr) const;

private Q_SLOTS:
    void initTestCase();
    void everyControl_data();
    void everyControl();
    void defaults_data();
    void defaults();
    void propertiesRoundTrip_data();
    void propertiesRoundTrip();
    void programForms_data();
    void programForms();
    // Last: once initialised by a designer, the entries make controls in design mode.
    void designMode();
};

QDesignerCustomWidgetInterface *tst_DesignerPlugin::entry(const QString &className) const
{
    for (QDesignerCustomWidgetInterface *e : m_collection->customWidgets())
        if (e->name() == className)
            return e;
    return nullptr;
}

std::unique_ptr<QWidget> tst_DesignerPlugin::create(const QString &className, QWidget *parent) const
{
    QDesignerCustomWidgetInterface *e = entry(className);
    return std::unique_ptr<QWidget>(e ? e->createWidget(parent) : nullptr);
}

void tst_DesignerPlugin::initTestCase()
{
    QPluginLoader loader(pluginDir() + QLatin1Char('/') + QStringLiteral(RVX_DESIGNER_PLUGIN_NAME));
    QObject *instance = loader.instance();
    QVERIFY2(instance, qPrintable(loader.errorString()));
    m_collection = qobject_cast<QDesignerCustomWidgetCollectionInterface *>(instance);
    QVERIFY(m_collection);
}

void tst_DesignerPlugin::everyControl_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("base");
    QTest::addColumn<bool>("container");
    const struct {
        const char *className, *header, *base;
        bool container;
    } rows[] = {
        {"TZEdit", "controls/widgets/Zt3Ctrls.h", "QLineEdit", false},
        {"TZComboBox", "controls/widgets/Zt3Ctrls.h", "QComboBox", false},
        {"TZLabel", "controls/widgets/Zt3HCtrls.h", "QLabel", false},
        {"MaskEditWidget", "entry/widgets/MaskEditWidget.h", "QLineEdit", false},
        {"TZCodeBox", "controls/widgets/Zt3CodeBox.h", "QFrame", false},
        {"TZDBCodeBox", "controls/widgets/Zt3DBCodeBox.h", "QFrame", false},
        {"TZCoreNavigator", "navigator/widgets/Zt3Nav.h", "QFrame", true},
        {"DBEdit", "data/widgets/DBEdit.h", "QLineEdit", false},
        {"DBCheckBox", "data/widgets/DBCheckBox.h", "QCheckBox", false},
        {"DBRadioGroup", "data/widgets/DBRadioGroup.h", "QGroupBox", false},
        {"DBComboBox", "data/widgets/DBComboBox.h", "QComboBox", false},
        {"DBGrid", "data/widgets/DBGrid.h", "QTableView", false},
        {"DetailGridView", "entry/widgets/DetailGridWidget.h", "QTableView", false},
    };
    for (const auto &r : rows)
        QTest::newRow(r.className) << QString::fromLatin1(r.header) << QString::fromLatin1(r.base) << r.container;
}

// Each control is in the one group with its header (the one the program
// forms name), icon and tool tip; the XML it is dropped with names it; the
// entry makes it.
void tst_DesignerPlugin::everyControl()
{
    QFETCH(QString, header);
    QFETCH(QString, base);
    QFETCH(bool, container);
    const QString className = QString::fromLatin1(QTest::currentDataTag());
    QDesignerCustomWidgetInterface *e = entry(className);
    QVERIFY2(e, "not in the collection");
    QCOMPARE(e->includeFile(), header);
    QCOMPARE(e->isContainer(), container);
    QCOMPARE(e->group(), entry(QStringLiteral("TZEdit"))->group());
    QVERIFY(!e->icon().isNull());
    QVERIFY(!e->icon().pixmap(16, 16).isNull());
    QVERIFY(!e->toolTip().isEmpty());

    QXmlStreamReader xml(e->domXml());
    QVERIFY(xml.readNextStartElement());
    QCOMPARE(xml.name(), QLatin1String("ui"));
    QVERIFY(xml.readNextStartElement());
    QCOMPARE(xml.name(), QLatin1String("widget"));
    QCOMPARE(xml.attributes().value(QLatin1String("class")), className);
    QVERIFY(!xml.attributes().value(QLatin1String("name")).isEmpty());
    while (!xml.atEnd())
        xml.readNext();
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));

    const std::unique_ptr<QWidget> control = create(className);
    QVERIFY(control);
    QCOMPARE(QLatin1String(control->metaObject()->className()), className);
    QCOMPARE(QLatin1String(qtBase(control->metaObject())->className()), base);
}

void tst_DesignerPlugin::defaults_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("value");
    const auto row = [](const char *className, const char *property, const QVariant &value) {
        QTest::addRow("%s.%s", className, property)
            << QString::fromLatin1(className) << QString::fromLatin1(property) << value;
    };
    const QVariant ctNone = 0, clWindow = 0x80000005u, clBtnFace = 0x8000000Fu;
    for (const char *styled : {"TZEdit", "TZComboBox", "TZLabel", "TZCodeBox"})
        row(styled, "ControlType", ctNone);
    for (const char *input : {"TZEdit", "TZComboBox"}) {
        row(input, "TabOnEnter", true);
        row(input, "UseDefaultIME", false);
    }
    row("TZEdit", "MaxLength", 0);
    row("TZEdit", "AutoSkip", false);
    row("TZEdit", "Color", clWindow);
    row("TZLabel", "Color", clBtnFace);
    row("TZLabel", "Transparent", false);
    row("TZCodeBox", "EditWidth", 40);
    row("TZCodeBox", "EditVisible", true);
    row("TZCodeBox", "MaxLength", 0);
    row("TZCodeBox", "Classify", QString());
    row("TZCodeBox", "CharCase", 1);  // ecUpperCase
    row("TZCodeBox", "ComboBoxColor", 0x00C0C0C0u);  // clSilver
    for (const char *data : {"DBEdit", "DBCheckBox", "DBRadioGroup", "DBComboBox", "TZDBCodeBox"}) {
        row(data, "DataSourceName", QString());
        row(data, "DataField", QString());
        row(data, "ReadOnly", false);
    }
    row("DBCheckBox", "ValueChecked", QStringLiteral("True"));
    row("DBCheckBox", "ValueUnchecked", QStringLiteral("False"));
    row("DBCheckBox", "AllowGrayed", false);
    row("DBGrid", "DataSourceName", QString());
    row("DBGrid", "Editing", false);
    row("TZCoreNavigator", "VisibleButtons", 0x3F2E);
    row("TZCoreNavigator", "ButtonWidth", 90);
    row("TZCoreNavigator", "ButtonHeight", 25);
    row("TZCoreNavigator", "ShowCaption", true);
    row("TZCoreNavigator", "ShowHotKey", false);
    row("TZCoreNavigator", "AutoSize", false);
    row("TZCoreNavigator", "ControlSize", false);
    row("TZCoreNavigator", "Flat", true);
    row("TZCoreNavigator", "Layout", 0);
    row("TZCoreNavigator", "HotKeyUse", true);
    row("TZCoreNavigator", "ConfirmDelete", true);
    row("TZCoreNavigator", "FitCaptions", false);
    row("TZCoreNavigator", "DataSourceName", QString());
    row("TZCoreNavigator", "ImagesName", QString());
    const struct {
        const char *button;
        int key;
    } hotKeys[] = {{"First", 8310}, {"Prior", 118},   {"Next", 119},       {"Last", 8311}, {"Add", 120},
                   {"Modify", 121}, {"Delete", 122},  {"OK", 115},         {"Cancel", 113}, {"EnterQuery", 116},
                   {"ExecQuery", 117}, {"CopyRecord", 114}, {"Help", 112}, {"Close", 123}};
    for (const auto &k : hotKeys)
        row("TZCoreNavigator", QByteArray("HotKey").append(k.button).constData(), k.key);
}

// A control the plugin makes has the framework's defaults, as the
// property editor shows them.
void tst_DesignerPlugin::defaults()
{
    QFETCH(QString, className);
    QFETCH(QString, property);
    QFETCH(QVariant, value);
    const std::unique_ptr<QWidget> control = create(className);
    QVERIFY(control);
    const QMetaObject *meta = control->metaObject();
    const int index = meta->indexOfProperty(property.toLatin1().constData());
    QVERIFY2(index >= 0, "no such property");
    QVERIFY(meta->property(index).isDesignable());
    QVERIFY(meta->property(index).isWritable());
    const QVariant actual = control->property(property.toLatin1().constData());
    if (meta->property(index).isEnumType())
        QCOMPARE(actual.toInt(), value.toInt());
    else
        QCOMPARE(actual, value);
}

void tst_DesignerPlugin::propertiesRoundTrip_data()
{
    QTest::addColumn<QString>("className");
    for (QDesignerCustomWidgetInterface *e : m_collection->customWidgets())
        QTest::newRow(qPrintable(e->name())) << e->name();
}

// Every property that the control's own classes add and a form definition
// can hold, set to another value, comes back from a .ui that a form builder
// wrote and read again.
void tst_DesignerPlugin::propertiesRoundTrip()
{
    QFETCH(QString, className);
    QWidget host;
    host.setObjectName(QStringLiteral("host"));
    QWidget *control = entry(className)->createWidget(&host);
    control->setObjectName(QStringLiteral("control"));
    const QMetaObject *meta = control->metaObject();
    QList<QMetaProperty> designable;
    for (int i = qtBase(meta)->propertyCount(); i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        if (!p.isWritable() || !p.isDesignable())
            continue;
        const QVariant before = p.read(control);
        const QVariant other = otherValue(p, before);
        if (!other.isValid())
            continue;  // a reference to another component, set in code
        QVERIFY2(p.write(control, other), p.name());
        QVERIFY2(p.read(control) != before, p.name());
        designable.append(p);
    }
    if (designable.isEmpty())
        QSKIP("the control adds no property of its own");
    QHash<QByteArray, QVariant> expected;  // after all are set (two may be one setting)
    for (const QMetaProperty &p : designable)
        expected.insert(p.name(), p.read(control));

    QBuffer written;
    written.open(QIODevice::WriteOnly);
    QFormBuilder writer;
    writer.save(&written, &host);
    QDomDocument dom;
    QVERIFY(dom.setContent(written.data()));
    QDomElement widget;
    const QDomNodeList widgets = dom.elementsByTagName(QStringLiteral("widget"));
    for (int i = 0; i < widgets.size(); ++i)
        if (widgets.at(i).toElement().attribute(QStringLiteral("name")) == QLatin1String("control"))
            widget = widgets.at(i).toElement();
    QVERIFY(!widget.isNull());
    // Qt's form builder writes the control's own parts (the code box's edit
    // and list, the navigator's buttons) as if placed on the form; Designer
    // writes only what the developer placed.
    for (QDomElement part = widget.firstChildElement(); !part.isNull();) {
        const QDomElement next = part.nextSiblingElement();
        if (part.tagName() != QLatin1String("property"))
            widget.removeChild(part);
        part = next;
    }
    // It writes no enum property either (it takes an enum only for an int);
    // Designer writes them as <enum>Scope::key</enum>.
    for (const QMetaProperty &p : designable) {
        if (!p.isEnumType())
            continue;
        QDomElement property = dom.createElement(QStringLiteral("property"));
        property.setAttribute(QStringLiteral("name"), QLatin1String(p.name()));
        property.setAttribute(QStringLiteral("stdset"), QStringLiteral("0"));
        QDomElement value = dom.createElement(QStringLiteral("enum"));
        value.appendChild(dom.createTextNode(QStringLiteral("%1::%2").arg(
            QLatin1String(p.enumerator().scope()),
            QLatin1String(p.enumerator().valueToKey(expected.value(p.name()).toInt())))));
        property.appendChild(value);
        widget.appendChild(property);
    }
    QBuffer ui;
    ui.setData(dom.toByteArray());
    ui.open(QIODevice::ReadOnly);
    QFormBuilder reader;
    reader.setPluginPath({pluginDir()});
    const std::unique_ptr<QWidget> loaded(reader.load(&ui));
    QVERIFY2(loaded, qPrintable(reader.errorString()));
    const QWidget *again = loaded->findChild<QWidget *>(QStringLiteral("control"));
    QVERIFY(again);
    QCOMPARE(QLatin1String(again->metaObject()->className()), className);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QVariant value = again->property(it.key().constData());
        const QMetaProperty p = meta->property(meta->indexOfProperty(it.key().constData()));
        if (p.isEnumType())
            QVERIFY2(value.toInt() == it.value().toInt(), it.key().constData());
        else
            QVERIFY2(value == it.value(), qPrintable(QStringLiteral("%1: %2, wrote %3")
                                                        .arg(QLatin1String(it.key()), value.toString(),
                                                             it.value().toString())));
    }
}

void tst_DesignerPlugin::programForms_data()
{
    QTest::addColumn<QString>("uiFile");
    QTest::newRow("RVX3401FM") << SourceDir + QStringLiteral("/src/entry/widgets/RVX3401FM.ui");
    QTest::newRow("RVX3402FM") << SourceDir + QStringLiteral("/src/register/widgets/RVX3402FM.ui");
}

// A form loader with the plugin builds each program form with its real
// controls (no stand-in of the class a control extends), into the widget
// tree that the program's compiled form builds.
void tst_DesignerPlugin::programForms()
{
    QFETCH(QString, uiFile);
    QUiLoader loader;
    if (!installed()) {
        loader.clearPluginPaths();
        loader.addPluginPath(pluginDir());
    }
    QFile file(uiFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const std::unique_ptr<QWidget> form(loader.load(&file));
    QVERIFY2(form, qPrintable(loader.errorString()));

    const QHash<QString, QString> classes = widgetClasses(uiFile);
    QVERIFY(classes.size() > 20);
    for (auto it = classes.cbegin(); it != classes.cend(); ++it) {
        const QWidget *w = it.key() == form->objectName() ? form.get() : form->findChild<QWidget *>(it.key());
        QVERIFY2(w, qPrintable(it.key()));
        QVERIFY2(QLatin1String(w->metaObject()->className()) == it.value(),
                 qPrintable(QStringLiteral("%1 is a %2, not a %3")
                                .arg(it.key(), QLatin1String(w->metaObject()->className()), it.value())));
    }

    QStringList loaded;
    dumpTree(loaded, form.get(), 0);
    QProcess compiled;
    compiled.start(QStringLiteral(RVX_FORMTREE), {QString::fromLatin1(QTest::currentDataTag())});
    QVERIFY(compiled.waitForFinished(60000));
    QCOMPARE(compiled.exitCode(), 0);
    const QStringList built = QString::fromUtf8(compiled.readAllStandardOutput()).split(QLatin1Char('\n'),
                                                                                        Qt::SkipEmptyParts);
    QCOMPARE(loaded, built);
}

// Initialised by a designer, the entries make controls in design mode: a
// data-aware control shows its field's name, the navigator shows its
// buttons with their glyphs and a click on one does nothing (the close
// button closes no window).
void tst_DesignerPlugin::designMode()
{
    QDesignerFormEditorInterface core;
    for (QDesignerCustomWidgetInterface *e : m_collection->customWidgets()) {
        e->initialize(&core);
        QVERIFY(e->isInitialized());
    }

    const std::unique_ptr<QWidget> edit = create(QStringLiteral("DBEdit"));
    edit->setProperty("DataField", QStringLiteral("appl_name"));
    QCOMPARE(edit->property("text").toString(), QStringLiteral("appl_name"));
    const std::unique_ptr<QWidget> combo = create(QStringLiteral("DBComboBox"));
    combo->setProperty("DataField", QStringLiteral("city"));
    QCOMPARE(combo->property("currentText").toString(), QStringLiteral("city"));
    const std::unique_ptr<QWidget> codeBox = create(QStringLiteral("TZDBCodeBox"));
    codeBox->setProperty("DataField", QStringLiteral("KIND"));
    QCOMPARE(codeBox->findChild<QWidget *>(QStringLiteral("EditPart"))->property("text").toString(),
             QStringLiteral("KIND"));

    QWidget window;
    window.resize(1300, 80);
    QWidget *nav = entry(QStringLiteral("TZCoreNavigator"))->createWidget(&window);
    nav->setProperty("VisibleButtons", 0x3FFF);
    nav->resize(1300, 70);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QList<QToolButton *> buttons = nav->findChildren<QToolButton *>();
    QCOMPARE(buttons.size(), 14);
    for (QToolButton *b : buttons) {
        QVERIFY2(b->isVisible(), qPrintable(b->objectName()));
        QVERIFY2(!b->icon().isNull(), qPrintable(b->objectName()));
    }
    QToolButton *close = nav->findChild<QToolButton *>(QStringLiteral("btnClose"));
    QVERIFY(close);
    QTest::mouseClick(close, Qt::LeftButton);
    QCoreApplication::processEvents();
    QVERIFY(window.isVisible());
}

QTEST_MAIN(tst_DesignerPlugin)
#include "tst_designerplugin.moc"
