// The navigator panel: its buttons, a navigator from a form definition,
// layout on resize, hot keys from key events, glyphs and image lists,
// and the auto-repeat of Prior and Next.
#include "navigator/widgets/ImageList.h"
#include "navigator/widgets/Zt3Nav.h"
#include "ui_navform.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using IdList = QList<int>;

namespace {

// An open, browsing table in the middle of its records: every movement
// button stays enabled through the refresh of a click.
struct OpenTable : NavDataSource {
    bool active() const override { return true; }
    bool editing() const override { return false; }
    bool canModify() const override { return true; }
    bool bof() const override { return false; }
    bool eof() const override { return false; }
    NavDataState state() const override { return NavDataState::Browse; }
    bool modified() const override { return false; }
    int fieldCount() const override { return 0; }
    QVariant fieldValue(int) const override { return {}; }
    void setFieldValue(int, const QVariant &) override {}
};

// A window whose key preview offers every key to the navigator first and
// swallows a key that became a click.
class KeyPreviewForm : public QWidget {
public:
    // The filter sits on the edit, so a key sent to the edit passes through eventFilter() before
    // the edit handles it. The form owns both children through Qt's parent link.
    KeyPreviewForm()
    {
        auto *box = new QVBoxLayout(this);
        nav = new TZCoreNavigator(nullptr, this);
        edit = new QLineEdit(this);
        box->addWidget(nav);
        box->addWidget(edit);
        edit->installEventFilter(this);
    }
    // Returning true stops the event, which keeps a key that became a click out of the edit. The
    // type test has to come first: the cast is valid for key events only, and other events go on
    // to the edit.
    bool eventFilter(QObject *, QEvent *e) override
    {
        return e->type() == QEvent::KeyPress && nav->PerformHotKey(static_cast<QKeyEvent *>(e));
    }
    TZCoreNavigator *nav;
    QLineEdit *edit;
};

// Renders the icon at the button's own icon size. It returns a QImage because a QPixmap offers
// neither pixel access nor comparison by content.
QImage pictureOf(const QToolButton *b, QIcon::Mode mode)
{
    return b->icon().pixmap(b->iconSize(), mode).toImage();
}

} // namespace

class TestNavWidget : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void navigatorBuildsAllButtonsUnlaidOut();
    void hiddenButtonsDetachedAndKeepState();
    void formDefinitionLaysOutExtraControls();
    void layoutOnResize();
    void heightFollowsLayoutOnlyWithAutoSize();
    void controlSizeKeepsSizesUntilNextPass();
    void keyEventBecomesClick_data();
    void keyEventBecomesClick();
    void keyReachesFocusedControlUnlessClicked();
    void physicalKeyMatchesWhateverTheShiftState_data();
    void physicalKeyMatchesWhateverTheShiftState();
    void resourceGlyphsGiveNormalAndGreyPictures();
    void imageListOverridesGlyphsUntilRemoved();
    void listGlyphIsDrawnAtItsOwnSize_data();
    void listGlyphIsDrawnAtItsOwnSize();
    void closeClosesForm();
    void priorRepeatsWhileHeld();
    void refreshReadsTheNavigatorsOwnEnabledFlag_data();
    void refreshReadsTheNavigatorsOwnEnabledFlag();
};

