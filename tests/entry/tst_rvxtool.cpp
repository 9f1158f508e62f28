#include "tst_entryfixture.h"

#include "DumpReference.h"

#include "FileDump.h"
#include "JsonText.h"
#include "RvxTool.h"
#include "entry/DataFile.h"
#include "platform/Cp950.h"
#include "entry/Validation.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <unistd.h>

using FormSetup = std::function<void(EntryModel &)>;
// Lets a std::function be the type of a test table column, so a row can carry the code that alters
// its form.
Q_DECLARE_METATYPE(FormSetup)

namespace {

// Starts from the worked example, lets setup change it and encodes the result with the form's own
// line builder. A setup that wants an empty form calls clear() itself.
QString writeForm(const QTemporaryDir &dir, const QString &name, const FormSetup &setup)
{
    EntryModel form;
    fillExample(form);
    setup(form);
    const QString path = dir.filePath(name);
    writeAll(path, datafile::encodeLines(datafile::buildLines(form)));
    return path;
}

// A string as Qt's JSON writer writes it: what dump printed when it made a
// JSON document of each string.
QByteArray qtQuoted(const QString &text)
{
    // The string is wrapped in an array because a JSON document holds an array or an object at the
    // top, and the brackets are then cut off: ["a"] is 5 bytes, and mid(1, 3) leaves "a" with its
    // quotes.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// What dump and check give for a file as the whole form the load command
// makes of it, the way they computed it before reading files a piece at a
// time: the reference for the piecewise commands.
struct WholeForm {
    // The exact bytes dump should print.
    QByteArray json;
    bool formatError = false;
    // What check should print after the path: OK, the first fault's message or the format error.
    QString verdict;
};

WholeForm wholeForm(const QByteArray &bytes)
{
    EntryModel form;
    WholeForm whole;
    QString error;
    try {
        datafile::readLines(form, cp950::decodeLines(bytes));
        const auto fault = validation::check(form);
        whole.verdict = fault ? fault->message() : QStringLiteral("OK");
    } catch (const EFileFormatError &e) {
        whole.formatError = true;
        whole.verdict = error = e.message();
    }
    whole.json = dumpref::formJson(form, whole.formatError ? std::optional(error) : std::nullopt, qtQuoted);
    return whole;
}

// The worked example with `rows` item rows: about 250 bytes a row, so
// 9000 rows make a file of several pieces.
QStringList manyItemLines(int rows)
{
    // Item rows differ only in their first cell, numbered from 1. Lines are returned, not bytes,
    // so that a test can change single lines before encoding.
    EntryModel form;
    fillExample(form);
    QList<QStringList> items;
    for (int r = 0; r < rows; ++r) {
        QStringList cells = validItem();
        cells[0] = QString::number(r + 1);
        items.append(cells);
    }
    form.grid().assignItemRows(items);
    return datafile::buildLines(form);
}

} // namespace

class tst_RvxTool : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writesWorkedExample();
    void dumpsWorkedExample();
    void dumpThenWriteKeepsBytes_data();
    void dumpThenWriteKeepsBytes();
    void dumpShowsFormatError();
    void writeRefusesBadInputWritingNoFile_data();
    void writeRefusesBadInputWritingNoFile();
    void writeIntoReadOnlyFolderKeepsOldFile();
    void checkPrintsVerdictAndExitCode_data();
    void checkPrintsVerdictAndExitCode();
    void checkExitCodes();
    void jsonStringsAsQtWritesThem();
    void largeFileAsWholeForm_data();
    void largeFileAsWholeForm();
    void dumpReadsBytesAsTheirText_data();
    void dumpReadsBytesAsTheirText();
    void dumpHandsLargeJsonOverInPieces();
};

