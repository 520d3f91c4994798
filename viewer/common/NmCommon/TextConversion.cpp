/*
 * Converts text between UTF-8, UTF-16 and named code pages by passing bytes through one ICU
 * helper. UTF-16 crosses that helper as little-endian byte pairs, which the wide-string functions
 * pack and unpack themselves, so the host's byte order plays no part. The case-insensitive
 * comparison widens both sides first and folds them as UTF-16.
 */
#include "NmCommon/TextConversion.h"

#include <unicode/ucnv.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <climits>
#include <cstring>
#include <new>
#include <vector>

#include "NmError/Error.h"

namespace NmCommon {

namespace {

// Converts between two named code pages. Malformed input is substituted by
// ICU's rules; only a converter that cannot be opened, or memory, fails.
std::string Convert(const char* to, const char* from, const char* source, std::size_t length) {
    // Returns before any converter is opened, so an unknown code page name goes unreported for
    // empty text.
    if (length == 0) return {};
    // ICU takes lengths as int32_t; a longer one would change value in the casts below.
    if (length > static_cast<std::size_t>(INT32_MAX)) throw std::bad_alloc();
    // Most texts are short: one stack buffer, a heap buffer only when the
    // converter asks for more.
    char stack[256];
    UErrorCode status = U_ZERO_ERROR;
    int32_t needed = ucnv_convert(to, from, stack, sizeof stack, source, static_cast<int32_t>(length), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        // On overflow ICU still returns the full length, so the second pass can size its buffer
        // exactly. The missing terminator is then only a warning, which U_SUCCESS accepts.
        std::vector<char> heap(static_cast<std::size_t>(needed));
        // ICU functions return at once when handed a failed status, so the retry needs a fresh
        // one.
        status = U_ZERO_ERROR;
        needed = ucnv_convert(to, from, heap.data(), needed, source, static_cast<int32_t>(length), &status);
        if (U_SUCCESS(status)) return std::string(heap.data(), static_cast<std::size_t>(needed));
    } else if (U_SUCCESS(status)) {
        return std::string(stack, static_cast<std::size_t>(needed));
    }
    if (status == U_MEMORY_ALLOCATION_ERROR) throw std::bad_alloc();
    throw NmError::CmError(NM_LOCATION("NmCommon::Convert"),
                           std::string("Error converting text from ") + from + " to " + to + ": " +
                               u_errorName(status) + "!");
}

}  // namespace

std::u16string ToWideString(const std::string& utf8) {
    const std::string bytes = Convert("UTF-16LE", "UTF-8", utf8.data(), utf8.size());
    std::u16string wide(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < wide.size(); ++i) {
        // The unsigned casts stop bytes from 0x80 up from sign-extending: E9 00 must give 0x00E9,
        // not 0xFFE9.
        wide[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                        (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    }
    return wide;
}

std::string ToUTF8String(const std::u16string& wide) {
    std::string bytes(wide.size() * 2, '\0');
    for (std::size_t i = 0; i < wide.size(); ++i) {
        // Low byte first, to match "UTF-16LE": 0x20AC is stored as AC 20.
        bytes[2 * i] = static_cast<char>(wide[i] & 0xff);
        bytes[2 * i + 1] = static_cast<char>(wide[i] >> 8);
    }
    return Convert("UTF-8", "UTF-16LE", bytes.data(), bytes.size());
}

std::string ToCodePage(const std::string& utf8, const char* codePage) {
    if (std::strcmp(codePage, "UTF-8") == 0) return utf8;
    return Convert(codePage, "UTF-8", utf8.data(), utf8.size());
}

std::string ToLocalString(const std::string& utf8) { return ToCodePage(utf8, ucnv_getDefaultName()); }

int CompareNoCase(const std::string& a, const std::string& b) {
    const std::u16string wa = ToWideString(a);
    const std::u16string wb = ToWideString(b);
    UErrorCode status = U_ZERO_ERROR;
    // Full case folding may change lengths, so "ß" equals "ss".
    const int result = u_strCaseCompare(wa.data(), static_cast<int32_t>(wa.size()), wb.data(),
                                        static_cast<int32_t>(wb.size()), U_FOLD_CASE_DEFAULT, &status);
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

std::string ToString(std::int64_t value) { return std::to_string(value); }

}  // namespace NmCommon