void TestNavWidget::navigatorBuildsAllButtonsUnlaidOut()
{
    TZCoreNavigator nav;
    QCOMPARE(nav.height(), 70);
    for (int id = 0; id < NavButtonCount; ++id) {
        QToolButton *b = nav.Buttons(TButtonID(id));
        QVERIFY(b);
        QCOMPARE(b->focusPolicy(), Qt::NoFocus);
        QCOMPARE(b->autoRaise(), true);
        QCOMPARE(b->property("Tag").toInt(), id);
        QCOMPARE(b->text(), zt3nav::caption(TButtonID(id)));
        QCOMPARE(b->parentWidget() == &nav, NavInitialVisibleButtons.contains(TButtonID(id)));
        QCOMPARE(b->geometry(), QRect(100, 100, 90, 25));  // no layout pass at construction
        QVERIFY(b->icon().isNull());                        // no glyph until Images is set
    }
    nav.setFlat(false);
    QCOMPARE(nav.Buttons(tbbAdd)->autoRaise(), false);
    QCOMPARE(nav.Buttons(tbbHelp)->autoRaise(), false);

    // Published settings are reachable by name, as a form definition sets them.
    QVERIFY(nav.setProperty("ButtonWidth", 112));
    QVERIFY(nav.setProperty("ShowHotKey", true));
    QCOMPARE(nav.ButtonWidth(), 112);
    QCOMPARE(nav.Buttons(tbbFirst)->text(), u"首筆Shift+F7"_qs);
}

void TestNavWidget::hiddenButtonsDetachedAndKeepState()
{
    TZCoreNavigator nav;
    nav.resize(800, 70);
    nav.show();
    // The disabled flag and the hot key text are set while Add is still visible, so that the
    // second half can check that both survive hiding and showing.
    nav.logic().setButtonEnabled(tbbAdd, false);
    nav.setShowHotKey(true);
    nav.setVisibleButtons(NavInitialVisibleButtons.without(tbbAdd));
    QToolButton *add = nav.Buttons(tbbAdd);
    QCOMPARE(add->parentWidget(), nullptr);
    // A widget without a parent would become a window of its own if shown, so a detached button
    // has to be hidden as well.
    QVERIFY(!add->isVisible());
    QCOMPARE(nav.Buttons(tbbModify)->pos(), QPoint(0, 0));  // the gap closes

    nav.setVisibleButtons(NavInitialVisibleButtons);
    QCOMPARE(add->parentWidget(), &nav);
    QVERIFY(add->isVisible());
    QVERIFY(!add->isEnabled());
    QCOMPARE(add->text(), u"新增F9"_qs);
    // Add takes x 0 to 90 again, so Modify moves back by one button width.
    QCOMPARE(nav.Buttons(tbbModify)->pos(), QPoint(90, 0));
}

void TestNavWidget::formDefinitionLaysOutExtraControls()
{
    QWidget form;
    Ui::NavForm ui;
    ui.setupUi(&form);
    ui.NAV->beginLoading();
    ui.NAV->finishLoading();
    form.show();

    // The list is in the expected order from left to right, with SpeedButton6 fourth, between 3
    // and 4.
    const QList<QToolButton *> extras{ui.SpeedButton1, ui.SpeedButton2, ui.SpeedButton3,
                                      ui.SpeedButton6, ui.SpeedButton4, ui.SpeedButton5};
    QList<int> lefts;
    for (QToolButton *b : extras) {
        lefts << b->x();
        QCOMPARE(b->y(), 0);
        QCOMPARE(b->height(), 25);
    }
    // SpeedButton6 is not visible but keeps its place: SpeedButton4 starts at 469, 98 pixels after
    // 371. If hidden extras were skipped, it would start at 371.
    QCOMPARE(lefts, (QList<int>{0, 112, 241, 371, 469, 564}));
    QVERIFY(!ui.SpeedButton6->isVisible());
    // One row of controls 25 high, plus 1.
    QCOMPARE(ui.NAV->height(), 26);
    // None of the navigator's own buttons is a child here, so the row above consists of the extra
    // controls alone.
    for (int id = 0; id < NavButtonCount; ++id)
        QCOMPARE(ui.NAV->Buttons(TButtonID(id))->parentWidget(), nullptr);
    // No data source: everything disabled but help (untouched) and close.
    QVERIFY(!ui.NAV->Buttons(tbbAdd)->isEnabled());
    QVERIFY(ui.NAV->Buttons(tbbHelp)->isEnabled());
    QVERIFY(ui.NAV->Buttons(tbbClose)->isEnabled());
    // A raised control keeps its place: order of insertion, not stacking order.
    ui.SpeedButton1->raise();
    // raise() moves a widget to the end of its parent's child list. A pass that walked that list
    // would now put SpeedButton1 last instead of at 0.
    ui.NAV->LayoutButtons();
    QCOMPARE(ui.SpeedButton1->x(), 0);
}

