#pragma once
// VBScript's regular-expression object ("VBScript.RegExp") on PCRE2.
//
//   qd::RegExp re;
//   re.Pattern("<ValOfField>(.*)</ValOfField>");
//   re.Global(true);
//   re.IgnoreCase(true);
//   qd::Ref<qd::MatchCollection> matches = re.Execute(text);  // keep it while iterating
//   for (const qd::Ref<qd::Match>& m : *matches) use(m->SubMatches().Group(0));
//   std::string s = re.Replace(text, "[$1]");
//
// Scripts reach the same objects late-bound: RegExp (TypeName "IRegExp2"),
// the Matches collection ("IMatchCollection2": Count, Item default, For Each),
// Match ("IMatch2": Value default, FirstIndex, Length, SubMatches) and
// SubMatches ("ISubMatches": Count, Item default, For Each).
//
// Text is UTF-8; FirstIndex and Length count characters. A Global search
// that finds an empty match goes on one character further. The pattern is
// compiled on first use and kept until Pattern, IgnoreCase or Multiline
// change; a bad pattern raises 5017 (or 5018-5021) from Test, Execute or
// Replace, source "Microsoft VBScript runtime error".

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/object.h"

namespace qd {

// The groups of one match, in pattern order.
class SubMatchCollection : public Object {
 public:
  explicit SubMatchCollection(std::vector<Variant> groups) : groups_(std::move(groups)) {}
  const ClassInfo* Class() const override;
  Ref<Enumerator> NewEnum() override;

  int32_t Count() const noexcept { return static_cast<int32_t>(groups_.size()); }
  // Group i (0-based): its text, or Empty when it took no part in the match. Raises 5 out of range.
  const Variant& Item(int32_t i) const;
  // Group i as text; nullopt when it took no part in the match. Raises 5 out of range.
  std::optional<std::string_view> Group(int32_t i) const;

 private:
  std::vector<Variant> groups_;
};

class Match : public Object {
 public:
  Match(std::string value, int32_t firstIndex, int32_t length, Ref<SubMatchCollection> subMatches)
      : value_(std::move(value)), firstIndex_(firstIndex), length_(length), subMatches_(std::move(subMatches)) {}
  const ClassInfo* Class() const override;

  const std::string& Value() const noexcept { return value_; }
  int32_t FirstIndex() const noexcept { return firstIndex_; }  // characters, 0-based
  int32_t Length() const noexcept { return length_; }          // characters
  const SubMatchCollection& SubMatches() const noexcept { return *subMatches_; }
  const Ref<SubMatchCollection>& SubMatchesRef() const noexcept { return subMatches_; }

 private:
  std::string value_;
  int32_t firstIndex_;
  int32_t length_;
  Ref<SubMatchCollection> subMatches_;
};

class MatchCollection : public Object {
 public:
  explicit MatchCollection(std::vector<Ref<Match>> matches) : matches_(std::move(matches)) {}
  const ClassInfo* Class() const override;
  Ref<Enumerator> NewEnum() override;

  int32_t Count() const noexcept { return static_cast<int32_t>(matches_.size()); }
  // Match i (0-based); raises 5 out of range.
  const Ref<Match>& Item(int32_t i) const;
  auto begin() const noexcept { return matches_.begin(); }
  auto end() const noexcept { return matches_.end(); }

 private:
  std::vector<Ref<Match>> matches_;
};

class RegExp : public Object {
 public:
  RegExp();
  ~RegExp() override;
  const ClassInfo* Class() const override;

  const std::string& Pattern() const noexcept { return pattern_; }
  void Pattern(std::string_view pattern);
  bool Global() const noexcept { return global_; }
  void Global(bool on) noexcept { global_ = on; }
  bool IgnoreCase() const noexcept { return ignoreCase_; }
  void IgnoreCase(bool on);
  bool Multiline() const noexcept { return multiline_; }
  void Multiline(bool on);

  // True when the pattern matches anywhere in text (Global makes no difference).
  bool Test(std::string_view text);
  // Every match (Global) or the first one.
  Ref<MatchCollection> Execute(std::string_view text);
  // Replaces every match (Global) or the first one. In the replacement, $1..$99
  // stand for a group, $& the match, $` the text before it, $' the text after
  // it, $$ a dollar sign; any other $ is itself.
  std::string Replace(std::string_view text, std::string_view replacement);
  // Replaces each match by what function's default member returns when called
  // with (match, group 1, ..., group n, first index, text).
  std::string Replace(std::string_view text, Object& function);

  // The pattern that matches text literally.
  static std::string QuotePattern(std::string_view text);
  // The replacement that inserts text literally ($ doubled).
  static std::string QuoteReplacement(std::string_view text);

 private:
  struct Compiled;
  // The compiled pattern, compiling it first when needed (raises 5017-5021).
  std::shared_ptr<Compiled> CompiledPattern();
  // Calls onMatch(ovector, groupCount) for every match, or the first one only,
  // in order; ovector holds byte offsets as PCRE2 gives them.
  template <class OnMatch>
  void Scan(std::string_view text, bool all, OnMatch&& onMatch);

  std::string pattern_;
  bool global_ = false;
  bool ignoreCase_ = false;
  bool multiline_ = false;
  // Null until used after a change. Shared so that a search keeps its pattern
  // even when a Replace callback changes the object.
  std::shared_ptr<Compiled> compiled_;
};

// Makes "VBScript.RegExp" creatable through CreateObject. Idempotent.
void RegisterRegExpClass();

}  // namespace qd
