#include "ActionLog.h"
#include "ActionLogLock.h"

#include "platform/AppException.h"
#include "platform/Component.h"
#include "platform/Cp950.h"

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

// CP950 bytes; a character CP950 cannot hold becomes "?" so the entry survives.
QByteArray toCp950(const QString &text)
{
    if (cp950::canEncode(text))
        return cp950::encode(text);
    QString safe;
    safe.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const QString one = text.mid(i, pair ? 2 : 1);
        safe += cp950::canEncode(one) ? one : QStringLiteral("?");
        if (pair)
            ++i;
    }
    return cp950::encode(safe);
}

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

bool isComponent(const QObject *sender)
{
    return Component::from(sender) || sender->isWidgetType() || sender == QCoreApplication::instance();
}

// Splits at CR, LF or CR LF; a last line without a break counts as a line.
QList<QByteArray> splitLines(const QByteArray &bytes)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (c != '\r' && c != '\n')
            continue;
        lines.append(bytes.mid(start, i - start));
        if (c == '\r' && i + 1 < bytes.size() && bytes.at(i + 1) == '\n')
            ++i;
        start = i + 1;
    }
    if (start < bytes.size())
        lines.append(bytes.mid(start));
    return lines;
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
        QList<QByteArray> lines = splitLines(tail);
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
    return toCp950(stamp + exe + QStringLiteral(" - ") + msg) + "\r\n";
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
    QString text = QStringLiteral("動作: 程式執行 (ParamStr: ");
    for (const QString &arg : arguments)
        text += arg + QLatin1Char(' ');
    return text + QLatin1Char(')');
}

QString EndEntryText()
{
    return QStringLiteral("動作: 程式結束");
}

QString ErrorEntryText(const QObject *sender, const std::exception &e)
{
    const QString exceptionClass = appexception::classNameOf(e);
    const QString message = appexception::messageOf(e);
    QString text = QStringLiteral("錯誤: 程式執行錯誤 (SenderClassName: ");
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