void tst_RvxTool::writesWorkedExample()
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("OUT.RVX"));
    const auto r = rvxtool::run({"write", entryData("example.json"), out});
    QCOMPARE(r.exitCode, 0);
    // The expected file is compared as raw bytes, so the encoding, the line ends and the order of
    // the lines all count.
    QCOMPARE(readAll(out), readAll(entryData("example.rvx")));
}

void tst_RvxTool::dumpsWorkedExample()
{
    // Through the real program: the JSON on stdout is UTF-8.
    QProcess tool;
    tool.start(QStringLiteral(RVXTOOL_EXE), {"dump", entryData("example.rvx")});
    QVERIFY(tool.waitForFinished());
    QCOMPARE(tool.exitCode(), 0);
    const QJsonObject json = QJsonDocument::fromJson(tool.readAllStandardOutput()).object();
    QCOMPARE(json.value("header")["kind"].toString(), QStringLiteral("2"));
    QCOMPARE(json.value("header")["appl_name"].toString(), QStringLiteral("示範貿易股份有限公司"));
    QCOMPARE(json.value("header")["middle_no"].toString(), QString());
    QCOMPARE(json.value("shown")["return_code"].toString(), QStringLiteral("4"));
    const QJsonArray items = json.value("items").toArray();
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.at(0).toArray().size(), 10);
    // Cells in the JSON count from 0 but start at grid column 1, so [3] is column 4 and [8] below
    // is column 9.
    QCOMPARE(items.at(0)[3].toString(), QStringLiteral("筆記型電腦"));
    QCOMPARE(items.at(0)[8].toString(), QString());
    QVERIFY(!json.contains("error"));
}

void tst_RvxTool::dumpThenWriteKeepsBytes_data()
{
    QTest::addColumn<FormSetup>("setup");
    QTest::newRow("worked example") << FormSetup([](EntryModel &) {});
    // Gathers values that are easy to lose on the way: a code outside the list, blanks at both
    // ends, the #% separator inside a value, a cell of blanks only, and a cell whose text equals
    // the mark for an empty cell. Four rows mean three item rows, two of them otherwise empty.
    QTest::newRow("unknown code, blanks, separator in a value") << FormSetup([](EntryModel &f) {
        f.codeBox("kind")->setValue(QStringLiteral("9"));
        f.field("appl_name")->setValue(QStringLiteral(" a#%b "));
        f.grid().setRowCount(4);
        f.grid().setCell(2, 5, QStringLiteral("   "));
        f.grid().setCell(3, 1, QStringLiteral("***"));
    });
    QTest::newRow("empty form") << FormSetup([](EntryModel &f) { f.clear(); });
}

void tst_RvxTool::dumpThenWriteKeepsBytes()
{
    QFETCH(FormSetup, setup);
    QTemporaryDir dir;
    const QString file = writeForm(dir, QStringLiteral("IN.RVX"), setup);
    const auto dumped = rvxtool::run({"dump", file});
    QCOMPARE(dumped.exitCode, 0);
    const QString json = dir.filePath(QStringLiteral("form.json"));
    writeAll(json, dumped.out);
    const QString out = dir.filePath(QStringLiteral("OUT.RVX"));
    // The dump goes back in unchanged, so the JSON must carry everything the file holds.
    QCOMPARE(rvxtool::run({"write", json, out}).exitCode, 0);
    QCOMPARE(readAll(out), readAll(file));
}

void tst_RvxTool::dumpShowsFormatError()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("BAD.RVX"));
    // The first item line has two parts, each ended by [1#@]; the second has only one, and that
    // makes the format error.
    writeAll(file, "appl_regno#%R\r\n#DETAIL1#\r\n7[1#@]\xb6\xb5\xa6\xb8*[1#@]\r\nx[1#@]\r\n");
    const auto r = rvxtool::run({"dump", file});
    // Exit code 1 still comes with a full JSON document on the output: the error member is added
    // to what could be read.
    QCOMPARE(r.exitCode, 1);
    const QJsonObject json = QJsonDocument::fromJson(r.out).object();
    QCOMPARE(json.value("error").toString(), QStringLiteral("輸入格式錯誤!!"));
    QCOMPARE(json.value("header")["appl_regno"].toString(), QStringLiteral("R"));
    // The failing line counts as a row too, so there are two.
    QCOMPARE(json.value("items").toArray().size(), 2);
    QCOMPARE(json.value("items")[0][0].toString(), QStringLiteral("7"));
}

