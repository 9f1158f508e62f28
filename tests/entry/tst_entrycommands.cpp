#include "tst_entryfixture.h"

#include "entry/DataFile.h"
#include "entry/EntryCommands.h"
#include "platform/Exceptions.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using Answer = dialogs::Answer;
// Lets QTest carry the enum in a data column, whose values pass through the meta-type system. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(dialogs::Answer)

namespace {

void fillValid(EntryModel &form)
{
    fillExample(form);
}

QStringList firstColumn(const DetailGrid &grid)
{
    QStringList cells;
    for (int r = 1; r < grid.rowCount(); ++r)
        cells << grid.cell(r, 1);
    return cells;
}

} // namespace

class tst_EntryCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void saveStopsAtFirstFault_data();
    void saveStopsAtFirstFault();
    void finalFileName_data();
    void finalFileName();
    void saveNewFileAsksNothing();
    void saveCancelledWritesNothing();
    void saveReplacesFileOnlyOnYes_data();
    void saveReplacesFileOnlyOnYes();
    void failedWriteKeepsOldFile();
    void readOnlyFolderKeepsOldFile();
    void loadAfterSave();
    void loadCancelledLeavesFormCleared();
    void loadFormatError();
    void loadRefusesUnreadableFile_data();
    void loadRefusesUnreadableFile();
    void loadSizesGrid_data();
    void loadSizesGrid();
    void gridCommandsMoveWholeRowsWithoutAsking_data();
    void gridCommandsMoveWholeRowsWithoutAsking();
    void clearScreenAndExit();
};

// Each row gets one check further than the one before: the header fields, then the item row, then
// whether the text can be encoded. The log holds the message of the first fault and, for a header
// field, the focus move to it.
void tst_EntryCommands::saveStopsAtFirstFault_data()
{
    QTest::addColumn<bool>("header");
    QTest::addColumn<QString>("name");  // appl_name; the item row is valid when set
    QTest::addColumn<QStringList>("log");
    QTest::newRow("fresh form") << false << "" << QStringList{"plain: 請輸入完整資料!!", "focus: imp_appl_cust"};
    QTest::newRow("empty item row") << true << "" << QStringList{"plain: 請輸入項次*欄位完整資料!!"};
    QTest::newRow("text CP950 cannot hold")
        << true << "caf\u00e9" << QStringList{"plain: 輸入申請人名稱欄位資料含有無法存檔的字元「\u00e9」!!", "focus: appl_name"};
}

void tst_EntryCommands::saveStopsAtFirstFault()
{
    QFETCH(bool, header);
    QFETCH(QString, name);
    QFETCH(QStringList, log);
    EntryModel form;
    ScriptedServices services;
    // A marker line: if it is still there afterwards, the refused save stopped before it put the
    // file image into the buffer.
    form.lineBuffer().assign({QStringLiteral("Memo1")});
    if (header) {
        // These two values are enough to get past the header check, as the empty item row case
        // shows.
        form.field("imp_appl_cust")->setValue(QStringLiteral("AA"));
        form.field("appl_regno")->setValue(QStringLiteral("R"));
    }
    if (!name.isEmpty()) {
        form.field("appl_name")->setValue(name);
        form.grid().setItemCells(1, validItem());
    }
    // A column other than the first, so that a refused save that moved the grid cursor would be
    // noticed.
    form.grid().setCurrentCol(4);
    EntryCommands(form, services).save();
    QCOMPARE(services.log, log);  // no dialog is opened
    QCOMPARE(form.lineBuffer().strings(), QStringList{"Memo1"});
    QCOMPARE(form.grid().currentCol(), 4);
}

void tst_EntryCommands::finalFileName_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("final");
    QTest::newRow("no extension") << "A:\\TWRVX000" << "A:\\TWRVX000.RVX";
    QTest::newRow("extension") << "A:\\TWRVX000.RVX" << "A:\\TWRVX000.RVX";
    // The name is cut where .RVX first occurs and the extension is then added, so A:\X.RVX.BAK
    // becomes A:\X.RVX. In the next row .rvx does not match, nothing is cut, and the result ends
    // in .rvx.RVX.
    QTest::newRow("cut at the first .RVX") << "A:\\X.RVX.BAK" << "A:\\X.RVX";
    QTest::newRow("letter case matters") << "A:\\x.rvx" << "A:\\x.rvx.RVX";
    QTest::newRow("other extension") << "A:\\x.txt" << "A:\\x.txt.RVX";
}

