// A second floor for the start-up benchmark: the bare window with one
// Chinese label in the Ming face the forms use, which is what any window of
// this program pays for its font before its own widgets.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

#include "baseform/widgets/ShowProbe.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QFont::insertSubstitution(QStringLiteral("細明體"), QStringLiteral("AR PL UMing TW"));
    QMainWindow window;
    auto *label = new QLabel(QStringLiteral("進口報單號碼"), &window);
    QFont font(QStringLiteral("細明體"));
    font.setPixelSize(16);
    label->setFont(font);
    label->move(31, 36);
    label->adjustSize();
    window.resize(800, 553);
    showprobe::installIfAsked(&window);
    window.show();
    return app.exec();
}
