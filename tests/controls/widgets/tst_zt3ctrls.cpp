#include "controls/widgets/Zt3Ctrls.h"
#include "controls/widgets/Zt3HCtrls.h"
#include "platform/Cp950.h"
#include "platform/StringList.h"

#include <QAbstractItemView>
#include <QInputMethodEvent>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

// Types any text, one key event per character (QTest::keyClicks takes Latin-1 only).
void typeText(QWidget *widget, const QString &text)
{
    // The loop goes by UTF-16 unit, which is enough for the Chinese characters used here. The
    // unknown key code leaves the event's text as the only thing to act on.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// A window with three styled edits and a combo box in tab order.
struct Form {
    Form()
    {
        auto *layout = new QVBoxLayout(&window);
        // Each edit is stored through the reference to its array slot. The order of creation sets
        // the tab order the tests count on.
        for (auto *&e : edits)
            layout->addWidget(e = new TZEdit(&window));
        layout->addWidget(combo = new TZComboBox(&window));
        combo->addItems({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")});
        // Two values for three items on purpose: the third item has no partner, which
        // selectedValue needs for its last row.
        combo->ItemValues()->assign({QStringLiteral("A"), QStringLiteral("B")});
        window.show();
        // Without an active window Qt reports no focus widget, and every focus check would fail.
        QApplication::setActiveWindow(&window);
    }
    QWidget *focus() const { return QApplication::focusWidget(); }

    QWidget window;
    // The edits and the combo box are children of the window, which deletes them.
    TZEdit *edits[3];
    TZComboBox *combo;
};

class TstZt3Ctrls : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void exitPadsEditableTextToMaxLength_data();
    void exitPadsEditableTextToMaxLength();
    void refusedExitKeepsFocus();
    void comboRefusalKeepsFocus_data();
    void comboRefusalKeepsFocus();
    void keysMoveFocus_data();
    void keysMoveFocus();
    void comboArrowsMoveFocusOrSelection_data();
    void comboArrowsMoveFocusOrSelection();
    void autoSkipMovesOnWhenBytesFill_data();
    void autoSkipMovesOnWhenBytesFill();
    void byteLimitAndCase();
    void readOnlyCombo_data();
    void readOnlyCombo();
    void selectedValueEmptyWithoutMatchingValue_data();
    void selectedValueEmptyWithoutMatchingValue();
    void defaultImeOnlyWhenLoaded();
};

void TstZt3Ctrls::exitPadsEditableTextToMaxLength_data()
{
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("padded") << 5 << false << "12" << "00012";
    QTest::newRow("read-only") << 5 << true << "12" << "12";
    QTest::newRow("empty") << 5 << false << "" << "";
    QTest::newRow("no length") << 0 << false << "12" << "12";
}

void TstZt3Ctrls::exitPadsEditableTextToMaxLength()
{
    QFETCH(int, maxLength);
    QFETCH(bool, readOnly);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    Form f;
    TZEdit *e = f.edits[0];
    e->setMaxLength(maxLength);
    e->setAddChar(QLatin1Char('0'));
    e->setReadOnly(readOnly);
    e->setFocus();
    QTest::keyClicks(e, text);
    e->setText(text);  // also for the read-only one
    int exits = 0;
    e->OnExit = [&](QObject *sender) { QCOMPARE(sender, e); ++exits; };
    QTest::keyClick(e, Qt::Key_Tab);
    QCOMPARE(e->text(), expected);
    QCOMPARE(f.focus(), f.edits[1]);
    QCOMPARE(exits, 1);
}

void TstZt3Ctrls::refusedExitKeepsFocus()
{
    Form f;
    TZEdit *e = f.edits[0];
    TZEdit *next = f.edits[1];
    e->setMaxLength(5);
    e->setAddChar(QLatin1Char('0'));
    next->setMaxLength(3);
    // The second edit is set up so that it would show any exit processing: had it run when the
    // focus was sent back, its "1" would have become "001".
    next->setAddChar(QLatin1Char('0'));
    next->setText(QStringLiteral("1"));
    bool allow = false;
    int exits = 0, nextExits = 0, nextValid = 0;
    // canLeave arrives as true, so a handler that does nothing lets the focus go, and one that
    // wants to refuse has to write false.
    e->OnValid = [&](QObject *sender, bool &canLeave) { QCOMPARE(sender, e); QVERIFY(canLeave); canLeave = allow; };
    e->OnExit = [&](QObject *) { ++exits; };
    next->OnValid = [&](QObject *, bool &) { ++nextValid; };
    next->OnExit = [&](QObject *) { ++nextExits; };
    e->setFocus();
    QTest::keyClicks(e, QStringLiteral("12"));
    QTest::keyClick(e, Qt::Key_Tab);
    QCOMPARE(f.focus(), e);
    QCOMPARE(e->text(), QStringLiteral("00012"));  // padding stays
    QCOMPARE(exits, 0);
    // The field the focus briefly went to ran none of its exit processing.
    QCOMPARE(next->text(), QStringLiteral("1"));
    // Neither count can be negative, so a sum of zero means that both are zero.
    QCOMPARE(nextValid + nextExits, 0);
    QTest::mouseClick(next, Qt::LeftButton);  // a click is refused alike
    QCOMPARE(f.focus(), e);
    allow = true;
    // The same key that was refused before now succeeds. A total of one exit shows that the
    // refused Tab and the refused click did not count.
    QTest::keyClick(e, Qt::Key_Tab);
    QCOMPARE(f.focus(), next);
    QCOMPARE(exits, 1);
}

void TstZt3Ctrls::comboRefusalKeepsFocus_data()
{
    QTest::addColumn<bool>("editable");
    QTest::newRow("editable") << true;
    QTest::newRow("drop-down list") << false;
}

// Tab and Return are both tried, since either could leave the box. A refused move must run neither
// the box's OnExit nor the OnEnter of the edit that was to receive the focus; once the move is
// allowed, each runs exactly once.
void TstZt3Ctrls::comboRefusalKeepsFocus()
{
    QFETCH(bool, editable);
    Form f;
    TZComboBox *c = f.combo;
    c->setEditable(editable);
    bool allow = false;
    int exits = 0, edit0Enters = 0;
    c->OnValid = [&](QObject *sender, bool &canLeave) { QCOMPARE(sender, c); canLeave = allow; };
    c->OnExit = [&](QObject *) { ++exits; };
    f.edits[0]->OnEnter = [&](QObject *) { ++edit0Enters; };
    c->setFocus();
    QTest::keyClick(c, Qt::Key_Tab);  // the next tab stop is the first edit
    // In an editable box Qt makes the box the focus proxy of its text field, so the box itself is
    // the focus widget in both rows.
    QCOMPARE(f.focus(), c);
    QTest::keyClick(c, Qt::Key_Return);
    QCOMPARE(f.focus(), c);
    QCOMPARE(exits, 0);
    QCOMPARE(edit0Enters, 0);
    allow = true;
    QTest::keyClick(c, Qt::Key_Return);
    QCOMPARE(f.focus(), f.edits[0]);
    QCOMPARE(exits, 1);
    QCOMPARE(edit0Enters, 1);
}

void TstZt3Ctrls::keysMoveFocus_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("tabOnEnter");
    QTest::addColumn<int>("expected");  // index of the focused edit, starting at 1
    QTest::newRow("Enter") << int(Qt::Key_Return) << 0 << true << 2;
    // A real keypad Enter carries the keypad modifier, so the edit must not take it for a modified
    // key and ignore it.
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true << 2;
    QTest::newRow("Enter passed on") << int(Qt::Key_Return) << 0 << false << 1;
    QTest::newRow("Down") << int(Qt::Key_Down) << 0 << true << 2;
    QTest::newRow("Shift+Down") << int(Qt::Key_Down) << int(Qt::ShiftModifier) << true << 2;
    QTest::newRow("Up") << int(Qt::Key_Up) << 0 << true << 0;
    // TabOnEnter governs the arrow keys too: with it off, Up leaves the focus where it is, as
    // Enter does.
    QTest::newRow("Up without TabOnEnter") << int(Qt::Key_Up) << 0 << false << 1;
}

// The test starts in the middle edit, so a step either way stays among the edits: index 0 means
// back, 1 stayed and 2 forward.
void TstZt3Ctrls::keysMoveFocus()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, tabOnEnter);
    QFETCH(int, expected);
    Form f;
    TZEdit *e = f.edits[1];
    e->setTabOnEnter(tabOnEnter);
    int returns = 0;
    connect(e, &QLineEdit::returnPressed, this, [&] { ++returns; });
    e->setFocus();
    QTest::keyClick(e, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(f.focus(), f.edits[expected]);
    // A key that moves the focus is used up and must not also emit returnPressed. With TabOnEnter
    // off, Return reaches the edit and the signal comes once.
    QCOMPARE(returns, !tabOnEnter && key == Qt::Key_Return ? 1 : 0);
}

