#include "controls/Zt3Codes.h"
#include "controls/widgets/Zt3Common.h"
#include "controls/widgets/Zt3Ctrls.h"
#include "controls/widgets/Zt3HCtrls.h"
#include "controls/widgets/Zt3StyleSet.h"
#include "platform/Exceptions.h"

#include <QLabel>
#include <QTest>

// A control of no family class: styled only through its "Color" and "font".
class Swatch : public QWidget {
    Q_OBJECT
    Q_PROPERTY(quint32 Color READ Color WRITE setColor)
public:
    TColor Color() const { return m_color; }
    void setColor(TColor c)
    {
        // Throws before the colour and the counter change, so a failed attempt leaves no trace in
        // either.
        if (failing)
            throw EInvalidOperation(QStringLiteral("cannot paint"));
        m_color = c;
        ++applied;
    }
    int applied = 0;
    bool failing = false;

private:
    // Starts with a colour that differs from the styles' default clWindow, so a swatch that was
    // never styled can be told from one that was.
    TColor m_color = clBlack;
};

namespace {
// A set and two swatches with their links, bound when asked.
struct TwoSwatches {
    TStyleSet set;
    Swatch a, b;
    // Declared after the set and the swatches, so the links are destroyed first, while what they
    // point to still exists.
    TStyleLink la{&a}, lb{&b};

    void bindBoth()
    {
        la.setStyleSet(&set);
        lb.setStyleSet(&set);
    }
};

// The family's styles as the base form sets them.
void setFamilyStyles(TStyleSet &set)
{
    // The colours follow the order of styles(): Display, MustKeyin, None, InQuery, Code, Ignore.
    // The expected colours in roleSelectsStyle_data depend on this order.
    const TColor colours[] = {clInfoBk, clAqua, clWindow, clYellow, clLime, clBtnFace};
    for (int i = 0; i < 6; ++i) {
        TStyleCont *style = set.styles().at(i);
        // Works on a copy of the style's font, so only the family and the size change and the
        // other attributes stay.
        QFont font = style->Font();
        font.setFamily(QStringLiteral("細明體"));
        font.setPointSize(14);
        style->setFont(font);
        style->setColor(colours[i]);
    }
}
} // namespace

class TstZt3StyleSet : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void stylesDefaultToWindowColourSystemFont();
    void colourValuesMapBgrAndSystemColours_data();
    void colourValuesMapBgrAndSystemColours();
    void roleSelectsStyle_data();
    void roleSelectsStyle();
    void systemColourFollowsPalette();
    void anyControlWithTheProperties();
    void styleChangesReapplyButAssignDoesNot();
    void bindingTwiceDoesNothing();
    void unboundLinkChangesNothing();
    void assignedLinksShareSet();
    void destructionInEitherOrder();
    void failingApplyEndsPass();
};

void TstZt3StyleSet::stylesDefaultToWindowColourSystemFont()
{
    TStyleSet set;
    QCOMPARE(set.styles().size(), 6);
    const QList<TStyleCont *> order = {set.Display(), set.MustKeyin(), set.None(), set.InQuery(), set.Code(), set.Ignore()};
    QCOMPARE(set.styles(), order);
    for (TStyleCont *style : order) {
        QCOMPARE(style->Color(), clWindow);
        QCOMPARE(style->Font().family(), QStringLiteral("System"));
        QCOMPARE(style->Font().pointSize(), 12);
        QVERIFY(!style->Font().bold() && !style->Font().italic());
    }
}

void TstZt3StyleSet::colourValuesMapBgrAndSystemColours_data()
{
    QTest::addColumn<quint32>("value");
    QTest::addColumn<QColor>("colour");
    const QPalette p = QApplication::palette();
    QTest::newRow("aqua") << clAqua << QColor(0, 255, 255);
    QTest::newRow("yellow") << clYellow << QColor(255, 255, 0);
    QTest::newRow("BGR order") << quint32(0x00102030) << QColor(0x30, 0x20, 0x10);
    QTest::newRow("clWindow") << clWindow << p.color(QPalette::Active, QPalette::Base);
    QTest::newRow("clBtnFace") << clBtnFace << p.color(QPalette::Active, QPalette::Button);
    QTest::newRow("clInfoBk") << clInfoBk << p.color(QPalette::Active, QPalette::ToolTipBase);
    QTest::newRow("clWindowText") << clWindowText << p.color(QPalette::Active, QPalette::Text);
}

void TstZt3StyleSet::colourValuesMapBgrAndSystemColours()
{
    QFETCH(quint32, value);
    QFETCH(QColor, colour);
    QCOMPARE(colorFromValue(value), colour);
    if (!(value & clSystemColor))
        QCOMPARE(valueFromColor(colour), value);
}

