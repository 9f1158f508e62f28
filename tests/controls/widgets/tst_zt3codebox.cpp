#include "ScriptedUser.h"

#include "controls/widgets/Zt3CodeBox.h"
#include "platform/Dialogs.h"
#include "platform/StringList.h"
#include "platform/widgets/Application.h"

#include <QAbstractItemView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {
// Runs parallel to kTexts: index 1 pairs code "2" with "部分退運", so both lists must keep the same
// length and order.
const QStringList kCodes = {"1", "2", "3", "4", "5", "6", "7"};
const QStringList kTexts = {"規格不符", "部分退運", "參展品", "不良品", "售後服務", "貿易糾紛", "其他"};
const QString kRefusal = QStringLiteral("代碼不存在，請重新輸入！");
} // namespace

// A form with an edit, the return_code box and another edit, in tab order.
struct Form : QWidget, Component {
    Form() : Component(this, nullptr)
    {
        resize(400, 200);
        before = new TZEdit(this, this);
        before->setGeometry(5, 5, 100, 24);
        box = new TZCodeBox(this);
        box->setObjectName(QStringLiteral("return_code"));
        box->setOwner(this);
        box->setGeometry(5, 40, 185, 24);
        box->setItems(kTexts);
        box->setValues(kCodes);
        after = new TZEdit(this, this);
        after->setGeometry(5, 80, 100, 24);
        show();
        QApplication::setActiveWindow(this);
    }
    ~Form() override
    {
        Destroying();
    }
    QWidget *focus() const { return QApplication::focusWidget(); }
    // Picks an entry in the dropped-down list, as a user does with the keyboard.
    void pick(int index)
    {
        box->ListPart()->showPopup();
        QAbstractItemView *view = box->ListPart()->view();
        view->setCurrentIndex(view->model()->index(index, 0));
        QTest::keyClick(view, Qt::Key_Return);
    }

    TZEdit *before;
    TZCodeBox *box;
    TZEdit *after;
    testsupport::Boxes user;  // closes every box with OK; what was shown
};

// A table that holds one classification.
class ReturnCodes : public TZCustomCode {
public:
    using TZCustomCode::TZCustomCode;

protected:
    void LoadItem(TCodeItem *item) override
    {
        // Only this exact name is filled, and only while empty, so repeated loading adds nothing
        // twice.
        if (item->count() == 0 && item->Classify == QStringLiteral("RETURN"))
            for (int i = 0; i < kCodes.size(); ++i)
                item->add(kCodes.at(i), kTexts.at(i));
    }
};

class TstZt3CodeBox : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void partsFollowEditWidthAndVisibility_data();
    void partsFollowEditWidthAndVisibility();
    void tabOrderThroughTheBox();
    void enteringAndLeavingTheBox();
    void typingSelectsEntry();
    void unknownTypedCodeRefused();
    void unknownCodeByProgramAccepted();
    void paddingComesBeforeTheCheck_data();
    void paddingComesBeforeTheCheck();
    void closingFormRunsNoExitCheck_data();
    void closingFormRunsNoExitCheck();
    void realMessageBoxKeepsFocus();
    void focusMovedWhileWindowInactive_data();
    void focusMovedWhileWindowInactive();
    void toolbarClickRunsNoExitCheck();
    void pickingPutsCode();
    void itemIndexWritesCode();
    void readOnlyLocksBothParts();
    void styledThroughItsLink();
    void fillsFromCodeTableOnce();
    void codeTableRemoval();
    void destructionInEitherOrder_data();
    void destructionInEitherOrder();
    void hiddenEditListTakesTheFocus();
};

void TstZt3CodeBox::partsFollowEditWidthAndVisibility_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("editWidth");
    QTest::addColumn<bool>("editVisible");
    QTest::addColumn<QRect>("edit");    // left, top, width of the parts (height checked apart)
    QTest::addColumn<QRect>("list");
    QTest::newRow("185 wide, edit 40") << 185 << 40 << true << QRect(0, 0, 40, 1) << QRect(41, 0, 144, 1);
    QTest::newRow("edit 60") << 185 << 60 << true << QRect(0, 0, 60, 1) << QRect(61, 0, 124, 1);
    QTest::newRow("edit hidden") << 185 << 40 << false << QRect() << QRect(0, 0, 185, 1);
}