void TstZt3Ctrls::comboArrowsMoveFocusOrSelection_data()
{
    QTest::addColumn<bool>("editable");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("movesFocus");
    QTest::addColumn<int>("index");
    QTest::newRow("editable Down") << true << int(Qt::Key_Down) << 0 << true << 0;
    QTest::newRow("editable Up") << true << int(Qt::Key_Up) << 0 << true << 0;
    QTest::newRow("editable Shift+Down") << true << int(Qt::Key_Down) << int(Qt::ShiftModifier) << false << 1;
    QTest::newRow("list Down") << false << int(Qt::Key_Down) << 0 << false << 1;
    QTest::newRow("list Up") << false << int(Qt::Key_Up) << 0 << false << 0;
    QTest::newRow("Enter") << false << int(Qt::Key_Return) << 0 << true << 0;
}

void TstZt3Ctrls::comboArrowsMoveFocusOrSelection()
{
    QFETCH(bool, editable);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, movesFocus);
    QFETCH(int, index);
    Form f;
    f.combo->setEditable(editable);
    f.combo->setCurrentIndex(key == Qt::Key_Up ? 1 : 0);
    f.combo->setFocus();
    QTest::keyClick(f.combo, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(f.focus() != f.combo && (!f.combo->lineEdit() || f.focus() != f.combo->lineEdit()), movesFocus);
    if (!movesFocus)
        QCOMPARE(f.combo->currentIndex(), index);
}

