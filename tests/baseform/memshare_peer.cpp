// Test helper: a second program of the family opening the launcher's block.
//   rvx_memshare_peer NAME SIZE [--hold]
// prints "created=<0|1> size=<mapped bytes> data=<hex of the bytes>" and
// releases the block again; with --hold it first keeps it until its standard
// input ends (a test kills it there to leave the block behind). Exit status
// 1 with the message when it fails.
#include "baseform/MemShare.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool hold = args.size() == 4 && args.at(3) == QLatin1String("--hold");
    if (args.size() != 3 && !hold)
        return 2;
    QTextStream out(stdout);
    try {
        TSharedMemory block(args.at(1), args.at(2).toInt());
        const QByteArray bytes(static_cast<const char *>(block.View()), block.mappedSize());
        out << "created=" << (block.created() ? 1 : 0) << " size=" << block.mappedSize()
            << " data=" << bytes.toHex() << Qt::endl;
        if (hold)
            QTextStream(stdin).readAll();
        block.close();
    } catch (const ESharedMemoryError &e) {
        out << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}
