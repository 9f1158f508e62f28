#include "register/DatabaseFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace regfiles {
namespace {

const QStringList kSideSuffixes = {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"),
                                   QStringLiteral("-journal")};

// The path with its folder resolved (links, "..", relative parts); the
// last part as given, so that a name not created yet can be compared.
QString realPath(const QString &path)
{
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return QDir(folder.isEmpty() ? info.absolutePath() : folder).filePath(info.fileName());
}

bool sameFile(const QString &a, const QString &b)
{
#ifdef Q_OS_UNIX
    struct stat sa {};
    struct stat sb {};
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0 || ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
#else
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca.compare(QFileInfo(b).canonicalFilePath(), Qt::CaseInsensitive) == 0;
#endif
}

} // namespace

bool isDatabaseFile(const QString &path, const QString &databaseFile)
{
    if (path.isEmpty() || databaseFile.isEmpty())
        return false;
    const QString out = realPath(path);
    const QString base = realPath(databaseFile);
    for (const QString &suffix : kSideSuffixes) {
        const QString side = databaseFile + suffix;
        if (sameFile(path, side) || out == realPath(side) || out == base + suffix)
            return true;
    }
    return false;
}

} // namespace regfiles
