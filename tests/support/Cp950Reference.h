// The windows-950 converter (ICU's, through Qt): the reference the CP950
// codec's tables come from, held against the codec by its tests and by the
// fuzz target alike. Header only, QtCore only.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>

#include <optional>
#include <utility>

namespace cp950ref {

// The converter's text of `bytes`, or nothing when it refuses them.
inline std::optional<QString> converterDecode(const QByteArray &bytes)
{
    QStringDecoder decoder("windows-950", QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError() || text.contains(QChar(QChar::ReplacementCharacter)))
        return std::nullopt;
    return text;
}

// The converter's bytes for `text` and whether it had a form for all of it
// (the bytes then hold a substitute, or nothing, for each character without).
inline std::pair<QByteArray, bool> converterEncode(QStringView text)
{
    QStringEncoder encoder("windows-950", QStringConverter::Flag::Stateless);
    const QByteArray bytes = encoder.encode(text);
    return {bytes, !encoder.hasError()};
}

} // namespace cp950ref
