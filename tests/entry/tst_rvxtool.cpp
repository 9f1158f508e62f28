#include "tst_entryfixture.h"

#include "RvxTool.h"
#include "entry/DataFile.h"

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
Q_DECLARE_METATYPE(FormSetup)

namespace {

QString writeForm(const QTemporaryDir &dir, const QString &name, const FormSetup &setup)
{
    EntryModel form;
    fillExample(form);
    setup(form);
    const QString path = dir.filePath(name);
    writeAll(path, datafile::encodeLines(datafile::buildLines(form)));
    return path;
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
    void writeRefuses_data();
    void writeRefuses();
    void writeIntoReadOnlyFolderKeepsOldFile();
    void check_data();
    void check();
    void checkExitCodes();
};

void tst_RvxTool::writesWorkedExample()
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("OUT.RVX"));
    const auto r = rvxtool::run({"write", entryData("example.json"), out});
    QCOMPARE(r.exitCode, 0);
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
    QCOMPARE(items.at(0)[3].toString(), QStringLiteral("筆記型電腦"));
    QCOMPARE(items.at(0)[8].toString(), QString());
    QVERIFY(!json.contains("error"));
}

void tst_RvxTool::dumpThenWriteKeepsBytes_data()
{
    QTest::addColumn<FormSetup>("setup");
    QTest::newRow("worked example") << FormSetup([](EntryModel &) {});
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
    QCOMPARE(rvxtool::run({"write", json, out}).exitCode, 0);
    QCOMPARE(readAll(out), readAll(file));
}

void tst_RvxTool::dumpShowsFormatError()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("BAD.RVX"));
    writeAll(file, "appl_regno#%R\r\n#DETAIL1#\r\n7[1#@]\xb6\xb5\xa6\xb8*[1#@]\r\nx[1#@]\r\n");
    const auto r = rvxtool::run({"dump", file});
    QCOMPARE(r.exitCode, 1);
    const QJsonObject json = QJsonDocument::fromJson(r.out).object();
    QCOMPARE(json.value("error").toString(), QStringLiteral("輸入格式錯誤!!"));
    QCOMPARE(json.value("header")["appl_regno"].toString(), QStringLiteral("R"));
    QCOMPARE(json.value("items").toArray().size(), 2);
    QCOMPARE(json.value("items")[0][0].toString(), QStringLiteral("7"));
}

void tst_RvxTool::writeRefuses_data()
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

void tst_RvxTool::writeRefuses()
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
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther
                                      | QFileDevice::WriteOther);
    QFile::setPermissions(json, QFileDevice::ReadOwner | QFileDevice::ReadOther);
    const bool root = geteuid() == 0;
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                          | QFileDevice::ExeOther);
    QProcess tool;
    if (root)
        tool.start(QStringLiteral("setpriv"), {"--reuid=65534", "--regid=65534", "--clear-groups",
                                               QStringLiteral(RVXTOOL_EXE), "write", json, target});
    else
        tool.start(QStringLiteral(RVXTOOL_EXE), {"write", json, target});
    QVERIFY(tool.waitForFinished());
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(tool.exitCode(), 2);
    QVERIFY(tool.readAllStandardError().contains("TWRVX000.RVX"));
    QCOMPARE(readAll(target), QByteArray("old\r\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"in.json", "TWRVX000.RVX"}));
}

void tst_RvxTool::check_data()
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

void tst_RvxTool::check()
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
    auto r = rvxtool::run({"check", good, bad});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(QString::fromUtf8(r.out), good + ": OK\n" + bad + QStringLiteral(": 輸入格式錯誤!!\n"));

    const QString notBig5 = dir.filePath(QStringLiteral("N.RVX"));
    writeAll(notBig5, "kind#%\x81\x20\r\n");
    r = rvxtool::run({"check", good, notBig5, dir.filePath(QStringLiteral("missing.RVX"))});
    QCOMPARE(r.exitCode, 2);
    QCOMPARE(QString::fromUtf8(r.out), good + ": OK\n");
    QVERIFY(r.err.contains("N.RVX") && r.err.contains("missing.RVX"));
    QVERIFY(QString::fromUtf8(r.err).contains(QStringLiteral("位元組位置 6")));  // the tool names the byte
    QCOMPARE(rvxtool::run({"check"}).exitCode, 2);
    QCOMPARE(rvxtool::run({"frobnicate"}).exitCode, 2);
}

QTEST_GUILESS_MAIN(tst_RvxTool)
#include "tst_rvxtool.moc"
