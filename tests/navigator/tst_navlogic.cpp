// The navigator without a window: captions, hot keys, settings and their
// persisted defaults, setter effects, the click sequence and data modes.
#include "ScriptedUser.h"

#include "navigator/NavigatorLogic.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"

#include <QTest>

using IdList = QList<int>;

namespace {

// A panel stand-in that counts layout passes and records what it is asked;
// while it lives, it is the user who answers the navigator's questions.
struct Panel : NavHost {
    int width = 800;
    bool enabled = true;
    mutable int passes = 0;
    int recreated = 0;
    int closed = 0;
    int height = -1;
    // Answers every box with user.otherwise: true (the default) is OK or
    // Yes, false Cancel or No.
    testsupport::ScriptedUser user{testsupport::ScriptedUser::EveryBox};
    int navClientWidth() const override
    {
        ++passes;
        return width;
    }
    void navSetHeight(int h) override { height = h; }
    void navRecreateWindow() override { ++recreated; }
    bool navEnabled() const override { return enabled; }
    void navCloseParentForm() override { ++closed; }
};

// A dataset seen through a data source, with the state a test gives it.
struct Table : NavDataSource {
    bool isActive = true, isEditing = false, modifiable = true, atBof = false, atEof = false, isModified = false;
    NavDataState st = NavDataState::Browse;
    bool active() const override { return isActive; }
    bool editing() const override { return isEditing; }
    bool canModify() const override { return modifiable; }
    bool bof() const override { return atBof; }
    bool eof() const override { return atEof; }
    NavDataState state() const override { return st; }
    bool modified() const override { return isModified; }
    QVariantList values;  // the current record's fields
    int fieldCount() const override { return int(values.size()); }
    QVariant fieldValue(int i) const override { return values.value(i); }
    void setFieldValue(int i, const QVariant &v) override
    {
        values.resize(std::max(qsizetype(i + 1), values.size()));
        values[i] = v;
    }
};

// A core that records the operations the actions call on it.
struct RecordingCore : NavCore {
    Table table;
    QStringList calls;
    QStringList tail;
    bool pending = false;
    bool failSave = false;
    bool failExecuteQuery = false;
    std::optional<quint8> rights;
    NavDataSource *dataSource() const override { return const_cast<Table *>(&table); }
    bool hasMaster() const override { return false; }
    NavDataState state() const override { return table.st; }
    bool hasChanges() const override { return pending; }
    void First() override { calls << "First"; }
    void Prior() override { calls << "Prior"; }
    void Next() override { calls << "Next"; }
    void Last() override { calls << "Last"; }
    void InsertRecord() override { calls << "InsertRecord"; }
    void EditRecord() override { calls << "EditRecord"; }
    void PostRecord() override { calls << "PostRecord"; }
    void NotifyLinks(int e) override { calls << QStringLiteral("NotifyLinks(%1)").arg(e); }
    void Delete() override { calls << "Delete"; }
    void TransactDelete() override { calls << "TransactDelete"; }
    void Save() override { calls << "Save"; }
    void TransactSave() override
    {
        if (failSave)
            throw EInvalidOperation("update failed");
        calls << "TransactSave";
    }
    void Cancel() override { calls << "Cancel"; }
    void TransactCancel() override { calls << "TransactCancel"; }
    void EnterQuery() override { calls << "EnterQuery"; }
    // The tail lines the navigator hands over, asked for as the core would.
    void ExecuteQuery(const std::function<QStringList()> &tailLines) override
    {
        if (failExecuteQuery)
            throw EInvalidOperation("query failed");
        calls << "ExecuteQuery";
        tail = tailLines();
    }
    void CancelQuery() override { calls << "CancelQuery"; }
    std::optional<quint8> userRights() const override { return rights; }
};

// Records every event of a navigator as "before:id", "after:id", "done:id", "mode:m".
struct EventLog {
    QStringList events;
    // The handlers are assigned, not chained. A test that sets its own handler after creating the
    // log silences that one event unless it records the event itself. They also hold the log's
    // address, so the log must stay in place while the navigator can raise events.
    explicit EventLog(NavigatorLogic &nav)
    {
        // The permission argument is left unnamed and untouched, so logging never vetoes an
        // action. Ids appear as numbers, so "before:5" is the OK button.
        nav.BeforeActive = [this](QObject *, TButtonID id, bool &) { events << QStringLiteral("before:%1").arg(id); };
        nav.AfterActive = [this](QObject *, TButtonID id) { events << QStringLiteral("after:%1").arg(id); };
        nav.OnDone = [this](QObject *, TButtonID id) { events << QStringLiteral("done:%1").arg(id); };
        nav.OnDBModeChange = [this](QObject *, TDBMode m) { events << QStringLiteral("mode:%1").arg(m); };
    }
};

// Takes a snapshot whose index is the button id, so two snapshots compare button by button and
// expected[tbbHelp] addresses the right entry.
QList<bool> enabledStates(const NavigatorLogic &nav)
{
    QList<bool> states;
    for (int id = 0; id < NavButtonCount; ++id)
        states << nav.button(TButtonID(id)).enabled;
    return states;
}

} // namespace

class TestNavLogic : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void captionAppendsHotKeyText_data();
    void captionAppendsHotKeyText();
    void captionsFollowShowCaptionAndShowHotKey();
    void keyOfEventIsThePhysicalKey_data();
    void keyOfEventIsThePhysicalKey();
    void hotKeyClicksLowestShownEnabledButton_data();
    void hotKeyClicksLowestShownEnabledButton();
    void settingsOmitPersistedDefaults();
    void settingsRoundTrip();
    void settersRunLayoutPass_data();
    void settersRunLayoutPass();
    void refreshWithoutDataSource_data();
    void refreshWithoutDataSource();
    void clickRunsOnlyEnabledButtonThenRefreshes_data();
    void clickRunsOnlyEnabledButtonThenRefreshes();
    void errorRestoresEnabledStates();
    void silentAbortPassesUntouched();
    void errorInOnDonePassesUnchanged();
    void clickFromOnDone();
    void dbModeSignalsChangesOnlyAndDisablesMoves();
    void refreshFromDataSource_data();
    void refreshFromDataSource();
    void unsavedChangesKeepTheModeWhenAsked();
    void vetoedActionStillRefreshesAndEnds();
    void deleteCancelledAtQuestion();
    void deleteWithoutQuestion();
    void cancelOutsideQueryMode_data();
    void cancelOutsideQueryMode();
    void coreDataSetApartFromDataSource();
    void enterThenExecuteQuery();
    void cancelInQueryMode();
    void executeQueryTailLines_data();
    void executeQueryTailLines();
    void failedQueryStaysInQueryMode();
    void closeWithDataSourceReturnsToBrowse();
    void coreErrorRestoresButtons();
    void userRightsHideButtons_data();
    void userRightsHideButtons();
    void bindingTheSameCoreAgainDoesNothing();
};