void tst_EntryCommands::finalFileName()
{
    QFETCH(QString, chosen);
    QFETCH(QString, final);
    QCOMPARE(EntryCommands::finalFileName(chosen), final);
}

void tst_EntryCommands::saveNewFileAsksNothing()
{
    QTemporaryDir dir;
    EntryModel form;
    fillValid(form);
    ScriptedServices services;
    // Chosen without an extension. The file written is NEW.RVX, and as none exists yet, no replace
    // question may appear in the log.
    services.files = {dir.filePath(QStringLiteral("NEW"))};
    EntryCommands(form, services).save();
    QCOMPARE(services.log, QStringList{"save dialog"});
    QCOMPARE(readAll(dir.filePath(QStringLiteral("NEW.RVX"))), readAll(entryData("example.rvx")));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"NEW.RVX"});
}

void tst_EntryCommands::saveCancelledWritesNothing()
{
    QTemporaryDir dir;
    EntryModel form;
    fillValid(form);
    ScriptedServices services;
    // No file name is scripted, so the save dialog counts as cancelled. The checks have passed by
    // then and the buffer is already filled, unlike after a refused save.
    EntryCommands(form, services).save();
    QCOMPARE(services.log, QStringList{"save dialog"});
    QCOMPARE(form.lineBuffer().count(), 19);  // the file image stays in the buffer
    QVERIFY(QDir(dir.path()).isEmpty());
}

void tst_EntryCommands::saveReplacesFileOnlyOnYes_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("yes") << Answer::Yes << true;
    QTest::newRow("no") << Answer::No << false;
    QTest::newRow("cancel") << Answer::Cancel << false;
}

void tst_EntryCommands::saveReplacesFileOnlyOnYes()
{
    QFETCH(Answer, answer);
    QFETCH(bool, replaced);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("X.RVX"));
    writeAll(target, "old\r\n");
    EntryModel form;
    fillValid(form);
    ScriptedServices services;
    services.files = {target + QStringLiteral(".BAK")};
    services.answers = {answer};
    EntryCommands(form, services).save();
    QCOMPARE(services.log, QStringList({"save dialog", "confirm: 是否要取代原有檔案" + target}));
    QCOMPARE(readAll(target), replaced ? readAll(entryData("example.rvx")) : QByteArray("old\r\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"X.RVX"});
}

// A write that fails part way (here: the file size limit, as a full disk
// would) leaves the old file exactly as it was and no partial file behind.
void tst_EntryCommands::failedWriteKeepsOldFile()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("TWRVX000.RVX"));
    writeAll(target, "old\r\n");
    EntryModel form;
    fillValid(form);
    ScriptedServices services;
    services.files = {target};
    services.answers = {Answer::Yes};

    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Going over the file size limit raises SIGXFSZ, which by default ends the process. With the
    // signal ignored, the write returns an error instead, and save can turn that into an
    // exception.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered, so it can be raised again without privileges. The old file,
    // 5 bytes long, was written before this, and the new image does not fit into 64 bytes.
    small.rlim_cur = 64;
    setrlimit(RLIMIT_FSIZE, &small);
    bool threw = false;
    try {
        EntryCommands(form, services).save();
    } catch (const EInOutError &e) {
        threw = true;
        QVERIFY(e.message().contains(target));
    }
    // The limit and the signal handling apply to the whole process, so both are put back before
    // the checks below, which leave the function when they fail, and before other tests write
    // files.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    QVERIFY(threw);
    QCOMPARE(readAll(target), QByteArray("old\r\n"));
    // Hidden files are listed too, so that a temporary file with a leading dot would also be
    // found.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"TWRVX000.RVX"});
}

void tst_EntryCommands::readOnlyFolderKeepsOldFile()
{
    // Permission bits do not stop root, so the save would succeed and the expected exception would
    // not come.
    if (geteuid() == 0)
        QSKIP("root writes into read-only folders");
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("TWRVX000.RVX"));
    writeAll(target, "old\r\n");
    // Takes the write permission from the folder, not from the file in it. Nothing can then be
    // created or renamed there, although the old file itself stays writable.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    EntryModel form;
    fillValid(form);
    ScriptedServices services;
    services.files = {target};
    services.answers = {Answer::Yes};
    QVERIFY_THROWS_EXCEPTION(EInOutError, EntryCommands(form, services).save());
    // Write permission is needed again so that QTemporaryDir can delete the folder's contents when
    // it goes out of scope.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(readAll(target), QByteArray("old\r\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"TWRVX000.RVX"});
}

