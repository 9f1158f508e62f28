// The entry form's own widgets on the entry model: the masked edit and
// the detail grid's view, driven by key events on real widgets.
#include "entry/DetailGrid.h"
#include "entry/EntryModel.h"
#include "entry/widgets/DetailGridWidget.h"
#include "entry/widgets/MaskEditWidget.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

class tst_WindowWidgets : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void maskedTypingSkipsLiteralsAndRefusesWrong_data();
    void maskedTypingSkipsLiteralsAndRefusesWrong();
    void maskedShowsValueSetByProgram_data();
    void maskedShowsValueSetByProgram();
    void unmaskedLimitCountsBytes();
    void typingAfterTabReplacesValue_data();
    void typingAfterTabReplacesValue();

    void gridShowsHeaderRowAndSizes();
    void gridTypingReachesCellAtOnce();
    void gridKeysMoveWrapAndAddRows_data();
    void gridKeysMoveWrapAndAddRows();
    void gridFollowsModelCursor();
    void gridClickOpensEditor();
    void gridDeleteRefusedOnSingleRow();
    void gridRowDragMovesCells();
    void gridClipboardShortcutsOff();

private:
    struct Fixture;
};

// The view works on the model's grid, so the model is declared first and is destroyed after the
// view.
struct tst_WindowWidgets::Fixture {
    EntryModel model;
    // Must stay ahead of the three widgets below. The layout makes them children of the window,
    // and members are destroyed in reverse order, so they detach themselves first. Were the window
    // destroyed first, it would delete children that are not on the heap.
    QWidget window;
    QLineEdit before;  // a field before the grid in the tab chain
    DetailGridView view;
    QLineEdit after;   // a field after it
    Fixture()
    {
        auto *layout = new QVBoxLayout(&window);
        // Added in the order the Tab tests rely on: before, grid, after.
        layout->addWidget(&before);
        layout->addWidget(&view);
        layout->addWidget(&after);
        view.setGrid(&model.grid());
        window.resize(900, 400);
        window.show();
        window.activateWindow();
        // QApplication::focusWidget() names a widget only while its window is active, and nearly
        // every grid test compares focus.
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }
    DetailGrid &grid() { return model.grid(); }
    // Enters by a real Tab key, as a user would. Tests then expect a cell editor to be open and to
    // hold the focus.
    void enterGrid()
    {
        before.setFocus();
        QTest::keyClick(&before, Qt::Key_Tab);
    }
    // Asked afresh for each key, because the focus moves between the view and its cell editor
    // during a test.
    QWidget *focus() const { return QApplication::focusWidget(); }
};

void tst_WindowWidgets::maskedTypingSkipsLiteralsAndRefusesWrong_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shown");
    QTest::newRow("declaration with slashes") << "imp_appl_cust" << "AA/NB/901/2345/67890"
                                              << "AANB901234567890" << "AA/NB/901/2345/67890";
    QTest::newRow("declaration without slashes") << "imp_appl_cust" << "AANB901234567890"
                                                 << "AANB901234567890" << "AA/NB/901/2345/67890";
    QTest::newRow("certificate") << "applno_trov" << "1A2B3456789-01-2" << "1A2B3456789012" << "1A2B3456789-01-2";
    QTest::newRow("digit position refuses a letter") << "applno_trov" << "X" << "" << "___________-__-_";
    QTest::newRow("partly filled") << "imp_appl_cust" << "AA/N" << "AAN" << "AA/N_/___/____/_____";
    QTest::newRow("country") << "return_country" << "US" << "US" << "US_";
    QTest::newRow("country full") << "return_country" << "USAB" << "USA" << "USA";
}

void tst_WindowWidgets::maskedTypingSkipsLiteralsAndRefusesWrong()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, value);
    QFETCH(QString, shown);
    EntryModel model;
    MaskEditWidget edit;
    edit.bind(model.maskedField(field));
    edit.show();
    edit.setFocus();
    edit.setCursorPosition(0);
    QTest::keyClicks(&edit, typed);
    QCOMPARE(model.maskedField(field)->value(), value);
    QCOMPARE(edit.displayText(), shown);
}

void tst_WindowWidgets::maskedShowsValueSetByProgram_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shown");
    QTest::newRow("declaration") << "imp_appl_cust" << "AANB901234567890" << "AA/NB/901/2345/67890";
    // A leading blank is part of the value: "B" stays in the second position and does not slide to
    // the first.
    QTest::newRow("inner blank") << "imp_appl_cust" << " B" << "_B/__/___/____/_____";
    QTest::newRow("empty") << "middle_no" << "" << "__________";
    QTest::newRow("unmasked") << "appl_name" << "示範貿易股份有限公司" << "示範貿易股份有限公司";
}