void tst_RvxTool::writeRefusesBadInputWritingNoFile_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("message");
    QTest::newRow("header text outside CP950") << QByteArray(R"({"header": {"appl_name": "caf\u00e9"}})")
                                               << "header field appl_name";
    QTest::newRow("cell outside CP950") << QByteArray(R"({"items": [["1"], ["2", "x", "\ud83d\ude00"]]})")
                                        << "item row 2, column 3 (CCC碼*)";
    QTest::newRow("unknown field") << QByteArray(R"({"header": {"nmae": "x"}})") << "unknown field \"nmae\"";
    QTest::newRow("not JSON") << QByteArray("{") << "invalid JSON";
    QTest::newRow("eleven cells") << QByteArray(R"({"items": [["1","2","3","4","5","6","7","8","9","10","11"]]})")
                                  << "item row 1";
    QTest::newRow("a line end") << QByteArray(R"({"header": {"appl_name": "a\nb"}})") << "line end";
}

void tst_RvxTool::writeRefusesBadInputWritingNoFile()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.json"));
    writeAll(in, json);
    const QString out = dir.filePath(QStringLiteral("OUT.RVX"));
    const auto r = rvxtool::run({"write", in, out});
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(QString::fromUtf8(r.err).contains(message), r.err.constData());
    QVERIFY(!QFile::exists(out));
}

// The folder is closed to the writer while the old file itself is
// writable: the temporary file cannot be made, so nothing changes. Root
// writes anywhere, so then the program runs as an ordinary user.
void tst_RvxTool::writeIntoReadOnlyFolderKeepsOldFile()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("TWRVX000.RVX"));
    writeAll(target, "old\r\n");
    const QString json = dir.filePath(QStringLiteral("in.json"));
    QFile::copy(entryData("example.json"), json);
    // The other-user bits matter when the program runs as user 65534: it must be able to write
    // this file, so that only the folder's permissions can stop it.
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther
                                      | QFileDevice::WriteOther);
    QFile::setPermissions(json, QFileDevice::ReadOwner | QFileDevice::ReadOther);
    const bool root = geteuid() == 0;
    // Read and execute let the program enter the folder and open files in it; without write
    // permission nothing can be created or renamed there.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                          | QFileDevice::ExeOther);
    QProcess tool;
    if (root)
        tool.start(QStringLiteral("setpriv"), {"--reuid=65534", "--regid=65534", "--clear-groups",
                                               QStringLiteral(RVXTOOL_EXE), "write", json, target});
    else
        tool.start(QStringLiteral(RVXTOOL_EXE), {"write", json, target});
    QVERIFY(tool.waitForFinished());
    // Write permission comes back before the comparisons, since a failing one returns at once and
    // QTemporaryDir could then not delete the files.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(tool.exitCode(), 2);
    QVERIFY(tool.readAllStandardError().contains("TWRVX000.RVX"));
    QCOMPARE(readAll(target), QByteArray("old\r\n"));
    // Hidden files are listed too, so that a leftover temporary file with a leading dot would
    // show. QDir sorts by name without regard to case, which puts in.json first.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"in.json", "TWRVX000.RVX"}));
}

