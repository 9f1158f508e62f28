// The entry program's message boxes and file dialogs as the applicant sees
// them: the real Qt dialogs the application object shows, on the offscreen
// platform, with Qt's own texts in Traditional Chinese as the program loads
// them, closed by the user.
#include "platform/Dialogs.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/WindowFonts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>

#include <functional>

namespace {

// Runs `look` on the modal dialog once it is open, then closes it.
void whenShown(std::function<void(QWidget *)> look)
{
    // The dialog blocks its caller in an event loop of its own, so this must be called before the
    // dialog is opened; the timer then fires inside that loop. If no modal dialog is active yet,
    // the same look is scheduled again 10 ms later. The lambda is mutable because it moves look on
    // to the next attempt.
    QTimer::singleShot(10, [look = std::move(look)]() mutable {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog) {
            whenShown(std::move(look));
            return;
        }
        // The dialog is closed only after look has returned, so look may wait and process events
        // while it reads the widgets.
        look(dialog);
        // Return presses a message box's default button. A file dialog is closed instead, which
        // counts as cancelling and makes chooseFile() return no name.
        if (dialog->inherits("QMessageBox"))
            QTest::keyClick(dialog, Qt::Key_Return);
        else
            dialog->close();
    });
}

// Writes exactly size bytes, so the size column of the file dialog has a known value to show.
void writeBytes(const QString &path, qsizetype size)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(size, 'a'));
}

} // namespace

// Each dialog test sets up its user first and opens the dialog afterwards, because the call that
// opens it returns only once the user has closed it. Whatever is to be compared is copied into
// local variables while the dialog is open and checked after the call.
class tst_EntryDialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void messageBoxShowsWholeTitle_data();
    void messageBoxShowsWholeTitle();
    void boxAnswersWithTheButtonUsed_data();
    void boxAnswersWithTheButtonUsed();
    void fileDialogColumnsInFull_data();
    void fileDialogColumnsInFull();

private:
    QTemporaryDir m_settings;  // Qt's file dialog keeps its state in the user's settings
};

void tst_EntryDialogs::initTestCase()
{
    QVERIFY(m_settings.isValid());
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, m_settings.path());
    auto *qtTexts = new QTranslator(this);
    if (qtTexts->load(QStringLiteral("qtbase_zh_TW"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qtTexts);
    fonts::installFontSubstitutions();
}

// Runs after each data row. The display name belongs to the whole application, so a title set by
// one row would otherwise carry over into the dialogs of the next test.
void tst_EntryDialogs::cleanup()
{
    QGuiApplication::setApplicationDisplayName(QString());
}

void tst_EntryDialogs::messageBoxShowsWholeTitle_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("title");
    const QString launched = QStringLiteral("RVX3401-商品驗證登錄案件申請資料登錄作業　作業人員：王小明");
    QTest::newRow("plain") << int(dialogs::Kind::Plain) << launched;
    QTest::newRow("information") << int(dialogs::Kind::Information) << launched;
    QTest::newRow("error") << int(dialogs::Kind::Error) << launched;
    // Starts with blanks and has no name after the colon: the title must appear unchanged, not
    // trimmed.
    QTest::newRow("started alone") << int(dialogs::Kind::Plain) << QStringLiteral("       作業人員：");
}

// A window manager draws the title in a title font of its own, often
// bold, between its icon and its buttons: the box leaves room for them.
void tst_EntryDialogs::messageBoxShowsWholeTitle()
{
    QFETCH(int, kind);
    QFETCH(QString, title);
    QGuiApplication::setApplicationDisplayName(title);
    QSize size;
    QString shownTitle;
    // The captured locals outlive the timer's call, since show() below does not return before the
    // box is closed.
    whenShown([&](QWidget *box) {
        size = box->size();
        shownTitle = box->windowTitle();
    });
    dialogs::show(dialogs::Kind(kind), QStringLiteral("請輸入完整資料!!"));
    QCOMPARE(shownTitle, title);
    // Bold is normally the wider face, so measuring with it covers a window manager that draws
    // titles in bold.
    QFont bold = QApplication::font();
    bold.setBold(true);
    // This adds 96 pixels to the width of the text. With the limit below, the box must be wide
    // enough for its title and still fit on the screen.
    const int titleBarCells = 4 * 24;  // an icon and three buttons
    QVERIFY2(size.width() >= QFontMetrics(bold).horizontalAdvance(title) + titleBarCells,
             qPrintable(QString::number(size.width())));
    QVERIFY(size.width() <= QGuiApplication::primaryScreen()->availableGeometry().width());
}

