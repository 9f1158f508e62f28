// A new form of the family as a developer makes it in Designer from the
// plugin's controls (NewForm.ui: a navigator, a data-aware code box and a
// data-aware grid, bound by the name of a data core and a field) and
// compiles it with uic, on a remote core over the item table of either
// database: the names bind at the end of loading, the settings made in
// Designer hold, and the navigator's button and its hot key move every
// control to the next record. Being designed, the same form binds nothing
// and its navigator does nothing.
#include "RemoteTestKit.h"

#include "controls/widgets/Zt3DBCodeBox.h"
#include "data/widgets/DBGrid.h"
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
}

int main(int argc, char **argv)
{
    Application app(argc, argv);
    tst_NewForm test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_newform.moc"
