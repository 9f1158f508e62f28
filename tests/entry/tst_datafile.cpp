#include "tst_entryfixture.h"

#include "entry/DataFile.h"
#include "platform/Cp950.h"

#include <QTest>

namespace {

// Index 0 belongs to grid column 1, as column 0 holds no item data. The texts must match the
// grid's own headers exactly, or the reader skips the cell.
const QString kHeaders[10] = {QStringLiteral("項次*"), QStringLiteral("出口報單*"), QStringLiteral("CCC碼*"),
                              QStringLiteral("CCC碼中文名稱*"), QStringLiteral("規格"), QStringLiteral("型號"),
                              QStringLiteral("復退運進口數量*"), QStringLiteral("數量單位*"), QStringLiteral("廠牌"),
                              QStringLiteral("重量*")};

// One tagged cell: value, tag k, header of column c, tag k.
QString cell(int k, int c, const QString &value)
{
    // With k = 2, c = 1 and value 7 the result is 7[2#@]項次*[2#@]. Tag number and column are
    // separate arguments, so tests can put the columns in any order while the tags still count up.
    const QString tag = QStringLiteral("[%1#@]").arg(k);
    return value + tag + kHeaders[c - 1] + tag;
}

QStringList header()
{
    // The second line gives the item tests a known value, R1, to look for even when the item lines
    // turn out to be faulty.
    return {QStringLiteral("kind#%1"), QStringLiteral("appl_regno#%R1")};
}

} // namespace

class tst_DataFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writesWorkedExample();
    void readsWorkedExample();
    void writerMarksEmptyCellsKeepsBlanks();
    void splitLinesBreaksAtEveryLineEnd_data();
    void splitLinesBreaksAtEveryLineEnd();
    void headerLinesFillFieldsByExactName_data();
    void headerLinesFillFieldsByExactName();
    void itemLinesFillCellsByTagOrFail_data();
    void itemLinesFillCellsByTagOrFail();
    void readsIntoFilledForm();
    void duplicateHeaderFillsFirstColumn();
    void refusesNonCp950();
    void writtenFileReadsBackUnchanged();
    void editsAfterReadingChangeOnlyTheirCells();
};

void tst_DataFile::writesWorkedExample()
{
    EntryModel form;
    fillExample(form);
    datafile::write(form);
    // 17 header lines, the marker and one item line.
    QCOMPARE(form.lineBuffer().count(), 19);
    // Comparing raw bytes covers the encoding and the line ends as well as the text.
    QCOMPARE(datafile::encodeLines(form.lineBuffer().strings()), readAll(entryData("example.rvx")));
    QCOMPARE(form.codeBox("kind")->ItemIndex(), 1);  // the writer changes nothing on the form
}

void tst_DataFile::readsWorkedExample()
{
    EntryModel form;
    // Starts with more rows than the file needs. Reading brings the grid down to 2, the title row
    // and one item.
    form.grid().setRowCount(4);
    form.clear();
    datafile::readLines(form, cp950::decodeLines(readAll(entryData("example.rvx"))));
    const CodeBoxField *kind = form.codeBox("kind");
    const CodeBoxField *reason = form.codeBox("return_code");
    QCOMPARE(kind->Items().at(kind->ItemIndex()), QStringLiteral("洋貨"));
    QCOMPARE(reason->Items().at(reason->ItemIndex()), QStringLiteral("不良品"));
    QCOMPARE(form.field("imp_appl_cust")->value(), QStringLiteral("AANB901234567890"));
    QCOMPARE(form.maskedField("applno_trov")->displayText(), QStringLiteral("1A2B3456789-01-2"));
    QCOMPARE(form.field("goods_st_addr")->value(), QStringLiteral("基隆港"));
    QCOMPARE(form.field("middle_no")->value(), QString());
    QCOMPARE(form.grid().rowCount(), 2);
    QCOMPARE(form.grid().cell(1, 4), QStringLiteral("筆記型電腦"));
    QCOMPARE(form.grid().cell(1, 9), QString());
    QCOMPARE(form.grid().cell(1, 10), QStringLiteral("25"));
}

