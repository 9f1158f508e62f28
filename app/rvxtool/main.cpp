#include "RvxTool.h"

#include <QCoreApplication>

#include <cstdio>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // A progress line on stderr for the one watching, never in a pipe or a log.
    rvxtool::Progress progress;
#ifdef Q_OS_UNIX
    if (isatty(STDERR_FILENO))
        progress = [](int done, int total, const QString &item) {
            if (done < total)
                std::fprintf(stderr, "\r\033[K[%d/%d] %s", done + 1, total, item.toLocal8Bit().constData());
            else
                std::fputs("\r\033[K", stderr);
            std::fflush(stderr);
        };
#endif
    // Each decided line at once: a run cut short has told what it stored.
    const rvxtool::Output output = [](const QByteArray &line) {
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        std::fflush(stdout);
    };
    const rvxtool::Result result = rvxtool::run(app.arguments().mid(1), progress, output);
    std::fwrite(result.out.constData(), 1, size_t(result.out.size()), stdout);
    std::fwrite(result.err.constData(), 1, size_t(result.err.size()), stderr);
    return result.exitCode;
}