void TstZt3CodeBox::partsFollowEditWidthAndVisibility()
{
    QFETCH(int, width);
    QFETCH(int, editWidth);
    QFETCH(bool, editVisible);
    QFETCH(QRect, edit);
    QFETCH(QRect, list);
    Form f;
    f.box->setEditWidth(editWidth);
    f.box->setEditVisible(editVisible);
    f.box->resize(width, 50);
    const QRect l = f.box->ListPart()->geometry();
    QCOMPARE(QRect(l.left(), l.top(), l.width(), 1), list);
    QCOMPARE(f.box->height(), l.height() + 2);
    QCOMPARE(f.box->EditPart()->isVisible(), editVisible);
    if (editVisible) {
        const QRect e = f.box->EditPart()->geometry();
        QCOMPARE(QRect(e.left(), e.top(), e.width(), 1), edit);
        QCOMPARE(e.height(), l.height());
    }
    // The list part is a tab stop exactly when the edit part is hidden.
    QCOMPARE(bool(f.box->ListPart()->focusPolicy() & Qt::TabFocus), !editVisible);
    f.before->setFocus();
    QTest::keyClick(f.before, Qt::Key_Tab);
    QCOMPARE(f.focus(), editVisible ? static_cast<QWidget *>(f.box->EditPart()) : f.box->ListPart());
    // A font change re-arranges the parts.
    QFont big = f.box->font();
    big.setPointSize(30);
    f.box->setFont(big);
    QTRY_COMPARE(f.box->ListPart()->height(), f.box->ListPart()->sizeHint().height());
    QCOMPARE(f.box->height(), f.box->ListPart()->height() + 2);
}

void TstZt3CodeBox::tabOrderThroughTheBox()
{
    Form f;
    // A form puts the box first: Tab from the box's edit part reaches "before".
    QWidget::setTabOrder(f.box, f.before);
    // Together with the call before, this makes the chain after, box, before, the reverse of the
    // order of creation.
    QWidget::setTabOrder(f.after, f.box);
    f.after->setFocus();
    QTest::keyClick(f.after, Qt::Key_Tab);
    QCOMPARE(f.focus(), f.box->EditPart());
    QTest::keyClick(f.box->EditPart(), Qt::Key_Return);  // Enter moves on like Tab
    QCOMPARE(f.focus(), f.before);
    // Up goes back through the chain, as Shift+Tab would.
    QTest::keyClick(f.before, Qt::Key_Up);
    QCOMPARE(f.focus(), f.box->EditPart());
}

void TstZt3CodeBox::enteringAndLeavingTheBox()
{
    Form f;
    int enters = 0, exits = 0;
    f.box->OnEnter = [&](QObject *sender) { QCOMPARE(sender, f.box); ++enters; };
    f.box->OnExit = [&](QObject *sender) { QCOMPARE(sender, f.box); ++exits; };
    // Even after this call the list's text field has to be read-only once the box is entered.
    f.box->ListPart()->ApplyReadOnly(false);
    f.before->setFocus();
    QTest::keyClick(f.before, Qt::Key_Tab);
    QCOMPARE(enters, 1);
    QVERIFY(f.box->ListPart()->lineEdit()->isReadOnly());
    // Moving between the parts stays inside the box.
    QTest::mouseClick(f.box->ListPart()->lineEdit(), Qt::LeftButton);
    QCOMPARE(f.focus(), f.box->ListPart());
    QTest::mouseClick(f.box->EditPart(), Qt::LeftButton);
    // Lets queued focus work run first, so that a late false exit would be counted below.
    QCoreApplication::processEvents();
    QCOMPARE(enters, 1);
    QCOMPARE(exits, 0);
    QTest::keyClick(f.box->EditPart(), Qt::Key_Tab);
    QTRY_COMPARE(exits, 1);
    QCOMPARE(enters, 1);
}

