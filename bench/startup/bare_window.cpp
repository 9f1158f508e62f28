// The floor of the start-up benchmark: a Qt program that shows an empty
// main window, with the same show-and-exit probe as rvx3401 (after the
// first paint).
#include <QApplication>
#include <QMainWindow>

#include "baseform/widgets/ShowProbe.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(800, 553);
    showprobe::installIfAsked(&window);
    window.show();
    return app.exec();
}
