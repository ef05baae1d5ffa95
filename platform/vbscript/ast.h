// Syntax tree of a script unit. The parser builds it; the compiler then resolves every
// name to a slot (local, global, class member, built-in) in the `ref` fields, and the
// interpreter runs the resolved tree without looking at names again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/variant.h"
#include "platform/vbscript/node_list.h"

namespace qd::vbs {

struct Builtin;
struct ProcDecl;
struct ClassDecl;

enum class ExprKind : uint8_t {
  Literal,  // constant value
  Name,     // a name without arguments
  Member,   // object.name (object null: the innermost With object)
  Call,     // target(args): call, array index or default member
  Unary,
  Binary,
  Paren,    // (expr): kept so that (variable) passes by value
  Missing,  // an omitted argument
  New,      // New ClassName
  Me,
};

enum class Op : uint8_t {
  Neg,
  Not,
  Add,
  Sub,
  Mul,
  Div,
  IntDiv,
  Mod,
  Pow,
  Concat,
  Eq,
  Ne,
  Lt,
  Gt,
  Le,
  Ge,
  Is,
  And,
  Or,
  Xor,
  Eqv,
  Imp,
};

// Where a name lives, decided at compile time.
enum class RefKind : uint8_t {
  Unresolved,
  Local,    // frame slot
  Global,   // module table entry
  Field,    // variable of the class instance (Me)
  Method,   // procedure of the class (called on Me)
  Builtin,  // built-in function or constant
  Class,    // name of a script class (New)
};

struct Place {
  RefKind kind = RefKind::Unresolved;
  int index = 0;  // slot, module entry or class member
  // One or the other, by kind (name nodes are many: the pointers share their place).
  union {
    const Builtin* builtin = nullptr;  // for RefKind::Builtin
    struct Global* global;             // for RefKind::Global and Class: the module entry (entries never move)
  };
};

// How a member call site reaches the member it cached (for objects with the cached key):
// through Object::Invoke, straight through the class's member table (a C++ object), or
// as a member of an object of a script class.
enum class SiteKind : uint8_t { Invoke, ClassTable, Script };

struct Expr;
using ExprPtr = std::unique_ptr<Expr>;

// The evaluators of an operator node of a numeric tree (in whole numbers, in Doubles),
// chosen by the interpreter for the node's operator and the kinds of its operands when
// the node first runs.
struct Whole;
struct Real;
struct Frame;
class Interpreter;
struct NumberFns {
  Whole (*whole)(Interpreter&, const Expr&, Frame&);
  Real (*real)(Interpreter&, const Expr&, Frame&);
};

struct Expr {
  ExprKind kind;
  Op op = Op::Add;
  int line = 0;
  int col = 0;
  bool argsInParens = false;  // Call: the arguments were written in parentheses
  uint8_t compareFlags = 0;   // Binary comparison: which side is a literal (qd::CompareFlags)
  bool pureRight = false;     // Binary: evaluating the right side cannot change a variable
  bool numeric = false;       // Binary/Unary: only arithmetic and comparisons over number
                              // literals and variables below (tried on the numeric path)
  bool whole = false;         // numeric, without `/` or a Double literal below: tried as
                              // whole numbers (Integer, Long) first
  // Member: how the member the site cached is reached.
  SiteKind siteKind = SiteKind::Invoke;
  std::string name;           // Name, Member, New
  Variant value;              // Literal
  ExprPtr a;                  // Unary operand, Binary left, Member object, Call target, Paren inner
  ExprPtr b;                  // Binary right
  std::vector<ExprPtr> args;  // Call arguments
  Place ref;                  // Name: resolved place
  union {
    // Member call sites remember the last (object type, member id) pair.
    const void* cacheType = nullptr;
    // A numeric Unary or Binary node: its evaluators, once it has run.
    const NumberFns* numberFns;
  };
  int cacheId = 0;

