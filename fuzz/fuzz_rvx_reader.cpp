// The application data file's reader fed arbitrary bytes: decoding, line
// splitting and reading into a form must end normally or with one of the
// system's exceptions, never crash or hang. The piecewise decoder must agree
// with decoding the whole text and splitting it. The same bytes taken as
// Latin-1 reach the reader too, so every byte value is tried as text even
// where the bytes are not CP950. A form that was read is then written again.
#include "entry/DataFile.h"
#include "entry/EntryModel.h"
#include "platform/Cp950.h"

#include <cstddef>
#include <cstdint>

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    readAndWrite(cp950::splitLines(QString::fromLatin1(bytes)));

    QStringList lines;
    try {
        lines = cp950::decodeLines(bytes);
    } catch (const EEncodingError &) {
        try {
            (void)cp950::decode(bytes);
        } catch (const EEncodingError &) {
            return 0;
        }
        __builtin_trap();  // refused piecewise, accepted whole
    }
    if (lines != cp950::splitLines(cp950::decode(bytes)))
        __builtin_trap();
    readAndWrite(lines);
    return 0;
}
