// The entry program's message boxes and file dialogs as the applicant sees
// them: the real Qt dialogs on the offscreen platform, with Qt's own texts
// in Traditional Chinese as the program loads them, closed by the user.
#include "entry/WindowFonts.h"
#include "platform/widgets/Dialogs.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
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
    QTimer::singleShot(10, [look = std::move(look)]() mutable {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog) {
            whenShown(std::move(look));
            return;
        }
        look(dialog);
        if (auto *box = qobject_cast<QMessageBox *>(dialog))
            QTest::keyClick(box, Qt::Key_Return);
        else
            dialog->close();
    });
}

void writeBytes(const QString &path, qsizetype size)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(size, 'a'));
}

} // namespace

class tst_EntryDialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void messageBoxShowsWholeTitle_data();
    void messageBoxShowsWholeTitle();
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
    entrywindow::installFontSubstitutions();
}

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
    whenShown([&](QWidget *box) {
        size = box->size();
        shownTitle = box->windowTitle();
    });
    dialogs::show(dialogs::Kind(kind), QStringLiteral("請輸入完整資料!!"));
    QCOMPARE(shownTitle, title);
    QFont bold = QApplication::font();
    bold.setBold(true);
    const int titleBarCells = 4 * 24;  // an icon and three buttons
    QVERIFY2(size.width() >= QFontMetrics(bold).horizontalAdvance(title) + titleBarCells,
             qPrintable(QString::number(size.width())));
    QVERIFY(size.width() <= QGuiApplication::primaryScreen()->availableGeometry().width());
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
    writeBytes(dir.filePath(QStringLiteral("TWRVX000.RVX")), 628);
    writeBytes(dir.filePath(QStringLiteral("LARGE.RVX")), 70000);
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("A")));
    const QDateTime modified = QFileInfo(dir.filePath(QStringLiteral("TWRVX000.RVX"))).lastModified();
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
        QVERIFY(details);
        QTRY_COMPARE(details->model()->rowCount(details->rootIndex()), 3);
        QTest::qWait(50);  // the columns take their widths
        for (int r = 0; r < 3; ++r) {
            const QModelIndex name = details->model()->index(r, 0, details->rootIndex());
            QStringList row;
            for (int c = 1; c < 4; ++c) {
                const QModelIndex cell = name.siblingAtColumn(c);
                row << cell.data().toString();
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
    QCOMPARE(dialogs::chooseFile(request), std::nullopt);
    QCOMPARE(cut, QStringList());
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        QVERIFY2(shown.contains(it.key()), qPrintable(it.key()));
        const QStringList row = shown.value(it.key());
        QCOMPARE(row.mid(0, it.value().size()), it.value());
    }
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d$")).match(shown.value("A").at(2)).hasMatch());
}

QTEST_MAIN(tst_EntryDialogs)
#include "tst_entrydialogs.moc"