void TstZt3CodeBox::typingSelectsEntry()
{
    Form f;
    f.box->setFocus();
    QCOMPARE(f.focus(), f.box->EditPart());
    QTest::keyClick(f.box->EditPart(), Qt::Key_2);
    QCOMPARE(f.box->ItemIndex(), 1);
    QCOMPARE(f.box->ListPart()->currentText(), QStringLiteral("部分退運"));
    QVERIFY(f.box->ItemsLoaded());
    QTest::keyClick(f.box->EditPart(), Qt::Key_Backspace);
    QCOMPARE(f.box->ItemIndex(), -1);
    QTest::keyClick(f.box->EditPart(), Qt::Key_5);
    QTest::keyClick(f.box->EditPart(), Qt::Key_Tab);
    QCOMPARE(f.focus(), f.after);
    QVERIFY(f.user.shown().isEmpty());
}

void TstZt3CodeBox::unknownTypedCodeRefused()
{
    Form f;
    int afterEntered = 0;
    f.after->OnEnter = [&](QObject *) { ++afterEntered; };
    f.box->setFocus();
    QTest::keyClick(f.box->EditPart(), Qt::Key_9);
    QTest::keyClick(f.box->EditPart(), Qt::Key_Tab);
    QCOMPARE(f.user.shown().size(), 1);
    QCOMPARE(f.user.shown().first().kind, dialogs::Kind::Error);
    QCOMPARE(f.user.shown().first().text, kRefusal);
    QCOMPARE(f.user.shown().first().buttons, dialogs::Buttons(dialogs::Ok));
    QCOMPARE(f.focus(), f.box->EditPart());
    QCOMPARE(f.box->Text(), QStringLiteral("9"));
    QCOMPARE(f.box->ItemIndex(), -1);
    QCOMPARE(afterEntered, 0);
    // A click elsewhere is refused alike; a valid code then lets the focus go.
    QTest::mouseClick(f.after, Qt::LeftButton);
    QCOMPARE(f.user.shown().size(), 2);
    QCOMPARE(f.focus(), f.box->EditPart());
    f.box->EditPart()->selectAll();
    QTest::keyClick(f.box->EditPart(), Qt::Key_7);
    QTest::keyClick(f.box->EditPart(), Qt::Key_Tab);
    QCOMPARE(f.focus(), f.after);
    QCOMPARE(f.user.shown().size(), 2);
}

void TstZt3CodeBox::unknownCodeByProgramAccepted()
{
    Form f;
    f.box->setText(QStringLiteral("9"));  // as the load command does
    QCOMPARE(f.box->ItemIndex(), -1);
    f.box->setFocus();
    QTest::keyClick(f.box->EditPart(), Qt::Key_Tab);
    QVERIFY(f.user.shown().isEmpty());
    QCOMPARE(f.focus(), f.after);
}

void TstZt3CodeBox::realMessageBoxKeepsFocus()
{
    Form f;
    f.user.showRealBoxes();  // the real box; the user closes it with Enter
    int afterEntered = 0, afterExits = 0, shown = 0;
    f.after->OnEnter = [&](QObject *) { ++afterEntered; };
    f.after->OnExit = [&](QObject *) { ++afterExits; };
    std::function<void()> closeBox = [&] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            ++shown;
            QTest::keyClick(box, Qt::Key_Return);
        } else {
            QTimer::singleShot(0, closeBox);
        }
    };
    f.box->setFocus();
    QTest::keyClick(f.box->EditPart(), Qt::Key_9);
    QTimer::singleShot(0, closeBox);
    QTest::keyClick(f.box->EditPart(), Qt::Key_Tab);
    QCOMPARE(shown, 1);
    QApplication::setActiveWindow(&f);  // as a window manager does when the box closes
    QCOMPARE(f.focus(), f.box->EditPart());
    QCOMPARE(afterEntered + afterExits, 0);
    QCOMPARE(f.user.shown().size(), 1);
    QTest::keyClick(f.box->EditPart(), Qt::Key_Backspace);
    QTest::keyClick(f.box->EditPart(), Qt::Key_Tab);
    QCOMPARE(f.focus(), f.after);
    QCOMPARE(afterEntered, 1);
}

void TstZt3CodeBox::focusMovedWhileWindowInactive_data()
{
    QTest::addColumn<bool>("moved");
    QTest::newRow("moved to another control") << true;
    QTest::newRow("left where it was") << false;
}