void TestNavLogic::captionAppendsHotKeyText_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("showHotKey");
    QTest::addColumn<int>("hotKey");
    QTest::addColumn<QString>("caption");
    QTest::newRow("add F9") << int(tbbAdd) << true << 120 << u"新增F9"_qs;
    QTest::newRow("first Shift+F7") << int(tbbFirst) << true << 8310 << u"首筆Shift+F7"_qs;
    QTest::newRow("prefix order") << int(tbbHelp) << true << (0xE000 | 112) << u"輔助Shift+Ctrl+Alt+F1"_qs;
    QTest::newRow("Ctrl+letter") << int(tbbOK) << true << (0x4000 | 'S') << u"確認Ctrl+S"_qs;
    QTest::newRow("F12") << int(tbbClose) << true << 123 << u"結束F12"_qs;
    QTest::newRow("no hot key") << int(tbbExecQuery) << true << 0 << u"執行查詢"_qs;
    QTest::newRow("hot key text off") << int(tbbAdd) << false << 120 << u"新增"_qs;
    QTest::newRow("Shift+digit") << int(tbbAdd) << true << (0x2000 | '1') << u"新增Shift+1"_qs;
    QTest::newRow("keypad digit") << int(tbbAdd) << true << 101 << u"新增Num 5"_qs;
    QTest::newRow("keypad operator") << int(tbbAdd) << true << 107 << u"新增Num +"_qs;
    QTest::newRow("punctuation key") << int(tbbAdd) << true << (0x2000 | 191) << u"新增Shift+/"_qs;
}

void TestNavLogic::captionAppendsHotKeyText()
{
    QFETCH(int, id);
    QFETCH(bool, showHotKey);
    QFETCH(int, hotKey);
    QFETCH(QString, caption);
    QCOMPARE(zt3nav::composeCaption(TButtonID(id), showHotKey, quint16(hotKey)), caption);
}

void TestNavLogic::keyOfEventIsThePhysicalKey_data()
{
    QTest::addColumn<int>("qtKey");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<uint>("scanCode");
    QTest::addColumn<uint>("nativeKey");
    QTest::addColumn<int>("native");  // zt3nav::NativeKeys
    QTest::addColumn<int>("vk");
    // The enumerators go into the table as plain int, so the column type needs no registration
    // with the meta-type system. The test casts them back.
    const int none = int(zt3nav::NativeKeys::None), x11 = int(zt3nav::NativeKeys::X11),
              win = int(zt3nav::NativeKeys::Windows);
    const int shift = int(Qt::ShiftModifier), keypad = int(Qt::KeypadModifier);
    // Only what the event carries: the key a symbol is on (US layout).
    QTest::newRow("! is Shift+1") << int(Qt::Key_Exclam) << shift << 0u << 0u << none << int('1');
    QTest::newRow("* is Shift+8") << int(Qt::Key_Asterisk) << shift << 0u << 0u << none << int('8');
    QTest::newRow("_ is the - key") << int(Qt::Key_Underscore) << shift << 0u << 0u << none << 189;
    QTest::newRow("~ is the ` key") << int(Qt::Key_AsciiTilde) << shift << 0u << 0u << none << 192;
    QTest::newRow("\" is the ' key") << int(Qt::Key_QuoteDbl) << shift << 0u << 0u << none << 222;
    QTest::newRow("digit") << int(Qt::Key_7) << 0 << 0u << 0u << none << int('7');
    QTest::newRow("letter") << int(Qt::Key_Q) << shift << 0u << 0u << none << int('Q');
    // The keypad flag alone separates this from the digit row: Qt reports Key_0 for both, yet here
    // the result is 96 + 0 and not '0', which is 48.
    QTest::newRow("keypad 0") << int(Qt::Key_0) << keypad << 0u << 0u << none << 96;
    QTest::newRow("keypad 9") << int(Qt::Key_9) << keypad << 0u << 0u << none << 105;
    QTest::newRow("keypad *") << int(Qt::Key_Asterisk) << keypad << 0u << 0u << none << 106;
    QTest::newRow("keypad -") << int(Qt::Key_Minus) << keypad << 0u << 0u << none << 109;
    QTest::newRow("keypad decimal") << int(Qt::Key_Period) << keypad << 0u << 0u << none << 110;
    // Both Enter keys share virtual key 13, so the keypad flag makes no difference here.
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << keypad << 0u << 0u << none << 13;
    // With NumLock off the keypad key acts as End. It must give End's own code, 35, and not the
    // keypad digit printed on the same key.
    QTest::newRow("keypad End, NumLock off") << int(Qt::Key_End) << keypad << 0u << 0u << none << 35;
    // A character that is on no key of the US layout gives 0, the value that stands for no key.
    QTest::newRow("no virtual key") << int(Qt::Key_Eacute) << 0 << 0u << 0u << none << 0;
    // X11: the key code names the physical key of the digit row and the
    // punctuation, whatever the layout; letters and the keypad follow the Qt key.
    QTest::newRow("X11 Shift+1, German layout") << int(Qt::Key_Exclam) << shift << 10u << 0x21u << x11 << int('1');
    // Key code 10 is the 1 key and the row counts up from there, so 16 is 7. Going by the symbol
    // alone would give 191, the US slash key.
    QTest::newRow("X11 Shift+7, German layout") << int(Qt::Key_Slash) << shift << 16u << 0x2fu << x11 << int('7');
    // On this layout the unshifted 1 key types an ampersand. By symbol it would be taken for the
    // US 7 key; the key code 10 settles it as 1.
    QTest::newRow("X11 1 key, French layout") << int(Qt::Key_Ampersand) << 0 << 10u << 0x26u << x11 << int('1');
    QTest::newRow("X11 Shift+/") << int(Qt::Key_Question) << shift << 61u << 0x3fu << x11 << 191;
    QTest::newRow("X11 ISO key") << int(Qt::Key_Less) << 0 << 94u << 0x3cu << x11 << 226;
    // Key code 24 is where a US keyboard has Q. The result is nevertheless 'A', because letters
    // follow what the layout types.
    QTest::newRow("X11 letter by layout") << int(Qt::Key_A) << 0 << 24u << 0x61u << x11 << int('A');
    // The keypad flag and the digit decide here: 96 + 5 = 101.
    QTest::newRow("X11 keypad 5") << int(Qt::Key_5) << keypad << 84u << 0xffb5u << x11 << 101;
    QTest::newRow("X11 F7") << int(Qt::Key_F7) << shift << 73u << 0xffc4u << x11 << 118;
    // Windows: the native virtual key is the physical key.
    QTest::newRow("Windows Shift+1") << int(Qt::Key_Exclam) << shift << 2u << 0x31u << win << int('1');
    // A native key of 0 says nothing, so the result falls back to the Qt key: F9 is 120.
    QTest::newRow("Windows no native key") << int(Qt::Key_F9) << 0 << 0u << 0u << win << 120;
}