// Lets QTest keep a dialogs::Answer in a data column and QFETCH read it back.
Q_DECLARE_METATYPE(dialogs::Answer)

void tst_EntryDialogs::boxAnswersWithTheButtonUsed_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<QString>("click");  // the caption to click; empty: Escape
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<dialogs::Answer>("answer");
    const int yesNoCancel = dialogs::Yes | dialogs::No | dialogs::Cancel;
    const QStringList yesNoCancelCaptions{"是", "否", "取消"};
    QTest::newRow("Yes/No/Cancel, No") << yesNoCancel << "否" << yesNoCancelCaptions << dialogs::No;
    QTest::newRow("Yes/No/Cancel, Yes") << yesNoCancel << "是" << yesNoCancelCaptions << dialogs::Yes;
    QTest::newRow("Yes/No/Cancel, Escape") << yesNoCancel << "" << yesNoCancelCaptions << dialogs::Cancel;
    // What Escape means depends on the buttons offered: Cancel if there is one, No in a Yes/No
    // box, and Ok when that is the single button.
    QTest::newRow("Yes/No, Escape") << int(dialogs::Yes | dialogs::No) << "" << QStringList{"是", "否"} << dialogs::No;
    QTest::newRow("OK/Cancel, OK") << int(dialogs::Ok | dialogs::Cancel) << "確定" << QStringList{"確定", "取消"}
                                   << dialogs::Ok;
    QTest::newRow("OK, Escape") << int(dialogs::Ok) << "" << QStringList{"確定"} << dialogs::Ok;
}

// The buttons asked for, in Chinese, and the answer the user gave with one
// of them or with Escape.
void tst_EntryDialogs::boxAnswersWithTheButtonUsed()
{
    QFETCH(int, buttons);
    QFETCH(QString, click);
    QFETCH(QStringList, captions);
    QFETCH(dialogs::Answer, answer);
    QStringList shown;
    QTimer user;
    user.setInterval(10);
    // The timer keeps firing every 10 ms while the box is open. The first call that finds a
    // visible box fills shown, and a filled shown stops the later calls, so the box is answered
    // once.
    connect(&user, &QTimer::timeout, this, [&] {
        QWidget *box = QApplication::activeModalWidget();
        if (!box || !box->isVisible() || !shown.isEmpty())
            return;
        QAbstractButton *clicked = nullptr;
        for (QAbstractButton *b : box->findChildren<QAbstractButton *>()) {
            shown << b->text();
            if (b->text() == click)
                clicked = b;
        }
        if (clicked)
            clicked->click();
        else
            QTest::keyClick(box, Qt::Key_Escape);
    });
    user.start();
    QCOMPARE(dialogs::show(dialogs::Kind::Confirmation, QStringLiteral("是否要取代原有檔案X"),
                           dialogs::Buttons::fromInt(buttons)),
             answer);
    // The order in which findChildren() yields the buttons need not match the table, so both lists
    // are sorted: the test is about which buttons exist, not where they stand.
    shown.sort();
    captions.sort();
    QCOMPARE(shown, captions);
}

void tst_EntryDialogs::fileDialogColumnsInFull_data()
{
    QTest::addColumn<bool>("save");
    QTest::newRow("open") << false;
    QTest::newRow("save") << true;
}