void tst_WindowWidgets::maskedShowsValueSetByProgram()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, shown);
    EntryModel model;
    MaskEditWidget edit;
    edit.bind(model.maskedField(field));
    // Another value goes in first, so the row with an empty value proves that old text is cleared
    // from the display.
    model.maskedField(field)->setValue(QStringLiteral("X"));
    model.maskedField(field)->setValue(value);
    QCOMPARE(edit.displayText(), shown);
    // Showing a value must not write a changed one back, for instance " B" without its blank.
    QCOMPARE(model.maskedField(field)->value(), value);
}

// "before" is the field's value when Tab enters it. Overtyping in place would give "Xs" in the
// first row and "BBNB901234567890" in the second.
void tst_WindowWidgets::typingAfterTabReplacesValue_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("value");
    QTest::newRow("shorter country") << "return_country" << "us" << "X" << "X";
    QTest::newRow("declaration") << "imp_appl_cust" << "AANB901234567890" << "BB" << "BB";
    QTest::newRow("empty field") << "middle_no" << "" << "M1" << "M1";
    QTest::newRow("unmasked") << "appl_name" << "示範" << "AB" << "AB";
}

// Tabbing into a filled field and typing gives the typed value, not the
// typed characters over the rest of the old one.
void tst_WindowWidgets::typingAfterTabReplacesValue()
{
    QFETCH(QString, field);
    QFETCH(QString, before);
    QFETCH(QString, typed);
    QFETCH(QString, value);
    EntryModel model;
    QWidget window;
    QLineEdit previous(&window);
    MaskEditWidget edit(&window);
    // There is no layout here, so the edit is moved down to keep it clear of the previous field.
    edit.move(0, 30);
    edit.bind(model.maskedField(field));
    model.maskedField(field)->setValue(before);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    previous.setFocus();
    // The focus must arrive by Tab: a line edit selects its text for that focus reason, while a
    // plain setFocus() gives another reason.
    QTest::keyClick(&previous, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), &edit);
    QTest::keyClicks(&edit, typed);
    QCOMPARE(model.maskedField(field)->value(), value);
}

// The limit is in CP950 bytes, not characters: 40 bytes hold 20 two-byte characters, so the last
// five of the 25 commits add nothing.
void tst_WindowWidgets::unmaskedLimitCountsBytes()
{
    EntryModel model;
    MaskEditWidget edit;
    edit.bind(model.maskedField(QStringLiteral("goods_st_addr")));  // 40 bytes
    edit.show();
    edit.setFocus();
    // Chinese arrives through the input method, one committed string at a time.
    for (int i = 0; i < 25; ++i) {
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("港"));  // two bytes in CP950
        QApplication::sendEvent(&edit, &commit);
    }
    // 0x6E2F is the code of the character committed above.
    QCOMPARE(edit.text(), QString(20, QChar(0x6E2F)));
    QCOMPARE(model.maskedField(QStringLiteral("goods_st_addr"))->value(), edit.text());
}

void tst_WindowWidgets::gridShowsHeaderRowAndSizes()
{
    Fixture f;
    // A new grid has one item row. The grid's row 0 is not a row of the view.
    QCOMPARE(f.view.model()->rowCount(), 1);
    QCOMPARE(f.view.model()->columnCount(), 10);
    // Grid columns count from 1 here and view columns from 0, so grid column 1 is view column 0.
    for (int c = 1; c < DetailGrid::kColumnCount; ++c) {
        QCOMPARE(f.view.model()->headerData(c - 1, Qt::Horizontal).toString(), f.grid().headerText(c));
        QCOMPARE(f.view.columnWidth(c - 1), DetailGrid::columnWidth(c));
    }
    QCOMPARE(f.view.verticalHeader()->width(), 38);
    QCOMPARE(f.view.horizontalHeader()->height(), 24);
    QCOMPARE(f.view.rowHeight(0), 24);
    QCOMPARE(f.view.model()->headerData(0, Qt::Vertical).toString(), QString());
}

void tst_WindowWidgets::gridTypingReachesCellAtOnce()
{
    Fixture f;
    // Tabbing in is enough to open the editor; no Enter or click comes first.
    f.enterGrid();
    QVERIFY(f.view.cellEditor());
    QCOMPARE(f.focus(), f.view.cellEditor());
    QTest::keyClicks(f.focus(), QStringLiteral("12"));
    // Each keystroke is written through to the grid, so code reading the cell needs no commit or
    // focus change first.
    QCOMPARE(f.grid().cell(1, 1), QStringLiteral("12"));  // the editor is still open
    QVERIFY(f.view.cellEditor());
}

