// The layout pass: command buttons, extra controls and the close button.
#include "navigator/NavLayout.h"

#include <QTest>

Q_DECLARE_METATYPE(NavLayoutInput)

namespace {

using Rects = QList<QRect>;

// Rectangles of the shown buttons in TButtonID order.
Rects shownButtons(const NavLayoutResult &r)
{
    Rects out;
    for (const auto &b : r.buttons)
        if (b)
            out.append(*b);
    return out;
}

const TVisibleButtons kBaseForm{tbbAdd, tbbModify, tbbDelete, tbbOK, tbbEnterQuery,
                                tbbExecQuery, tbbPrior, tbbNext, tbbCancel, tbbClose};

} // namespace

class TestNavLayout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void layoutWrapsButtonsAndControlsToWidth_data();
    void layoutWrapsButtonsAndControlsToWidth();
};

void TestNavLayout::layoutWrapsButtonsAndControlsToWidth_data()
{
    QTest::addColumn<NavLayoutInput>("input");
    QTest::addColumn<Rects>("buttons");  // shown buttons in id order (close last)
    QTest::addColumn<Rects>("extras");
    QTest::addColumn<int>("height");     // -1: AutoSize off, no height set

    {
        // The entry form: no command button, six speed buttons, the fourth hidden.
        NavLayoutInput in{90, 25, 800, TVisibleButtons(), {{112, 25}, {129, 25}, {130, 25}, {98, 25}, {95, 25}, {94, 25}}, false, true};
        QTest::newRow("entry form") << in << Rects{}
            << Rects{{0, 0, 112, 25}, {112, 0, 129, 25}, {241, 0, 130, 25}, {371, 0, 98, 25}, {469, 0, 95, 25}, {564, 0, 94, 25}}
            << 26;
    }
    {
        NavLayoutInput in{112, 25, 581, kBaseForm, {}, false, true};
        QTest::newRow("base form, two rows") << in
            << Rects{{0, 0, 112, 25}, {112, 0, 112, 25}, {224, 0, 112, 25}, {336, 0, 112, 25}, {448, 0, 112, 25},
                     {0, 25, 112, 25}, {112, 25, 112, 25}, {224, 25, 112, 25}, {336, 25, 112, 25},
                     {448, 25, 112, 25}}
            << Rects{} << 51;
    }
    {
        NavLayoutInput in{90, 25, 600, TVisibleButtons(), {{40, 30}}, false, true};
        QTest::newRow("no buttons, one control") << in << Rects{} << Rects{{0, 0, 40, 30}} << 26;
    }
    {
        NavLayoutInput in{90, 25, 600, TVisibleButtons(), {}, false, false};
        QTest::newRow("nothing, AutoSize off") << in << Rects{} << Rects{} << -1;
    }
    {
        // Narrower than two buttons: every button on a row of its own.
        NavLayoutInput in{90, 25, 179, TVisibleButtons{tbbAdd, tbbModify, tbbDelete, tbbClose}, {}, false, true};
        QTest::newRow("narrow") << in
            << Rects{{0, 0, 90, 25}, {0, 25, 90, 25}, {0, 50, 90, 25}, {0, 75, 90, 25}} << Rects{} << 101;
    }
    {
        // Exactly two buttons wide: two per row.
        NavLayoutInput in{90, 25, 180, TVisibleButtons{tbbAdd, tbbModify, tbbDelete}, {}, false, false};
        QTest::newRow("two per row") << in
            << Rects{{0, 0, 90, 25}, {90, 0, 90, 25}, {0, 25, 90, 25}} << Rects{} << -1;
    }
    {
        // Close after the extra controls, in the last control's size.
        NavLayoutInput in{90, 25, 200, TVisibleButtons{tbbClose}, {{60, 20}, {70, 20}}, false, true};
        QTest::newRow("close in the last control's size") << in << Rects{{130, 0, 70, 20}}
            << Rects{{0, 0, 60, 20}, {60, 0, 70, 20}} << 26;
    }
    {
        // Close is never wrapped, even when it does not fit.
        NavLayoutInput in{90, 25, 50, TVisibleButtons{tbbAdd, tbbClose}, {}, false, true};
        QTest::newRow("close wider than the client") << in << Rects{{0, 0, 90, 25}, {0, 25, 90, 25}}
            << Rects{} << 51;
    }
    {
        // A tall control ending a row raises every later row advance.
        NavLayoutInput in{50, 25, 100, TVisibleButtons(), {{50, 40}, {50, 40}, {50, 20}, {50, 20}, {50, 20}}, false, true};
        QTest::newRow("tall control ends a row") << in << Rects{}
            << Rects{{0, 0, 50, 40}, {50, 0, 50, 40}, {0, 40, 50, 20}, {50, 40, 50, 20}, {0, 80, 50, 20}}
            << 121;
    }
    {
        // A tall control on the last row causes no wrap and does not count.
        NavLayoutInput in{90, 25, 800, TVisibleButtons{tbbAdd}, {{50, 60}}, false, true};
        QTest::newRow("tall control, last row") << in << Rects{{0, 0, 90, 25}}
            << Rects{{90, 0, 50, 60}} << 26;
    }
    {
        NavLayoutInput in{90, 25, 800, TVisibleButtons{tbbAdd, tbbClose}, {{40, 10}, {200, 60}}, true, true};
        QTest::newRow("ControlSize") << in << Rects{{0, 0, 90, 25}, {270, 0, 90, 25}}
            << Rects{{90, 0, 90, 25}, {180, 0, 90, 25}} << 26;
    }
    {
        // Buttons as wide as their captions (0: ButtonWidth); a cell that
        // would cross the edge starts the next row.
        NavLayoutInput in{90, 25, 200, TVisibleButtons{tbbAdd, tbbModify, tbbDelete, tbbClose}, {{30, 25}}, false, true, true};
        in.captionWidths[tbbAdd] = 80;
        in.captionWidths[tbbModify] = 100;
        in.captionWidths[tbbDelete] = 60;
        QTest::newRow("fitted captions") << in
            << Rects{{0, 0, 80, 25}, {80, 0, 100, 25}, {0, 25, 60, 25}, {90, 25, 90, 25}}
            << Rects{{60, 25, 30, 25}} << 51;
    }
    {
        // Fitted, close wraps as any button does.
        NavLayoutInput in{90, 25, 150, TVisibleButtons{tbbAdd, tbbClose}, {}, false, true, true};
        in.captionWidths[tbbAdd] = 100;
        in.captionWidths[tbbClose] = 80;
        QTest::newRow("fitted, close wraps") << in << Rects{{0, 0, 100, 25}, {0, 25, 80, 25}} << Rects{} << 51;
    }
}

void TestNavLayout::layoutWrapsButtonsAndControlsToWidth()
{
    QFETCH(NavLayoutInput, input);
    QFETCH(Rects, buttons);
    QFETCH(Rects, extras);
    QFETCH(int, height);

    const NavLayoutResult r = LayoutButtons(input);
    QCOMPARE(shownButtons(r), buttons);
    QCOMPARE(r.extras, extras);
    QCOMPARE(r.height.value_or(-1), height);
}

QTEST_GUILESS_MAIN(TestNavLayout)
#include "tst_navlayout.moc"