void tst_DataFile::writerMarksEmptyCellsKeepsBlanks()
{
    EntryModel form;
    form.grid().setRowCount(3);
    form.grid().setCell(1, 5, QStringLiteral("  "));
    form.grid().setCell(2, 1, QStringLiteral("***"));
    form.codeBox("kind")->setValue(QStringLiteral("9"));  // shown, but no entry selected
    const QStringList lines = datafile::buildLines(form);
    QCOMPARE(lines.size(), 17 + 1 + 2);
    QCOMPARE(lines.at(0), QStringLiteral("kind#%"));
    QCOMPARE(lines.at(2), QStringLiteral("middle_no#%"));
    QCOMPARE(lines.at(17), QStringLiteral("#DETAIL1#"));
    QVERIFY(lines.at(18).startsWith(cell(1, 1, "***") + cell(2, 2, "***")));
    QVERIFY(lines.at(18).contains(cell(5, 5, "  ")));  // blanks are kept, not marked empty
    QVERIFY(lines.at(19).endsWith(cell(10, 10, "***")));
    QCOMPARE(datafile::encodeLines({"a", ""}), QByteArray("a\r\n\r\n"));

    EntryModel back;
    datafile::readLines(back, lines);
    QCOMPARE(back.grid().cell(1, 5), QStringLiteral("  "));
    QCOMPARE(back.grid().cell(2, 1), QString());  // "***" reads back as an empty cell
}

void tst_DataFile::splitLinesBreaksAtEveryLineEnd_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("CR LF") << "a\r\nb\r\n" << QStringList{"a", "b"};
    QTest::newRow("lone CR and LF") << "a\rb\nc" << QStringList{"a", "b", "c"};
    QTest::newRow("LF CR is two ends") << "a\n\rb" << QStringList{"a", "", "b"};
    QTest::newRow("empty lines kept") << "\r\n\r\nx\r\n" << QStringList{"", "", "x"};
    QTest::newRow("empty text") << "" << QStringList{};
}

void tst_DataFile::splitLinesBreaksAtEveryLineEnd()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(cp950::splitLines(text), lines);
}

void tst_DataFile::headerLinesFillFieldsByExactName_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::newRow("value holding the separator") << QStringList{"appl_name#%a#%b"} << "appl_name" << "a#%b";
    QTest::newRow("later line overrides") << QStringList{"appl_name#%a", "appl_name#%b"} << "appl_name" << "b";
    QTest::newRow("after the marker") << QStringList{"#DETAIL1#", "appl_name#%late"} << "appl_name" << "late";
    QTest::newRow("name must match exactly") << QStringList{"APPL_NAME#%x", " appl_name#%y"} << "appl_name" << "";
    QTest::newRow("masked field takes its positions") << QStringList{"return_country#%USAX"} << "return_country" << "USA";
    QTest::newRow("unknown code stays shown") << QStringList{"kind#%9"} << "kind" << "";
    QTest::newRow("longest name") << QStringList{"appl_c_address#%台北"} << "appl_c_address" << "台北";
    QTest::newRow("name after a long prefix") << QStringList{QString(300, QLatin1Char('x')) + "appl_name#%v"}
                                              << "appl_name" << "";
}

void tst_DataFile::headerLinesFillFieldsByExactName()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, field);
    QFETCH(QString, value);
    EntryModel form;
    try {
        datafile::readLines(form, lines);
    } catch (const EFileFormatError &) {
        QVERIFY(lines.size() > 1);  // a header line after the marker is also a faulty item line
    }
    QCOMPARE(form.field(field)->value(), value);
    if (field == QLatin1String("kind")) {
        QCOMPARE(form.codeBox("kind")->shownCode(), QStringLiteral("9"));
        QCOMPARE(form.codeBox("kind")->ItemIndex(), -1);
    }
}