  Expr(ExprKind k, int line, int col) : kind(k), line(line), col(col) {}
  ~Expr();
  Expr(const Expr&) = delete;
  Expr& operator=(const Expr&) = delete;
};

// A chain of 100,000 operators is a tree as deep: its nodes are freed from a list,
// not by recursion.
inline Expr::~Expr() {
  if (!a && !b && args.empty()) return;
  std::vector<ExprPtr> pending;
  auto takeChildren = [&pending](Expr& e) {
    if (e.a) pending.push_back(std::move(e.a));
    if (e.b) pending.push_back(std::move(e.b));
    for (auto& arg : e.args) pending.push_back(std::move(arg));
    e.args.clear();
  };
  takeChildren(*this);
  while (!pending.empty()) {
    ExprPtr e = std::move(pending.back());
    pending.pop_back();
    takeChildren(*e);
  }
}

enum class StmtKind : uint8_t {
  Assign,  // target = value
  Set,     // Set target = value
  Call,    // expression evaluated for its effect
  Dim,     // declarations with optional array bounds
  ReDim,
  Erase,
  Const,
  If,
  Select,
  For,
  ForEach,
  Do,
  With,
  Exit,
  OnErrorResumeNext,
  OnErrorGoto0,
  Nop,
};

enum class DoKind : uint8_t { Forever, WhileBefore, UntilBefore, WhileAfter, UntilAfter };
enum class ExitKind : uint8_t { Do, For, Function, Sub, Property };

struct Stmt;
using StmtPtr = std::unique_ptr<Stmt>;
using Block = std::vector<StmtPtr>;

struct DimItem {
  std::string name;
  int line = 0;
  int col = 0;
  bool isArray = false;         // declared with parentheses
  std::vector<ExprPtr> bounds;  // upper bounds (Dim, ReDim)
  ExprPtr target;               // ReDim/Erase: the variable as a Name expression
  ExprPtr value;                // Const
  Place ref;
};

// A script has one per line: the lists take a pointer each (NodeList), not a vector.
struct Stmt {
  StmtKind kind;
  bool preserve = false;  // ReDim Preserve
  DoKind doKind = DoKind::Forever;
  ExitKind exitKind = ExitKind::Do;
  int line = 0;
  int col = 0;
  int withSlot = 0;         // With: local slot holding the object
  ExprPtr target;           // Assign/Set target, Call expression, For variable, With object, Select subject
  ExprPtr value;            // Assign value, For start, ForEach collection, Do condition
  ExprPtr limit;            // For end
  ExprPtr step;             // For step
  NodeList<DimItem> items;  // Dim, ReDim, Erase, Const
  NodeList<ExprPtr> conds;  // If conditions
  NodeList<std::vector<ExprPtr>> cases;  // Select: values of each Case (empty: Case Else)
  NodeList<Block> blocks;                // bodies: If branches (+ Else), Select cases, loop body
  // Assign of the form v = v & a & b ...: the parts after v, in order, when reading them
  // runs no code (literals, variables and operators on them). Filled by the compiler.
  NodeList<const Expr*> appendParts;

  Stmt(StmtKind k, int line, int col) : kind(k), line(line), col(col) {}
};

enum class ProcKind : uint8_t { Sub, Function, PropertyGet, PropertyLet, PropertySet };

// Frees a procedure's compiled body (compiled_code.h) where its type is known.
struct CompiledCode;
struct CompiledCodeDeleter {
  void operator()(const CompiledCode* code) const;
};

struct Param {
  std::string name;
  bool byVal = false;
  bool isArray = false;
};

struct ProcDecl {
  std::string name;
  ProcKind kind = ProcKind::Sub;
  bool isPublic = true;
  bool isDefault = false;
  mutable bool compileTried = false;  // the interpreter tried to compile the body (code below)
  int line = 0;
  int col = 0;
  std::vector<Param> params;
  Block body;
  // Filled by the compiler: frame size and names of every slot (parameters first, then
  // the function's own result slot for Functions and Property Get, then locals).
  int frameSize = 0;
  int resultSlot = -1;
  std::vector<std::string> slotNames;
  // Names the body uses without declaring them: a local of each call, unless a module
  // variable of that name exists when the call starts (then the slot refers to it).
  struct ImplicitName {
    int slot;
    struct Global* global;
  };
  std::vector<ImplicitName> implicitNames;
  ClassDecl* owner = nullptr;
  // The compiled body (compiled_code.h), made by the interpreter at the first call; null
  // when the body runs on the tree walker.
  mutable std::unique_ptr<const struct CompiledCode, CompiledCodeDeleter> code;
};

struct FieldDecl {
  std::string name;
  bool isPublic = true;
  bool isArray = false;
  std::vector<ExprPtr> bounds;
};

// A public or private name of a class: a field, or procedures (a Sub or Function,
// or up to three Property procedures sharing the name).
struct ClassMember {
  std::string name;
  bool isPublic = true;
  int field = -1;                    // index into ClassDecl::fields
  const ProcDecl* method = nullptr;  // Sub or Function
  const ProcDecl* get = nullptr;
  const ProcDecl* let = nullptr;
  const ProcDecl* set = nullptr;
};

struct ClassDecl {
  std::string name;
  int line = 0;
  int col = 0;
  std::vector<FieldDecl> fields;
  std::vector<std::unique_ptr<ProcDecl>> procs;
  // Filled by the compiler.
  std::vector<ClassMember> members;  // member index + 1 is its dispatch id
  int defaultMember = -1;
  const ProcDecl* initialize = nullptr;
  const ProcDecl* terminate = nullptr;
  std::weak_ptr<const struct Unit> unit;  // kept alive by every instance
  int findMember(std::string_view name) const;
};

// One piece of source added to a module: its code outside procedures, its procedures
// and classes.
struct Unit {
  bool optionExplicit = false;
  Block code;
  std::vector<std::unique_ptr<ProcDecl>> procs;
  std::vector<std::unique_ptr<ClassDecl>> classes;
  int frameSize = 0;  // slots of With objects and For Each state used by the top-level code
  // Code run by Execute inside a procedure: the name of each slot past the procedure's
  // own (a variable that lives on in the procedure's call), empty for temporaries.
  std::vector<std::string> slotNames;
};

}  // namespace qd::vbs