// Another window (a message box) has the activation while a command moves
// the form's focus: once the form is active again, the edit part has been
// left and its check runs; when the focus stayed in the edit part nothing
// was left.
void TstZt3CodeBox::focusMovedWhileWindowInactive()
{
    QFETCH(bool, moved);
    Form f;
    int exits = 0;
    f.box->OnExit = [&](QObject *) { ++exits; };
    f.box->setFocus();
    QTest::keyClick(f.box->EditPart(), Qt::Key_9);
    QWidget other;
    other.setGeometry(500, 0, 100, 100);
    other.show();
    QApplication::setActiveWindow(&other);
    QCOMPARE(QApplication::activeWindow(), &other);
    if (moved)
        f.after->setFocus(Qt::OtherFocusReason);
    QApplication::setActiveWindow(&f);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(f.user.shown().size(), moved ? 1 : 0);
    if (moved)
        QCOMPARE(f.user.shown().first().text, kRefusal);
    QCOMPARE(f.box->Text(), QStringLiteral("9"));
    QCOMPARE(f.focus(), f.box->EditPart());
    QCOMPARE(exits, 0);
    // A valid code then leaves the box as usual.
    f.box->EditPart()->selectAll();
    QTest::keyClick(f.box->EditPart(), Qt::Key_7);
    QTest::keyClick(f.box->EditPart(), Qt::Key_Tab);
    QCOMPARE(f.focus(), f.after);
    QTRY_COMPARE(exits, 1);
}

void TstZt3CodeBox::paddingComesBeforeTheCheck_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("refused");
    // With length 5 and '0' as filler, "12" becomes "00012", which is the first value, so the
    // index is 0.
    QTest::newRow("padded to a code") << "12" << false;
    // "13" becomes "00013", while the stored value is the bare "13". The row would pass unrefused
    // if the check came before the padding.
    QTest::newRow("padded, not a code") << "13" << true;
}

void TstZt3CodeBox::paddingComesBeforeTheCheck()
{
    QFETCH(QString, typed);
    QFETCH(bool, refused);
    Form f;
    f.box->setItems({QStringLiteral("甲"), QStringLiteral("乙")});
    f.box->setValues({QStringLiteral("00012"), QStringLiteral("13")});
    f.box->setMaxLength(5);
    f.box->setAddChar(QLatin1Char('0'));
    f.box->setFocus();
    QTest::keyClicks(f.box->EditPart(), typed);
    QTest::keyClick(f.box->EditPart(), Qt::Key_Tab);
    QCOMPARE(f.box->Text(), QStringLiteral("000") + typed);
    QCOMPARE(f.user.shown().size(), refused ? 1 : 0);
    QCOMPARE(f.focus(), refused ? static_cast<QWidget *>(f.box->EditPart()) : f.after);
    QCOMPARE(f.box->ItemIndex(), refused ? -1 : 0);
}

void TstZt3CodeBox::closingFormRunsNoExitCheck_data()
{
    QTest::addColumn<bool>("destroy");
    QTest::newRow("closed") << false;
    QTest::newRow("destroyed") << true;
}

void TstZt3CodeBox::closingFormRunsNoExitCheck()
{
    QFETCH(bool, destroy);
    const dialogs::Recording recording;  // outlives the form
    auto *f = new Form;
    f->box->setFocus();
    QTest::keyClick(f->box->EditPart(), Qt::Key_9);
    if (destroy)
        delete f;
    else
        f->close();
    QVERIFY(dialogs::history().isEmpty());
    if (!destroy)
        delete f;
}

void TstZt3CodeBox::toolbarClickRunsNoExitCheck()
{
    Form f;
    auto *button = new QToolButton(&f);  // as the navigator's buttons: no focus
    button->setFocusPolicy(Qt::NoFocus);
    button->setGeometry(300, 5, 40, 24);
    button->show();
    QString stored = QStringLiteral("unset");
    connect(button, &QToolButton::clicked, &f, [&] {
        const int index = f.box->ItemIndex();
        stored = index < 0 ? QString() : f.box->Values().at(index);
    });
    f.box->setFocus();
    QTest::keyClick(f.box->EditPart(), Qt::Key_9);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(stored, QString());
    QVERIFY(f.user.shown().isEmpty());
    QCOMPARE(f.focus(), f.box->EditPart());
    QCOMPARE(f.box->Text(), QStringLiteral("9"));
}