void tst_RvxTool::checkPrintsVerdictAndExitCode_data()
{
    QTest::addColumn<FormSetup>("setup");
    QTest::addColumn<QString>("verdict");
    QTest::newRow("passes") << FormSetup([](EntryModel &) {}) << "OK";
    QTest::newRow("blank 7 blank") << FormSetup([](EntryModel &f) { f.grid().setCell(1, 1, QStringLiteral(" 7 ")); }) << "OK";
    QTest::newRow("$1F") << FormSetup([](EntryModel &f) { f.grid().setCell(1, 7, QStringLiteral("$1F")); }) << "OK";
    QTest::newRow("long 規格") << FormSetup([](EntryModel &f) { f.grid().setCell(1, 5, QString(400, QLatin1Char('s'))); })
                             << "OK";
    QTest::newRow("16-character declaration")
        << FormSetup([](EntryModel &f) { f.grid().setCell(1, 2, QStringLiteral("BENB890123456789")); }) << "OK";
    QTest::newRow("empty 規格, 型號 and 廠牌") << FormSetup([](EntryModel &f) {
        for (int c : {5, 6, 9})
            f.grid().setCell(1, c, QString());
    }) << "OK";
    QTest::newRow("fresh form") << FormSetup([](EntryModel &f) { f.clear(); }) << "請輸入完整資料!!";
    QTest::newRow("13-character CCC code")
        << FormSetup([](EntryModel &f) { f.grid().setCell(1, 3, QStringLiteral("8471300000101")); })
        << "輸入CCC碼*欄位資料過長!!,\n\r請輸入12碼即可";
    QTest::newRow("1a") << FormSetup([](EntryModel &f) { f.grid().setCell(1, 1, QStringLiteral("1a")); })
                        << "請輸入項次*欄位資料為數字!!";
    QTest::newRow("17-character declaration")
        << FormSetup([](EntryModel &f) { f.grid().setCell(1, 2, QStringLiteral("BENB8901234567890")); })
        << "輸入出口報單*欄位資料過長!!,\n\r請輸入16碼即可";
    QTest::newRow("empty quantity") << FormSetup([](EntryModel &f) { f.grid().setCell(1, 7, QString()); })
                                    << "請輸入復退運進口數量*欄位完整資料!!";
}

void tst_RvxTool::checkPrintsVerdictAndExitCode()
{
    QFETCH(FormSetup, setup);
    QFETCH(QString, verdict);
    QTemporaryDir dir;
    const QString file = writeForm(dir, QStringLiteral("A.RVX"), setup);
    const auto r = rvxtool::run({"check", file});
    QCOMPARE(QString::fromUtf8(r.out), file + QStringLiteral(": ") + verdict + QLatin1Char('\n'));
    QCOMPARE(r.exitCode, verdict == QLatin1String("OK") ? 0 : 1);
}

void tst_RvxTool::checkExitCodes()
{
    QTemporaryDir dir;
    const QString good = writeForm(dir, QStringLiteral("G.RVX"), [](EntryModel &) {});
    const QString bad = dir.filePath(QStringLiteral("B.RVX"));
    writeAll(bad, "#DETAIL1#\r\nx[1#@]\r\n");
    // A faulty file does not end the run: each file gets its own line, and the exit code is 1 if
    // one of them fails.
    auto r = rvxtool::run({"check", good, bad});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(QString::fromUtf8(r.out), good + ": OK\n" + bad + QStringLiteral(": 輸入格式錯誤!!\n"));

    const QString notBig5 = dir.filePath(QStringLiteral("N.RVX"));
    writeAll(notBig5, "kind#%\x81\x20\r\n");
    // Files that cannot be decoded or opened go to the error text and raise the exit code to 2.
    // The run goes on after the first of them, since both names must appear, and the good file's
    // verdict is still printed.
    r = rvxtool::run({"check", good, notBig5, dir.filePath(QStringLiteral("missing.RVX"))});
    QCOMPARE(r.exitCode, 2);
    QCOMPARE(QString::fromUtf8(r.out), good + ": OK\n");
    QVERIFY(r.err.contains("N.RVX") && r.err.contains("missing.RVX"));
    // The six bytes of kind#% take positions 0 to 5, so the bad byte is at 6.
    QVERIFY(QString::fromUtf8(r.err).contains(QStringLiteral("位元組位置 6")));  // the tool names the byte
    // No file to check and an unknown command both count as errors of use, with the same code 2.
    QCOMPARE(rvxtool::run({"check"}).exitCode, 2);
    QCOMPARE(rvxtool::run({"frobnicate"}).exitCode, 2);
}