void TestNavWidget::layoutOnResize()
{
    TZCoreNavigator nav;
    nav.show();
    // Four buttons of 90 fit in 400 (360 used), so OK, the fourth, is at 270 and Prior, the fifth,
    // wraps to the second row at y 25. QTRY_COMPARE lets events run until the pass has happened;
    // the check after it can then compare at once.
    nav.resize(400, 70);
    QTRY_COMPARE(nav.Buttons(tbbPrior)->pos(), QPoint(0, 25));
    QCOMPARE(nav.Buttons(tbbOK)->pos(), QPoint(270, 0));
    // Ten buttons of 90 fill 900 exactly: Close starts at 810 and ends on the edge without
    // wrapping.
    nav.resize(900, 70);
    QTRY_COMPARE(nav.Buttons(tbbPrior)->pos(), QPoint(360, 0));
    QCOMPARE(nav.Buttons(tbbClose)->pos(), QPoint(810, 0));
    QCOMPARE(nav.height(), 70);  // AutoSize off
}

void TestNavWidget::heightFollowsLayoutOnlyWithAutoSize()
{
    QWidget form;
    auto *box = new QVBoxLayout(&form);
    box->setContentsMargins(0, 0, 0, 0);
    auto *nav = new TZCoreNavigator(nullptr, &form);
    // With no buttons and no extra controls, the height that AutoSize sets is that of a single
    // empty row.
    nav->setVisibleButtons(TVisibleButtons());
    box->addWidget(nav);
    // The stretch takes the spare height of the 300 pixel form, so the box does not enlarge the
    // navigator.
    box->addStretch();
    form.resize(800, 300);
    form.show();
    QCOMPARE(nav->height(), 70);

    nav->setAutoSize(true);
    QCOMPARE(nav->height(), 26);  // ButtonHeight + 1
    nav->resize(800, 70);
    QCOMPARE(nav->height(), 26);  // the layout pass owns it

    // Off: the height is the navigator's own again and can be set.
    nav->setAutoSize(false);
    // Switching AutoSize off does not bring back the former 70; the last height stays until
    // something sets another.
    QCOMPARE(nav->height(), 26);
    nav->resize(800, 70);
    QCOMPARE(nav->height(), 70);
    // With AutoSize on, this would give 40 + 1 = 41, the height seen at the end of the test.
    nav->setButtonHeight(40);  // a pass, which leaves the height alone
    QCOMPARE(nav->height(), 70);
    // These are the defaults of a QWidget. Had AutoSize left a fixed height behind, both limits
    // would be equal and the resize above would have had no effect.
    QCOMPARE(nav->minimumHeight(), 0);
    QCOMPARE(nav->maximumHeight(), QWIDGETSIZE_MAX);

    // On again: the pass sets it.
    nav->setAutoSize(true);
    QCOMPARE(nav->height(), 41);
}