void TstZt3CodeBox::pickingPutsCode()
{
    Form f;
    QList<QObject *> senders;
    QStringList texts;
    f.box->OnChange = [&](QObject *sender) { senders.append(sender); texts.append(f.box->Text()); };
    int dropDowns = 0;
    f.box->OnDropDown = [&](QObject *sender) { QCOMPARE(sender, f.box); ++dropDowns; };
    f.box->setFocus();
    // Entry 4 counts from zero and so stands for code "5".
    f.pick(4);
    QCOMPARE(f.box->Text(), QStringLiteral("5"));
    QCOMPARE(f.box->ItemIndex(), 4);
    // A pick changes both text and index but must be reported once, with the new text already in
    // place.
    QCOMPARE(texts, QStringList{QStringLiteral("5")});
    // The change event names the edit part as its sender, whereas OnDropDown passes the box
    // itself.
    QCOMPARE(senders, QList<QObject *>{f.box->EditPart()});
    QCOMPARE(dropDowns, 1);
    // The list part's text field is never editable by the user.
    QVERIFY(f.box->ListPart()->lineEdit()->isReadOnly());
}

void TstZt3CodeBox::itemIndexWritesCode()
{
    Form f;
    f.box->setItemIndex(2);
    QCOMPARE(f.box->Text(), QStringLiteral("3"));
    // Index -1 means no entry and clears the code as well.
    f.box->setItemIndex(-1);
    QCOMPARE(f.box->Text(), QString());
    QCOMPARE(f.box->ItemIndex(), -1);
    // The link works in the other direction too: code "6" selects index 5.
    f.box->setText(QStringLiteral("6"));
    QCOMPARE(f.box->ItemIndex(), 5);
}

void TstZt3CodeBox::readOnlyLocksBothParts()
{
    Form f;
    f.box->setText(QStringLiteral("1"));
    f.box->setReadOnly(true);
    QVERIFY(f.box->ReadOnly());
    QVERIFY(f.box->ListPart()->IsReadOnly());
    f.box->setFocus();
    QTest::keyClick(f.box->EditPart(), Qt::Key_3);
    QCOMPARE(f.box->Text(), QStringLiteral("1"));
    f.box->ListPart()->showPopup();
    // A read-only box must not even open its list, since a pick would change the code.
    QVERIFY(!f.box->ListPart()->view()->isVisible());
    f.box->setItemIndex(3);  // by code still
    QCOMPARE(f.box->Text(), QStringLiteral("4"));
}

void TstZt3CodeBox::styledThroughItsLink()
{
    Form f;
    // This colour has to give way once a style set is linked: the box then shows clWindow.
    f.box->setColor(clAqua);  // as designed
    TStyleSet set;
    for (TStyleCont *style : set.styles()) {
        QFont font = style->Font();
        font.setFamily(QStringLiteral("細明體"));
        font.setPointSize(14);
        style->setFont(font);
    }
    set.Code()->setColor(clLime);
    // What the base form does for every component the form owns.
    for (Component *c : f.components()) {
        // Components without such a property give null here and are skipped, and a link that
        // already has a style set keeps it.
        auto *link = qobject_cast<TStyleLink *>(ReadObjectProperty(c->object(), QStringLiteral("StyleLink")));
        if (link && !link->StyleSet())
            link->setStyleSet(&set);
    }
    QCOMPARE(f.box->Color(), clWindow);
    QCOMPARE(f.box->EditPart()->palette().color(QPalette::Base), colorFromValue(clWindow));
    QCOMPARE(f.box->ComboBoxColor(), clSilver);
    QCOMPARE(f.box->EditPart()->font().family(), QStringLiteral("細明體"));
    QCOMPARE(f.box->ListPart()->font().pointSize(), 14);
    // The control type chooses the style within the set; ctCode leads to the one whose colour was
    // set to clLime above.
    f.box->StyleLink()->setControlType(ctCode);
    QCOMPARE(f.box->Color(), clLime);

    // Loading copies the box's link settings into the edit part's link.
    TZCodeBox loaded;
    // Settings made between beginLoading and finishLoading reach the edit part only when loading
    // ends.
    loaded.beginLoading();
    loaded.StyleLink()->setControlType(ctDisplay);
    loaded.finishLoading();
    QCOMPARE(loaded.EditPart()->StyleLink()->ControlType(), ctDisplay);
    QVERIFY(loaded.ListPart()->lineEdit()->isReadOnly());
}