void TestNavLogic::keyOfEventIsThePhysicalKey()
{
    QFETCH(int, qtKey);
    QFETCH(int, modifiers);
    QFETCH(uint, scanCode);
    QFETCH(uint, nativeKey);
    QFETCH(int, native);
    QFETCH(int, vk);
    QCOMPARE(int(zt3nav::virtualKeyOfEvent(qtKey, Qt::KeyboardModifiers(modifiers), scanCode, nativeKey,
                                           zt3nav::NativeKeys(native))),
             vk);
}

void TestNavLogic::captionsFollowShowCaptionAndShowHotKey()
{
    NavigatorLogic nav;
    // A new navigator shows captions without hot keys.
    QCOMPARE(nav.button(tbbModify).caption, u"更正"_qs);

    // Turning hot keys on rebuilds the captions of the existing buttons at once, from the hot keys
    // as they are at that moment.
    nav.setShowHotKey(true);
    QCOMPARE(nav.button(tbbAdd).caption, u"新增F9"_qs);
    QCOMPARE(nav.button(tbbLast).caption, u"尾筆Shift+F8"_qs);

    // A later hot-key change leaves the caption until ShowCaption/ShowHotKey change.
    nav.HotKey().setAdd(122);
    QCOMPARE(nav.button(tbbAdd).caption, u"新增F9"_qs);

    nav.setShowCaption(false);
    QCOMPARE(nav.button(tbbAdd).caption, QString());
    // ShowHotKey while ShowCaption is false changes no caption...
    nav.setShowHotKey(false);
    nav.setShowHotKey(true);
    QCOMPARE(nav.button(tbbAdd).caption, QString());
    // ...a later ShowCaption composes with the current hot key.
    nav.setShowCaption(true);
    // 122 is F11, the key given to the button earlier and not visible in its caption until now.
    QCOMPARE(nav.button(tbbAdd).caption, u"新增F11"_qs);
}

void TestNavLogic::hotKeyClicksLowestShownEnabledButton_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<IdList>("hidden");
    QTest::addColumn<IdList>("disabled");
    QTest::addColumn<bool>("deleteOnF9");  // give tbbDelete the hot key F9 too
    QTest::addColumn<bool>("hotKeyUse");
    QTest::addColumn<int>("clicked");      // -1: no click, false returned

    const int none = Qt::NoModifier;
    QTest::newRow("F9 add") << 120 << none << IdList{} << IdList{} << false << true << int(tbbAdd);
    QTest::newRow("F9 add hidden") << 120 << none << IdList{tbbAdd} << IdList{} << false << true << -1;
    QTest::newRow("F9 add disabled") << 120 << none << IdList{} << IdList{tbbAdd} << false << true << -1;
    QTest::newRow("Shift+F7 first") << 118 << int(Qt::ShiftModifier) << IdList{} << IdList{} << false << true << int(tbbFirst);
    QTest::newRow("F7 prior") << 118 << none << IdList{} << IdList{} << false << true << int(tbbPrior);
    QTest::newRow("Ctrl+F7 nothing") << 118 << int(Qt::ControlModifier) << IdList{} << IdList{} << false << true << -1;
    QTest::newRow("keypad flag ignored") << 120 << int(Qt::KeypadModifier) << IdList{} << IdList{} << false << true << int(tbbAdd);
    QTest::newRow("F1 help not shown") << 112 << none << IdList{} << IdList{} << false << true << -1;
    QTest::newRow("key code beyond a byte") << 0x2076 << none << IdList{} << IdList{} << false << true << -1;
    QTest::newRow("HotKeyUse false") << 120 << none << IdList{} << IdList{} << false << false << -1;
    QTest::newRow("same key, lower id wins") << 120 << none << IdList{} << IdList{} << true << true << int(tbbAdd);
    QTest::newRow("same key, lower hidden") << 120 << none << IdList{tbbAdd} << IdList{} << true << true << int(tbbDelete);
    QTest::newRow("same key, lower disabled") << 120 << none << IdList{} << IdList{tbbAdd} << true << true << int(tbbDelete);
}

