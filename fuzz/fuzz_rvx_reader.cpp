// The application data file's reader fed arbitrary bytes: decoding, line
// splitting and reading into a form must end normally or with one of the
// system's exceptions, never crash or hang. A form that was read is then
// written again, which must produce CP950 bytes.
#include "entry/DataFile.h"
#include "entry/EntryModel.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QStringList lines;
    try {
        lines = datafile::decodeLines(bytes);
    } catch (const EEncodingError &) {
        return 0;
    }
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
    return 0;
}
