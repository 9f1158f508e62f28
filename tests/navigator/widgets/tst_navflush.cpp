// The navigator's flush of the focused data-aware control: a hot key
// pressed while typing in an edit on a real remote core saves what was
// typed, which is in the field before BeforeActive.
#include "RemoteTestKit.h"

#include "navigator/widgets/Zt3Nav.h"
#include "data/widgets/DBEdit.h"

#include <QTest>
#include <QToolButton>

using namespace rtest;

class TestNavFlush : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void hotKeyWhileTyping_data() { addBackends(); }
    void hotKeyWhileTyping();
};

// F-key OK while the focus is in a data-aware edit: the typed text is in
// the field before BeforeActive, and OK saves it.
void TestNavFlush::hotKeyWhileTyping()
{
    QFETCH(QString, backend);
    Site site(backend, QStringLiteral("nav_hotkey"));
    coretest::createTable(site.db(), QStringLiteral("item"), 3);
    auto core = makeCore(QStringLiteral("Core"), site.server.get(), QStringLiteral("SELECT * FROM item ORDER BY id"));
    core->Open();
    auto name = [&] { return core->dataSet()->FieldByName(QStringLiteral("name"))->asString(); };
    QWidget form;
    auto *nav = new TZCoreNavigator(nullptr, &form);
    auto *edit = new DBEdit(&form);
    edit->move(0, 80);
    edit->setDataSource(core->dataSource());
    edit->setDataField(QStringLiteral("name"));
    nav->setCore(core.get());
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    edit->setFocus();
    QCOMPARE(edit->text(), QStringLiteral("item1"));

    QString seen;
    nav->BeforeActive = [&](QObject *, TButtonID, bool &) { seen = name(); };
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClicks(edit, QStringLiteral("ab"));
    QCOMPARE(core->dataSet()->State(), dsEdit);  // typing started the edit
    QCOMPARE(nav->DBMode(), dmModify);
    QVERIFY(nav->Buttons(tbbOK)->isEnabled());

    const quint16 ok = nav->HotKey().value(tbbOK);
    Qt::KeyboardModifiers mods;
    if (ok & 0x2000)
        mods |= Qt::ShiftModifier;
    if (ok & 0x4000)
        mods |= Qt::ControlModifier;
    if (ok & 0x8000)
        mods |= Qt::AltModifier;
    QVERIFY(nav->PerformHotKey(quint16(ok & 0xFF), mods));
    QCOMPARE(seen, QStringLiteral("item1ab"));
    QCOMPARE(core->dataSet()->State(), dsBrowse);
    QCOMPARE(nav->DBMode(), dmBrowse);
    QVERIFY(site.committedRows(QStringLiteral("item")).contains(QStringLiteral("1 C1 item1ab")));
    nav->setCore(nullptr);
}

QTEST_MAIN(TestNavFlush)
#include "tst_navflush.moc"