// Round trip through a real file: what one form saves, a second form must show after loading, down
// to the same line buffer.
void tst_EntryCommands::loadAfterSave()
{
    QTemporaryDir dir;
    EntryModel form;
    fillValid(form);
    form.grid().setRowCount(4);
    form.grid().setItemCells(2, validItem());
    form.grid().setItemCells(3, validItem());
    // A cell of nothing but spaces has to come back as two spaces, neither trimmed nor emptied,
    // since whole rows are compared below.
    form.grid().setCell(3, 6, QStringLiteral("  "));
    form.field("exp_appl_cust")->setValue(QStringLiteral("HIDDEN"));
    ScriptedServices services;
    // Used up in order: save takes A and writes A.RVX, then load is given that full name.
    services.files = {dir.filePath(QStringLiteral("A")), dir.filePath(QStringLiteral("A.RVX"))};
    EntryCommands commands(form, services);
    commands.save();

    EntryModel back;
    // The receiving form already holds a kind value, so the load does not start from an untouched
    // box.
    back.codeBox("kind")->setValue(QStringLiteral("1"));
    EntryCommands(back, services).load();
    QCOMPARE(services.log, QStringList({"save dialog", "open dialog"}));
    for (qsizetype i = 0; i < form.fields().size(); ++i)
        QCOMPARE(back.fields().at(i)->value(), form.fields().at(i)->value());
    QCOMPARE(back.codeBox("kind")->ItemIndex(), 1);
    QCOMPARE(back.codeBox("return_code")->ItemIndex(), 3);
    QCOMPARE(back.grid().rowCount(), 4);
    for (int r = 1; r < 4; ++r)
        QCOMPARE(back.grid().itemCells(r), form.grid().itemCells(r));
    QCOMPARE(back.lineBuffer().strings(), form.lineBuffer().strings());
}

// The form is cleared before the open dialog appears, so cancelling does not bring the old entries
// back. This test fixes that order: fields, code boxes, grid cells and line buffer are all empty
// afterwards.
void tst_EntryCommands::loadCancelledLeavesFormCleared()
{
    EntryModel form;
    fillValid(form);
    form.lineBuffer().assign({QStringLiteral("Memo1")});
    ScriptedServices services;
    EntryCommands(form, services).load();
    QCOMPARE(services.log, QStringList{"open dialog"});
    QCOMPARE(form.field("appl_name")->value(), QString());
    QCOMPARE(form.codeBox("kind")->ItemIndex(), -1);
    QCOMPARE(form.grid().cell(1, 1), QString());
    QVERIFY(form.lineBuffer().isEmpty());
}

void tst_EntryCommands::loadFormatError()
{
    QTemporaryDir dir;
    QByteArray bytes = readAll(entryData("example.rvx"));
    // Skips the section marker, 9 characters plus CR LF = 11, so that item starts at the first
    // item line.
    const QByteArray item = bytes.mid(bytes.indexOf("#DETAIL1#\r\n") + 11);
    // The file now has three item lines: the intact one, a copy cut off before its third cell, and
    // another intact copy.
    bytes += item.left(item.indexOf("[3#@]CCC")) + "\r\n" + item;  // second item line lacks a closing tag
    const QString path = dir.filePath(QStringLiteral("BAD.RVX"));
    writeAll(path, bytes);
    EntryModel form;
    ScriptedServices services;
    services.files = {path};
    EntryCommands(form, services).load();
    // The fault is reported twice, in a message box and on the message line, but load does not
    // throw as it does for an unreadable file.
    QCOMPARE(services.log, QStringList({"open dialog", "plain: 輸入格式錯誤!!", "panMsg: 輸入格式錯誤!!"}));
    QCOMPARE(form.field("goods_st_addr")->value(), QStringLiteral("基隆港"));
    // The grid was sized for all three item lines plus the header. What was read before the fault
    // stays: the header fields, row 1 and the first two cells of row 2. Row 3 stays empty although
    // its line is intact, because reading stops at the fault.
    QCOMPARE(form.grid().rowCount(), 4);
    QCOMPARE(form.grid().cell(1, 10), QStringLiteral("25"));
    QCOMPARE(form.grid().itemCells(2).mid(0, 3), QStringList({"1", "BENB890123456789", ""}));
    QCOMPARE(form.grid().itemCells(3), QStringList(10));
}

