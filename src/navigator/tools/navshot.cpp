// Shows a navigator with all fourteen buttons, captions with hot keys and
// the resource glyphs, and saves a picture of it:
//   navshot OUT.png [width [layout]]   (also OUT-glyphs.png: the glyphs enlarged;
//   layout 0 glyph left, 1 right, 2 above, 3 below the caption)
#include "navigator/widgets/Zt3Nav.h"
#include "resources/Messages.h"

#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QTimer>
#include <QToolButton>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QFont::insertSubstitutions(msg(Msg::NewMingFace), {QStringLiteral("AR PL UMing TW")});
    QFont font(msg(Msg::NewMingFace));
    font.setPixelSize(16);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("navigator.png");
    const int width = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 890;
    const int layout = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : blGlyphLeft;

    TZCoreNavigator nav;
    nav.setFont(font);
    nav.setWindowTitle(QStringLiteral("TZCoreNavigator"));
    nav.setButtonWidth(126);
    nav.setLayout(layout);
    if (layout >= blGlyphTop)
        nav.setButtonHeight(42);
    nav.setAutoSize(true);
    nav.setShowHotKey(true);
    nav.setVisibleButtons(TVisibleButtons(quint16(0x3FFF)));
    nav.setImages(nullptr);
    nav.resize(width, 70);
    // Show the disabled look on two buttons.
    nav.logic().setButtonEnabled(tbbExecQuery, false);
    nav.logic().setButtonEnabled(tbbCopyRecord, false);
    nav.show();

    QTimer::singleShot(300, [&] {
        nav.grab().save(out);
        // The glyphs at four times their size, normal above disabled.
        QImage sheet(14 * 72 + 8, 2 * 76 + 8, QImage::Format_RGB32);
        sheet.fill(QColor(212, 208, 200));
        QPainter p(&sheet);
        for (int i = 0; i < NavButtonCount; ++i) {
            const QIcon icon = nav.Buttons(TButtonID(i))->icon();
            const QSize size = nav.Buttons(TButtonID(i))->iconSize();
            for (int mode = 0; mode < 2; ++mode) {
                const QPixmap pm = icon.pixmap(size, mode ? QIcon::Disabled : QIcon::Normal);
                p.drawPixmap(QRect(8 + i * 72, 8 + mode * 76, size.width() * 4, size.height() * 4), pm);
            }
        }
        p.end();
        QString sheetName = out;
        sheetName.replace(QStringLiteral(".png"), QStringLiteral("-glyphs.png"));
        sheet.save(sheetName);
        app.quit();
    });
    return app.exec();
}
