/*
 * Resolves the names in a parsed unit and marks its nodes for the interpreter. Each Name gets a
 * reference: a frame slot, a class field or method, a module global or a builtin. Constants fold
 * into literals, and operator nodes get the flags the fast paths read (numeric, whole, pureRight,
 * compare flags, append parts). Compiler::unit declares classes, procedures and module-level
 * Dim/Const before it walks any code, then compiles the top-level code and each procedure body
 * with a Scope that numbers slots and tracks the frame size. Eval and Execute code compiled inside
 * a running procedure adopts that procedure's slots, so its own new slots follow them. Module
 * globals are keyed by lower-cased name, so every lookup ignores ASCII case.
 */
#include "platform/vbscript/compiler.h"

#include <unordered_map>
#include <unordered_set>

#include "platform/automation/object.h"
#include "platform/vbscript/builtins.h"
#include "platform/vbscript/errors.h"

namespace qd::vbs {

// A linear search that ignores ASCII case; it returns the first match, or -1 when no member has
// the name.
int ClassDecl::findMember(std::string_view n) const {
  for (size_t i = 0; i < members.size(); ++i)
    if (EqualsAsciiNoCase(members[i].name, n)) return static_cast<int>(i);
  return -1;
}

// Only A to Z change, other bytes stay as they are: "MyVar" becomes "myvar". Every name map is
// keyed by this form.
std::string lowerAscii(std::string_view s) {
  std::string out(s);
  for (auto& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Lookup only: unlike intern, an unknown name gives -1 and adds nothing.
int Module::find(std::string_view n) const {
  auto it = index.find(lowerAscii(n));
  return it == index.end() ? -1 : it->second;
}

// Any case variant returns the existing index. A new entry keeps the spelling first seen, so after
// "Foo" and then "FOO" both give the same index and the name stays "Foo".
int Module::intern(std::string_view n) {
  std::string key = lowerAscii(n);
  auto it = index.find(key);
  if (it != index.end()) return it->second;
  Global g;
  g.name = std::string(n);
  globals.push_back(std::move(g));
  int i = static_cast<int>(globals.size() - 1);
  index.emplace(std::move(key), i);
  return i;
}

namespace {

bool isComparison(Op op) {
  return op == Op::Eq || op == Op::Ne || op == Op::Lt || op == Op::Gt || op == Op::Le || op == Op::Ge;
}

// One instance compiles one unit or expression against the module. exprDepth_ counts the nesting
// of expr calls in progress.
class Compiler {
 public:
  Compiler(Module& m, bool optionExplicit) : m_(m), explicit_(optionExplicit) {}

  void unit(Unit& u) {
    // Classes and procedures first: code anywhere in the unit may use them.
    for (auto& cls : u.classes) declareClass(*cls);
    // A procedure may take the name of a global that is undeclared or that is already a procedure,
    // class or host object; any other declared global is a redefinition.
    for (auto& proc : u.procs) {
      int g = m_.intern(proc->name);
      Global& entry = m_.globals[g];
      if (!entry.proc && entry.declared && !entry.cls && !entry.isHostObject)
        throw SyntaxError(kNameRedefined, proc->line, proc->col);
      entry.proc = proc.get();  // a later definition replaces an earlier one
      // A procedure replaces a class of the same name.
      entry.cls = nullptr;
      entry.declared = true;
    }
    // Module-level declarations, wherever they sit in the top-level code.
    std::unordered_set<std::string> dimmed;
    // Runs before any code is compiled, so a Dim that appears after a use, or that sits inside a
    // top-level If, still makes the name a declared global.
    declareGlobals(u.code, dimmed);

    // This scope has no procedure, so hasLocals is false: unknown names here become module
    // globals, never slots.
    Scope top;
    top.frameSize = &u.frameSize;
    block(u.code, top);
    // Procedure bodies are compiled after the top-level code, against globals that are fully
    // declared by then.
    for (auto& proc : u.procs) procedure(*proc, nullptr);
    for (auto& cls : u.classes)
      for (auto& proc : cls->procs) procedure(*proc, cls.get());
  }

  // An expression for Eval; inside a procedure it sees the procedure's variables, then
  // those Execute created in the call (`extra`, in the slots after the procedure's).
  void expression(Expr& e, const ProcDecl* frameOf, ClassDecl* cls, const std::vector<std::string>& extra) {
    Scope top;
    // The computed frame size lands in this local and is dropped. Without frameOf there are no
    // slots at all, and every name resolves at module level.
    int frame = 0;
    top.frameSize = &frame;
    top.cls = cls;
    if (frameOf) {
      adoptFrame(top, *frameOf);
      // The extra names get slots in the order given, right after the procedure's own slots.
      for (const auto& name : extra) top.slots.emplace(lowerAscii(name), top.newSlot());
    }
    expr(e, top);
  }

  // Code run by Execute inside a procedure: it sees the procedure's variables (and those
  // earlier Execute code created in the same call, named in `extra`); a name it declares
  // or assigns that exists nowhere becomes such a variable too. Its procedures and
  // classes are the module's.
  void unitInFrame(Unit& u, const ProcDecl& frameOf, ClassDecl* cls, const std::vector<std::string>& extra) {
    for (auto& c : u.classes) declareClass(*c);
    for (auto& proc : u.procs) {
      Global& entry = m_.globals[m_.intern(proc->name)];
      // Unlike unit(), no redefinition check is made here; the procedure simply takes over the
      // name.
      entry.proc = proc.get();
      entry.cls = nullptr;
      entry.declared = true;
    }
    Scope sc;
    sc.cls = cls;
    sc.frameLocals = true;
    // Starts at the procedure's frame size, so slots that this code creates extend the frame.
    u.frameSize = frameOf.frameSize;
    sc.frameSize = &u.frameSize;
    sc.slotNames = &u.slotNames;
    adoptFrame(sc, frameOf);
    // The procedure's own slots get blank names here; only the names this code adds are recorded.
    u.slotNames.assign(frameOf.frameSize, std::string());
    for (const auto& name : extra) sc.slots.emplace(lowerAscii(name), sc.newNamedSlot(name));
    declareLocals(u.code, sc);
    block(u.code, sc);
    // Slots without names (such as With slots) still get an entry, so the vector matches the frame
    // size.
    u.slotNames.resize(u.frameSize);
    for (auto& proc : u.procs) procedure(*proc, nullptr);
    for (auto& c : u.classes)
      for (auto& proc : c->procs) procedure(*proc, c.get());
  }

 private:
  // Compile-time state of one body: name-to-slot and local-constant maps, the stack of enclosing
  // With slots, and the frame size to raise.
  struct Scope {
    ProcDecl* proc = nullptr;
    ClassDecl* cls = nullptr;
    bool frameLocals = false;                       // Execute code inside a procedure
    std::vector<std::string>* slotNames = nullptr;  // names of the slots (procedure or Execute code)
    std::unordered_map<std::string, int> slots;
    std::unordered_map<std::string, Variant> consts;
    std::vector<int> withSlots;
    int* frameSize = nullptr;
    int nextSlot = 0;

    // frameSize holds the high-water mark: with nextSlot at 3 this returns 3 and raises the size
    // to at least 4. Slots are never reused, even after a With ends.
    int newSlot() {
      int s = nextSlot++;
      if (nextSlot > *frameSize) *frameSize = nextSlot;
      return s;
    }
    // Needs slotNames to be set. Only procedure and Execute scopes call it, through declareLocals
    // and implicit locals.
    int newNamedSlot(const std::string& name) {
      int slot = newSlot();
      if (slotNames->size() <= static_cast<size_t>(slot)) slotNames->resize(slot + 1);
      (*slotNames)[slot] = name;
      return slot;
    }
    // Procedure code, or Execute code inside a procedure: new names are local.
    bool hasLocals() const { return proc || frameLocals; }
  };

  // The slots of a running procedure, seen by code compiled into its frame.
  static void adoptFrame(Scope& sc, const ProcDecl& proc) {
    // Slots with blank names (a Sub's result slot, With slots) stay invisible to the adopted code.
    for (size_t i = 0; i < proc.slotNames.size(); ++i)
      if (!proc.slotNames[i].empty()) sc.slots.emplace(lowerAscii(proc.slotNames[i]), static_cast<int>(i));
    sc.nextSlot = proc.frameSize;
    if (*sc.frameSize < sc.nextSlot) *sc.frameSize = sc.nextSlot;
  }

  void declareClass(ClassDecl& cls) {
    int g = m_.intern(cls.name);
    Global& entry = m_.globals[g];
    // A class name may reuse only a global that is undeclared or already a class; the later class
    // then replaces the earlier one.
    if (entry.declared && !entry.cls) throw SyntaxError(kNameRedefined, cls.line, cls.col);
    entry.cls = &cls;
    entry.declared = true;
    // Members are rebuilt from scratch, so compiling the class a second time leaves no stale
    // entries.
    cls.members.clear();
    // A name may be shared only among Property Get, Let and Set. Repeating a field or method name,
    // or mixing it with a property, throws here. Two procedures of the same property kind are
    // caught at the *place check below.
    auto memberFor = [&](const std::string& name, bool isPublic, int line, int col, bool isProperty) -> ClassMember& {
      int i = cls.findMember(name);
      if (i >= 0) {
        ClassMember& existing = cls.members[i];
        if (!isProperty || existing.field >= 0 || existing.method) throw SyntaxError(kNameRedefined, line, col);
        return existing;
      }
      ClassMember member;
      member.name = name;
      member.isPublic = isPublic;
      cls.members.push_back(std::move(member));
      return cls.members.back();
    };
    for (size_t f = 0; f < cls.fields.size(); ++f) {
      // Fields have no position of their own, so an error on a field points at the class.
      ClassMember& member = memberFor(cls.fields[f].name, cls.fields[f].isPublic, cls.line, cls.col, false);
      member.field = static_cast<int>(f);
    }
    for (auto& proc : cls.procs) {
      bool isProperty = proc->kind == ProcKind::PropertyGet || proc->kind == ProcKind::PropertyLet ||
                        proc->kind == ProcKind::PropertySet;
      ClassMember& member = memberFor(proc->name, proc->isPublic, proc->line, proc->col, isProperty);
      const ProcDecl** place = nullptr;
      switch (proc->kind) {
        case ProcKind::Sub:
        case ProcKind::Function: place = &member.method; break;
        case ProcKind::PropertyGet: place = &member.get; break;
        case ProcKind::PropertyLet: place = &member.let; break;
        case ProcKind::PropertySet: place = &member.set; break;
      }
      if (*place) throw SyntaxError(kNameRedefined, proc->line, proc->col);
      *place = proc.get();
      // Stores the member index, found again after the member was created or merged.
      if (proc->isDefault) cls.defaultMember = cls.findMember(proc->name);
      if (EqualsAsciiNoCase(proc->name, "Class_Initialize") && proc->kind == ProcKind::Sub) {
        if (!proc->params.empty()) throw SyntaxError(kInitTermArgs, proc->line, proc->col);
        cls.initialize = proc.get();
      }
      if (EqualsAsciiNoCase(proc->name, "Class_Terminate") && proc->kind == ProcKind::Sub) {
        if (!proc->params.empty()) throw SyntaxError(kInitTermArgs, proc->line, proc->col);
        cls.terminate = proc.get();
      }
    }
  }

  // Recurses into nested blocks. dimmed only catches duplicates within this unit; against earlier
  // units, only procedures, classes and constants clash.
  void declareGlobals(Block& code, std::unordered_set<std::string>& dimmed) {
    for (auto& s : code) {
      if (s->kind == StmtKind::Dim) {
        for (auto& item : s->items) {
          std::string key = lowerAscii(item.name);
          int g = m_.intern(item.name);
          Global& entry = m_.globals[g];
          if (!dimmed.insert(key).second || entry.proc || entry.cls || entry.isConst)
            throw SyntaxError(kNameRedefined, item.line, item.col);
          entry.declared = true;
        }
      } else if (s->kind == StmtKind::Const) {
        for (auto& item : s->items) {
          std::string key = lowerAscii(item.name);
          int g = m_.intern(item.name);
          Global& entry = m_.globals[g];
          if (!dimmed.insert(key).second || entry.proc || entry.cls)
            throw SyntaxError(kNameRedefined, item.line, item.col);
          entry.declared = true;
          entry.isConst = true;
          // The constant's value is copied from the item's value node at declaration time.
          entry.value = item.value->value;
        }
      }
      for (auto& b : s->blocks) declareGlobals(b, dimmed);
    }
  }

  // Hoists every Dim and Const of the body, nested blocks included, before any statement compiles.
  // A use that comes before its Dim in the text still reaches the slot. Constants take no slot.
  void declareLocals(Block& code, Scope& sc) {
    for (auto& s : code) {
      if (s->kind == StmtKind::Dim || s->kind == StmtKind::Const) {
        for (auto& item : s->items) {
          std::string key = lowerAscii(item.name);
          if (sc.slots.count(key) || sc.consts.count(key)) throw SyntaxError(kNameRedefined, item.line, item.col);
          if (s->kind == StmtKind::Const) sc.consts.emplace(key, item.value->value);
          else sc.slots.emplace(key, sc.newNamedSlot(item.name));
        }
      }
      for (auto& b : s->blocks) declareLocals(b, sc);
    }
  }

  // Slot layout: the parameters first, then the result slot, then locals and With slots. For
  // Function F(a, b), a is 0, b is 1, and slot 2 is the result, named F. A Sub's result slot is
  // left unnamed, so no name reaches it.
  void procedure(ProcDecl& proc, ClassDecl* cls) {
    Scope sc;
    sc.proc = &proc;
    sc.cls = cls;
    proc.frameSize = 0;
    sc.frameSize = &proc.frameSize;
    sc.slotNames = &proc.slotNames;
    proc.slotNames.clear();
    proc.implicitNames.clear();
    for (auto& p : proc.params) {
      int slot = sc.newSlot();
      sc.slots.emplace(lowerAscii(p.name), slot);
      proc.slotNames.push_back(p.name);
    }
    proc.resultSlot = sc.newSlot();
    bool hasResult = proc.kind == ProcKind::Function || proc.kind == ProcKind::PropertyGet;
    proc.slotNames.push_back(hasResult ? proc.name : std::string());
    if (hasResult) sc.slots.emplace(lowerAscii(proc.name), proc.resultSlot);
    declareLocals(proc.body, sc);
    block(proc.body, sc);
    // Slots that were added without names (With slots, for example) get blank entries here.
    proc.slotNames.resize(proc.frameSize);
  }

  void block(Block& b, Scope& sc) {
    for (auto& s : b) stmt(*s, sc);
  }

  void stmt(Stmt& s, Scope& sc) {
    switch (s.kind) {
      case StmtKind::With: {
        // The target is compiled before the With slot exists, so it cannot read that slot. Member
        // nodes without an object inside the block use the innermost slot.
        expr(*s.target, sc);
        s.withSlot = sc.newSlot();
        sc.withSlots.push_back(s.withSlot);
        block(s.blocks[0], sc);
        sc.withSlots.pop_back();
        return;
      }
      case StmtKind::Dim:
        for (auto& item : s.items) {
          // A Name node is made for each item so it resolves exactly like a use of the name; a
          // Dim'd local resolves to its hoisted slot.
          auto e = std::make_unique<Expr>(ExprKind::Name, item.line, item.col);
          e->name = item.name;
          name(*e, sc);
          item.ref = e->ref;
          item.target = std::move(e);
        }
        return;
      case StmtKind::ReDim:
      case StmtKind::Erase:
        for (auto& item : s.items) {
          auto e = std::make_unique<Expr>(ExprKind::Name, item.line, item.col);
          e->name = item.name;
          name(*e, sc);
          item.target = std::move(e);
          for (auto& bound : item.bounds) expr(*bound, sc);
        }
        return;
      case StmtKind::Const: return;
      case StmtKind::Call: {
        // A name called as a statement is a procedure, maybe one that Execute defines
        // later: an unknown one is the module's, not a new local variable.
        Expr* callee = s.target->kind == ExprKind::Call ? s.target->a.get() : s.target.get();
        // The procedure and frameLocals flags are cleared for just this lookup, so an unknown name
        // resolves (or is interned) as a module global rather than a new local. The arguments
        // still compile in the real scope. A name that is already a slot takes the general path
        // below.
        if (callee->kind == ExprKind::Name && !sc.slots.count(lowerAscii(callee->name))) {
          bool frameLocals = sc.frameLocals;
          ProcDecl* proc = sc.proc;
          sc.frameLocals = false;
          sc.proc = nullptr;
          name(*callee, sc);
          sc.frameLocals = frameLocals;
          sc.proc = proc;
          if (s.target->kind == ExprKind::Call)
            for (auto& arg : s.target->args) expr(*arg, sc);
          return;
        }
        break;
      }
      default: break;
    }
    // Sub-expressions compile in a fixed order: target, value, limit, step, conditions, case
    // values, then nested blocks.
    if (s.target) expr(*s.target, sc);
    if (s.value) expr(*s.value, sc);
    if (s.limit) expr(*s.limit, sc);
    if (s.step) expr(*s.step, sc);
    for (auto& c : s.conds) expr(*c, sc);
    for (auto& values : s.cases)
      for (auto& v : values) expr(*v, sc);
    for (auto& b : s.blocks) block(b, sc);
    // Runs last, because findAppend needs the references resolved above.
    if (s.kind == StmtKind::Assign) findAppend(s);
  }

  static bool numericOperator(Op op) {
    switch (op) {
      case Op::Add:
      case Op::Sub:
      case Op::Mul:
      case Op::Div:
      case Op::IntDiv:
      case Op::Mod:
      case Op::Eq:
      case Op::Ne:
      case Op::Lt:
      case Op::Gt:
      case Op::Le:
      case Op::Ge: return true;
      default: return false;
    }
  }

  // A number literal, a variable, or a numeric operator node: what the interpreter's
  // numeric path can read without calling anything.
  static bool numericOperand(const Expr& e) {
    switch (e.kind) {
      case ExprKind::Literal: {
        VarType t = e.value.Type();
        return t == VarType::Integer || t == VarType::Long || t == VarType::Double;
      }
      case ExprKind::Name: return isVariable(e);
      case ExprKind::Unary:
      case ExprKind::Binary: return e.numeric;
      case ExprKind::Call:  // an element of an array variable
        return isVariable(*e.a) && e.args.size() == 1 && numericOperand(*e.args[0]);
      default: return false;
    }
  }

  // An operand that can hold a whole number: an Integer or Long literal, a variable, an
  // array element or a whole-number operator node.
  static bool wholeOperand(const Expr& e) {
    switch (e.kind) {
      case ExprKind::Literal: {
        VarType t = e.value.Type();
        return t == VarType::Integer || t == VarType::Long;
      }
      case ExprKind::Unary:
      case ExprKind::Binary: return e.whole;
      default: return numericOperand(e);
    }
  }

  // A module global counts only when it is neither a procedure nor a class.
  static bool isVariable(const Expr& e) {
    return e.kind == ExprKind::Name &&
           (e.ref.kind == RefKind::Local || e.ref.kind == RefKind::Field ||
            (e.ref.kind == RefKind::Global && e.ref.global && !e.ref.global->proc && !e.ref.global->cls));
  }

  // Literals, variables and operators over them: evaluating them calls nothing, as long
  // as no variable among them holds an object (checked when the statement runs).
  static bool callsNothing(const Expr& e) {
    switch (e.kind) {
      case ExprKind::Literal: return true;
      case ExprKind::Name: return isVariable(e);
      case ExprKind::Unary: return callsNothing(*e.a);
      case ExprKind::Binary: return e.op != Op::Is && callsNothing(*e.a) && callsNothing(*e.b);
      default: return false;
    }
  }

  // v = v & a & b ... can append to v's text in place.
  static void findAppend(Stmt& s) {
    const Expr& target = *s.target;
    if (!isVariable(target)) return;
    std::vector<const Expr*> parts;
    const Expr* e = s.value.get();
    while (e->kind == ExprKind::Binary && e->op == Op::Concat) {
      if (!callsNothing(*e->b)) return;
      parts.push_back(e->b.get());
      e = e->a.get();
    }
    if (parts.empty() || e->kind != ExprKind::Name || e->ref.kind != target.ref.kind ||
        e->ref.index != target.ref.index)
      return;
    s.appendParts.assign(parts.rbegin(), parts.rend());
  }

  // Expressions deeper than this (a chain of thousands of operators) are refused like
  // deeply nested parentheses: running them would recurse as deep.
  static constexpr int kMaxExpressionDepth = 1000;

  void expr(Expr& e, Scope& sc) {
    struct Depth {
      int& d;
      ~Depth() { --d; }
    } depth{++exprDepth_};
    if (exprDepth_ > kMaxExpressionDepth) throw SyntaxError(1001, e.line, e.col);
    switch (e.kind) {
      case ExprKind::Literal:
      case ExprKind::Missing: return;
      case ExprKind::Me:
        if (!sc.cls) throw SyntaxError(kInvalidMe, e.line, e.col);
        return;
      case ExprKind::Name: name(e, sc); return;
      case ExprKind::Member:
        if (e.a) {
          expr(*e.a, sc);
        } else if (!sc.withSlots.empty()) {
          // Outside any With, the reference is left as it was.
          e.ref.kind = RefKind::Local;
          e.ref.index = sc.withSlots.back();
        }
        return;
      case ExprKind::Call:
        // Inside Function F, "F(x)" calls F again while a bare "F" is its result.
        if (e.a->kind == ExprKind::Name && sc.proc && !e.args.empty() && EqualsAsciiNoCase(e.a->name, sc.proc->name)) {
          // This scope has no slots and no procedure, so the name resolves to the module-level
          // procedure, not to the result slot.
          Scope outer;
          outer.cls = sc.cls;
          int dummy = 0;
          outer.frameSize = &dummy;
          name(*e.a, outer);
        } else {
          expr(*e.a, sc);
        }
        for (auto& arg : e.args) expr(*arg, sc);
        return;
      case ExprKind::Unary:
        stripParens(e.a);
        expr(*e.a, sc);
        // Only negation can be numeric; Not and other unary operators never are.
        e.numeric = e.op == Op::Neg && numericOperand(*e.a);
        e.whole = e.numeric && wholeOperand(*e.a);
        return;
      case ExprKind::Paren: expr(*e.a, sc); return;
      case ExprKind::Binary:
        stripParens(e.a);
        stripParens(e.b);
        expr(*e.a, sc);
        expr(*e.b, sc);
        // True when the right operand is a literal or a plain variable name (local, field, or a
        // global that is not a procedure).
        e.pureRight =
            e.b->kind == ExprKind::Literal ||
            (e.b->kind == ExprKind::Name && (e.b->ref.kind == RefKind::Local || e.b->ref.kind == RefKind::Field ||
                                             (e.b->ref.kind == RefKind::Global && !e.b->ref.global->proc)));
        if (isComparison(e.op)) {
          if (e.a->kind == ExprKind::Literal) e.compareFlags |= kLeftIsLiteral;
          if (e.b->kind == ExprKind::Literal) e.compareFlags |= kRightIsLiteral;
        }
        e.numeric = numericOperator(e.op) && numericOperand(*e.a) && numericOperand(*e.b);
        // Division is excluded because / does not give a whole number: a + 1 with a local a is
        // numeric and whole, while a / 2 is numeric only.
        e.whole = e.numeric && e.op != Op::Div && wholeOperand(*e.a) && wholeOperand(*e.b);
        return;
      case ExprKind::New:
        e.ref.kind = RefKind::Class;
        // The class name is interned even if nothing by that name is declared yet.
        e.ref.index = m_.intern(e.name);
        e.ref.global = &m_.globals[e.ref.index];
        return;
    }
  }

  // Parentheses around an operand only group: (x) passes by value as an argument, but
  // an operator reads its operands by value anyway, so the operator can read x directly.
  static void stripParens(ExprPtr& operand) {
    // Loops so ((x)) is also reduced to x.
    while (operand->kind == ExprKind::Paren) {
      ExprPtr inner = std::move(operand->a);
      operand = std::move(inner);
    }
  }

  void name(Expr& e, Scope& sc) {
    resolveName(e, sc);
    // Looks the global pointer up only after resolution, because resolveName stores only the index
    // and may also turn the node into a Member over a host object.
    if (e.kind == ExprKind::Name && e.ref.kind == RefKind::Global) e.ref.global = &m_.globals[e.ref.index];
    if (e.kind == ExprKind::Member && e.a && e.a->ref.kind == RefKind::Global)
      e.a->ref.global = &m_.globals[e.a->ref.index];
  }

  // Lookup order: frame slots, local constants, class members, module globals, members of host
  // objects, builtins, then a new implicit local or, failing that, a new module global.
  void resolveName(Expr& e, Scope& sc) {
    std::string key = lowerAscii(e.name);
    if (auto it = sc.slots.find(key); it != sc.slots.end()) {
      e.ref = {RefKind::Local, it->second, nullptr};
      return;
    }
    // At module level, constants are globals with isConst set, so only procedure and Execute
    // scopes check this map.
    if (sc.hasLocals()) {
      if (auto it = sc.consts.find(key); it != sc.consts.end()) {
        e.kind = ExprKind::Literal;
        e.value = it->second;
        return;
      }
    }
    if (sc.cls) {
      int member = sc.cls->findMember(key);
      if (member >= 0) {
        const ClassMember& cm = sc.cls->members[member];
        if (cm.field >= 0) e.ref = {RefKind::Field, cm.field, nullptr};
        else e.ref = {RefKind::Method, member, nullptr};
        return;
      }
    }
    bool implicitLocal = sc.hasLocals() && !explicit_;
    int g = m_.find(key);
    if (g >= 0) {
      Global& entry = m_.globals[g];
      if (entry.isConst) {
        e.kind = ExprKind::Literal;
        e.value = entry.value;
        return;
      }
      // A module variable that does not exist yet (only named so far) is not one for a
      // procedure: there the name is local unless the variable exists when it runs.
      if (entry.declared || entry.proc || entry.cls || (!implicitLocal && !findBuiltin(key))) {
        e.ref = {RefKind::Global, g, nullptr};
        return;
      }
    }
    // Members of host objects added with their members visible as globals.
    for (int i : m_.hostObjects) {
      Global& host = m_.globals[i];
      if (!host.isHostObject || !host.value.IsObject() || !host.value.AsObject()) continue;
      if (host.value.AsObject()->FindMember(e.name) == kDispIdUnknown) continue;
      auto object = std::make_unique<Expr>(ExprKind::Name, e.line, e.col);
      object->name = host.name;
      object->ref = {RefKind::Global, i, nullptr};
      e.kind = ExprKind::Member;
      e.a = std::move(object);
      return;
    }
    if (const Builtin* b = findBuiltin(key)) {
      // A constant builtin is called once here, with no arguments, and its result becomes a
      // literal.
      if (b->constant) {
        BuiltinContext ctx;
        e.kind = ExprKind::Literal;
        e.value = b->fn({}, ctx);
        return;
      }
      e.ref = {RefKind::Builtin, 0, b};
      return;
    }
    if (implicitLocal) {
      // An undeclared name inside a procedure is a new local variable of each call.
      int slot = sc.newNamedSlot(e.name);
      sc.slots.emplace(key, slot);
      e.ref = {RefKind::Local, slot, nullptr};
      // The slot is recorded together with the module global of the same name, which is interned
      // if it is new.
      if (sc.proc) sc.proc->implicitNames.push_back({slot, &m_.globals[m_.intern(e.name)]});
      return;
    }
    // Under Option Explicit or at module level, an unknown name becomes an interned global, not
    // marked as declared.
    e.ref = {RefKind::Global, m_.intern(e.name), nullptr};
  }

  Module& m_;
  bool explicit_;
  int exprDepth_ = 0;
};

}  // namespace

void compileUnit(Unit& unit, Module& module) {
  // Option Explicit carries over: once any unit sets it, every later compile for the module runs
  // with it.
  if (unit.optionExplicit) module.optionExplicit = true;
  Compiler(module, module.optionExplicit).unit(unit);
}

void compileExpression(Expr& expr, Module& module, const ProcDecl* frameOf, ClassDecl* cls,
                       const std::vector<std::string>& extra) {
  // Leaves the module's Option Explicit setting unchanged.
  Compiler(module, module.optionExplicit).expression(expr, frameOf, cls, extra);
}

void compileUnitInFrame(Unit& unit, Module& module, const ProcDecl& frameOf, ClassDecl* cls,
                        const std::vector<std::string>& extra) {
  if (unit.optionExplicit) module.optionExplicit = true;
  Compiler(module, module.optionExplicit).unitInFrame(unit, frameOf, cls, extra);
}

}  // namespace qd::vbs