void tst_EntryCommands::loadRefusesUnreadableFile_data()
{
    QTest::addColumn<QByteArray>("bytes");  // empty: no such file
    QTest::addColumn<QString>("message");   // empty: the system's reason
    const QString notDataFile = QStringLiteral("無法讀取檔案「%1」：這不是本程式的申請資料檔");
    QTest::newRow("missing file") << QByteArray() << QString();
    // The byte 81 opens a two-byte character in CP950, but 20 cannot be its second byte, so
    // decoding fails.
    QTest::newRow("not CP950") << QByteArray("kind#%2\r\nappl_name#%\x81\x20\r\n") << notDataFile;
    // Read as CP950 pairs, the UTF-8 bytes of the name start E7A4, BAE7, AF84. The third pair is
    // invalid because 84 cannot be a second byte, so the file is refused rather than shown as
    // wrong characters.
    QTest::newRow("UTF-8 text") << QStringLiteral("kind#%2\r\nappl_name#%示範貿易\r\n").toUtf8() << notDataFile;
}

void tst_EntryCommands::loadRefusesUnreadableFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("X.RVX"));
    if (!bytes.isEmpty())
        writeAll(path, bytes);
    EntryModel form;
    fillValid(form);
    ScriptedServices services;
    services.files = {path};
    bool threw = false;
    try {
        EntryCommands(form, services).load();
    } catch (const Exception &e) {
        threw = true;
        QVERIFY(e.message().contains(path));
        if (!message.isEmpty())
            QCOMPARE(e.message(), message.arg(path));  // no code page, no byte position
    }
    QVERIFY(threw);
    // The form held a valid entry before the load. It is empty now, so clearing comes before
    // reading here too, and a failed read does not restore it.
    QCOMPARE(form.field("imp_appl_cust")->value(), QString());
    QCOMPARE(form.codeBox("kind")->ItemIndex(), -1);
    QVERIFY(form.lineBuffer().isEmpty());
    if (!bytes.isEmpty())
        QCOMPARE(readAll(path), bytes);
}

// The file loaded has three items. The grid shrinks or grows to that number, and the current row
// is kept if it still exists: 5 becomes 3, while 2 and 1 stay.
void tst_EntryCommands::loadSizesGrid_data()
{
    QTest::addColumn<int>("rowsBefore");
    QTest::addColumn<int>("currentBefore");
    QTest::addColumn<int>("currentAfter");
    QTest::newRow("five rows, current 5") << 5 << 5 << 3;
    QTest::newRow("five rows, current 2") << 5 << 2 << 2;
    QTest::newRow("one row") << 1 << 1 << 1;
}

void tst_EntryCommands::loadSizesGrid()
{
    QFETCH(int, rowsBefore);
    QFETCH(int, currentBefore);
    QFETCH(int, currentAfter);
    QTemporaryDir dir;
    EntryModel source;
    fillValid(source);
    source.grid().setRowCount(4);
    const QString path = dir.filePath(QStringLiteral("THREE.RVX"));
    // Written straight from the form's lines, without going through save and its checks, as rows 2
    // and 3 are given no values here.
    writeAll(path, datafile::encodeLines(datafile::buildLines(source)));

    EntryModel form;
    form.grid().setRowCount(rowsBefore + 1);
    form.grid().setCurrentCell(currentBefore, 6);
    ScriptedServices services;
    services.files = {path};
    EntryCommands(form, services).load();
    QCOMPARE(form.grid().rowCount(), 4);
    QCOMPARE(form.grid().currentRow(), currentAfter);
    QCOMPARE(form.grid().currentCol(), 6);
}

