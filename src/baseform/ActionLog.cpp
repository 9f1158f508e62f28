#include "ActionLog.h"
#include "ActionLogLock.h"

#include "platform/AppException.h"
#include "platform/Component.h"
#include "platform/Cp950.h"
#include "resources/Messages.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <optional>

namespace {

QString &pathOverride()
{
    static QString path;
    return path;
}

QString executablePath()
{
    const QString path = QCoreApplication::applicationFilePath();
    if (!path.isEmpty())
        return path;
    const QStringList args = QCoreApplication::arguments();
    return args.isEmpty() ? QString() : QFileInfo(args.first()).absoluteFilePath();
}

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

bool isComponent(const QObject *sender)
{
    return Component::from(sender) || sender->isWidgetType() || sender == QCoreApplication::instance();
}

// The last lines of an open log: a window of its tail that grows until it
// holds more than 3000 complete lines, or the whole file, so a huge log is
// trimmed too. Nothing when the file cannot be read.
std::optional<QList<QByteArray>> tailLines(QFile &file)
{
    const qint64 size = file.size();
    for (qint64 window = qint64(1) << 20;; window *= 4) {
        const qint64 start = qMax<qint64>(0, size - window);
        if (!file.seek(start))
            return std::nullopt;
        const QByteArray tail = file.read(size - start);
        if (tail.size() != size - start)
            return std::nullopt;
        QList<QByteArray> lines = cp950::splitLines(tail);
        if (start == 0)
            return lines;
        if (lines.size() - 1 > ActionLogMaxLines) {
            lines.removeFirst();  // may be the end of a longer line
            return lines;
        }
    }
}

} // namespace

QString ActionLogPath()
{
    if (!pathOverride().isEmpty())
        return pathOverride();
    // Next to the executable, where the family's programs share it. The
    // folder of an installed program (/usr/bin) is not the user's to write:
    // the log then goes to the user's data folder, one for the whole family
    // as the executable's folder would be (~/.local/share/Zantor), made
    // when first needed.
    const QDir folder = QFileInfo(executablePath()).absoluteDir();
    if (QFileInfo(folder.path()).isWritable())
        return folder.filePath(QStringLiteral("Action.Log"));
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                         + QStringLiteral("/Zantor");
    QDir().mkpath(data);
    return data + QStringLiteral("/Action.Log");
}

void SetActionLogPath(const QString &path)
{
    pathOverride() = path;
}

void TrimActionLog()
{
    try {
        const QString path = ActionLogPath();
        // A log of 3000 lines or fewer is left alone, without waiting for
        // the other programs' lock: lines appended meanwhile only add to it.
        {
            QFile peek(path);
            if (!peek.open(QIODevice::ReadOnly))
                return;
            const std::optional<QList<QByteArray>> lines = tailLines(peek);
            if (!lines || lines->size() <= ActionLogMaxLines)
                return;
        }
        // Exclusive among the family's programs: no line is appended between
        // reading the tail and replacing the log with it.
        LockedActionLog log(path, LockedActionLog::Trim);
        if (!log.isOpen())
            return;
        const std::optional<QList<QByteArray>> lines = tailLines(log.file());
        if (!lines || lines->size() <= ActionLogMaxLines)
            return;
        QByteArray kept;
        for (qsizetype i = lines->size() - ActionLogMaxLines; i < lines->size(); ++i)
            kept += lines->at(i) + "\r\n";
        log.replace(kept);
    } catch (...) {
    }
}

QByteArray ActionLogLine(const QString &msg)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss "));
    const QString exe = QFileInfo(executablePath()).fileName();
    // A character CP950 cannot hold becomes "?" so the entry survives.
    return cp950::encode(cp950::replaceUnencodable(stamp + exe + QStringLiteral(" - ") + msg, u'?')) + "\r\n";
}

void WriteActionLog(const QString &msg)
{
    try {
        const QByteArray line = ActionLogLine(msg);
        // Shared with other appends, never while a trim replaces the log.
        LockedActionLog log(ActionLogPath(), LockedActionLog::Append);
        if (log.isOpen())
            log.append(line);  // a failed or short write drops the entry, as every failure here
    } catch (...) {
    }
}

QString StartEntryText(const QStringList &arguments)
{
    QString text = msg(Msg::LogStart);
    for (const QString &arg : arguments)
        text += arg + QLatin1Char(' ');
    return text + QLatin1Char(')');
}

QString EndEntryText()
{
    return msg(Msg::LogEnd);
}

QString ErrorEntryText(const QObject *sender, const std::exception &e)
{
    const QString exceptionClass = appexception::classNameOf(e);
    const QString message = appexception::messageOf(e);
    QString text = msg(Msg::LogError);
    text += quoted(sender ? QString::fromLatin1(sender->metaObject()->className()) : QString());
    if (sender && isComponent(sender))
        text += QStringLiteral(", SenderName: ") + quoted(sender->objectName());
    text += QStringLiteral(", ExceptionClassName: ") + quoted(exceptionClass);
    text += QStringLiteral(", Message: ") + quoted(message) + QLatin1Char(')');
    return text;
}

void LogAppException(QObject *sender, const std::exception &e)
{
    try {
        WriteActionLog(ErrorEntryText(sender, e));
    } catch (...) {
    }
    try {
        appexception::showDefault(e);
    } catch (...) {
    }
}
