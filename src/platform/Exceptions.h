// The system's exception hierarchy: every failure is an exception with a
// message text and a run-time class name (written to the action log).
// EAbort is the silent abort: handlers that restore state pass it on
// untouched and the application's exception event never shows it.
#pragma once

#include <QString>
#include <exception>

class Exception : public std::exception {
public:
    explicit Exception(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString &message() const noexcept { return m_message; }
    // Run-time class name as the action log writes it ("Exception", "EConvertError", ...).
    virtual const char *className() const noexcept { return "Exception"; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

#define RVX_DECLARE_EXCEPTION(Name, Base)                                                \
    class Name : public Base {                                                           \
    public:                                                                              \
        using Base::Base;                                                                \
        const char *className() const noexcept override { return #Name; }               \
    };

RVX_DECLARE_EXCEPTION(EAbort, Exception)          // silent abort
RVX_DECLARE_EXCEPTION(EConvertError, Exception)   // text that is not a valid number or code page text
RVX_DECLARE_EXCEPTION(EEncodingError, EConvertError)  // text outside code page 950, or bytes that are not CP950
RVX_DECLARE_EXCEPTION(EInOutError, Exception)     // file system failures
RVX_DECLARE_EXCEPTION(EListError, Exception)      // index out of range in a list
RVX_DECLARE_EXCEPTION(EInvalidCast, Exception)    // an object of the wrong class
RVX_DECLARE_EXCEPTION(EInvalidOperation, Exception)

// Leaves the current operation silently (the platform's Abort).
[[noreturn]] inline void Abort()
{
    throw EAbort(QStringLiteral("Operation aborted"));
}