void TstZt3Ctrls::autoSkipMovesOnWhenBytesFill_data()
{
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<bool>("moves");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("inputMethod");  // committed by an input method instead of a key
    QTest::newRow("third character fills") << 3 << "ab" << 2 << true << "x" << false;
    QTest::newRow("caret already at the end") << 3 << "abc" << 3 << false << "x" << false;
    QTest::newRow("full, caret inside") << 3 << "ab" << 0 << false << "x" << false;
    QTest::newRow("one-character field") << 1 << "" << 0 << false << "x" << false;
    QTest::newRow("Big5 counts two bytes") << 3 << "中" << 1 << true << "x" << false;  // "中x" is three bytes
    QTest::newRow("typed Big5 fills") << 3 << "a" << 1 << true << "中" << false;
    QTest::newRow("typed Big5 does not fit") << 3 << "ab" << 2 << false << "中" << false;
    QTest::newRow("typed Big5 short of full") << 4 << "a" << 1 << false << "中" << false;
    QTest::newRow("input method fills") << 4 << "中" << 1 << true << "文" << true;
    QTest::newRow("input method, empty field") << 2 << "" << 0 << false << "文" << true;
}

void TstZt3Ctrls::autoSkipMovesOnWhenBytesFill()
{
    QFETCH(int, maxLength);
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(bool, moves);
    QFETCH(QString, typed);
    QFETCH(bool, inputMethod);
    Form f;
    TZEdit *e = f.edits[0];
    e->setAutoSkip(true);
    e->setMaxLength(maxLength);
    e->setText(text);
    e->setFocus();
    e->setCursorPosition(caret);
    if (inputMethod) {
        QInputMethodEvent commit;
        commit.setCommitString(typed);
        QApplication::sendEvent(e, &commit);
    } else {
        typeText(e, typed);
    }
    QCOMPARE(f.focus() == f.edits[1], moves);
    if (!moves)
        QCOMPARE(f.focus(), e);
    if (!moves && cp950::byteLength(e->text()) == maxLength) {
        // Typing on in a full field does not move it either.
        QTest::keyClick(e, Qt::Key_Y);
        QCOMPARE(f.focus(), e);
    }
}