// Size, type and date in the program's language and in full, whatever
// the system's locale (the tests run in the C locale).
void tst_EntryDialogs::fileDialogColumnsInFull()
{
    QFETCH(bool, save);
    QTemporaryDir dir;
    // 628 bytes are shown as bytes; 70000 / 1024 is 68.36, shown as "68.4 KB".
    writeBytes(dir.filePath(QStringLiteral("TWRVX000.RVX")), 628);
    writeBytes(dir.filePath(QStringLiteral("LARGE.RVX")), 70000);
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("A")));
    const QDateTime modified = QFileInfo(dir.filePath(QStringLiteral("TWRVX000.RVX"))).lastModified();
    // Each list holds the size, type and date columns from the left and may stop early: just the
    // leading cells given here are compared. A folder has an empty size.
    const QMap<QString, QStringList> expected{
        {QStringLiteral("TWRVX000.RVX"),
         {QStringLiteral("628 位元組"), QStringLiteral("RVX 檔案"), modified.toString(QStringLiteral("yyyy/MM/dd HH:mm"))}},
        {QStringLiteral("LARGE.RVX"), {QStringLiteral("68.4 KB"), QStringLiteral("RVX 檔案")}},
        {QStringLiteral("A"), {QString(), QStringLiteral("資料夾")}},
    };

    QMap<QString, QStringList> shown;
    QStringList cut;
    whenShown([&](QWidget *dialog) {
        auto *details = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
        // A failed check in here leaves the lambda but not the test; whenShown() still closes the
        // dialog, so chooseFile() returns.
        QVERIFY(details);
        // The dialog's model reads the folder in the background, so the three entries may arrive
        // some time after the dialog opens.
        QTRY_COMPARE(details->model()->rowCount(details->rootIndex()), 3);
        QTest::qWait(50);  // the columns take their widths
        for (int r = 0; r < 3; ++r) {
            const QModelIndex name = details->model()->index(r, 0, details->rootIndex());
            QStringList row;
            for (int c = 1; c < 4; ++c) {
                const QModelIndex cell = name.siblingAtColumn(c);
                row << cell.data().toString();
                // A cell that needs more width than its column has would be drawn shortened. Such
                // cells are collected by name, so a failure tells which text was cut.
                if (details->sizeHintForIndex(cell).width() > details->header()->sectionSize(c))
                    cut << name.data().toString() + QLatin1Char(' ') + cell.data().toString();
            }
            shown.insert(name.data().toString(), row);
        }
        const QModelIndex first = details->model()->index(0, 0, details->rootIndex());
        if (details->sizeHintForIndex(first).width() > details->header()->sectionSize(0))
            cut << first.data().toString();
    });
    dialogs::FileRequest request;
    request.save = save;
    request.directory = dir.path();
    request.fileName = QStringLiteral("TWRVX000.RVX");
    request.filter = QStringLiteral("RVX Files [*.RVX] (*.RVX)");
    request.defaultSuffix = QStringLiteral("RVX");
    // The user closed the dialog without choosing, so there is no file name, for opening and for
    // saving alike.
    QCOMPARE(dialogs::chooseFile(request), std::nullopt);
    QCOMPARE(cut, QStringList());
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        QVERIFY2(shown.contains(it.key()), qPrintable(it.key()));
        const QStringList row = shown.value(it.key());
        QCOMPARE(row.mid(0, it.value().size()), it.value());
    }
    // The folder's date is held to its form, a four-digit year and two digits for the rest. Index
    // 2 is the date because the rows were read from column 1 on.
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d$")).match(shown.value("A").at(2)).hasMatch());
}

// The application object shows the real dialogs.
int main(int argc, char **argv)
{
    // Stands in place of QTEST_MAIN, which would create a plain QApplication; the dialogs are
    // shown by Application, and it must exist before any widget does.
    Application app(argc, argv);
    // Fixes the font resolution at 96 dpi, so text widths do not depend on the screen's own
    // resolution.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    tst_EntryDialogs test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_entrydialogs.moc"