void TestNavWidget::controlSizeKeepsSizesUntilNextPass()
{
    TZCoreNavigator nav;
    nav.setVisibleButtons(TVisibleButtons());
    nav.resize(800, 70);
    auto *label = new QLabel(QStringLiteral("x"), &nav);
    label->resize(40, 10);
    auto *edit = new QLineEdit(&nav);
    edit->resize(200, 30);
    nav.show();
    // Without ControlSize the extra controls keep their own sizes and are placed side by side, so
    // the edit starts where the 40 pixel label ends.
    QCOMPARE(label->geometry(), QRect(0, 0, 40, 10));
    QCOMPARE(edit->geometry(), QRect(40, 0, 200, 30));

    // ControlSize gives each control the button size, 90 by 25, which moves the edit from x 40 to
    // x 90.
    nav.setControlSize(true);
    QCOMPARE(label->geometry(), QRect(0, 0, 90, 25));
    QCOMPARE(edit->geometry(), QRect(90, 0, 90, 25));
    // Back to false: no pass; the next pass uses the current sizes.
    edit->resize(120, 25);
    // The sizes from before ControlSize are not remembered: the label stays 90 by 25 and does not
    // return to 40 by 10.
    nav.setControlSize(false);
    QCOMPARE(edit->geometry(), QRect(90, 0, 120, 25));
    // Changing the button width runs a pass. With ControlSize off, the new 50 is not applied to
    // the extra controls, and their positions follow from their own widths.
    nav.setButtonWidth(50);
    QCOMPARE(label->geometry(), QRect(0, 0, 90, 25));
    QCOMPARE(edit->geometry(), QRect(90, 0, 120, 25));
}

void TestNavWidget::keyEventBecomesClick_data()
{
    QTest::addColumn<int>("qtKey");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("disabled");  // -1: none
    QTest::addColumn<int>("clicked");   // -1: not taken
    QTest::newRow("F9 add") << int(Qt::Key_F9) << 0 << -1 << int(tbbAdd);
    // The key of a disabled button is not taken at all: PerformHotKey() returns false, so the
    // caller can pass the key on.
    QTest::newRow("F9 add disabled") << int(Qt::Key_F9) << 0 << int(tbbAdd) << -1;
    QTest::newRow("F1 help hidden") << int(Qt::Key_F1) << 0 << -1 << -1;
    QTest::newRow("Shift+F8 last") << int(Qt::Key_F8) << int(Qt::ShiftModifier) << -1 << int(tbbLast);
    // The modifiers are part of the hot key: F8 belongs to Last with Shift, and with Alt it
    // matches no button.
    QTest::newRow("Alt+F8 nothing") << int(Qt::Key_F8) << int(Qt::AltModifier) << -1 << -1;
    QTest::newRow("F12 close") << int(Qt::Key_F12) << 0 << -1 << int(tbbClose);
    QTest::newRow("letter") << int(Qt::Key_A) << 0 << -1 << -1;
}

void TestNavWidget::keyEventBecomesClick()
{
    QFETCH(int, qtKey);
    QFETCH(int, modifiers);
    QFETCH(int, disabled);
    QFETCH(int, clicked);
    // The buttons start enabled. Nothing before the key calls UpdateButtons(), which would turn
    // Add off because there is no data source.
    TZCoreNavigator nav;
    if (disabled >= 0)
        nav.logic().setButtonEnabled(TButtonID(disabled), false);
    IdList done;
    nav.OnDone = [&](QObject *sender, TButtonID id) {
        QCOMPARE(sender, &nav);
        done << id;
    };
    // The event goes straight to PerformHotKey(), so the navigator needs neither a window nor the
    // focus.
    const QKeyEvent key(QEvent::KeyPress, qtKey, Qt::KeyboardModifiers(modifiers));
    // The return value and OnDone have to agree: a taken key gives true and exactly one id, any
    // other key gives false and no id.
    QCOMPARE(nav.PerformHotKey(&key), clicked >= 0);
    QCOMPARE(done, clicked >= 0 ? IdList{clicked} : IdList{});
}

void TestNavWidget::keyReachesFocusedControlUnlessClicked()
{
    KeyPreviewForm form;
    // A letter without modifier bits is a hot key that is also typeable text, so one key can show
    // both outcomes: a click, or a character in the edit.
    form.nav->HotKey().setAdd('X');
    form.show();
    form.edit->setFocus();
    IdList done;
    form.nav->OnDone = [&](QObject *, TButtonID id) { done << id; };

    QTest::keyClick(form.edit, Qt::Key_X);
    QCOMPARE(form.edit->text(), QString());
    QCOMPARE(done, IdList{tbbAdd});

    // Add is hidden now, so the same key is not taken and reaches the edit, and the list of clicks
    // still holds only the first one.
    form.nav->setVisibleButtons(NavInitialVisibleButtons.without(tbbAdd));
    QTest::keyClick(form.edit, Qt::Key_X);
    QCOMPARE(form.edit->text(), QString("x"));
    QCOMPARE(done, IdList{tbbAdd});
}

