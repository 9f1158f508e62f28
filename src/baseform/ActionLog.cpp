#include "ActionLog.h"

#include "platform/AppException.h"
#include "platform/Component.h"
#include "platform/Cp950.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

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

} // namespace

QString ActionLogPath()
{
    if (!pathOverride().isEmpty())
        return pathOverride();
    return QFileInfo(executablePath()).absoluteDir().filePath(QStringLiteral("Action.Log"));
}

void SetActionLogPath(const QString &path)
{
    pathOverride() = path;
}

void TrimActionLog()
{
    try {
        const QString path = ActionLogPath();
        QFile file(path);
        if (!file.exists() || !file.open(QIODevice::ReadOnly))
            return;
        // Only the tail is read: a window that grows until it holds more than
        // 3000 complete lines, or the whole file, so a huge log is trimmed too.
        const qint64 size = file.size();
        QList<QByteArray> lines;
        for (qint64 window = qint64(1) << 20;; window *= 4) {
            const qint64 start = qMax<qint64>(0, size - window);
            if (!file.seek(start))
                return;
            const QByteArray tail = file.read(size - start);
            if (tail.size() != size - start)
                return;
            lines = splitLines(tail);
            if (start == 0)
                break;
            if (lines.size() - 1 > ActionLogMaxLines) {
                lines.removeFirst();  // may be the end of a longer line
                break;
            }
        }
        file.close();
        if (lines.size() <= ActionLogMaxLines)
            return;
        QByteArray kept;
        for (qsizetype i = lines.size() - ActionLogMaxLines; i < lines.size(); ++i)
            kept += lines.at(i) + "\r\n";
        // Written aside and renamed over the log, so a failure leaves it whole;
        // a folder that refuses the new file gets the log rewritten in place.
        QSaveFile out(path);
        out.setDirectWriteFallback(true);
        if (out.open(QIODevice::WriteOnly) && out.write(kept) == kept.size())
            out.commit();
        else
            out.cancelWriting();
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
#ifdef _WIN32
        QFile file(ActionLogPath());
        if (file.open(QIODevice::WriteOnly | QIODevice::Append))
            file.write(line);
#else
        const QByteArray path = QFile::encodeName(ActionLogPath());
        // One append per line: the kernel places each write at the end of the
        // file as a whole, so entries of programs writing at once never tear.
        const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0)
            return;
        const ssize_t written = ::write(fd, line.constData(), size_t(line.size()));
        Q_UNUSED(written);  // a failed or short write drops the entry, as every failure here
        ::close(fd);
#endif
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
