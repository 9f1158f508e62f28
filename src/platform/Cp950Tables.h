// The tables of the CP950 codec: what each byte, each byte pair and each
// UTF-16 unit is in code page 950. They are written at build time by
// tools/cp950tables.cpp from the windows-950 converter itself (ICU's,
// through Qt), one entry for every single byte, every lead and trail pair
// and every BMP character, so the codec refuses and maps exactly what the
// converter does. The generator fails the build when the converter breaks
// a property stated here.
//
// Properties the codec and the byte-level readers rely on:
// - ASCII bytes stand for themselves, and ASCII characters come only from
//   ASCII bytes (no other byte or pair decodes to one), so CR, LF, '#',
//   '[' and '*' found at a character boundary are those characters.
// - Lead bytes are 0x81-0xFE and are never characters alone; a pair
//   decodes to one BMP unit that is no surrogate; 0x80 and 0xFF are
//   characters alone.
// - No character outside the BMP has a form.
#pragma once

#include <QtGlobal>

namespace cp950::tables {

inline constexpr unsigned kFirstLead = 0x81;
inline constexpr unsigned kLastLead = 0xFE;
inline constexpr unsigned kLeadCount = kLastLead - kFirstLead + 1;

// kHigh[b - 0x80]: the character the byte b (0x80-0xFF) is alone; 0 for a
// lead byte or a byte that is nothing alone.
extern const char16_t kHigh[128];
// kPair[(lead - kFirstLead) * 256 + trail]: the character of the pair; 0
// when the pair is not CP950 (an unmapped pair or a byte that is no trail).
extern const char16_t kPair[kLeadCount * 256];

// kEncode[u]: the CP950 form of the BMP unit u: a byte (below 0x100) or
// lead << 8 | trail; kNoForm or kNoFormSilent when there is none (every
// surrogate has kNoForm). ASCII is itself and need not be looked up.
inline constexpr quint16 kNoForm = 0;            // the converter puts one substitute byte for it
inline constexpr quint16 kNoFormSilent = 0xFFFF;  // the converter drops it (an ignorable character)
extern const quint16 kEncode[0x10000];

// Characters outside the BMP that the converter drops rather than
// substitutes, as ranges [first, last] in order.
struct Range {
    char32_t first;
    char32_t last;
};
extern const Range kSilentSupplementary[];
extern const int kSilentSupplementaryCount;

inline bool isLead(unsigned char b) { return b >= kFirstLead && b <= kLastLead; }

// The character of the pair, or 0.
inline char16_t pair(unsigned char lead, unsigned char trail)
{
    return kPair[(lead - kFirstLead) * 256 + trail];
}

} // namespace cp950::tables
