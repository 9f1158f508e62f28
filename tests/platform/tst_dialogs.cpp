// Asking the user without a window: what a box without a presenter
// answers, who answers when (script before presenter), the record of
// what was asked (kept only while a test records), and choosing several files where a presenter or a
// script knows only one.
#include "platform/Dialogs.h"

#include <QTest>

Q_DECLARE_METATYPE(dialogs::Answer)

namespace {

// A presenter that answers with fixed values and records what it got.
struct FixedPresenter : dialogs::Presenter {
    dialogs::Answer answer = dialogs::Yes;
    std::optional<QString> file = QStringLiteral("/chosen.RVX");
    QStringList got;
    dialogs::Answer showBox(const dialogs::Shown &box) override
    {
        got << box.text;
        return answer;
    }
    std::optional<QString> chooseFile(const dialogs::FileRequest &request) override
    {
        got << request.title;
        return file;
    }
};

} // namespace

class tst_Dialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void withoutPresenterBoxIsClosed_data();
    void withoutPresenterBoxIsClosed();
    void scriptAnswersBeforePresenter();
    void boxesAreKeptOnlyWhileRecording_data();
    void boxesAreKeptOnlyWhileRecording();
    void chooseFilesTakesOneWhereOnlyOneIsKnown();
};

void tst_Dialogs::init()
{
    QCoreApplication::setApplicationName(QStringLiteral("RVX3401"));
    dialogs::clearHistory();
}

void tst_Dialogs::cleanup()
{
    dialogs::setPresenter(nullptr);
    dialogs::setScript(nullptr);
    dialogs::setFileScript(nullptr);
    dialogs::setFilesScript(nullptr);
}

void tst_Dialogs::withoutPresenterBoxIsClosed_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<dialogs::Answer>("answer");
    QTest::newRow("OK") << int(dialogs::Ok) << dialogs::Ok;
    QTest::newRow("Yes/No") << int(dialogs::Yes | dialogs::No) << dialogs::No;
    QTest::newRow("Yes/No/Cancel") << int(dialogs::Yes | dialogs::No | dialogs::Cancel) << dialogs::Cancel;
    QTest::newRow("OK/Cancel") << int(dialogs::Ok | dialogs::Cancel) << dialogs::Cancel;
}

// A program without a window asks nobody: every box counts as closed
// without a button, so no question is ever taken as a Yes.
void tst_Dialogs::withoutPresenterBoxIsClosed()
{
    QFETCH(int, buttons);
    QFETCH(dialogs::Answer, answer);
    const dialogs::Recording recording;
    const dialogs::Buttons asked = dialogs::Buttons::fromInt(buttons);
    QCOMPARE(dialogs::show(dialogs::Kind::Confirmation, QStringLiteral("是否要取代原有檔案X"), asked), answer);
    QCOMPARE(dialogs::history().size(), 1);
    const dialogs::Shown &shown = dialogs::history().first();
    QCOMPARE(shown.kind, dialogs::Kind::Confirmation);
    QCOMPARE(shown.title, QStringLiteral("RVX3401"));
    QCOMPARE(shown.text, QStringLiteral("是否要取代原有檔案X"));
    QCOMPARE(shown.buttons, asked);
    QCOMPARE(dialogs::chooseFile(dialogs::FileRequest{}), std::nullopt);
}