void TstZt3StyleSet::roleSelectsStyle_data()
{
    QTest::addColumn<TControlType>("type");
    QTest::addColumn<quint32>("colour");
    QTest::newRow("ctNone") << ctNone << clWindow;
    QTest::newRow("ctDisplay") << ctDisplay << clInfoBk;
    QTest::newRow("ctMustKeyin") << ctMustKeyin << clAqua;
    QTest::newRow("ctCode") << ctCode << clLime;
    QTest::newRow("ctIgnore") << ctIgnore << clBtnFace;
}

void TstZt3StyleSet::roleSelectsStyle()
{
    QFETCH(TControlType, type);
    QFETCH(quint32, colour);
    TStyleSet set;
    setFamilyStyles(set);
    TZEdit edit;
    TZLabel label;
    // The role is set before the set is bound, so binding alone has to apply the right style.
    edit.StyleLink()->setControlType(type);
    label.StyleLink()->setControlType(type);
    edit.StyleLink()->setStyleSet(&set);
    label.StyleLink()->setStyleSet(&set);
    for (QWidget *w : {static_cast<QWidget *>(&edit), static_cast<QWidget *>(&label)}) {
        QCOMPARE(w->property("Color").value<quint32>(), colour);
        QCOMPARE(w->font().family(), QStringLiteral("細明體"));
        QCOMPARE(w->font().pointSize(), 14);
    }
    // The same value is painted through different palette roles: an edit fills its background with
    // Base, a label with Window.
    QCOMPARE(edit.palette().color(QPalette::Base), colorFromValue(colour));
    QCOMPARE(label.palette().color(QPalette::Window), colorFromValue(colour));
}

void TstZt3StyleSet::systemColourFollowsPalette()
{
    QWidget form;
    TZEdit edit(&form);
    TZComboBox combo(&form);
    TZLabel label(&form);
    edit.setColor(clInfoBk);
    combo.setColor(clBtnFace);
    label.setColor(clAqua);  // a fixed colour stays
    const QPalette saved = QApplication::palette();
    QPalette changed = saved;
    changed.setColor(QPalette::ToolTipBase, QColor(1, 2, 3));
    changed.setColor(QPalette::Button, QColor(4, 5, 6));
    // The label would show this colour if its fixed aqua were wrongly replaced by a palette
    // colour.
    changed.setColor(QPalette::Window, QColor(7, 8, 9));
    QApplication::setPalette(changed);
    // The colours are read into locals and compared only after the palette is restored. A failing
    // QCOMPARE leaves the function at once, and the changed palette would stay in force for the
    // tests that follow.
    const QColor editBase = edit.palette().color(QPalette::Base);
    const QColor comboBase = combo.palette().color(QPalette::Base);
    const QColor labelWindow = label.palette().color(QPalette::Window);
    QApplication::setPalette(saved);
    QCOMPARE(editBase, QColor(1, 2, 3));
    QCOMPARE(comboBase, QColor(4, 5, 6));
    QCOMPARE(labelWindow, colorFromValue(clAqua));
    // Following works both ways: after the restore the edit shows the saved tooltip colour again.
    QCOMPARE(edit.palette().color(QPalette::Base), saved.color(QPalette::ToolTipBase));
}

void TstZt3StyleSet::anyControlWithTheProperties()
{
    TStyleSet set;
    setFamilyStyles(set);
    Swatch swatch;
    TStyleLink swatchLink(&swatch);
    swatchLink.setStyleSet(&set);
    // No role was set on the link, so it has the default ctNone and takes the None style.
    QCOMPARE(swatch.Color(), clWindow);
    QCOMPARE(swatch.font().family(), QStringLiteral("細明體"));
    // Only a font: styled as far as it goes, without error.
    QLabel plain;
    TStyleLink plainLink(&plain);
    plainLink.setControlType(ctCode);
    plainLink.setStyleSet(&set);
    QCOMPARE(plain.font().pointSize(), 14);
}

void TstZt3StyleSet::styleChangesReapplyButAssignDoesNot()
{
    TwoSwatches two;
    auto &[set, a, b, la, lb] = two;
    lb.setControlType(ctCode);
    two.bindBoth();
    QCOMPARE(a.applied, 1);
    QCOMPARE(b.applied, 1);

    set.Display()->setColor(clWindow);  // the current value
    QCOMPARE(a.applied + b.applied, 2);
    set.Display()->setColor(clAqua);  // neither role uses Display: both re-applied
    QCOMPARE(a.applied, 2);
    QCOMPARE(b.applied, 2);
    set.Ignore()->setFont(set.Ignore()->Font());  // unchanged font still re-applies
    QCOMPARE(a.applied, 3);
    QCOMPARE(b.applied, 3);

    // Assigning a style copies it without telling the set.
    TStyleSet other;
    other.None()->setColor(clLime);
    set.setNone(other.None());
    QCOMPARE(set.None()->Color(), clLime);
    QCOMPARE(a.applied, 3);
    QCOMPARE(a.Color(), clWindow);
}