void TestNavLogic::hotKeyClicksLowestShownEnabledButton()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(IdList, hidden);
    QFETCH(IdList, disabled);
    QFETCH(bool, deleteOnF9);
    QFETCH(bool, hotKeyUse);
    QFETCH(int, clicked);

    NavigatorLogic nav;
    TVisibleButtons visible = nav.VisibleButtons();
    for (int id : hidden)
        visible = visible.without(TButtonID(id));
    nav.setVisibleButtons(visible);
    for (int id : disabled)
        nav.setButtonEnabled(TButtonID(id), false);
    if (deleteOnF9)
        nav.HotKey().setDelete(120);
    nav.setHotKeyUse(hotKeyUse);
    IdList done;
    nav.OnDone = [&](QObject *, TButtonID id) { done << id; };

    QCOMPARE(nav.PerformHotKey(quint16(key), Qt::KeyboardModifiers(modifiers)), clicked >= 0);
    QCOMPARE(done, clicked >= 0 ? IdList{clicked} : IdList{});
}

void TestNavLogic::settingsOmitPersistedDefaults()
{
    NavigatorLogic nav;
    QVariantMap s;
    nav.writeSettings(s);
    // On a new navigator these are the properties whose starting value is not a persisted default.
    // All hot keys are written, whatever their value.
    QStringList expected{"ButtonHeight", "VisibleButtons"};
    for (const QString &name : TZNavHotKey::propertyNames())
        expected << "HotKey." + name;
    QStringList keys = s.keys();
    keys.sort();
    expected.sort();
    QCOMPARE(keys, expected);
    // Nobody set this height. It is written because the starting value, 25, is not the persisted
    // default.
    QCOMPARE(s.value("ButtonHeight").toInt(), 25);
    QCOMPARE(s.value("HotKey.First").toInt(), 8310);

    // A ButtonHeight of 22 is the persisted default: not written, restored as 25.
    nav.setButtonHeight(22);
    nav.setVisibleButtons(TVisibleButtons());
    // Emptied so that a missing key is the work of the second write and not hidden by an entry
    // left from the first.
    s.clear();
    nav.writeSettings(s);
    QVERIFY(!s.contains("ButtonHeight"));
    // An empty set has to be written as 0. Left out, it would be read back as the buttons shown at
    // first.
    QCOMPARE(s.value("VisibleButtons"), QVariant(0));
    NavigatorLogic restored;
    restored.readSettings(s);
    QCOMPARE(restored.ButtonHeight(), 25);
    QCOMPARE(restored.VisibleButtons(), TVisibleButtons());
}

void TestNavLogic::settingsRoundTrip()
{
    NavigatorLogic nav;
    // The values are chosen away from the starting ones, such as 112 against a width of 90 and 30
    // against a height of 25, so a setting lost on the way shows up below.
    nav.setAutoSize(true);
    nav.setShowHotKey(true);
    nav.setButtonWidth(112);
    nav.setButtonHeight(30);
    nav.setFlat(false);
    nav.setLayout(blGlyphTop);
    nav.setHotKeyUse(false);
    nav.setConfirmDelete(false);
    nav.setControlSize(true);
    nav.setQueryParam("AND 1=1");
    nav.HotKey().setCancel(27);
    nav.setVisibleButtons(TVisibleButtons{tbbHelp, tbbClose});
    QVariantMap s;
    nav.writeSettings(s);

    NavigatorLogic back;
    back.readSettings(s);
    QCOMPARE(back.AutoSize(), true);
    QCOMPARE(back.ShowHotKey(), true);
    QCOMPARE(back.ButtonWidth(), 112);
    QCOMPARE(back.ButtonHeight(), 30);
    QCOMPARE(back.Flat(), false);
    QCOMPARE(back.Layout(), blGlyphTop);
    QCOMPARE(back.HotKeyUse(), false);
    QCOMPARE(back.ConfirmDelete(), false);
    QCOMPARE(back.ControlSize(), true);
    QCOMPARE(back.QueryParam(), QString("AND 1=1"));
    QCOMPARE(back.HotKey().Cancel(), quint16(27));
    QCOMPARE(back.VisibleButtons(), (TVisibleButtons{tbbHelp, tbbClose}));
    // Reading the settings also rebuilds the captions. Add kept its F9 hot key, so the restored
    // ShowHotKey has to be visible in its text.
    QCOMPARE(back.button(tbbAdd).caption, u"新增F9"_qs);
    QVERIFY(!back.isShown(tbbAdd));
    QVERIFY(back.isShown(tbbHelp));
}

void TestNavLogic::settersRunLayoutPass_data()
{
    QTest::addColumn<QString>("setter");
    QTest::addColumn<bool>("pass");
    QTest::newRow("ButtonWidth changed") << "ButtonWidth=100" << true;
    // 90 is the width a navigator starts with, so the setter sees no change and lays nothing out.
    QTest::newRow("ButtonWidth same") << "ButtonWidth=90" << false;
    QTest::newRow("ButtonHeight changed") << "ButtonHeight=30" << true;
    QTest::newRow("ControlSize true") << "ControlSize=1" << true;
    QTest::newRow("AutoSize true") << "AutoSize=1" << true;
    QTest::newRow("Flat changed") << "Flat=0" << true;
    QTest::newRow("VisibleButtons changed") << "VisibleButtons=1" << true;
    // 16174 is 0x3F2E, the starting set: bits 1, 2, 3, 5 and 8 to 13. Help, copy record and the
    // two query buttons, bits 0, 4, 6 and 7, are left out.
    QTest::newRow("VisibleButtons same") << "VisibleButtons=16174" << false;
    // These last three are stored, or alter captions, without moving a button, so they need no
    // pass.
    QTest::newRow("Layout") << "Layout=2" << false;
    QTest::newRow("HotKeyUse") << "HotKeyUse=0" << false;
    QTest::newRow("ShowCaption") << "ShowCaption=0" << false;
}