// dump's output stays byte for byte what it was with Qt's JSON writer:
// every UTF-16 unit on its own (controls, quote, backslash, DEL, lone
// surrogates, the private use area) and in the company of others.
void tst_RvxTool::jsonStringsAsQtWritesThem()
{
    QList<QString> texts;
    // The counter is wider than 16 bits so that it can reach 0x10000 and end the loop; a char16_t
    // would wrap from 0xFFFF to 0 and run forever.
    for (char32_t u = 0; u <= 0xFFFF; ++u)
        texts.append(QString(QChar(char16_t(u))));
    // Beyond single units: the empty string, mixed escapes, a proper surrogate pair, a high
    // surrogate followed by a letter, and a low one before a high one, which is no pair.
    texts << QString() << QStringLiteral("a\"b\\c\td\r\ne/f") << QStringLiteral("示範 14吋 ***")
          << QString::fromUcs4(U"\U0001F600x") << (QString(QChar(0xD83D)) + QLatin1Char('x'))
          << (QLatin1String("x") + QChar(0xDE00) + QChar(0xD83D));
    for (const QString &text : std::as_const(texts)) {
        // Starting with text in the buffer shows that appendString adds to it and does not replace
        // it.
        QByteArray written = "prefix";
        rvxtool::json::appendString(written, text);
        QCOMPARE(written, "prefix" + qtQuoted(text));
    }
}

// A file larger than a piece gives what its whole form gives: the same
// dump to the byte, the same verdict, the same refusal of bytes that are
// not CP950 (with their position in the whole file).
void tst_RvxTool::largeFileAsWholeForm_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("verdict");  // of the whole form ("" for a refusal)
    const QStringList lines = manyItemLines(9000);
    // Item lines start right after the marker, so item row n is line marker + n.
    const qsizetype marker = lines.indexOf(datafile::kMarker);
    // Works on a copy, so each table row starts from the same valid lines. At about 250 bytes a
    // line, position 8000 lies some 2 MB into the file.
    const auto with = [&lines](qsizetype at, const QString &line) {
        QStringList changed = lines;
        changed.insert(at, line);
        return datafile::encodeLines(changed);
    };
    const QString notNumber = validation::notNumberMessage(QStringLiteral("項次*"));
    QTest::newRow("valid") << datafile::encodeLines(lines) << "OK";
    QTest::newRow("format error in a late piece") << with(8000, QStringLiteral("x[1#@]")) << QStringLiteral("輸入格式錯誤!!");
    // After the marker the line counts as an item whose first cell is kind#%9, so the verdict is
    // that the cell is not a number.
    QTest::newRow("a late item line that also names a field")
        << with(8500, QStringLiteral("kind#%9[1#@]項次*[1#@]")) << notNumber;
    QTest::newRow("second marker in a later piece") << with(6000, datafile::kMarker) << QStringLiteral("輸入格式錯誤!!");
    QStringList tooLong = lines;
    tooLong[8800].replace(QStringLiteral("847130000010"), QStringLiteral("8471300000101"));
    QTest::newRow("row fault in a late piece")
        << datafile::encodeLines(tooLong) << validation::tooLongMessage(QStringLiteral("CCC碼*"), 12);
    QStringList noRegNo = lines;
    noRegNo[noRegNo.indexOf(QStringLiteral("appl_regno#%12345678"))] = QStringLiteral("appl_regno#%");
    QTest::newRow("required field empty") << datafile::encodeLines(noRegNo) << QStringLiteral("請輸入完整資料!!");
    // The same file as in the row before, plus one line. The verdict moves from the missing field
    // to the new row's first cell, so a line after the marker can still fill a header field, and
    // check cannot judge the header until the last line is read.
    noRegNo.append(QStringLiteral("appl_regno#%1[1#@]項次*[1#@]"));
    QTest::newRow("required field set by the last line") << datafile::encodeLines(noRegNo) << notNumber;
    QStringList longLine = lines;
    // Fills the empty fifth cell of item row 100 with 700000 two-byte characters, about 1.4 MB in
    // one line. That column has no length limit, so the file still passes.
    longLine[marker + 100].replace(QStringLiteral("***[5#@]"), QString(700000, QChar(0x9577)) + QStringLiteral("[5#@]"));
    QTest::newRow("a line longer than a piece") << datafile::encodeLines(longLine) << "OK";
    QByteArray notCp950 = datafile::encodeLines(lines);
    // About twelve rows before the end, so the position in the message is right only if the
    // earlier pieces are counted in.
    notCp950.insert(notCp950.size() - 3000, "\x81\x20");
    QTest::newRow("not CP950 in a late piece") << notCp950 << QString();
    // Keeps the lines up to the marker itself. The form still has its one empty item row, and the
    // first column of that row is reported.
    QTest::newRow("no item line") << datafile::encodeLines(lines.mid(0, marker + 1))
                                  << validation::emptyCellMessage(QStringLiteral("項次*"));
}

