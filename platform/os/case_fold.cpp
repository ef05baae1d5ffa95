/*
 * Folds pure-ASCII text by lowering A–Z directly and any other text with ICU full case folding;
 * equalsNoCase tries an exact match before folding both sides.
 */
#include "platform/os/case_fold.h"

#include <unicode/unistr.h>

namespace qd::os {

namespace {
bool isAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}
}  // namespace

std::string foldCase(std::string_view utf8) {
    if (isAscii(utf8)) {  // the common case, without a round trip through UTF-16
        std::string out(utf8);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return out;
    }
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    // Full folding can change length, e.g. "ß" folds to "ss", so inputs of different sizes can
    // still compare equal.
    text.foldCase();
    std::string out;
    text.toUTF8String(out);
    return out;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() == b.size() && a == b) return true;
    return foldCase(a) == foldCase(b);
}

}  // namespace qd::os
