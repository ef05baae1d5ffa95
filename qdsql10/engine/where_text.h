#pragma once
// The text of a WHERE clause as conditions are added: groups open lazily (a
// group whose conditions all drop out leaves nothing), a connector is written
// only when another condition follows it, after the groups that close in
// between; groups still open at the end are closed.

#include <cstdint>
#include <string>
#include <vector>

namespace qd {

class WhereText {
 public:
  // A group opened by the expression at position index (emitted lazily).
  void Open(size_t index) { groups_.push_back({index, false}); }
  // Closes the innermost group; nothing when none is open.
  void Close() {
    ++steps_;
    if (groups_.empty()) return;
    if (groups_.back().emitted) {
      text_ += " )";
      afterClose_ = true;
    }
    groups_.pop_back();
  }
  void Condition(size_t index, const std::string& sql, const std::string& connector) {
    if (!pending_.empty()) text_ += (afterClose_ ? " " : "") + pending_;
    for (Group& group : groups_)
      if (!group.emitted) {
        text_ += group.opener == 0 ? "( " : " ( ";
        group.emitted = true;
      }
    text_ += (index == 0 ? "" : " ") + sql + " ";
    pending_ = connector;
    afterClose_ = false;
  }
  // Closes the groups a drop from previousLevel to level ends: one per level,
  // never more than are open (levels are any 32-bit numbers).
  void CloseLevels(int32_t previousLevel, int32_t level) {
    for (int64_t drop = int64_t{previousLevel} - level; drop > 0 && !groups_.empty(); --drop) Close();
  }
  std::string Finish() {
    while (!groups_.empty()) Close();
    return text_;
  }
  const std::string& Text() const { return text_; }
  // How many times a group was closed (or asked to close): the work done.
  int64_t Steps() const { return steps_; }

 private:
  struct Group {
    size_t opener;
    bool emitted;
  };
  std::vector<Group> groups_;
  std::string text_, pending_;
  bool afterClose_ = false;
  int64_t steps_ = 0;
};

}  // namespace qd