void TstZt3CodeBox::fillsFromCodeTableOnce()
{
    Form f;
    ReturnCodes table;
    // A fresh box is needed because the form's own box already has its items.
    TZCodeBox *box = new TZCodeBox(&f, &f);
    box->setCode(&table);
    box->setClassify(QStringLiteral("RETURN"));
    // Naming the table and classification loads nothing yet; the first code set below does.
    QVERIFY(box->Items().isEmpty());
    box->setText(QStringLiteral("4"));
    QCOMPARE(box->Items(), kTexts);
    QCOMPARE(box->Values(), kCodes);
    QCOMPARE(box->ItemIndex(), 3);
    box->setText(QStringLiteral("2"));
    // A second change of the code must not append the entries again.
    QCOMPARE(box->Items().size(), kTexts.size());
}

void TstZt3CodeBox::codeTableRemoval()
{
    Form f;
    auto *table = new ReturnCodes(&f);
    f.box->setCode(table);
    // The form owns the table, so deleting it early has to detach it from the form as well as from
    // the box.
    delete table;
    QCOMPARE(f.box->Code(), nullptr);
    f.box->ListPart()->showPopup();  // loading now finds no table
    // Entries already in the box survive the loss of the table.
    QCOMPARE(f.box->Items(), kTexts);
    f.box->ListPart()->hidePopup();
}

void TstZt3CodeBox::destructionInEitherOrder_data()
{
    QTest::addColumn<bool>("setFirst");
    QTest::newRow("style set and table first") << true;
    QTest::newRow("box first") << false;
}

void TstZt3CodeBox::destructionInEitherOrder()
{
    QFETCH(bool, setFirst);
    auto *set = new TStyleSet;
    auto *table = new ReturnCodes;
    auto *box = new TZCodeBox;
    box->beginLoading();
    box->StyleLink()->setStyleSet(set);
    box->StyleLink()->setControlType(ctCode);
    box->setCode(table);
    box->finishLoading();  // the edit part's link follows the set too
    QCOMPARE(box->EditPart()->StyleLink()->StyleSet(), set);
    // Two links follow the set: the box's own and the one of its edit part.
    QCOMPARE(set->Links().size(), 2);
    if (setFirst) {
        delete set;
        delete table;
        QCOMPARE(box->StyleLink()->StyleSet(), nullptr);
        QCOMPARE(box->EditPart()->StyleLink()->StyleSet(), nullptr);
        QCOMPARE(box->Code(), nullptr);
        // These calls would reach into deleted objects if the box still held the set or the table.
        box->StyleLink()->setControlType(ctDisplay);
        box->setText(QStringLiteral("1"));
        delete box;
    } else {
        delete box;
        QVERIFY(set->Links().isEmpty());
        // The reverse case: the set must have forgotten both links, or this change would be sent
        // to a deleted box.
        set->Code()->setColor(clAqua);
        QVERIFY(!table->IsCode(QStringLiteral("RETURN"), QStringLiteral("x")));
        delete set;
        delete table;
    }
}

void TstZt3CodeBox::hiddenEditListTakesTheFocus()
{
    Form f;
    int enters = 0;
    f.box->OnEnter = [&](QObject *) { ++enters; };
    f.box->setEditVisible(false);
    f.box->setItemIndex(1);
    f.before->setFocus();
    QTest::keyClick(f.before, Qt::Key_Tab);
    QCOMPARE(f.focus(), f.box->ListPart());
    QCOMPARE(enters, 1);
    // Index 1 and code "2" must remain after the letters.
    QTest::keyClicks(f.box->ListPart(), QStringLiteral("xy"));  // only picking, no typing
    QCOMPARE(f.box->ListPart()->currentText(), kTexts.at(1));
    QCOMPARE(f.box->Text(), QStringLiteral("2"));
    // Enter moves on from the list part as it does from the edit part.
    QTest::keyClick(f.box->ListPart(), Qt::Key_Return);
    QCOMPARE(f.focus(), f.after);
}

// The application object shows the real boxes.
int main(int argc, char **argv)
{
    Application app(argc, argv);
    // Point sizes convert to pixels at 96 dpi whatever the screen reports, so font heights do not
    // vary with the display's resolution.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TstZt3CodeBox test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_zt3codebox.moc"