void TestNavLogic::settersRunLayoutPass()
{
    QFETCH(QString, setter);
    QFETCH(bool, pass);
    Panel panel;
    // The counter is not reset after this, so the rows expecting 0 also prove that creating the
    // navigator runs no pass.
    NavigatorLogic nav(&panel);
    // "ButtonWidth=100" splits into the setter's name and the number 100. For the boolean
    // properties, 1 and 0 convert to true and false.
    const QString name = setter.section('=', 0, 0);
    const int v = setter.section('=', 1).toInt();
    if (name == "ButtonWidth") nav.setButtonWidth(v);
    else if (name == "ButtonHeight") nav.setButtonHeight(v);
    else if (name == "ControlSize") nav.setControlSize(v);
    else if (name == "AutoSize") nav.setAutoSize(v);
    else if (name == "Flat") nav.setFlat(v);
    else if (name == "VisibleButtons") nav.setVisibleButtons(TVisibleButtons(quint16(v)));
    else if (name == "Layout") nav.setLayout(TButtonLayout(v));
    else if (name == "HotKeyUse") nav.setHotKeyUse(v);
    else if (name == "ShowCaption") nav.setShowCaption(v);
    QCOMPARE(panel.passes, pass ? 1 : 0);
    // Flat is the one property here that needs a new window, in addition to its layout pass.
    QCOMPARE(panel.recreated, name == "Flat" ? 1 : 0);

    // Switching ControlSize or AutoSize off stores without a pass.
    if (name == "ControlSize" || name == "AutoSize") {
        name == "ControlSize" ? nav.setControlSize(false) : nav.setAutoSize(false);
        // Still the 1 from switching it on, since the counter runs on through the test.
        QCOMPARE(panel.passes, 1);
    }
}

void TestNavLogic::refreshWithoutDataSource_data()
{
    QTest::addColumn<bool>("navigatorEnabled");
    QTest::addColumn<bool>("helpBefore");
    QTest::newRow("enabled") << true << true;
    QTest::newRow("enabled, help disabled before") << true << false;
    QTest::newRow("navigator disabled") << false << true;
}

void TestNavLogic::refreshWithoutDataSource()
{
    QFETCH(bool, navigatorEnabled);
    QFETCH(bool, helpBefore);
    Panel panel;
    panel.enabled = navigatorEnabled;
    NavigatorLogic nav(&panel);
    EventLog log(nav);
    nav.setButtonEnabled(tbbHelp, helpBefore);
    // Loaded triggers the refresh under test, so the state of help has to be set before it.
    nav.Loaded();

    QList<bool> expected(NavButtonCount, false);
    expected[tbbHelp] = helpBefore;  // never touched
    // Without data, close is the one button the refresh may turn on, and it follows the enabled
    // state of the navigator itself.
    expected[tbbClose] = navigatorEnabled;
    QCOMPARE(enabledStates(nav), expected);
    QCOMPARE(nav.DBMode(), dmBrowse);
    // A refresh that leaves the mode at browse is silent.
    QCOMPARE(log.events, QStringList());
}

void TestNavLogic::clickRunsOnlyEnabledButtonThenRefreshes_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<int>("closed");
    QTest::newRow("help") << int(tbbHelp) << true << QStringList{"after:0", "done:0"} << 0;
    QTest::newRow("close") << int(tbbClose) << true << QStringList{"after:13", "done:13"} << 1;
    QTest::newRow("disabled help") << int(tbbHelp) << false << QStringList{} << 0;
    QTest::newRow("disabled close") << int(tbbClose) << false << QStringList{} << 0;
    // An action that needs a core does nothing without one; the click still refreshes and ends.
    QTest::newRow("OK without core") << int(tbbOK) << true << QStringList{"done:5"} << 0;
    QTest::newRow("delete without core") << int(tbbDelete) << true << QStringList{"done:3"} << 0;
    QTest::newRow("disabled OK") << int(tbbOK) << false << QStringList{} << 0;
}

void TestNavLogic::clickRunsOnlyEnabledButtonThenRefreshes()
{
    QFETCH(int, id);
    QFETCH(bool, enabled);
    QFETCH(QStringList, events);
    QFETCH(int, closed);
    Panel panel;
    NavigatorLogic nav(&panel);
    nav.setVisibleButtons(TVisibleButtons(quint16(0x3FFF)));
    EventLog log(nav);
    nav.setButtonEnabled(TButtonID(id), enabled);
    const QList<bool> before = enabledStates(nav);

    nav.ClickButton(TButtonID(id));
    QCOMPARE(log.events, events);
    QCOMPARE(panel.closed, closed);
    QCOMPARE(nav.DBMode(), dmBrowse);
    if (!enabled) {
        QCOMPARE(enabledStates(nav), before);
    } else {
        // The refresh ran: only close (and help, untouched) stay enabled.
        QCOMPARE(nav.button(tbbOK).enabled, false);
        QCOMPARE(nav.button(tbbClose).enabled, true);
        QCOMPARE(nav.button(tbbHelp).enabled, id == tbbHelp || before[tbbHelp]);
    }
}

void TestNavLogic::errorRestoresEnabledStates()
{
    NavigatorLogic nav;
    nav.setButtonEnabled(tbbAdd, false);
    const QList<bool> before = enabledStates(nav);
    EventLog log(nav);
    // Takes the place of the log's own handler, so "after:0" is missing from the events below. It
    // changes two buttons in opposite directions, which shows that the restore works both ways.
    nav.AfterActive = [&](QObject *, TButtonID) {
        nav.setButtonEnabled(tbbClose, false);
        nav.setButtonEnabled(tbbAdd, true);
        throw EInvalidOperation("handler failed");
    };
    // The error still reaches the caller. Before that, the buttons go back to their states from
    // the start of the click, and OnDone is raised.
    QVERIFY_THROWS_EXCEPTION(EInvalidOperation, nav.ClickButton(tbbHelp));
    QCOMPARE(enabledStates(nav), before);
    QCOMPARE(log.events, QStringList{"done:0"});
}

void TestNavLogic::silentAbortPassesUntouched()
{
    NavigatorLogic nav;
    EventLog log(nav);
    nav.AfterActive = [&](QObject *, TButtonID) {
        nav.setButtonEnabled(tbbClose, false);
        // EAbort is the silent exception. Unlike other errors it skips both the restore and OnDone
        // on its way out.
        throw EAbort("");
    };
    QVERIFY_THROWS_EXCEPTION(EAbort, nav.ClickButton(tbbHelp));
    QCOMPARE(nav.button(tbbClose).enabled, false);  // not restored
    QCOMPARE(log.events, QStringList());             // no OnDone
}

