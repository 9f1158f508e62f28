// The application data file's reader fed arbitrary bytes: decoding, line
// splitting and reading into a form must end normally or with one of the
// system's exceptions, never crash or hang. The piecewise decoder must agree
// with decoding the whole text and splitting it. The same bytes taken as
// Latin-1 reach the reader too, so every byte value is tried as text even
// where the bytes are not CP950. A form that was read is then written again.
//
// The CP950 codec runs against the windows-950 converter (ICU's, through
// Qt) on the same bytes: the same text or the same refusal, and encoding
// the text gives the converter's bytes and decodes back to it; the bytes
// taken as UTF-16 text are encoded by both alike. rvxtool dump, which reads
// the bytes without decoding them first, gives the JSON of the form the
// reader makes of their text.
#include "Cp950Reference.h"
#include "DumpReference.h"
#include "FileDump.h"
#include "JsonText.h"
#include "entry/DataFile.h"
#include "entry/EntryModel.h"
#include "platform/Cp950.h"
#include "resources/Messages.h"


#include <cstddef>
#include <cstdint>
#include <optional>

namespace {

void readAndWrite(const QStringList &lines)
{
    EntryModel form;
    try {
        datafile::readLines(form, lines);
    } catch (const EFileFormatError &) {
    }
    if (form.grid().rowCount() < 2)
        __builtin_trap();  // the header row and one item row always stay
    try {
        (void)datafile::encodeLines(datafile::buildLines(form));
    } catch (const EEncodingError &) {
    }
}

void encodesAsTheConverter(QStringView text)
{
    const auto [bytes, encoded] = cp950ref::converterEncode(text);
    // A high surrogate at the end waits in the converter; it is a
    // character without a form.
    const bool ok = encoded && (text.isEmpty() || !text.back().isHighSurrogate());
    if (cp950::canEncode(text) != ok)
        __builtin_trap();
    if (ok && cp950::encode(text) != bytes)
        __builtin_trap();
    if (!ok && cp950::firstUnencodable(text) < 0)
        __builtin_trap();
}

QByteArray quoted(const QString &text)
{
    QByteArray out;
    rvxtool::json::appendString(out, text);
    return out;
}

// dump's JSON made from the whole form the reader makes of the text.
QByteArray formJson(const QStringList &lines)
{
    EntryModel form;
    bool formatError = false;
    try {
        datafile::readLines(form, lines);
    } catch (const EFileFormatError &) {
        formatError = true;
    }
    return dumpref::formJson(form, formatError ? std::optional(msg(Msg::FormatError)) : std::nullopt, quoted);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    readAndWrite(cp950::splitLines(QString::fromLatin1(bytes)));
    encodesAsTheConverter(QStringView(reinterpret_cast<const char16_t *>(data), qsizetype(size / 2)));

    const std::optional<QString> expected = cp950ref::converterDecode(bytes);
    if (cp950::isText(bytes) != expected.has_value())
        __builtin_trap();
    QStringList lines;
    try {
        lines = cp950::decodeLines(bytes);
    } catch (const EEncodingError &) {
        if (expected)
            __builtin_trap();  // refused what the converter takes
        try {
            (void)cp950::decode(bytes);
        } catch (const EEncodingError &) {
            try {
                (void)rvxtool::dumpFile(bytes);
            } catch (const EEncodingError &) {
                return 0;
            }
            __builtin_trap();  // dumped what is not CP950
        }
        __builtin_trap();  // refused piecewise, accepted whole
    }
    if (!expected)
        __builtin_trap();  // took what the converter refuses
    const QString text = cp950::decode(bytes);
    if (text != *expected || lines != cp950::splitLines(text))
        __builtin_trap();
    encodesAsTheConverter(text);
    if (cp950::decode(cp950::encode(text)) != text)
        __builtin_trap();
    if (rvxtool::dumpFile(bytes).json != formJson(lines))
        __builtin_trap();
    readAndWrite(lines);
    return 0;
}