void TstZt3StyleSet::bindingTwiceDoesNothing()
{
    TStyleSet set;
    Swatch s;
    TStyleLink link(&s);
    link.setStyleSet(&set);
    link.setStyleSet(&set);
    // The second binding to the same set neither lists the link twice nor styles the control
    // again.
    QCOMPARE(set.Links().size(), 1);
    QCOMPARE(s.applied, 1);
    link.setControlType(ctNone);  // the same role
    QCOMPARE(s.applied, 1);
}

void TstZt3StyleSet::unboundLinkChangesNothing()
{
    TStyleSet set;
    setFamilyStyles(set);
    Swatch s;
    TStyleLink link(&s);
    link.setControlType(ctMustKeyin);
    // Without a set a change of role is only remembered. The binding below then applies the style
    // of that role.
    QCOMPARE(s.applied, 0);
    QCOMPARE(s.Color(), clBlack);
    link.setStyleSet(&set);
    QCOMPARE(s.Color(), clAqua);
    link.setStyleSet(nullptr);  // unbinding keeps the look
    QVERIFY(set.Links().isEmpty());
    // The link has left the set, so this change no longer reaches the swatch and it stays aqua.
    set.MustKeyin()->setColor(clYellow);
    QCOMPARE(s.Color(), clAqua);
}

void TstZt3StyleSet::assignedLinksShareSet()
{
    TwoSwatches two;
    auto &[set, a, b, la, lb] = two;
    la.setControlType(ctCode);
    la.setStyleSet(&set);
    lb.Assign(&la);
    // Assigning back gives the first link the role and set it already has. It must still be listed
    // only once.
    la.Assign(&lb);
    QCOMPARE(lb.ControlType(), ctCode);
    QCOMPARE(lb.StyleSet(), &set);
    QCOMPARE(set.Links().count(&la), 1);
    QCOMPARE(set.Links().count(&lb), 1);

    // Writing a control's "StyleLink" assigns into its own link.
    TZEdit edit;
    edit.setProperty("StyleLink", QVariant::fromValue(&la));
    QCOMPARE(edit.StyleLink()->StyleSet(), &set);
    QCOMPARE(edit.StyleLink()->ControlType(), ctCode);
    // The control copies role and set out of the link it is given and keeps its own link object,
    // so two controls never share one.
    QVERIFY(edit.StyleLink() != &la);
}

void TstZt3StyleSet::destructionInEitherOrder()
{
    Swatch s;
    TStyleLink link(&s);
    {
        TStyleSet set;
        link.setStyleSet(&set);
    }
    // The set went first and has to clear the pointer in every link still bound to it.
    QCOMPARE(link.StyleSet(), nullptr);
    link.setControlType(ctCode);  // no dangling set to apply from

    TStyleSet set;
    {
        TZEdit edit;
        edit.StyleLink()->setStyleSet(&set);
        // The other order: when the edit is destroyed, its link has to leave the set, or the call
        // to Changed below would go through a dead link.
        QCOMPARE(set.Links().size(), 1);
    }
    QVERIFY(set.Links().isEmpty());
    set.Changed();

    // A set owned by the form goes first; the control's link is unbound.
    auto *owner = new TZCustomCode;  // any component can own
    auto *owned = new TStyleSet(owner);
    TZEdit edit(owner, nullptr);
    edit.StyleLink()->setStyleSet(owned);
    delete owned;
    QCOMPARE(edit.StyleLink()->StyleSet(), nullptr);
    // The edit lives on the stack, so it is taken from its owner before that is destroyed and
    // cannot be deleted through it.
    edit.setOwner(nullptr);
    delete owner;

    // A link that outlives its control styles nothing.
    auto *label = new QLabel;
    TStyleLink outliving(label);
    outliving.setStyleSet(&set);
    delete label;
    QCOMPARE(outliving.Control(), nullptr);
    // The link is still bound but its control is gone, so this pass has to go over it without
    // touching anything.
    set.None()->setColor(clAqua);
}

void TstZt3StyleSet::failingApplyEndsPass()
{
    TStyleSet set;
    Swatch a, b, c;
    TStyleLink la(&a), lb(&b), lc(&c);
    for (TStyleLink *l : {&la, &lb, &lc})
        l->setStyleSet(&set);
    // Switched on only after binding, because binding applies the style too and would already
    // throw.
    b.failing = true;
    set.None()->setColor(clAqua);  // no exception leaves Changed
    QCOMPARE(a.Color(), clAqua);
    // Links are served in the order they were bound. The first turned aqua, the second threw and
    // ended the pass, and the third keeps the clWindow it got when it was bound.
    QCOMPARE(c.Color(), clWindow);  // after the failing link: unchanged
}

QTEST_MAIN(TstZt3StyleSet)
#include "tst_zt3styleset.moc"