void TestNavWidget::physicalKeyMatchesWhateverTheShiftState_data()
{
    QTest::addColumn<int>("hotKey");
    QTest::addColumn<int>("qtKey");  // what the key event carries
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("clicks");
    const int shift = int(Qt::ShiftModifier), keypad = int(Qt::KeypadModifier);
    // A hot key holds the key code in its low byte and modifiers in its high bits, 0x2000 for
    // Shift and 0x4000 for Control. With Shift down the event names the character, here
    // Key_Exclam, so it has to be traced back to the "1" key before the comparison.
    QTest::newRow("Shift+1 carries !") << (0x2000 | '1') << int(Qt::Key_Exclam) << shift << true;
    QTest::newRow("Shift+0 carries )") << (0x2000 | '0') << int(Qt::Key_ParenRight) << shift << true;
    QTest::newRow("Shift+/ carries ?") << (0x2000 | 191) << int(Qt::Key_Question) << shift << true;
    QTest::newRow("Ctrl+Shift+; carries :") << (0x6000 | 186) << int(Qt::Key_Colon) << (shift | int(Qt::ControlModifier)) << true;
    QTest::newRow("plain / key") << 191 << int(Qt::Key_Slash) << 0 << true;
    // Finding the right key is not enough: the Shift bit has to match too.
    QTest::newRow("1 is not Shift+1") << (0x2000 | '1') << int(Qt::Key_1) << 0 << false;
    // Qt reports the same Key_5 for both "5" keys and only KeypadModifier tells them apart. The
    // keypad one has code 101, the one in the main row has '5', which is 53.
    QTest::newRow("keypad 5") << 101 << int(Qt::Key_5) << keypad << true;
    QTest::newRow("keypad 5 is not 5") << int('5') << int(Qt::Key_5) << keypad << false;
    QTest::newRow("keypad +") << 107 << int(Qt::Key_Plus) << keypad << true;
    QTest::newRow("keypad /") << 111 << int(Qt::Key_Slash) << keypad << true;
    // KeypadModifier alone does not make a key a digit: with NumLock off the event says Key_Home
    // and matches 36.
    QTest::newRow("keypad Home, NumLock off") << 36 << int(Qt::Key_Home) << keypad << true;
}