void TestNavLogic::errorInOnDonePassesUnchanged()
{
    NavigatorLogic nav;
    int done = 0;
    nav.OnDone = [&](QObject *, TButtonID) {
        ++done;
        throw EListError("done failed");
    };
    QVERIFY_THROWS_EXCEPTION(EListError, nav.ClickButton(tbbClose));
    // OnDone is also raised after a failed action. Its own error must not take that path, or the
    // handler would run a second time.
    QCOMPARE(done, 1);
}

void TestNavLogic::clickFromOnDone()
{
    Panel panel;
    NavigatorLogic nav(&panel);
    nav.setVisibleButtons(TVisibleButtons(quint16(0x3FFF)));
    EventLog log(nav);
    // Keeps a copy of the log's handler, so that the replacement can still record before it
    // clicks.
    auto record = nav.OnDone;
    nav.OnDone = [&](QObject *s, TButtonID id) {
        record(s, id);
        // Without this condition the click on close would end in this handler again and click
        // without end.
        if (id == tbbHelp)
            nav.ClickButton(tbbClose);
    };
    nav.ClickButton(tbbHelp);
    // The first click is complete when OnDone runs, so a click from inside it is accepted and goes
    // through its whole sequence.
    QCOMPARE(log.events, (QStringList{"after:0", "done:0", "after:13", "done:13"}));
    QCOMPARE(panel.closed, 1);
}

void TestNavLogic::dbModeSignalsChangesOnlyAndDisablesMoves()
{
    NavigatorLogic nav;
    EventLog log(nav);
    nav.SetDBMode(dmBrowse);
    QCOMPARE(log.events, QStringList());

    nav.SetDBMode(dmModify);
    for (TButtonID id : {tbbFirst, tbbPrior, tbbNext, tbbLast, tbbDelete})
        QVERIFY2(!nav.button(id).enabled, qPrintable(QString::number(id)));
    QVERIFY(nav.button(tbbAdd).enabled);
    nav.SetDBMode(dmModify);
    nav.SetDBMode(dmQuery);
    QCOMPARE(nav.DBMode(), dmQuery);
    QCOMPARE(log.events, (QStringList{"mode:2", "mode:4"}));
}

void TestNavLogic::refreshFromDataSource_data()
{
    QTest::addColumn<bool>("empty");
    QTest::addColumn<bool>("editing");
    QTest::addColumn<bool>("pending");
    QTest::addColumn<QString>("enabled");  // one letter per button id: 1 enabled, 0 disabled
    //                                                          H A M D C O E X P N F L C C
    QTest::newRow("browsing")              << false << false << false << u"11111010111101"_qs;
    // Nothing to move to, change, copy or delete: help, add, enter query and close remain.
    QTest::newRow("empty dataset")         << true  << false << false << u"11000010000001"_qs;
    // Close is off while a record is being edited. The way out is OK or cancel.
    QTest::newRow("editing")               << false << true  << false << u"10000110000010"_qs;
    // Unsaved updates turn on OK and cancel even while browsing, which leaves execute query as the
    // one disabled button.
    QTest::newRow("pending updates")       << false << false << true  << u"11111110111111"_qs;
    // Compared with plain editing, pending updates also turn off enter query.
    QTest::newRow("editing with pending")  << false << true  << true  << u"10000100000010"_qs;
}

void TestNavLogic::refreshFromDataSource()
{
    QFETCH(bool, empty);
    QFETCH(bool, editing);
    QFETCH(bool, pending);
    QFETCH(QString, enabled);
    RecordingCore core;
    // A dataset is empty when it is at its beginning and its end at the same time.
    core.table.atBof = core.table.atEof = empty;
    core.table.isEditing = editing;
    core.table.st = editing ? NavDataState::Edit : NavDataState::Browse;
    core.pending = pending;
    NavigatorLogic nav;
    // Setting the core refreshes the buttons by itself; nothing else is called here.
    nav.setCore(&core);
    QString states;
    for (bool on : enabledStates(nav))
        states += on ? '1' : '0';
    QCOMPARE(states, enabled);
    // A dataset found editing while browsing moves the navigator into modify.
    QCOMPARE(nav.DBMode(), editing ? dmModify : dmBrowse);
}

// Asked to, the navigator keeps 修改/新增 while a posted record's changes
// are unsaved (its save under way or refused) and ends it once they are
// gone; without being asked, browsing ends the mode at once.
void TestNavLogic::unsavedChangesKeepTheModeWhenAsked()
{
    for (const bool keep : {false, true}) {
        RecordingCore core;
        core.table.st = NavDataState::Insert;
        core.table.isEditing = true;
        NavigatorLogic nav;
        nav.setKeepsUnsavedMode(keep);
        nav.setCore(&core);
        QCOMPARE(nav.DBMode(), dmAdd);
        core.table.st = NavDataState::Browse;  // posted, not stored
        core.table.isEditing = false;
        core.pending = true;
        nav.UpdateEditButtons();
        QCOMPARE(nav.DBMode(), keep ? dmAdd : dmBrowse);
        core.pending = false;
        nav.UpdateEditButtons();
        QCOMPARE(nav.DBMode(), dmBrowse);
    }
}

void TestNavLogic::vetoedActionStillRefreshesAndEnds()
{
    RecordingCore core;
    core.pending = true;
    NavigatorLogic nav;
    nav.setCore(&core);
    EventLog log(nav);
    // Replaces the log's handler, which cannot veto, and therefore writes the event itself.
    nav.BeforeActive = [&](QObject *, TButtonID id, bool &canActive) {
        log.events << QStringLiteral("before:%1").arg(id);
        canActive = false;
    };
    // Turned off by hand as a marker. When it is on again after the click, a refresh has run.
    nav.setButtonEnabled(tbbAdd, false);
    nav.ClickButton(tbbOK);
    QCOMPARE(core.calls, QStringList());
    // The missing "after:5" shows that the action was skipped, while "done:5" shows that the click
    // still ended normally.
    QCOMPARE(log.events, (QStringList{"before:5", "done:5"}));
    QVERIFY(nav.button(tbbAdd).enabled);  // refreshed
}

