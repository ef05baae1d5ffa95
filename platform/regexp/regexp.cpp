/*
 * Implements the VBScript RegExp object and its Matches, Match and SubMatches results on PCRE2.
 * Changing Pattern, IgnoreCase or Multiline drops the cached compile; CompiledPattern rebuilds it
 * on next use from the ToPcre2Pattern rewrite and holds it in a shared Compiled. Scan drives every
 * search: it calls pcre2_match from a byte offset and passes each ovector to a callback. Test uses
 * that callback to set a flag, Execute to build Match objects with character positions, and the
 * two Replace overloads to splice text. The Class tables expose the members to scripts by name.
 */
#include "platform/regexp/regexp.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "platform/automation/create_object.h"
#include "platform/automation/utf8.h"
#include "platform/regexp/pattern_dialect.h"

namespace qd {
namespace {

constexpr size_t kUnset = PCRE2_UNSET;

// The VBScript error for a PCRE2 compile error: the specific ones where the
// cause is plain, 5017 otherwise.
int32_t CompileErrorNumber(int pcreError) noexcept {
  // Only these four PCRE2 errors get a specific number; every other compile error becomes the
  // generic syntax error.
  switch (pcreError) {
    case PCRE2_ERROR_QUANTIFIER_INVALID: return err::RegExpUnexpectedQuantifier;
    case PCRE2_ERROR_MISSING_SQUARE_BRACKET: return err::RegExpExpectedBracket;
    case PCRE2_ERROR_MISSING_CLOSING_PARENTHESIS: return err::RegExpExpectedParen;
    case PCRE2_ERROR_CLASS_RANGE_ORDER:
    case PCRE2_ERROR_CLASS_INVALID_RANGE: return err::RegExpInvalidRange;
    default: return err::RegExpSyntax;
  }
}

// A match that cannot finish within PCRE2's limits fails loudly rather than
// passing for "no match".
[[noreturn]] void RaiseMatchError(int rc) {
  // Memory exhaustion and the three PCRE2 resource limits each raise their own error. Any other
  // negative code raises InvalidProcedureCall.
  switch (rc) {
    case PCRE2_ERROR_NOMEMORY: RaiseError(err::OutOfMemory);
    case PCRE2_ERROR_MATCHLIMIT:
    case PCRE2_ERROR_DEPTHLIMIT:
    case PCRE2_ERROR_HEAPLIMIT: RaiseError(err::OutOfStackSpace);
    default: RaiseError(err::InvalidProcedureCall);
  }
}

int32_t ToIndex(size_t n) { return static_cast<int32_t>(n); }

// The ovector holds pairs of byte offsets: group g starts at 2g and ends at 2g+1. The caller must
// know the group is set, because an unset pair holds kUnset.
std::string_view Group(std::string_view text, const size_t* ovector, uint32_t group) {
  return text.substr(ovector[2 * group], ovector[2 * group + 1] - ovector[2 * group]);
}

// Expands $ sequences of a replacement for one match.
void AppendExpanded(std::string& out, std::string_view replacement, std::string_view text, const size_t* ovector,
                    uint32_t groupCount) {
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  // An unset group adds nothing, so "$2" for a group that took no part disappears from the output.
  auto appendGroup = [&](uint32_t g) {
    if (ovector[2 * g] != kUnset) out += Group(text, ovector, g);
  };
  for (size_t i = 0; i < replacement.size(); ++i) {
    const char c = replacement[i];
    // A "$" that is the last character has nothing to expand, so it is copied as it is.
    if (c != '$' || i + 1 == replacement.size()) {
      out += c;
      continue;
    }
    const char next = replacement[i + 1];
    if (next == '$') {
      out += '$';
      ++i;
    } else if (next == '&') {
      appendGroup(0);
      ++i;
    } else if (next == '`') {
      // The text before the match, and below the text after it, always come from the whole
      // subject, not from what is left after earlier matches.
      out += text.substr(0, ovector[0]);
      ++i;
    } else if (next == '\'') {
      out += text.substr(ovector[1]);
      ++i;
    } else if (isDigit(next)) {
      // Two digits when they name a group, else one digit when it does, else a plain "$".
      const uint32_t one = static_cast<uint32_t>(next - '0');
      // With 12 groups, "$12" inserts group 12. With 3 groups, it inserts group 1 and then a
      // literal "2". With no groups, the "$" is kept and the "1" is copied on the next pass,
      // giving "$1".
      if (i + 2 < replacement.size() && isDigit(replacement[i + 2])) {
        const uint32_t two = one * 10 + static_cast<uint32_t>(replacement[i + 2] - '0');
        if (two >= 1 && two <= groupCount) {
          appendGroup(two);
          i += 2;
          continue;
        }
      }
      // "$0" is never group 0: one must be at least 1, so "$0" stays literal.
      if (one >= 1 && one <= groupCount) {
        appendGroup(one);
        ++i;
      } else {
        out += '$';
      }
    } else {
      // Only the "$" is written here; the character after it is copied on the next pass.
      out += '$';
    }
  }
}

// Group 0, the whole match, is left out. Groups that took no part become Empty Variants, which
// SubMatchCollection::Group turns into nullopt.
std::vector<Variant> GroupValues(std::string_view text, const size_t* ovector, uint32_t groupCount) {
  std::vector<Variant> groups;
  groups.reserve(groupCount);
  for (uint32_t g = 1; g <= groupCount; ++g) {
    groups.push_back(ovector[2 * g] == kUnset ? Variant() : Variant(Group(text, ovector, g)));
  }
  return groups;
}

}  // namespace

// --- SubMatchCollection ---------------------------------------------------------

const Variant& SubMatchCollection::Item(int32_t i) const {
  // Index 0 is the pattern's first group, because the collection holds no entry for the whole
  // match.
  if (i < 0 || i >= Count()) RaiseError(err::InvalidProcedureCall);
  return groups_[static_cast<size_t>(i)];
}

std::optional<std::string_view> SubMatchCollection::Group(int32_t i) const {
  const Variant& v = Item(i);
  if (v.IsEmpty()) return std::nullopt;
  return std::string_view(v.AsString());
}

Ref<Enumerator> SubMatchCollection::NewEnum() { return Ref<Enumerator>(new VectorEnumerator(groups_)); }

const ClassInfo* SubMatchCollection::Class() const {
  static const ClassInfo info = ClassBuilder<SubMatchCollection>("ISubMatches")
                                    .Get("Count", &SubMatchCollection::Count)
                                    .Get("Item", &SubMatchCollection::Item)
                                    .Default()
                                    .Build();
  return &info;
}

// --- Match ---------------------------------------------------------------------

const ClassInfo* Match::Class() const {
  static const ClassInfo info = ClassBuilder<Match>("IMatch2")
                                    .Get("FirstIndex", &Match::FirstIndex)
                                    .Get("Length", &Match::Length)
                                    .Get("SubMatches", &Match::SubMatchesRef)
                                    .Get("Value", &Match::Value)
                                    .Default()
                                    .Build();
  return &info;
}

// --- MatchCollection -------------------------------------------------------------

const Ref<Match>& MatchCollection::Item(int32_t i) const {
  if (i < 0 || i >= Count()) RaiseError(err::InvalidProcedureCall);
  return matches_[static_cast<size_t>(i)];
}

Ref<Enumerator> MatchCollection::NewEnum() {
  // The enumerator walks a Variant vector built from the Match references.
  return Ref<Enumerator>(new VectorEnumerator(std::vector<Variant>(matches_.begin(), matches_.end())));
}

const ClassInfo* MatchCollection::Class() const {
  static const ClassInfo info = ClassBuilder<MatchCollection>("IMatchCollection2")
                                    .Get("Count", &MatchCollection::Count)
                                    .Get("Item", &MatchCollection::Item)
                                    .Default()
                                    .Build();
  return &info;
}

// --- RegExp --------------------------------------------------------------------------

struct RegExp::Compiled {
  // The code, its match data and its group count are owned together. Copying is deleted so the
  // destructor frees each pointer once, and PCRE2's free functions ignore null, which covers a
  // Compiled dropped half-built after a raise.
  pcre2_code* code = nullptr;
  pcre2_match_data* data = nullptr;  // reused by every search
  uint32_t groupCount = 0;

