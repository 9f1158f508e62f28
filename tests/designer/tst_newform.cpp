// A new form of the family as a developer makes it in Designer from the
// plugin's controls (NewForm.ui, made and saved in Designer: a navigator, a
// data-aware code box and a data-aware grid, bound by the name of a data
// core and a field) and compiles it with uic, on a remote core over the item table of either
// database: the names bind at the end of loading, the settings made in
// Designer hold, and the navigator's button and its hot key move every
// control to the next record. Being designed, the same form binds nothing
// and its navigator does nothing, nor does its code box show a message.
// And what each name binds to.
#include "RemoteTestKit.h"

#include "controls/widgets/Zt3CodeBox.h"
#include "controls/widgets/Zt3DBCodeBox.h"
#include "controls/widgets/Zt3StyleSet.h"
#include "data/widgets/DBEdit.h"
#include "data/widgets/DBGrid.h"
#include "navigator/widgets/ImageList.h"
#include "navigator/widgets/Zt3Nav.h"
#include "platform/widgets/Application.h"
#include "ui_NewForm.h"

#include <QKeyEvent>
#include <QTest>
#include <QToolButton>

using namespace rtest;

namespace {

// The form: its controls become its components, as the base form makes
// them, and it owns the data core that its definition names.
class TNewForm : public QWidget, public Component {
public:
    explicit TNewForm(Connection *server) : Component(this, nullptr)
    {
        ui.setupUi(this);
        for (QObject *child : children())
            if (Component *c = Component::from(child))
                c->setOwner(this);
        coItem = new TZrCore(this);
        coItem->setName(QStringLiteral("coItem"));
        coItem->setRemoteServer(server);
        coItem->setProviderName(kProvider);
        coItem->setSQL({QStringLiteral("SELECT * FROM item ORDER BY id")});
    }
    ~TNewForm() override { Destroying(); }
    void load()
    {
        beginLoading();
        finishLoading();
    }

    Ui::TNewForm ui;
    TZrCore *coItem = nullptr;

protected:
    // The form's key preview: a hot key is the navigator's.
    void keyPressEvent(QKeyEvent *event) override
    {
        if (!ui.NAV->PerformHotKey(event))
            QWidget::keyPressEvent(event);
    }
};

QString current(TZrCore *core)
{
    return core->dataSet()->FieldByName(QStringLiteral("code"))->asString();
}

} // namespace

class tst_NewForm : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void runs_data() { addBackends(); }
    void runs();
    void designed_data() { addBackends(); }
    void designed();
    void namedReferences();
};

void tst_NewForm::runs()
{
    QFETCH(QString, backend);
    Site site(backend, QStringLiteral("newform"));
    coretest::createTable(site.db(), QStringLiteral("item"), 3);
    TNewForm form(site.server.get());
    form.load();
    Ui::TNewForm &ui = form.ui;
    QCOMPARE(ui.NAV->Core(), form.coItem);
    QCOMPARE(ui.code->dataSource(), form.coItem->dataSource());
    QCOMPARE(ui.grid->dataSource(), form.coItem->dataSource());
    QCOMPARE(ui.code->ControlType(), ctCode);
    QCOMPARE(ui.code->Values(), (QStringList{QStringLiteral("C1"), QStringLiteral("C2"), QStringLiteral("C3")}));
    QCOMPARE(ui.NAV->VisibleButtonsBits(), 0x0F00);

    form.coItem->Open();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(ui.grid->model()->rowCount(), 3);
    QVERIFY(ui.grid->columnOf(QStringLiteral("name")) >= 0);
    QCOMPARE(ui.code->Text(), QStringLiteral("C1"));
    QCOMPARE(ui.code->ListPart()->currentText(), QStringLiteral("Code one"));
    QToolButton *next = ui.NAV->Buttons(tbbNext);
    QVERIFY(next->isVisible());
    QVERIFY(next->isEnabled());
    QCOMPARE(next->text(), QStringLiteral("下筆Ctrl+F8"));

    QTest::mouseClick(next, Qt::LeftButton);
    QCOMPARE(current(form.coItem), QStringLiteral("C2"));
    QCOMPARE(ui.code->Text(), QStringLiteral("C2"));
    QCOMPARE(ui.code->ListPart()->currentText(), QStringLiteral("Code two"));
    QCOMPARE(ui.grid->currentIndex().row(), 1);

    ui.grid->setFocus();
    QTest::keyClick(ui.grid, Qt::Key_F8, Qt::ControlModifier);
    QCOMPARE(current(form.coItem), QStringLiteral("C3"));
    QCOMPARE(ui.code->ListPart()->currentText(), QStringLiteral("Code three"));
    QCOMPARE(ui.grid->currentIndex().row(), 2);
}