void TstZt3Ctrls::byteLimitAndCase()
{
    Form f;
    TZEdit *e = f.edits[0];
    e->setMaxLength(4);
    e->setCharCase(TZCustomEdit::ecUpperCase);
    e->setFocus();
    typeText(e, QStringLiteral("a中"));
    QCOMPARE(e->text(), QStringLiteral("A中"));
    // "A中" already takes three of the four bytes. The two-byte character would make five and is
    // dropped, while the letter after it still fits and is put in upper case.
    typeText(e, QStringLiteral("文b"));  // a fourth and fifth byte: only "b" fits
    QCOMPARE(e->text(), QStringLiteral("A中B"));

    // The limit holds the user back, not the program; the user can still shorten such a text.
    e->setText(QStringLiteral("中文字123"));
    QCOMPARE(e->text(), QStringLiteral("中文字123"));
    typeText(e, QStringLiteral("4"));
    QCOMPARE(e->text(), QStringLiteral("中文字123"));
    // Nine bytes shrink to eight, still twice the limit of four. A deletion must be accepted even
    // though its result is too long, or the user could never shorten the text. The second
    // Backspace does the same in the middle of the text.
    QTest::keyClick(e, Qt::Key_Backspace);
    QCOMPARE(e->text(), QStringLiteral("中文字12"));
    e->setCursorPosition(1);
    QTest::keyClick(e, Qt::Key_Backspace);
    QCOMPARE(e->text(), QStringLiteral("文字12"));
}

// Counts the read-only notifications a derived combo box receives.
class WatchedCombo : public TZComboBox {
public:
    using TZComboBox::TZComboBox;
    int readOnlyChanges = 0;
    void ReadOnlyChanged() override { ++readOnlyChanges; }
};

void TstZt3Ctrls::readOnlyCombo_data()
{
    QTest::addColumn<bool>("editable");
    QTest::newRow("editable") << true;
    QTest::newRow("drop-down list") << false;
}