void tst_WindowWidgets::gridKeysMoveWrapAndAddRows_data()
{
    QTest::addColumn<int>("rows");      // item rows before
    QTest::addColumn<int>("startRow");
    QTest::addColumn<int>("startCol");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("endRow");
    QTest::addColumn<int>("endCol");
    QTest::addColumn<int>("endRows");  // item rows after
    const int none = Qt::NoModifier;
    QTest::newRow("Enter moves right") << 1 << 1 << 1 << int(Qt::Key_Return) << none << 1 << 2 << 1;
    QTest::newRow("Enter wraps to next row") << 2 << 1 << 10 << int(Qt::Key_Enter) << none << 2 << 1 << 2;
    QTest::newRow("Enter on last cell appends") << 1 << 1 << 10 << int(Qt::Key_Return) << none << 2 << 1 << 2;
    QTest::newRow("Tab moves right") << 1 << 1 << 3 << int(Qt::Key_Tab) << none << 1 << 4 << 1;
    QTest::newRow("Tab wraps to next row") << 2 << 1 << 10 << int(Qt::Key_Tab) << none << 2 << 1 << 2;
    QTest::newRow("Shift+Tab moves left") << 1 << 1 << 3 << int(Qt::Key_Backtab) << int(Qt::ShiftModifier)
                                          << 1 << 2 << 1;
    QTest::newRow("Shift+Tab wraps back") << 2 << 2 << 1 << int(Qt::Key_Backtab) << int(Qt::ShiftModifier)
                                          << 1 << 10 << 2;
    QTest::newRow("Insert adds before current") << 3 << 2 << 4 << int(Qt::Key_Insert) << none << 2 << 4 << 4;
}