void tst_DataFile::itemLinesFillCellsByTagOrFail_data()
{
    QTest::addColumn<QStringList>("items");  // lines after the marker; "-" = no marker at all
    QTest::addColumn<bool>("formatError");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QStringList>("cells");  // "row,col=text" that must hold; other cells empty

    QTest::newRow("any column order")
        << QStringList{cell(1, 3, "847130000010") + cell(2, 1, "7")} << false << 2 << QStringList{"1,3=847130000010", "1,1=7"};
    QTest::newRow("three cells only")
        << QStringList{cell(1, 1, "1") + cell(2, 2, "B") + cell(3, 3, "C")} << false << 2
        << QStringList{"1,1=1", "1,2=B", "1,3=C"};
    QTest::newRow("empty line, empty row") << QStringList{"", cell(1, 2, "x")} << false << 3 << QStringList{"2,2=x"};
    QTest::newRow("marker last: one empty item row") << QStringList{} << false << 2 << QStringList{};
    QTest::newRow("no marker: one empty item row") << QStringList{"-"} << false << 2 << QStringList{};
    QTest::newRow("unmatched header is skipped")
        << QStringList{QStringLiteral("old[1#@]舊欄[1#@]") + cell(2, 2, "B")} << false << 2 << QStringList{"1,2=B"};
    QTest::newRow("tag of column 0 header never fills column 0")
        << QStringList{QStringLiteral("z[1#@][1#@]") + cell(2, 1, "5")} << false << 2 << QStringList{"1,1=5"};
    QTest::newRow("second line lacks its closing tag")
        << QStringList{cell(1, 1, "1") + cell(2, 2, "A"), cell(1, 1, "2") + QStringLiteral("B[2#@]出口報單*"),
                       cell(1, 1, "3")}
        << true << 4 << QStringList{"1,1=1", "1,2=A", "2,1=2"};
    QTest::newRow("trailing blank is a fault") << QStringList{cell(1, 1, "1") + " "} << true << 2 << QStringList{"1,1=1"};
    QTest::newRow("tags out of sequence") << QStringList{cell(2, 1, "1")} << true << 2 << QStringList{};
}

void tst_DataFile::itemLinesFillCellsByTagOrFail()
{
    QFETCH(QStringList, items);
    QFETCH(bool, formatError);
    QFETCH(int, rows);
    QFETCH(QStringList, cells);
    QStringList lines = header();
    if (items != QStringList{"-"})
        lines << QStringLiteral("#DETAIL1#") << items;
    EntryModel form;
    form.grid().setRowCount(6);
    form.clear();
    bool failed = false;
    try {
        datafile::readLines(form, lines);
    } catch (const EFileFormatError &e) {
        failed = true;
        QCOMPARE(e.message(), QStringLiteral("輸入格式錯誤!!"));
    }
    QCOMPARE(failed, formatError);
    QCOMPARE(form.field("appl_regno")->value(), QStringLiteral("R1"));  // the header is read first
    QCOMPARE(form.grid().rowCount(), rows);
    QStringList expected;
    for (int r = 1; r < rows; ++r)
        for (int c = 1; c <= 10; ++c)
            expected << QStringLiteral("%1,%2=").arg(r).arg(c);
    for (const QString &cellSpec : cells)
        expected[expected.indexOf(cellSpec.section(QLatin1Char('='), 0, 0) + QLatin1Char('='))] = cellSpec;
    QStringList actual;
    for (int r = 1; r < rows; ++r)
        for (int c = 1; c <= 10; ++c)
            actual << QStringLiteral("%1,%2=%3").arg(r).arg(c).arg(form.grid().cell(r, c));
    QCOMPARE(actual, expected);
}

// The reader sets only what the file holds: on a form that was not cleared,
// fields and cells the file leaves alone (a "***" cell included) keep their
// text in the rows that stay.
void tst_DataFile::readsIntoFilledForm()
{
    EntryModel form;
    form.grid().setRowCount(4);
    // All three item rows are filled. The text read next has two item lines, so row 3 is dropped
    // and rows 1 and 2 show what the reader leaves alone.
    for (int r = 1; r < 4; ++r)
        form.grid().setItemCells(r, QStringList(10, QStringLiteral("old")));
    form.field("appl_name")->setValue(QStringLiteral("kept"));
    datafile::readLines(form, {QStringLiteral("kind#%2"), QStringLiteral("#DETAIL1#"), cell(1, 1, "7"),
                               cell(1, 2, "***") + cell(2, 3, "C")});
    QCOMPARE(form.field("appl_name")->value(), QStringLiteral("kept"));
    QCOMPARE(form.grid().rowCount(), 3);
    QStringList first(10, QStringLiteral("old"));
    first[0] = QStringLiteral("7");
    QCOMPARE(form.grid().itemCells(1), first);
    QStringList second(10, QStringLiteral("old"));
    second[2] = QStringLiteral("C");
    QCOMPARE(form.grid().itemCells(2), second);
}