void tst_EntryCommands::gridCommandsMoveWholeRowsWithoutAsking_data()
{
    QTest::addColumn<int>("rows");     // item rows; column 1 of row r holds r
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("button");
    QTest::addColumn<QStringList>("column1");
    QTest::addColumn<int>("currentAfter");
    QTest::addColumn<int>("colAfter");
    QTest::addColumn<QStringList>("log");
    const QStringList one{"1"};
    const QStringList three{"1", "2", "3"};
    QTest::newRow("previous on one row") << 1 << 1 << 8 << one << 1 << 4 << QStringList{"info: 已至最首筆!"};
    QTest::newRow("next on one row") << 1 << 1 << 9 << one << 1 << 4 << QStringList{"info: 已至最末筆!"};
    QTest::newRow("first on one row") << 1 << 1 << 7 << one << 1 << 4 << QStringList{};
    QTest::newRow("last on one row") << 1 << 1 << 10 << one << 1 << 4 << QStringList{};
    QTest::newRow("first") << 3 << 3 << 7 << three << 1 << 4 << QStringList{};
    QTest::newRow("previous") << 3 << 3 << 8 << three << 2 << 4 << QStringList{};
    QTest::newRow("next") << 3 << 1 << 9 << three << 2 << 4 << QStringList{};
    QTest::newRow("next on the last row adds none") << 3 << 3 << 9 << three << 3 << 4 << QStringList{"info: 已至最末筆!"};
    QTest::newRow("last") << 3 << 1 << 10 << three << 3 << 4 << QStringList{};
    QTest::newRow("insert after row 2") << 3 << 2 << 11 << QStringList{"1", "2", "", "3"} << 3 << 1 << QStringList{};
    QTest::newRow("insert after the last row") << 1 << 1 << 11 << QStringList{"1", ""} << 2 << 1 << QStringList{};
    QTest::newRow("delete the only row empties it") << 1 << 1 << 12 << QStringList{""} << 1 << 4 << QStringList{};
    QTest::newRow("delete the last of three") << 3 << 3 << 12 << QStringList{"1", "2"} << 2 << 4 << QStringList{};
    QTest::newRow("delete a middle row") << 3 << 2 << 12 << QStringList{"1", "3"} << 2 << 4 << QStringList{};
    QTest::newRow("delete all of five") << 5 << 4 << 13 << QStringList{""} << 1 << 4 << QStringList{};
    QTest::newRow("delete all of one") << 1 << 1 << 13 << QStringList{""} << 1 << 4 << QStringList{};
}

void tst_EntryCommands::gridCommandsMoveWholeRowsWithoutAsking()
{
    QFETCH(int, rows);
    QFETCH(int, current);
    QFETCH(int, button);
    QFETCH(QStringList, column1);
    QFETCH(int, currentAfter);
    QFETCH(int, colAfter);
    QFETCH(QStringList, log);
    EntryModel form;
    DetailGrid &grid = form.grid();
    grid.setRowCount(rows + 1);
    for (int r = 1; r <= rows; ++r) {
        grid.setCell(r, 1, QString::number(r));
        grid.setCell(r, 10, QStringLiteral("w"));
    }
    grid.setCurrentCell(current, 4);
    ScriptedServices services;
    EntryCommands commands(form, services);
    switch (button) {
    case 7: commands.firstRow(); break;
    case 8: commands.priorRow(); break;
    case 9: commands.nextRow(); break;
    case 10: commands.lastRow(); break;
    case 11: commands.insertRow(); break;
    case 12: commands.deleteRow(); break;
    case 13: commands.deleteAllRows(); break;
    }
    QCOMPARE(firstColumn(grid), column1);
    QCOMPARE(grid.currentRow(), currentAfter);
    QCOMPARE(grid.currentCol(), colAfter);
    QCOMPARE(services.log, log);  // no question, nothing on the message line
    for (int r = 1; r < grid.rowCount(); ++r)
        QCOMPARE(grid.cell(r, 10).isEmpty(), grid.cell(r, 1).isEmpty());  // rows move whole
    QCOMPARE(grid.headerText(1), QStringLiteral("項次*"));
}

void tst_EntryCommands::clearScreenAndExit()
{
    EntryModel form;
    fillValid(form);
    form.grid().setRowCount(3);
    form.grid().setItemCells(2, validItem());
    form.grid().setCurrentCell(2, 5);
    ScriptedServices services;
    EntryCommands commands(form, services);
    commands.clearScreen();
    // Clearing empties the cells but keeps both rows and the current row, whereas deleteAllRows
    // cuts the grid down to one row.
    QCOMPARE(form.grid().rowCount(), 3);
    QCOMPARE(form.grid().itemCells(2), QStringList(10));
    QCOMPARE(form.grid().currentRow(), 2);
    QCOMPARE(form.codeBox("kind")->shownCode(), QString());
    QCOMPARE(form.codeBox("kind")->ItemIndex(), -1);
    for (const HeaderField *f : form.fields())
        QCOMPARE(f->value(), QString());
    QVERIFY(services.log.isEmpty());
    commands.exit();
    // Exit adds just the close request to the log. There is no question about unsaved entries.
    QCOMPARE(services.log, QStringList{"close"});
}

// No GUI application is needed, because the dialogs are replaced by scripted services.
QTEST_GUILESS_MAIN(tst_EntryCommands)
#include "tst_entrycommands.moc"