void TestNavWidget::physicalKeyMatchesWhateverTheShiftState()
{
    QFETCH(int, hotKey);
    QFETCH(int, qtKey);
    QFETCH(int, modifiers);
    QFETCH(bool, clicks);
    KeyPreviewForm form;
    form.nav->HotKey().setAdd(quint16(hotKey));
    form.show();
    form.edit->setFocus();
    IdList done;
    form.nav->OnDone = [&](QObject *, TButtonID id) { done << id; };
    // The key is sent to the edit and gets to the navigator through the form's event filter, as in
    // real typing.
    QTest::keyClick(form.edit, Qt::Key(qtKey), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(done, clicks ? IdList{tbbAdd} : IdList{});
    // The same with native fields as an X server fills them in (key code 10
    // is the "1" key); offscreen they are not relied on.
    TZCoreNavigator nav;
    nav.HotKey().setAdd(quint16(hotKey));
    // The native fields are the same in every row, so they contradict most rows. "plain / key"
    // still has to click with key code 10, and "1 is not Shift+1" must not; the result has to come
    // from the Qt key and modifiers.
    const QKeyEvent native(QEvent::KeyPress, qtKey, Qt::KeyboardModifiers(modifiers), 10, 0x21, 0);
    QCOMPARE(nav.PerformHotKey(&native), clicks);
}

void TestNavWidget::resourceGlyphsGiveNormalAndGreyPictures()
{
    TZCoreNavigator nav;
    nav.setImages(nullptr);
    for (int id = 0; id < NavButtonCount; ++id) {
        const QString name = zt3nav::glyphResource(TButtonID(id));
        const QSize picture(16, id == tbbHelp ? 18 : 16);
        const QImage bitmap = TZCoreNavigator::glyphBitmap(name.toLower()).toImage();
        QCOMPARE(bitmap.size(), QSize(32, picture.height()));
        QImage stored(QStringLiteral(":/glyphs/%1.bmp").arg(name.toUpper()));
        QCOMPARE(stored.colorCount(), 16);

        QToolButton *b = nav.Buttons(TButtonID(id));
        QCOMPARE(b->iconSize(), picture);
        const QImage normal = pictureOf(b, QIcon::Normal);
        const QImage grey = pictureOf(b, QIcon::Disabled);
        QCOMPARE(normal.size(), picture);
        QVERIFY2(normal != grey, qPrintable(name));
        // The bottom-left pixel's colour is transparent.
        QCOMPARE(qAlpha(normal.pixel(0, picture.height() - 1)), 0);
    }
}

void TestNavWidget::imageListOverridesGlyphsUntilRemoved()
{
    TZCoreNavigator nav;
    auto *list = new TZImageList;
    for (int id = 0; id < NavButtonCount; ++id) {
        QPixmap p(16, 16);
        p.fill(QColor::fromHsv(id * 20, 255, 255));
        list->add(p);
    }
    nav.setImages(list);
    QCOMPARE(nav.Images(), list);
    QCOMPARE(pictureOf(nav.Buttons(tbbOK), QIcon::Normal).pixel(4, 4), QColor::fromHsv(5 * 20, 255, 255).rgb());

    QPixmap black(16, 16);
    black.fill(Qt::black);
    list->replace(tbbOK, black);
    QCOMPARE(pictureOf(nav.Buttons(tbbOK), QIcon::Normal).pixel(4, 4), QColor(Qt::black).rgb());

    // Removal of the list falls back to the resource glyphs.
    delete list;
    QCOMPARE(nav.Images(), nullptr);
    TZCoreNavigator fresh;
    fresh.setImages(nullptr);
    QCOMPARE(pictureOf(nav.Buttons(tbbOK), QIcon::Normal), pictureOf(fresh.Buttons(tbbOK), QIcon::Normal));
}

void TestNavWidget::listGlyphIsDrawnAtItsOwnSize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("caption");
    QTest::newRow("24 by 24 with caption") << QSize(24, 24) << true;
    QTest::newRow("20 by 12 with caption") << QSize(20, 12) << true;
    QTest::newRow("12 by 12 alone") << QSize(12, 12) << false;
    QTest::newRow("16 by 16 with caption") << QSize(16, 16) << true;
}

void TestNavWidget::listGlyphIsDrawnAtItsOwnSize()
{
    QFETCH(QSize, size);
    QFETCH(bool, caption);
    TZCoreNavigator nav;
    nav.setShowCaption(caption);
    nav.setButtonHeight(40);
    nav.resize(1400, 90);
    // Declared after the navigator, so it is destroyed first, and the navigator has to let go of
    // it as in imageList().
    TZImageList list;
    // This colour must not occur elsewhere on the button, since the search below takes each pixel
    // of it as part of the glyph. The other glyphs are black.
    const QColor mark(0, 200, 80);
    for (int id = 0; id < NavButtonCount; ++id) {
        QPixmap p(16, 16);
        p.fill(Qt::black);
        list.add(p);
    }
    nav.setImages(&list);
    QPixmap picture(size);
    picture.fill(mark);
    list.replace(tbbOK, picture);  // the change notification draws it again

    QToolButton *ok = nav.Buttons(tbbOK);
    QCOMPARE(ok->iconSize(), size);
    // The painted glyph: the box of pixels in the glyph's colour.
    const QImage shot = ok->grab().toImage();
    // An empty rectangle united with a pixel becomes that pixel, so the box grows to the extent of
    // the glyph. It shows scaling that iconSize() alone would not: a 20 by 12 picture stretched to
    // a square would give a square box.
    QRect box;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixelColor(x, y) == mark)
                box |= QRect(x, y, 1, 1);
    QCOMPARE(box.size(), size);
}

