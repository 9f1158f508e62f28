#include "entry/widgets/Help.h"
#include "platform/widgets/WindowFonts.h"

#include <QApplication>
#include <QFrame>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <functional>

class tst_Help : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void helpShowsInstructionLinesExactly_data();
    void helpShowsInstructionLinesExactly();
    void helpBoxHasDesignedGeometryAndFont();
    void rendersInMingFace();
    void closesModalShowing_data();
    void closesModalShowing();
    void keepsScrollPositionBetweenShowings();

private:
    // Runs the dialog modally; `whileOpen` acts as the user once it is shown.
    static int showModal(TAboutBox1 &box, const std::function<void()> &whileOpen);
};

void tst_Help::initTestCase()
{
    fonts::installFontSubstitutions();
}

int tst_Help::showModal(TAboutBox1 &box, const std::function<void()> &whileOpen)
{
    // exec() blocks, so the user's part is queued first and runs in the dialog's own event loop.
    // whileOpen has to close the box, or exec() does not return.
    QTimer::singleShot(0, &box, [&box, whileOpen] {
        QVERIFY(box.isVisible());
        whileOpen();
    });
    return box.exec();
}

void tst_Help::helpShowsInstructionLinesExactly_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("text");
    QTest::newRow("1 empty") << 1 << QString();
    QTest::newRow("3 welcome") << 3 << QStringLiteral("     歡迎使用Vandor復退運進口案件申請資料");
    QTest::newRow("7 site") << 7 << QStringLiteral("     ") + QStringLiteral(RVX_AGENCY_SITE)
                                        + QStringLiteral("   下載最新版本");
    QTest::newRow("8 two blanks") << 8 << QStringLiteral("  ");
    QTest::newRow("9 trailing blank") << 9 << QStringLiteral("     目前版本為  1.0 版 ");
    QTest::newRow("39 default name") << 39 << QStringLiteral("             預設名稱為TWRPT000.RVX的資料檔案，請勿");
    QTest::newRow("65 one blank") << 65 << QStringLiteral(" ");
    QTest::newRow("66") << 66 << QStringLiteral("        10.商品號列輸入時，請勿輸入分隔字元'.'。");
    QTest::newRow("73") << 73 << QStringLiteral("            例  90年1月1日請輸入  0900101");
    QTest::newRow("89") << 89 << QStringLiteral("         4.請隨時注意網站上版本的更新。");
    QTest::newRow("94 last") << 94 << QStringLiteral(" ");
}

void tst_Help::helpShowsInstructionLinesExactly()
{
    QFETCH(int, line);
    QFETCH(QString, text);
    TAboutBox1 box;
    const QTextDocument *doc = box.Memo1->document();
    QCOMPARE(doc->blockCount(), 94);
    QCOMPARE(doc->findBlockByNumber(line - 1).text(), text);
    QCOMPARE(TAboutBox1::instructionLines().at(line - 1), text);
}

void tst_Help::helpBoxHasDesignedGeometryAndFont()
{
    TAboutBox1 box;
    QCOMPARE(box.windowTitle(), QStringLiteral("免驗申請案件資料登錄程式操作說明"));
    QCOMPARE(box.size(), QSize(513, 499));
    QCOMPARE(box.minimumSize(), box.maximumSize());
    QVERIFY(box.windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(box.windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!(box.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY(box.isModal());
    QVERIFY(box.isHidden());
    QCOMPARE(box.Panel1->geometry(), QRect(20, 8, 473, 417));
    QCOMPARE(box.Memo1->geometry(), QRect(16, 18, 443, 385));
    QCOMPARE(box.Memo1->parentWidget(), box.Panel1);
    QVERIFY(box.Memo1->isReadOnly());
    QCOMPARE(box.Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(box.Memo1->palette().color(QPalette::Base), box.palette().color(QPalette::ToolTipBase));
    QCOMPARE(box.OKButton->geometry(), QRect(207, 448, 90, 33));
    QCOMPARE(box.OKButton->text(), QStringLiteral("離開"));
    QVERIFY(box.OKButton->isDefault());
    for (QWidget *w : {static_cast<QWidget *>(box.Memo1), static_cast<QWidget *>(box.OKButton)}) {
        QCOMPARE(w->font().family(), QStringLiteral("細明體"));
        QCOMPARE(w->font().pixelSize(), 16);
    }
}

void tst_Help::rendersInMingFace()
{
    TAboutBox1 box;
    QCOMPARE(QFontInfo(box.Memo1->font()).family(), QString::fromLatin1(fonts::MingFace));
    QCOMPARE(QFontInfo(box.Memo1->font()).pixelSize(), 16);
}

void tst_Help::closesModalShowing_data()
{
    QTest::addColumn<bool>("byCloseBox");
    QTest::newRow("離開") << false;
    QTest::newRow("close box") << true;
}

void tst_Help::closesModalShowing()
{
    QFETCH(bool, byCloseBox);
    TAboutBox1 box;
    showModal(box, [&] {
        if (byCloseBox)
            box.close();
        else
            QTest::mouseClick(box.OKButton, Qt::LeftButton);
    });
    QVERIFY(box.isHidden());
    // The same instance shows again.
    showModal(box, [&] { QTest::keyClick(box.OKButton, Qt::Key_Space); });
    QVERIFY(box.isHidden());
}

void tst_Help::keepsScrollPositionBetweenShowings()
{
    TAboutBox1 box;
    int left = -1;
    showModal(box, [&] {
        QScrollBar *bar = box.Memo1->verticalScrollBar();
        // With a maximum of at least 21, half of it is at least 10, a position clearly away from
        // the top.
        QVERIFY(bar->maximum() > 20);
        bar->setValue(bar->maximum() / 2);
        left = bar->value();
        QTest::mouseClick(box.OKButton, Qt::LeftButton);
    });
    // Stays at -1 if the second showing never runs its lambda, so the comparison below cannot pass
    // by accident.
    int shown = -1;
    showModal(box, [&] {
        shown = box.Memo1->verticalScrollBar()->value();
        box.close();
    });
    // Rules out a false success in which both showings simply stand at the top.
    QVERIFY(left > 0);
    QCOMPARE(shown, left);
}

QTEST_MAIN(tst_Help)
#include "tst_help.moc"