void TstZt3Ctrls::readOnlyCombo()
{
    QFETCH(bool, editable);
    Form f;
    auto *c = new WatchedCombo(&f.window);
    f.window.layout()->addWidget(c);
    c->addItems({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")});
    c->setEditable(editable);
    c->show();
    int dropDowns = 0;
    c->OnDropDown = [&](QObject *) { ++dropDowns; };
    c->SetReadOnly(true);
    c->SetReadOnly(true);  // unchanged: no second notification
    QVERIFY(c->IsReadOnly());
    QCOMPARE(c->readOnlyChanges, 1);
    if (editable)
        QVERIFY(c->lineEdit()->isReadOnly());
    c->setFocus();
    // A call from code is refused just like a key, and OnDropDown must not run for a list that
    // does not open.
    c->showPopup();
    QVERIFY(!c->view()->isVisible());
    QTest::keyClick(c, Qt::Key_Down, Qt::AltModifier);
    QVERIFY(!c->view()->isVisible());
    QCOMPARE(dropDowns, 0);
    c->setCurrentIndex(1);
    // In a drop-down list typing normally searches the items, and this character is the third one.
    // A search that still worked would move the selection away from the second.
    typeText(c, QStringLiteral("丙"));  // neither typed in nor searched for
    QCOMPARE(c->currentText(), QStringLiteral("乙"));
    // Escape still reaches the window (a dialog closes on it).
    struct EscapeSpy : QObject {
        int seen = 0;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Escape)
                ++seen;
            // Returning false passes the event on, so the spy counts without changing what the
            // window does.
            return false;
        }
    } spy;
    f.window.installEventFilter(&spy);
    QTest::keyClick(c, Qt::Key_Escape);
    QCOMPARE(spy.seen, 1);
    f.window.removeEventFilter(&spy);
    QTest::keyClick(c, Qt::Key_PageDown);
    QCOMPARE(c->currentIndex(), 1);
    c->setCurrentIndex(2);  // code still selects
    QCOMPARE(c->currentIndex(), 2);
    QTest::mouseClick(c, Qt::LeftButton);
    QVERIFY(!c->view()->isVisible());
    // A new text field takes the state the box keeps.
    c->setEditable(!editable);
    // Both rows now have a text field made after the box became read-only: the editable row lost
    // its old one a line above, and the list row got its first there.
    c->setEditable(true);
    QVERIFY(c->lineEdit()->isReadOnly());
    c->setEditable(editable);

    c->SetReadOnly(false);
    QCOMPARE(c->readOnlyChanges, 2);
    if (editable)
        QVERIFY(!c->lineEdit()->isReadOnly());
    c->showPopup();
    // The count is still one at this point, so none of the refused attempts above ran the handler.
    QCOMPARE(dropDowns, 1);
    QTRY_VERIFY(c->view()->isVisible());
    // Closed here so that no open list is left when the form is destroyed.
    c->hidePopup();
}

void TstZt3Ctrls::selectedValueEmptyWithoutMatchingValue_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none selected") << -1 << "";
    QTest::newRow("has a value") << 1 << "B";
    QTest::newRow("more items than values") << 2 << "";
}

void TstZt3Ctrls::selectedValueEmptyWithoutMatchingValue()
{
    QFETCH(int, index);
    QFETCH(QString, expected);
    Form f;
    f.combo->setCurrentIndex(index);
    QCOMPARE(f.combo->SelectedValue(), expected);
}

void TstZt3Ctrls::defaultImeOnlyWhenLoaded()
{
    QTemporaryDir dir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, dir.path());
    // The temporary settings object is destroyed at the end of this statement and flushes the
    // name, so ReadImeSetting can find it.
    QSettings(QSettings::SystemScope, QStringLiteral("Zantor")).setValue(QStringLiteral("IME_NAME"), QStringLiteral("倉頡"));
    ReadImeSetting();

    TZEdit loadedEdit;
    TZComboBox loadedCombo;
    // UseDefaultIME is set between beginLoading and finishLoading, as for a control read from a
    // form. Only then does the control take over the default name and mode.
    loadedEdit.beginLoading();
    loadedCombo.beginLoading();
    loadedEdit.setUseDefaultIME(true);
    loadedCombo.setUseDefaultIME(true);
    loadedEdit.finishLoading();
    loadedCombo.finishLoading();
    QCOMPARE(loadedEdit.ImeName(), QStringLiteral("倉頡"));
    QCOMPARE(loadedEdit.ImeMode(), int(imChinese));
    QCOMPARE(loadedCombo.ImeName(), QStringLiteral("倉頡"));

    // Outside loading the same setter leaves the name and the mode as they were, so code that sets
    // the flag late gets no input method from it.
    TZEdit byCode;
    byCode.setUseDefaultIME(true);
    QCOMPARE(byCode.ImeName(), QString());
    QCOMPARE(byCode.ImeMode(), int(imDontCare));
}

QTEST_MAIN(TstZt3Ctrls)
#include "tst_zt3ctrls.moc"