void tst_NewForm::designed()
{
    QFETCH(QString, backend);
    Site site(backend, QStringLiteral("newformdesign"));
    coretest::createTable(site.db(), QStringLiteral("item"), 3);
    TNewForm form(site.server.get());
    auto *plain = new TZCodeBox(&form, &form);
    plain->setGeometry(30, 260, 185, 29);
    plain->setItems({QStringLiteral("Code one")});
    plain->setValues({QStringLiteral("C1")});
    form.setDesigning(true);
    form.load();
    Ui::TNewForm &ui = form.ui;
    QCOMPARE(ui.NAV->Core(), nullptr);
    QCOMPARE(ui.code->dataSource(), nullptr);
    QCOMPARE(ui.grid->dataSource(), nullptr);

    // Even bound by hand, the navigator moves nothing while designed.
    ui.NAV->setCore(form.coItem);
    form.coItem->Open();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTest::mouseClick(ui.NAV->Buttons(tbbNext), Qt::LeftButton);
    QVERIFY(!ui.NAV->PerformHotKey(119, Qt::ControlModifier));
    QTest::keyClick(&form, Qt::Key_F8, Qt::ControlModifier);
    QCOMPARE(current(form.coItem), QStringLiteral("C1"));

    // A code that is not in the list, typed and left: no message.
    Boxes boxes;
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    plain->EditPart()->setFocus(Qt::TabFocusReason);
    QVERIFY(plain->EditPart()->hasFocus());
    QTest::keyClicks(plain->EditPart(), QStringLiteral("ZZ"));
    QCOMPARE(plain->Text(), QStringLiteral("ZZ"));
    ui.grid->setFocus(Qt::TabFocusReason);
    QVERIFY(boxes.shown().isEmpty());
    QVERIFY(ui.grid->hasFocus());
}

// What the names bind to: the data source or the data core's data source of
// that name (letter case aside) that the form owns, the image list of that
// name; a name of no such component binds nothing, and a reference set in
// code is kept.
void tst_NewForm::namedReferences()
{
    struct Form : QWidget, Component {
        Form() : Component(this, nullptr) {}
        ~Form() override { Destroying(); }
    } form;
    auto *dsItem = new DataSource(&form);
    dsItem->setObjectName(QStringLiteral("dsItem"));
    auto *coItem = new TZrCore(&form);
    coItem->setName(QStringLiteral("coItem"));
    auto *ilNav = new TZImageList(&form);
    ilNav->setObjectName(QStringLiteral("ilNav"));
    auto *styles = new TStyleSet(&form);
    styles->setObjectName(QStringLiteral("styles"));
    auto *other = new DataSource(&form);

    const auto edit = [&form](const char *sourceName) {
        auto *e = new DBEdit(&form, &form);
        e->setDataSourceName(QLatin1String(sourceName));
        e->setDataField(QStringLiteral("code"));
        return e;
    };
    DBEdit *bySource = edit("DSITEM");
    DBEdit *byCore = edit("coItem");
    DBEdit *missing = edit("dsNone");
    DBEdit *notData = edit("styles");
    DBEdit *inCode = edit("dsItem");
    inCode->setDataSource(other);
    auto *grid = new DBGrid(&form, &form);
    grid->setDataSourceName(QStringLiteral("coItem"));
    auto *nav = new TZCoreNavigator(&form, &form);
    nav->setDataSourceName(QStringLiteral("dsItem"));
    nav->setImagesName(QStringLiteral("ilNav"));
    auto *navByCore = new TZCoreNavigator(&form, &form);
    navByCore->setCoreName(QStringLiteral("coItem"));
    navByCore->setImagesName(QStringLiteral("dsItem"));  // not an image list

    form.beginLoading();
    form.finishLoading();
    QCOMPARE(bySource->dataSource(), dsItem);
    QCOMPARE(byCore->dataSource(), coItem->dataSource());
    QCOMPARE(missing->dataSource(), nullptr);
    QCOMPARE(notData->dataSource(), nullptr);
    QCOMPARE(inCode->dataSource(), other);
    QCOMPARE(grid->dataSource(), coItem->dataSource());
    QCOMPARE(nav->DataSource(), dsItem);
    QCOMPARE(nav->Images(), ilNav);
    QCOMPARE(navByCore->Core(), coItem);
    QCOMPARE(navByCore->DataSource(), coItem->dataSource());
    QCOMPARE(navByCore->Images(), nullptr);
}

int main(int argc, char **argv)
{
    Application app(argc, argv);
    tst_NewForm test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_newform.moc"