void TestNavLogic::deleteCancelledAtQuestion()
{
    Panel panel;
    panel.user.otherwise = false;
    RecordingCore core;
    NavigatorLogic nav(&panel);
    nav.setCore(&core);
    EventLog log(nav);
    nav.ClickButton(tbbDelete);
    QCOMPARE(panel.user.texts(), QStringList{u"你確定要刪除資料?"_qs});
    QCOMPARE(core.calls, QStringList());
    QCOMPARE(log.events, (QStringList{"before:3", "mode:3", "mode:0", "done:3"}));
}

void TestNavLogic::deleteWithoutQuestion()
{
    Panel panel;
    RecordingCore core;
    NavigatorLogic nav(&panel);
    nav.setCore(&core);
    nav.setConfirmDelete(false);
    EventLog log(nav);
    nav.ClickButton(tbbDelete);
    QCOMPARE(panel.user.texts(), QStringList());
    QCOMPARE(core.calls, QStringList{"TransactDelete"});
    QCOMPARE(log.events, (QStringList{"before:3", "mode:3", "mode:0", "after:3", "done:3"}));
}

void TestNavLogic::cancelOutsideQueryMode_data()
{
    QTest::addColumn<bool>("modified");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QStringList>("questions");
    QTest::addColumn<QStringList>("calls");
    const QString q = u"資料尚未存檔,是否確定取消?"_qs;
    // The question depends on the current record being modified; pending updates alone do not
    // raise it. The transaction is cancelled first, then the core's edit.
    QTest::newRow("not modified") << false << true << QStringList{} << QStringList{"TransactCancel", "Cancel"};
    QTest::newRow("modified, Yes") << true << true << QStringList{q} << QStringList{"TransactCancel", "Cancel"};
    QTest::newRow("modified, No") << true << false << QStringList{q} << QStringList{};
}

void TestNavLogic::cancelOutsideQueryMode()
{
    QFETCH(bool, modified);
    QFETCH(bool, answer);
    QFETCH(QStringList, questions);
    QFETCH(QStringList, calls);
    Panel panel;
    panel.user.otherwise = answer;
    RecordingCore core;
    core.pending = true;  // keeps cancel enabled while browsing
    core.table.isModified = modified;
    NavigatorLogic nav(&panel);
    nav.setCore(&core);
    nav.ClickButton(tbbCancel);
    QCOMPARE(panel.user.texts(), questions);
    QCOMPARE(core.calls, calls);
}

void TestNavLogic::enterThenExecuteQuery()
{
    Panel panel;
    RecordingCore core;
    NavigatorLogic nav(&panel);
    nav.setCore(&core);
    EventLog log(nav);
    nav.ClickButton(tbbEnterQuery);
    QCOMPARE(nav.DBMode(), dmQuery);
    QVERIFY(nav.button(tbbExecQuery).enabled);
    QVERIFY(nav.button(tbbCancel).enabled);
    QVERIFY(!nav.button(tbbAdd).enabled);
    QVERIFY(!nav.button(tbbOK).enabled);
    QVERIFY(!nav.button(tbbEnterQuery).enabled);

    nav.ClickButton(tbbExecQuery);
    QCOMPARE(nav.DBMode(), dmBrowse);
    QCOMPARE(core.calls, (QStringList{"EnterQuery", "ExecuteQuery"}));
    // No QueryParam and no handler: one empty line ends the SQL.
    QCOMPARE(core.tail, QStringList{""});
    QCOMPARE(log.events, (QStringList{"before:6", "mode:4", "after:6", "done:6",
                                      "before:7", "mode:0", "after:7", "done:7"}));
    QVERIFY(!nav.button(tbbExecQuery).enabled);
    QVERIFY(nav.button(tbbEnterQuery).enabled);
}

// The new record of copy record is the core's own dataset's; copy record
// reads the values through the core's data source. Query by form is the
// core's (its template is in its own dataset too).
void TestNavLogic::coreDataSetApartFromDataSource()
{
    struct TwoSetCore : RecordingCore {
        Table own;
        NavDataSource *dataSet() const override { return const_cast<Table *>(&own); }
    };
    Panel panel;
    TwoSetCore core;
    core.table.values = {7, "seven"};
    NavigatorLogic nav(&panel);
    nav.setCore(&core);

    nav.ClickButton(tbbCopyRecord);
    QCOMPARE(core.own.values, (QVariantList{7, "seven"}));
    QCOMPARE(core.calls, (QStringList{"InsertRecord"}));

    core.calls.clear();
    nav.ClickButton(tbbEnterQuery);
    nav.ClickButton(tbbCancel);
    nav.ClickButton(tbbEnterQuery);
    nav.ClickButton(tbbExecQuery);
    QCOMPARE(core.calls, (QStringList{"EnterQuery", "CancelQuery", "Cancel", "EnterQuery", "ExecuteQuery"}));
}

// Leaving query mode is the core's (it swallows what the template does);
// the navigator asks nothing and runs the core's cancel flow after it.
void TestNavLogic::cancelInQueryMode()
{
    Panel panel;
    RecordingCore core;
    NavigatorLogic nav(&panel);
    nav.setCore(&core);
    nav.ClickButton(tbbEnterQuery);
    core.calls.clear();
    core.table.isModified = true;  // a keyed template asks nothing
    EventLog log(nav);
    nav.ClickButton(tbbCancel);
    QCOMPARE(panel.user.texts(), QStringList());
    QCOMPARE(core.calls, (QStringList{"CancelQuery", "Cancel"}));
    QCOMPARE(nav.DBMode(), dmBrowse);
    QCOMPARE(log.events, (QStringList{"before:12", "mode:0", "after:12", "done:12"}));
}

// The navigator's own lines after the core's: QueryParam when it is set,
// then OnQueryParam's text, also when empty.
void TestNavLogic::executeQueryTailLines_data()
{
    QTest::addColumn<QString>("queryParam");
    QTest::addColumn<bool>("handler");
    QTest::addColumn<QStringList>("tail");
    QTest::newRow("neither") << QString() << false << QStringList{""};
    QTest::newRow("QueryParam") << "AND 1=1" << false << QStringList{"AND 1=1", ""};
    QTest::newRow("handler") << QString() << true << QStringList{"ORDER BY id"};
    QTest::newRow("both") << "AND 1=1" << true << QStringList{"AND 1=1", "ORDER BY id"};
}