// Cells go to the first column whose header text matches, whatever the tag number.
void tst_DataFile::duplicateHeaderFillsFirstColumn()
{
    EntryModel form;
    // Column 6 now has the same title as column 5. Six cells with tags 1 to 6 all name that title,
    // so each overwrites the one before in column 5, and f from tag 6 remains.
    form.grid().setCell(0, 6, QStringLiteral("規格"));
    datafile::readLines(form, {QStringLiteral("#DETAIL1#"), cell(1, 5, "a") + cell(2, 5, "b") + cell(3, 5, "c")
                                                                 + cell(4, 5, "d") + cell(5, 5, "e") + cell(6, 5, "f")});
    QCOMPARE(form.grid().cell(1, 5), QStringLiteral("f"));
    QCOMPARE(form.grid().cell(1, 6), QString());
}

void tst_DataFile::refusesNonCp950()
{
    QByteArray bytes = readAll(entryData("example.rvx"));
    bytes.insert(10, "\x81\x20");  // a lead byte before a blank
    QVERIFY_THROWS_EXCEPTION(EEncodingError, cp950::decodeLines(bytes));
    // The text ends in the middle of a two-byte character: 0xa4 is a lead byte with nothing after
    // it.
    QVERIFY_THROWS_EXCEPTION(EEncodingError, cp950::decodeLines(QByteArray("ok\r\n\xa4", 5)));
    // Encoding refuses a character without a CP950 form instead of writing a substitute, so a
    // saved file never differs silently from the form.
    QVERIFY_THROWS_EXCEPTION(EEncodingError, datafile::encodeLines({QStringLiteral("caf\u00e9")}));
}

void tst_DataFile::writtenFileReadsBackUnchanged()
{
    EntryModel form;
    fillExample(form);
    form.grid().setRowCount(4);
    form.grid().setItemCells(3, {QStringLiteral(" 7 "), QStringLiteral("X"), QString(), QStringLiteral("中#%文")});
    form.field("exp_appl_cust")->setValue(QStringLiteral("HIDDEN01"));
    const QByteArray bytes = datafile::encodeLines(datafile::buildLines(form));

    EntryModel back;
    datafile::readLines(back, cp950::decodeLines(bytes));
    for (qsizetype i = 0; i < form.fields().size(); ++i)
        QCOMPARE(back.fields().at(i)->value(), form.fields().at(i)->value());
    QCOMPARE(back.field("exp_appl_cust")->value(), QStringLiteral("HIDDEN01"));
    QCOMPARE(back.grid().rowCount(), 4);
    for (int r = 1; r < 4; ++r)
        QCOMPARE(back.grid().itemCells(r), form.grid().itemCells(r));
    QCOMPARE(datafile::encodeLines(datafile::buildLines(back)), bytes);
}

// A row read from a file holds the file's line: changing a cell, adding
// and removing rows around it change nothing else, and the writer gives the
// line again with only that cell changed.
void tst_DataFile::editsAfterReadingChangeOnlyTheirCells()
{
    EntryModel form;
    const QStringList lines = {QStringLiteral("#DETAIL1#"), cell(1, 1, "1") + cell(2, 2, "B") + cell(3, 9, "***") + cell(4, 10, "25")};
    datafile::readLines(form, lines);
    DetailGrid &grid = form.grid();
    QStringList cells(10);
    cells[0] = QStringLiteral("1");
    cells[1] = QStringLiteral("B");
    cells[9] = QStringLiteral("25");
    QCOMPARE(grid.itemCells(1), cells);

    grid.setCell(1, 2, QStringLiteral("出口"));
    grid.setCell(1, 9, QStringLiteral("牌"));
    QVERIFY(grid.insertRows(1, 1));
    QVERIFY(grid.removeRows(3, 1) == false);  // only two item rows
    cells[1] = QStringLiteral("出口");
    cells[8] = QStringLiteral("牌");
    QCOMPARE(grid.itemCells(2), cells);
    QCOMPARE(grid.itemCells(1), QStringList(10));
    QVERIFY(grid.removeRows(1, 1));
    QCOMPARE(grid.itemCells(1), cells);

    EntryModel back;
    datafile::readLines(back, datafile::buildLines(form));
    QCOMPARE(back.grid().itemCells(1), cells);
}

QTEST_GUILESS_MAIN(tst_DataFile)
#include "tst_datafile.moc"