void TestNavWidget::closeClosesForm()
{
    QWidget form;
    auto *nav = new TZCoreNavigator(nullptr, &form);
    form.show();
    QVERIFY(form.isVisible());
    IdList after;
    // AfterActive has to run for Close as well, after the form is closed. The form is on the stack
    // and closing only hides it, so the navigator is still there to call the handler.
    nav->AfterActive = [&](QObject *, TButtonID id) { after << id; };
    QTest::mouseClick(nav->Buttons(tbbClose), Qt::LeftButton);
    QVERIFY(!form.isVisible());
    QCOMPARE(after, IdList{tbbClose});
}

void TestNavWidget::priorRepeatsWhileHeld()
{
    TZCoreNavigator nav;
    OpenTable table;
    // Without a data source, the refresh would leave Prior disabled and nothing could repeat.
    nav.logic().setDataSource(&table);
    nav.resize(800, 70);
    nav.show();
    int priors = 0;
    nav.OnDone = [&](QObject *, TButtonID id) { priors += id == tbbPrior; };
    QToolButton *prior = nav.Buttons(tbbPrior);
    QVERIFY(prior->isEnabled());

    QTest::mousePress(prior, Qt::LeftButton);
    // A single click would count 1, so reaching 3 with the button still down proves the repeat.
    QTRY_VERIFY(priors >= 3);
    QTest::mouseRelease(prior, Qt::LeftButton);
    const int afterRelease = priors;
    // Gives a repeat timer that was left running time to fire once more.
    QTest::qWait(300);
    QCOMPARE(priors, afterRelease);

    // Add does not repeat.
    int adds = 0;
    nav.OnDone = [&](QObject *, TButtonID id) { adds += id == tbbAdd; };
    QTest::mousePress(nav.Buttons(tbbAdd), Qt::LeftButton);
    // Held long enough for a repeat to show; the count of 1 is the ordinary click.
    QTest::qWait(600);
    QTest::mouseRelease(nav.Buttons(tbbAdd), Qt::LeftButton);
    QCOMPARE(adds, 1);
    // The table was declared after the navigator and is destroyed before it, so it is detached
    // here to leave no dangling pointer.
    nav.logic().setDataSource(nullptr);
}

void TestNavWidget::refreshReadsTheNavigatorsOwnEnabledFlag_data()
{
    QTest::addColumn<bool>("navigatorEnabled");
    QTest::addColumn<bool>("formEnabled");
    QTest::addColumn<bool>("closeEnabled");
    QTest::newRow("both enabled") << true << true << true;
    QTest::newRow("navigator disabled") << false << true << false;
    // This row separates the two flags: isEnabled() is false for a child of a disabled form,
    // although the child itself was never disabled.
    QTest::newRow("only its form disabled") << true << false << true;
}

void TestNavWidget::refreshReadsTheNavigatorsOwnEnabledFlag()
{
    QFETCH(bool, navigatorEnabled);
    QFETCH(bool, formEnabled);
    QFETCH(bool, closeEnabled);
    QWidget form;
    auto *nav = new TZCoreNavigator(nullptr, &form);
    nav->setEnabled(navigatorEnabled);
    form.setEnabled(formEnabled);
    // No data source is set, so Add is off in each row, while Close depends on the navigator's own
    // flag alone.
    nav->logic().UpdateButtons();
    QCOMPARE(nav->logic().button(tbbClose).enabled, closeEnabled);
    QCOMPARE(nav->logic().button(tbbAdd).enabled, false);
}

QTEST_MAIN(TestNavWidget)
#include "tst_navwidget.moc"
