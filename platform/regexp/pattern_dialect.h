#pragma once
// VBScript's regular-expression dialect (the JScript one) rewritten for PCRE2.
//
// PCRE2 is compiled with UTF, ALT_BSUX (\xhh, \uhhhh), ALLOW_EMPTY_CLASS ([] and [^]),
// MATCH_UNSET_BACKREF, DOLLAR_ENDONLY and LF as the only newline, so "." stops at "\n"
// and \w, \d, \s, \b stay ASCII. What those options cannot express is rewritten here:
//   \v                    vertical tab (PCRE2: any vertical space)
//   \h \K \Q \R \X ...    a letter escape VBScript does not define means the letter itself
//   [ inside a class      a plain "[" (PCRE2 would start a POSIX class such as [:alpha:])
//   ^ $ with Multiline    also after / before "\r" or "\n", each on its own

#include <string>
#include <string_view>

namespace qd {

std::string ToPcre2Pattern(std::string_view pattern, bool multiline);

}  // namespace qd
