// The floor of the start-up benchmark: a Qt program that shows an empty
// main window, with the same show-and-exit probe as rvx3401.
#include <QApplication>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(800, 553);
    window.show();
    if (qEnvironmentVariableIsSet("RVX_EXIT_AFTER_SHOW"))
        QTimer::singleShot(0, &window, [&window] {
            std::fputs("shown\n", stdout);
            std::fflush(stdout);
            window.close();
        });
    return app.exec();
}