  Compiled() = default;
  Compiled(const Compiled&) = delete;
  Compiled& operator=(const Compiled&) = delete;
  ~Compiled() {
    pcre2_match_data_free(data);
    pcre2_code_free(code);
  }
};

RegExp::RegExp() = default;
RegExp::~RegExp() = default;

void RegExp::Pattern(std::string_view pattern) {
  // An unchanged value keeps the cached compile. Resetting drops only this object's reference, so
  // a Scan still running keeps its own.
  if (pattern == pattern_) return;
  pattern_.assign(pattern);
  compiled_.reset();
}

void RegExp::IgnoreCase(bool on) {
  if (on == ignoreCase_) return;
  ignoreCase_ = on;
  compiled_.reset();
}

void RegExp::Multiline(bool on) {
  if (on == multiline_) return;
  multiline_ = on;
  compiled_.reset();
}

std::shared_ptr<RegExp::Compiled> RegExp::CompiledPattern() {
  if (compiled_) return compiled_;

  const std::string translated = ToPcre2Pattern(pattern_, multiline_);
  // MATCH_INVALID_UTF lets subjects with bad UTF-8 be searched instead of failing. DOLLAR_ENDONLY
  // makes an unrewritten $ match only at the very end.
  uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_ALT_BSUX | PCRE2_ALLOW_EMPTY_CLASS |
                     PCRE2_MATCH_UNSET_BACKREF | PCRE2_DOLLAR_ENDONLY;
  if (ignoreCase_) options |= PCRE2_CASELESS;

  std::unique_ptr<pcre2_compile_context, decltype(&pcre2_compile_context_free)> context(
      pcre2_compile_context_create(nullptr), &pcre2_compile_context_free);
  if (!context) RaiseError(err::OutOfMemory);
  pcre2_set_newline(context.get(), PCRE2_NEWLINE_LF);

  auto compiled = std::make_shared<Compiled>();
  int errorCode = 0;
  PCRE2_SIZE errorOffset = 0;
  compiled->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(translated.data()), translated.size(), options,
                                 &errorCode, &errorOffset, context.get());
  // On failure compiled_ stays null, so the next search tries to compile again and raises again.
  if (!compiled->code) RaiseError(CompileErrorNumber(errorCode));
  pcre2_pattern_info(compiled->code, PCRE2_INFO_CAPTURECOUNT, &compiled->groupCount);
  // Match data sized from the pattern has room for every group's pair in the ovector.
  compiled->data = pcre2_match_data_create_from_pattern(compiled->code, nullptr);
  if (!compiled->data) RaiseError(err::OutOfMemory);
  // JIT where the platform has it; the interpreter covers the rest.
  pcre2_jit_compile(compiled->code, PCRE2_JIT_COMPLETE);
  // The compile is cached only after every step has succeeded.
  compiled_ = compiled;
  return compiled;
}