void tst_RvxTool::largeFileAsWholeForm()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, verdict);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("BIG.RVX"));
    writeAll(path, bytes);
    const auto dumped = rvxtool::run({"dump", path});
    const auto checked = rvxtool::run({"check", path});
    QString encodingError;
    // Decoding all the bytes at once gives the message, with its position, that both commands must
    // repeat.
    try {
        cp950::decodeLines(bytes);
    } catch (const EEncodingError &e) {
        encodingError = e.message();
    }
    // This case must return before wholeForm is called, which would let the encoding error escape.
    if (verdict.isEmpty()) {
        QVERIFY(!encodingError.isEmpty());
        const QByteArray refusal = "rvxtool: " + (path + QStringLiteral(": ") + encodingError).toUtf8() + '\n';
        QCOMPARE(dumped.exitCode, 2);
        QCOMPARE(dumped.err, refusal);
        QCOMPARE(checked.exitCode, 2);
        QCOMPARE(checked.err, refusal);
        return;
    }
    const WholeForm whole = wholeForm(bytes);
    // Checks the reference itself against the table, so that a mistake shared by the tool and
    // wholeForm does not pass unseen.
    QCOMPARE(whole.verdict, verdict);
    // A validation fault does not matter to dump: only a format error changes its exit code.
    QCOMPARE(dumped.exitCode, whole.formatError ? 1 : 0);
    QVERIFY(dumped.out == whole.json);  // (QCOMPARE would print megabytes)
    QCOMPARE(QString::fromUtf8(checked.out), path + QStringLiteral(": ") + whole.verdict + QLatin1Char('\n'));
}