void tst_WindowWidgets::gridKeysMoveWrapAndAddRows()
{
    QFETCH(int, rows);
    QFETCH(int, startRow);
    QFETCH(int, startCol);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, endRow);
    QFETCH(int, endCol);
    QFETCH(int, endRows);
    Fixture f;
    f.grid().setRowCount(rows + 1);
    for (int r = 1; r <= rows; ++r)
        f.grid().setCell(r, 1, QString::number(r));
    f.enterGrid();
    f.grid().setCurrentCell(startRow, startCol);
    QCOMPARE(f.view.currentIndex(), f.view.viewIndex(startRow, startCol));
    QTest::keyClick(f.focus(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(f.grid().itemRowCount(), endRows);
    QCOMPARE(f.grid().currentRow(), endRow);
    QCOMPARE(f.grid().currentCol(), endCol);
    QCOMPARE(f.view.currentIndex(), f.view.viewIndex(endRow, endCol));
    QVERIFY(f.view.cellEditor());
    QCOMPARE(f.focus(), f.view.cellEditor());
    if (key == Qt::Key_Insert) {
        QCOMPARE(f.grid().cell(2, 1), QString());
        QCOMPARE(f.grid().cell(3, 1), QStringLiteral("2"));
    }
}

void tst_WindowWidgets::gridFollowsModelCursor()
{
    Fixture f;
    f.grid().setRowCount(4);
    f.enterGrid();
    // A command moves the cursor: the editor follows; leaving the last cell
    // by Tab moves the focus on to the next field.
    f.grid().setCurrentCell(3, 10);
    QCOMPARE(f.focus(), f.view.cellEditor());
    QCOMPARE(f.view.currentIndex(), f.view.viewIndex(3, 10));
    QTest::keyClick(f.focus(), Qt::Key_Tab);
    QCOMPARE(f.focus(), &f.after);
    // Still three item rows: Tab out of the last cell appended nothing.
    QCOMPARE(f.grid().itemRowCount(), 3);
    // Rows removed under the cursor: the view keeps the model's cell.
    f.grid().removeRows(1, 2);
    // Two of three rows are gone, so the cursor moves from row 3 to row 1 and keeps column 10.
    QCOMPARE(f.grid().currentRow(), 1);
    QCOMPARE(f.view.currentIndex(), f.view.viewIndex(1, 10));
}

void tst_WindowWidgets::gridClickOpensEditor()
{
    Fixture f;
    f.grid().setRowCount(3);
    f.before.setFocus();
    // A command moving the cursor leaves the focus where it is.
    f.grid().setCurrentCell(2, 2);
    QCOMPARE(f.focus(), &f.before);
    QVERIFY(!f.view.cellEditor());
    // A click on a cell makes it current and opens its editor.
    const QRect cell = f.view.visualRect(f.view.viewIndex(1, 3));
    // visualRect() is in viewport coordinates, so the click goes to the viewport and not to the
    // view.
    QTest::mouseClick(f.view.viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QCOMPARE(f.grid().currentRow(), 1);
    QCOMPARE(f.grid().currentCol(), 3);
    QVERIFY(f.view.cellEditor());
    QCOMPARE(f.focus(), f.view.cellEditor());
    // Closed by Escape, the editor opens again at once on a click on the
    // current cell, and the next key goes into it.
    QTest::keyClick(f.focus(), Qt::Key_Escape);
    QCOMPARE(f.focus(), &f.view);
    // The event loop runs for a moment, so work queued by closing the editor is done before the
    // next click.
    QTest::qWait(50);
    // The cell is already current, so this click moves no cursor; it must open the editor by
    // itself.
    QTest::mouseClick(f.view.viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QVERIFY(f.view.cellEditor());
    QCOMPARE(f.focus(), f.view.cellEditor());
    QTest::keyClicks(f.focus(), QStringLiteral("Z"));
    QCOMPARE(f.grid().cell(1, 3), QStringLiteral("Z"));
}

void tst_WindowWidgets::gridDeleteRefusedOnSingleRow()
{
    Fixture f;
    f.grid().setCell(1, 1, QStringLiteral("1"));
    f.enterGrid();
    QTest::keyClick(f.focus(), Qt::Key_Escape);  // the grid itself takes the keys now
    QCOMPARE(f.focus(), &f.view);
    QTest::keyClick(&f.view, Qt::Key_Delete);
    // The last item row is kept, and its text is not cleared either.
    QCOMPARE(f.grid().itemRowCount(), 1);
    QCOMPARE(f.grid().cell(1, 1), QStringLiteral("1"));

    f.grid().setRowCount(4);
    f.grid().setCell(2, 1, QStringLiteral("2"));
    f.grid().setCell(3, 1, QStringLiteral("3"));
    f.grid().setCurrentRow(1);
    // After the first Delete "2" moves up to row 1 and the cursor stays there, so the second
    // Delete removes it and "3" is left.
    QTest::keyClick(&f.view, Qt::Key_Delete);
    QTest::keyClick(&f.view, Qt::Key_Delete);
    QCOMPARE(f.grid().itemRowCount(), 1);
    QCOMPARE(f.grid().cell(1, 1), QStringLiteral("3"));
    // Enter opens the editor again; there Delete edits the text.
    QTest::keyClick(&f.view, Qt::Key_Return);
    QCOMPARE(f.focus(), f.view.cellEditor());
    f.grid().setCurrentCol(1);
    // Two item rows, so removing one would be allowed. The count staying at 2 then shows that
    // Delete went to the text.
    f.grid().setRowCount(3);
    // Delete removes the character after the cursor, so the cursor has to stand before the "3".
    QTest::keyClick(f.focus(), Qt::Key_Home);
    QTest::keyClick(f.focus(), Qt::Key_Delete);
    QCOMPARE(f.grid().itemRowCount(), 2);
    QCOMPARE(f.grid().cell(1, 1), QString());
}

void tst_WindowWidgets::gridRowDragMovesCells()
{
    Fixture f;
    f.grid().setRowCount(4);
    for (int r = 1; r <= 3; ++r)
        f.grid().setCell(r, 1, QString::number(r));
    // The header counts from 0: section 0 to 2 is grid row 1 to 3, turning "1", "2", "3" into "2",
    // "3", "1".
    f.view.verticalHeader()->moveSection(0, 2);  // what dragging row 1 below row 3 does
    QCOMPARE(f.grid().itemCells(1).first(), QStringLiteral("2"));
    QCOMPARE(f.grid().itemCells(2).first(), QStringLiteral("3"));
    QCOMPARE(f.grid().itemCells(3).first(), QStringLiteral("1"));
    // The cursor ends on the dragged row, at its new place.
    QCOMPARE(f.grid().currentRow(), 3);
    // The cells move in the grid and the header's order is put back; a header left reordered would
    // no longer match the grid's row numbers.
    QCOMPARE(f.view.verticalHeader()->visualIndex(0), 0);  // the header itself stays in order
}

void tst_WindowWidgets::gridClipboardShortcutsOff()
{
    Fixture f;
    f.grid().setCell(1, 1, QStringLiteral("copied?"));
    // A known text is set first, since the clipboard may hold anything from outside the test.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    f.enterGrid();
    // With the editor closed the keys reach the view itself. An open line edit has copy and paste
    // of its own.
    QTest::keyClick(f.focus(), Qt::Key_Escape);
    QTest::keyClick(&f.view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
    // A paste that worked would put "before" into the cell.
    QTest::keyClick(&f.view, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(f.grid().cell(1, 1), QStringLiteral("copied?"));
}

QTEST_MAIN(tst_WindowWidgets)
#include "tst_window_widgets.moc"