template <class OnMatch>
void RegExp::Scan(std::string_view text, bool all, OnMatch&& onMatch) {
  // A local shared_ptr keeps code and data alive even if a callback changes the pattern and resets
  // compiled_.
  const std::shared_ptr<Compiled> compiled = CompiledPattern();
  Compiled& c = *compiled;
  const auto* subject = reinterpret_cast<PCRE2_SPTR>(text.data());
  size_t start = 0;
  // The start may equal the size, so an empty match at the end of the text is still found.
  while (start <= text.size()) {
    int rc = pcre2_match(c.code, subject, text.size(), start, 0, c.data, nullptr);
    if (rc == PCRE2_ERROR_JIT_STACKLIMIT) {
      // The interpreter keeps its backtracking on the heap and goes deeper.
      rc = pcre2_match(c.code, subject, text.size(), start, PCRE2_NO_JIT, c.data, nullptr);
    }
    if (rc == PCRE2_ERROR_NOMATCH) return;
    if (rc < 0) RaiseMatchError(rc);
    const size_t* ovector = pcre2_get_ovector_pointer(c.data);
    // A callback may run another search that reuses this match data, so the bounds are read before
    // it runs.
    const size_t matchStart = ovector[0], matchEnd = ovector[1];
    onMatch(ovector, c.groupCount);
    if (!all) return;
    start = matchEnd;
    // Example: "x*" on "ab" matches empty at bytes 0, 1 and 2, advancing between them and
    // returning at 2, which is the end. That gives three matches.
    if (matchEnd == matchStart) {
      // An empty match: go on one character further, or stop at the end.
      if (start == text.size()) return;
      utf8::Next(text, start);
    }
  }
}

bool RegExp::Test(std::string_view text) {
  bool found = false;
  Scan(text, false, [&](const size_t*, uint32_t) { found = true; });
  return found;
}

Ref<MatchCollection> RegExp::Execute(std::string_view text) {
  std::vector<Ref<Match>> matches;
  // Character positions are counted on from the previous match, not from the start.
  size_t countedBytes = 0, countedChars = 0;
  // Counting only the bytes since the previous match keeps the total work linear. Example: "l" in
  // "héllo" is at byte 3; the bytes before it, "hé", hold 2 characters, so FirstIndex is 2.
  Scan(text, global_, [&](const size_t* ovector, uint32_t groupCount) {
    countedChars += utf8::CharCount(text.substr(countedBytes, ovector[0] - countedBytes));
    countedBytes = ovector[0];
    std::string_view value = Group(text, ovector, 0);
    auto subMatches = MakeRef<SubMatchCollection>(GroupValues(text, ovector, groupCount));
    matches.push_back(MakeRef<Match>(std::string(value), ToIndex(countedChars), ToIndex(utf8::CharCount(value)),
                                     std::move(subMatches)));
  });
  return MakeRef<MatchCollection>(std::move(matches));
}