// dump reads the file's bytes, not its text: whatever a byte that is also
// ASCII means inside a pair, the JSON is the whole form's, and handed to a
// sink a piece at a time it is the same JSON.
void tst_RvxTool::dumpReadsBytesAsTheirText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const auto file = [](const QList<QByteArray> &lines, const char *end = "\r\n") {
        QByteArray bytes;
        for (const QByteArray &line : lines)
            bytes += line + end;
        return bytes;
    };
    const QByteArray first = cp950::encode(QStringLiteral("項次*"));
    const QByteArray second = cp950::encode(QStringLiteral("出口報單*"));
    const QByteArray cell1 = "[1#@]" + first + "[1#@]";
    const QByteArray jiu = "\xa4["; // 久: its trail byte is '['
    QTest::newRow("trail '[' before a tag") << file({"#DETAIL1#", "1" + jiu + cell1});
    QTest::newRow("trail '[' starting a false tag") << file({"#DETAIL1#", jiu + "1#@]9" + cell1});
    QTest::newRow("odd run of lead-range bytes") << file({"#DETAIL1#", "\xa4\xa4" + jiu + cell1 + "x[2#@]" + second + "[2#@]"});
    QTest::newRow("even run before a tag") << file({"#DETAIL1#", "\xa4\xa4\xa4\xa4" + cell1});
    QTest::newRow("trail '[' in a header") << file({"#DETAIL1#", "5[1#@]" + jiu + "[1#@]6" + cell1});
    QTest::newRow("escapes, 80 and FF") << file({"appl_name#%a\"b\\c\td\x80\xff", "#DETAIL1#", "\x01\x7f\"" + cell1});
    QTest::newRow("LF only, no final end") << file({"kind#%2", "#DETAIL1#", "1" + cell1, "2" + cell1}, "\n").chopped(1);
    QTest::newRow("CR only, empty item lines") << file({"#DETAIL1#", "", "1" + cell1, ""}, "\r");
    QTest::newRow("header lines after the items, a field twice")
        << file({"appl_regno#%1", "#DETAIL1#", "1" + cell1, "appl_regno#%\xa4[2", "kind#%9"});
    QTest::newRow("no marker") << file({"kind#%2", "1" + cell1});
    QTest::newRow("marker last") << file({"kind#%2", "#DETAIL1#"});
    QTest::newRow("unknown header, then a known one") << file({"#DETAIL1#", "a[1#@]x[1#@]b[2#@]" + first + "[2#@]"});
    QTest::newRow("the empty mark and a column twice")
        << file({"#DETAIL1#", "***" + cell1 + "7[2#@]" + first + "[2#@]"});
    QTest::newRow("malformed line, lines after it")
        << file({"#DETAIL1#", "1" + cell1, "2" + cell1 + "x", "3" + cell1});
    QTest::newRow("empty file") << QByteArray();
}

void tst_RvxTool::dumpReadsBytesAsTheirText()
{
    QFETCH(QByteArray, bytes);
    const WholeForm whole = wholeForm(bytes);
    const rvxtool::Dump dump = rvxtool::dumpFile(bytes);
    QCOMPARE(dump.json, whole.json);
    QCOMPARE(dump.formatError, whole.formatError);

    QByteArray pieces;
    const bool formatError = rvxtool::dumpFile(bytes, [&pieces](const QByteArray &piece) { pieces += piece; });
    QCOMPARE(pieces, whole.json);
    QCOMPARE(formatError, whole.formatError);
}

// A large file's JSON reaches the sink in pieces that make the whole; bytes
// that are not CP950 are refused before any piece.
void tst_RvxTool::dumpHandsLargeJsonOverInPieces()
{
    const QByteArray bytes = datafile::encodeLines(manyItemLines(30000));  // about 3 MB of JSON
    QList<QByteArray> pieces;
    const auto sink = [&pieces](const QByteArray &piece) { pieces.append(piece); };
    QVERIFY(!rvxtool::dumpFile(bytes, sink));
    QVERIFY(pieces.size() > 1);
    QByteArray joined;
    for (const QByteArray &piece : std::as_const(pieces))
        joined += piece;
    QVERIFY(joined == wholeForm(bytes).json);

    pieces.clear();
    QByteArray notCp950 = bytes;
    notCp950.insert(notCp950.lastIndexOf("\r\n", notCp950.size() - 3) + 2, "\xa3\xc0");  // an unmapped pair
    QVERIFY_THROWS_EXCEPTION(EEncodingError, rvxtool::dumpFile(notCp950, sink));
    QVERIFY(pieces.isEmpty());
}

QTEST_GUILESS_MAIN(tst_RvxTool)
#include "tst_rvxtool.moc"