void tst_Dialogs::scriptAnswersBeforePresenter()
{
    const dialogs::Recording recording;
    FixedPresenter presenter;
    dialogs::setPresenter(&presenter);
    dialogs::plain(QStringLiteral("請輸入完整資料!!"));
    dialogs::FileRequest request;
    request.title = QStringLiteral("開啟");
    QCOMPARE(dialogs::chooseFile(request), presenter.file);
    QCOMPARE(presenter.got, (QStringList{"請輸入完整資料!!", "開啟"}));

    dialogs::setScript([](const dialogs::Shown &) { return dialogs::No; });
    dialogs::setFileScript([](const dialogs::FileRequest &) { return std::optional<QString>(); });
    QCOMPARE(dialogs::show(dialogs::Kind::Confirmation, QStringLiteral("q"), dialogs::Yes | dialogs::No), dialogs::No);
    QCOMPARE(dialogs::chooseFile(request), std::nullopt);
    QCOMPARE(presenter.got.size(), 2);  // the presenter was not asked

    dialogs::setScript(nullptr);
    dialogs::setFileScript(nullptr);
    QCOMPARE(dialogs::show(dialogs::Kind::Information, QStringLiteral("已至最首筆!")), dialogs::Yes);
    QCOMPARE(presenter.got.size(), 3);
    // Scripted or shown, every box is on the record, in order.
    QCOMPARE(dialogs::history().size(), 3);
    QCOMPARE(dialogs::history().at(0).kind, dialogs::Kind::Plain);
    QCOMPARE(dialogs::history().at(1).text, QStringLiteral("q"));
    QCOMPARE(dialogs::history().at(2).kind, dialogs::Kind::Information);
}

void tst_Dialogs::boxesAreKeptOnlyWhileRecording_data()
{
    QTest::addColumn<bool>("presenter");
    QTest::addColumn<bool>("script");
    QTest::newRow("no presenter") << false << false;
    QTest::newRow("presenter") << true << false;
    QTest::newRow("script") << false << true;
}

// A program that shows box after box (each refused file of a long
// registering run) keeps none of them; a test keeps them only while it
// records, and an inner recording ending leaves the outer one's record.
void tst_Dialogs::boxesAreKeptOnlyWhileRecording()
{
    QFETCH(bool, presenter);
    QFETCH(bool, script);
    FixedPresenter shows;
    if (presenter)
        dialogs::setPresenter(&shows);
    if (script)
        dialogs::setScript([](const dialogs::Shown &) { return dialogs::Ok; });
    for (int i = 0; i < 3; ++i)
        dialogs::show(dialogs::Kind::Error, QStringLiteral("refused"));
    QVERIFY(dialogs::history().isEmpty());
    QCOMPARE(shows.got.size(), presenter ? 3 : 0);  // shown all the same

    {
        const dialogs::Recording outer;
        dialogs::plain(QStringLiteral("outer"));
        {
            const dialogs::Recording inner;
            dialogs::plain(QStringLiteral("inner"));
        }
        QCOMPARE(dialogs::history().size(), 2);
        QCOMPARE(dialogs::history().at(1).text, QStringLiteral("inner"));
    }
    QVERIFY(dialogs::history().isEmpty());
    dialogs::plain(QStringLiteral("after"));
    QVERIFY(dialogs::history().isEmpty());
}

// A presenter without a list of its own, and the one-file script, give
// one file; the files script gives its list, and an empty list is a
// cancel, so a caller never gets "chosen, but nothing".
void tst_Dialogs::chooseFilesTakesOneWhereOnlyOneIsKnown()
{
    const dialogs::FileRequest request;
    QCOMPARE(dialogs::chooseFiles(request), std::nullopt);

    FixedPresenter presenter;
    dialogs::setPresenter(&presenter);
    QCOMPARE(dialogs::chooseFiles(request), std::optional<QStringList>(QStringList{QStringLiteral("/chosen.RVX")}));
    presenter.file.reset();
    QCOMPARE(dialogs::chooseFiles(request), std::nullopt);

    dialogs::setFileScript([](const dialogs::FileRequest &) { return std::optional<QString>(QStringLiteral("/a.RVX")); });
    QCOMPARE(dialogs::chooseFiles(request), std::optional<QStringList>(QStringList{QStringLiteral("/a.RVX")}));
    dialogs::setFilesScript([](const dialogs::FileRequest &) {
        return std::optional<QStringList>(QStringList{QStringLiteral("/a.RVX"), QStringLiteral("/b.RVX")});
    });
    QCOMPARE(dialogs::chooseFiles(request)->size(), 2);
    dialogs::setFilesScript([](const dialogs::FileRequest &) { return std::optional<QStringList>(QStringList()); });
    QCOMPARE(dialogs::chooseFiles(request), std::nullopt);
    QCOMPARE(presenter.got.size(), 2);  // asked only while no script answered
}

QTEST_GUILESS_MAIN(tst_Dialogs)
#include "tst_dialogs.moc"