std::string RegExp::Replace(std::string_view text, std::string_view replacement) {
  std::string out;
  size_t copied = 0;
  Scan(text, global_, [&](const size_t* ovector, uint32_t groupCount) {
    out.append(text.substr(copied, ovector[0] - copied));
    AppendExpanded(out, replacement, text, ovector, groupCount);
    // The next gap copy starts after this match; whatever follows the last match is appended after
    // Scan.
    copied = ovector[1];
  });
  out.append(text.substr(copied));
  return out;
}

std::string RegExp::Replace(std::string_view text, Object& function) {
  std::string out;
  size_t copied = 0, countedBytes = 0, countedChars = 0;
  // The extra reference keeps the function alive for the whole scan, even if a call drops every
  // other reference.
  Ref<Object> keepAlive(&function);
  Scan(text, global_, [&](const size_t* ovector, uint32_t groupCount) {
    countedChars += utf8::CharCount(text.substr(countedBytes, ovector[0] - countedBytes));
    countedBytes = ovector[0];
    std::vector<Variant> args;
    args.reserve(groupCount + 3);
    args.emplace_back(Group(text, ovector, 0));
    // The arguments are the match, then each group (Empty if unset), then the character index and
    // the whole text.
    for (Variant& g : GroupValues(text, ovector, groupCount)) args.push_back(std::move(g));
    args.emplace_back(ToIndex(countedChars));
    args.emplace_back(text);
    // The callback may run anything, even another search with this object:
    // take what is needed from the match data before calling it.
    const size_t matchStart = ovector[0], matchEnd = ovector[1];
    Variant result;
    function.Invoke(kDispIdValue, InvokeKind::GetOrMethod, args, result);
    // Uses the bounds taken before the call, since the callback may already have overwritten the
    // ovector.
    out.append(text.substr(copied, matchStart - copied));
    out += result.ToString();
    copied = matchEnd;
  });
  out.append(text.substr(copied));
  return out;
}

std::string RegExp::QuotePattern(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Example: "a.b" becomes "a\.b". The slash is escaped too; PCRE2 reads an escaped slash as a
    // slash.
    if (std::string_view("\\^$.|?*+()[]{}/").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

std::string RegExp::QuoteReplacement(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Example: "$1" becomes "$$1", which AppendExpanded turns back into "$1".
    if (c == '$') out += '$';
    out += c;
  }
  return out;
}

const ClassInfo* RegExp::Class() const {
  static const ClassInfo info = ClassBuilder<RegExp>("IRegExp2")
                                    .Property("Pattern", Getter(&RegExp::Pattern), Setter(&RegExp::Pattern))
                                    .Property("IgnoreCase", Getter(&RegExp::IgnoreCase), Setter(&RegExp::IgnoreCase))
                                    .Property("Global", Getter(&RegExp::Global), Setter(&RegExp::Global))
                                    .Property("Multiline", Getter(&RegExp::Multiline), Setter(&RegExp::Multiline))
                                    .Method("Execute", &RegExp::Execute)
                                    .Method("Test", &RegExp::Test)
                                    .Method("Replace",
                                            [](RegExp& r, Args a) {
                                              const std::string text = a[0].ToString();
                                              const Variant& replacement = a[1];
                                              // An object other than Nothing takes the callback
                                              // form; any other value, Nothing included, becomes
                                              // replacement text.
                                              if (replacement.IsObject() && !replacement.IsNothing()) {
                                                return Variant(r.Replace(text, *replacement.AsObject()));
                                              }
                                              // A Boolean replacement is its number: True inserts "-1".
                                              if (replacement.IsBoolean())
                                                return Variant(r.Replace(text, replacement.AsBool() ? "-1" : "0"));
                                              return Variant(r.Replace(text, replacement.ToString()));
                                            },
                                            {2, 2})
                                    .Build();
  return &info;
}

void RegisterRegExpClass() {
  // The factory makes a new RegExp for each CreateObject call, with all flags false and an empty
  // pattern.
  RegisterClass("VBScript.RegExp", [] { return Ref<Object>(new RegExp); });
}

}  // namespace qd