void TestNavLogic::executeQueryTailLines()
{
    QFETCH(QString, queryParam);
    QFETCH(bool, handler);
    QFETCH(QStringList, tail);
    RecordingCore core;
    NavigatorLogic nav;
    nav.setCore(&core);
    nav.setQueryParam(queryParam);
    int asked = 0;
    if (handler)
        nav.OnQueryParam = [&asked](QObject *, QString &param) {
            ++asked;
            QVERIFY(param.isEmpty());
            param = QStringLiteral("ORDER BY id");
        };
    nav.ClickButton(tbbEnterQuery);
    nav.ClickButton(tbbExecQuery);
    QCOMPARE(core.tail, tail);
    QCOMPARE(asked, handler ? 1 : 0);
}

// A query that fails leaves the navigator in query mode with the buttons
// of before the click: the template can be corrected and run again.
void TestNavLogic::failedQueryStaysInQueryMode()
{
    RecordingCore core;
    NavigatorLogic nav;
    nav.setCore(&core);
    nav.ClickButton(tbbEnterQuery);
    const QList<bool> before = enabledStates(nav);
    core.failExecuteQuery = true;
    EventLog log(nav);
    QVERIFY_THROWS_EXCEPTION(EInvalidOperation, nav.ClickButton(tbbExecQuery));
    QCOMPARE(nav.DBMode(), dmQuery);
    QCOMPARE(enabledStates(nav), before);
    QCOMPARE(log.events, (QStringList{"before:7", "done:7"}));
}

void TestNavLogic::closeWithDataSourceReturnsToBrowse()
{
    Panel panel;
    RecordingCore core;
    NavigatorLogic nav(&panel);
    nav.setCore(&core);
    nav.ClickButton(tbbEnterQuery);
    EventLog log(nav);
    // A disabled close ignores the click, so it is turned on whatever query mode did to it.
    nav.setButtonEnabled(tbbClose, true);
    nav.ClickButton(tbbClose);
    QCOMPARE(panel.closed, 1);
    QCOMPARE(nav.DBMode(), dmBrowse);
    // The mode change comes first, so AfterActive already sees the navigator in browse.
    QCOMPARE(log.events, (QStringList{"mode:0", "after:13", "done:13"}));
}

void TestNavLogic::coreErrorRestoresButtons()
{
    RecordingCore core;
    core.pending = true;
    core.failSave = true;
    NavigatorLogic nav;
    nav.setCore(&core);
    nav.setButtonEnabled(tbbAdd, false);  // differs from what a refresh would give
    const QList<bool> before = enabledStates(nav);
    EventLog log(nav);
    QVERIFY_THROWS_EXCEPTION(EInvalidOperation, nav.ClickButton(tbbOK));
    QCOMPARE(enabledStates(nav), before);
    // OnDone is raised although the save failed. A handler that must know of success has to use
    // AfterActive, which did not run.
    QCOMPARE(log.events, (QStringList{"before:5", "done:5"}));
    QCOMPARE(nav.DBMode(), dmBrowse);
}

void TestNavLogic::userRightsHideButtons_data()
{
    QTest::addColumn<int>("rights");
    QTest::addColumn<IdList>("hidden");
    QTest::newRow("all") << 15 << IdList{};
    // The rights are bits: 1 add, 2 modify, 4 delete, 8 query. 12 is 8 + 4, so add and modify are
    // missing, and OK goes with them because there is nothing to save.
    QTest::newRow("delete and query") << 12 << IdList{tbbAdd, tbbModify, tbbOK};
    QTest::newRow("query only") << 8 << IdList{tbbAdd, tbbModify, tbbDelete, tbbOK};
    // Cancel disappears when no right is left. The query right alone, 8, still keeps it.
    QTest::newRow("none") << 0 << IdList{tbbAdd, tbbModify, tbbDelete, tbbOK, tbbCancel};
    // Either add or modify is enough to keep OK.
    QTest::newRow("modify only") << 2 << IdList{tbbAdd, tbbDelete};
}

void TestNavLogic::userRightsHideButtons()
{
    QFETCH(int, rights);
    QFETCH(IdList, hidden);
    RecordingCore core;
    core.rights = quint8(rights);
    NavigatorLogic nav;
    // Setting the core applies its rights at once, so they have to be set before.
    nav.setCore(&core);
    TVisibleButtons expected = NavInitialVisibleButtons;
    for (int id : hidden)
        expected = expected.without(TButtonID(id));
    QCOMPARE(nav.VisibleButtons().toInt(), expected.toInt());
    // Removed buttons stay removed when rights are granted later.
    core.rights = 15;
    // Applying rights can only take buttons away. A button that should come back has to be put
    // into VisibleButtons again.
    nav.ApplyUserRights();
    QCOMPARE(nav.VisibleButtons().toInt(), expected.toInt());
}

void TestNavLogic::bindingTheSameCoreAgainDoesNothing()
{
    RecordingCore core;
    NavigatorLogic nav;
    nav.setCore(&core);
    nav.ClickButton(tbbEnterQuery);  // sets its buttons without a refresh
    const QList<bool> states = enabledStates(nav);
    nav.setVisibleButtons(NavInitialVisibleButtons.with(tbbEnterQuery));
    // If the second binding applied rights again, 0 would remove add, modify, delete, OK and
    // cancel from the set, and a fresh refresh would change the button states.
    core.rights = 0;
    nav.setCore(&core);
    QCOMPARE(enabledStates(nav), states);
    QCOMPARE(nav.VisibleButtons(), NavInitialVisibleButtons.with(tbbEnterQuery));
    // Binding again must not throw the user out of a query that is still being entered.
    QCOMPARE(nav.DBMode(), dmQuery);
}

// Runs the tests with a core application and no GUI, so no display is needed.
QTEST_GUILESS_MAIN(TestNavLogic)
#include "tst_navlogic.moc"
