// The global table of a script module: every name known at module level (variables,
// constants, procedures, classes, objects added by the host) with its value. Compiled
// code refers to entries by index; entries never move once created.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/automation/variant.h"
#include "platform/vbscript/ast.h"

namespace qd::vbs {

struct Global {
  std::string name;
  Variant value;
  const ProcDecl* proc = nullptr;  // a Sub or Function of the module
  const ClassDecl* cls = nullptr;  // a Class of the module
  bool declared = false;           // Dim'ed, assigned, a procedure, or added by the host
  bool isConst = false;
  bool isHostObject = false;  // AddObject: its members are visible as globals too
};

struct Module {
  std::string name = "Global";
  bool optionExplicit = false;
  std::deque<Global> globals;
  std::unordered_map<std::string, int> index;  // lower-case name -> entry
  std::vector<int> hostObjects;                // entries added with their members visible
  std::vector<std::shared_ptr<Unit>> units;    // code kept alive for the compiled tree

  // Entry of a name, or -1.
  int find(std::string_view name) const;
  // Entry of a name, created (undeclared) when missing.
  int intern(std::string_view name);
};

std::string lowerAscii(std::string_view s);

}  // namespace qd::vbs
