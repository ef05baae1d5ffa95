/*
 * The engine owns one Module and one Interpreter built over it. create() rebuilds both, then
 * reapplies the limits, clock and tier kept in fields, so each setter stores its value and also
 * passes it to the live interpreter. addCode keeps the parsed unit in the module, compiles it and
 * runs its top-level statements. eval compiles an expression at module level, and run calls a
 * procedure found by name. Every failure passes through rethrow, which turns it into a
 * ScriptError.
 */
#include "platform/vbscript/engine.h"

#include <new>

#include "platform/vbscript/compiler.h"
#include "platform/vbscript/errors.h"
#include "platform/vbscript/interpreter.h"
#include "platform/vbscript/parser.h"

namespace qd::vbs {
namespace {

std::string lineText(std::string_view source, int line) {
  int current = 1;
  size_t start = 0;
  for (size_t i = 0; i < source.size() && current < line; ++i) {
    if (source[i] == '\n') {
      ++current;
      start = i + 1;
    }
  }
  if (current != line) return {};
  size_t end = source.find_first_of("\r\n", start);
  return std::string(source.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

}  // namespace

Engine::Engine() { create(); }
Engine::~Engine() = default;

void Engine::create() {
  // The old interpreter, built over the old module, goes first, before module_ is replaced and
  // destroys that module.
  interpreter_.reset();
  module_ = std::make_unique<Module>();
  interpreter_ = std::make_unique<Interpreter>(*module_);
  interpreter_->context().clock = clock_;
  interpreter_->setStepLimit(stepLimit_);
  interpreter_->setTimeLimit(timeLimit_);
  interpreter_->setMaxDepth(maxDepth_);
  interpreter_->setMaxStringLength(maxStringLength_);
  interpreter_->setMaxArrayElements(maxArrayElements_);
  interpreter_->setCompiledTier(compiledTier_);
}

void Engine::reset() { create(); }

void Engine::setClock(std::function<double()> clock) {
  clock_ = std::move(clock);
  interpreter_->context().clock = clock_;
}

void Engine::setStepLimit(uint64_t steps) {
  stepLimit_ = steps;
  interpreter_->setStepLimit(steps);
}

void Engine::setTimeLimit(std::chrono::milliseconds limit) {
  timeLimit_ = limit;
  interpreter_->setTimeLimit(limit);
}

void Engine::setCompiledTier(bool on) {
  compiledTier_ = on;
  interpreter_->setCompiledTier(on);
}

void Engine::setMaxDepth(int depth) {
  maxDepth_ = depth;
  interpreter_->setMaxDepth(depth);
}

void Engine::setMaxStringLength(size_t bytes) {
  maxStringLength_ = bytes;
  interpreter_->setMaxStringLength(bytes);
}

void Engine::setMaxArrayElements(size_t elements) {
  maxArrayElements_ = elements;
  interpreter_->setMaxArrayElements(elements);
}

// Turns whatever the compiler or interpreter threw into a ScriptError.
void Engine::rethrow(std::string_view source) {
  try {
    // Must run inside a catch block. Exception types not listed below leave unchanged.
    throw;
  } catch (const ScriptError&) {
    throw;
  } catch (const SyntaxError& e) {
    ErrorInfo info;
    info.number = e.number;
    info.source = kCompilationSource;
    info.description = std::string(ErrorTextOrUnknown(e.number));
    // Compilation errors carry the text of the failing line, taken from the source passed in.
    throw ScriptError(std::move(info), e.line, e.col, lineText(source, e.line), true);
  } catch (const AutomationError& e) {
    // Runtime errors take the position and name the interpreter recorded. Their text stays empty.
    throw ScriptError(e.info(), interpreter_->errorLine(), interpreter_->errorColumn(), {}, false,
                      interpreter_->errorName(e.number()));
  } catch (const ScriptAborted&) {
    // A stop by the step or time limit is reported as a script timeout.
    ErrorInfo info;
    info.number = err::ScriptTimeout;
    info.source = kVBScriptRuntimeSource;
    info.description = StandardErrorText(err::ScriptTimeout);
    throw ScriptError(std::move(info), interpreter_->errorLine(), interpreter_->errorColumn(), {}, false);
  } catch (const std::bad_alloc&) {
    throw ScriptError(MakeRuntimeError(err::OutOfMemory), interpreter_->errorLine(), interpreter_->errorColumn(), {},
                      false);
  }
}

void Engine::addCode(std::string_view code) {
  try {
    auto unit = std::make_shared<Unit>(parseProgram(code));
    Unit& u = *unit;
    // Each class keeps the shared unit alive, since it points into it.
    for (auto& cls : u.classes) cls->unit = unit;
    // Kept before compiling: the module refers to the unit's procedures from then on.
    module_->units.push_back(std::move(unit));
    compileUnit(u, *module_);
    interpreter_->runUnit(u);
  } catch (...) {
    rethrow(code);
  }
}

void Engine::executeStatement(std::string_view statements) { addCode(statements); }

Variant Engine::eval(std::string_view expression) {
  try {
    ExprPtr e = parseExpression(expression);
    compileExpression(*e, *module_);
    Variant result = interpreter_->evalGlobal(*e);
    // The expression tree goes away: an object that cached a member id keeps nothing.
    return result;
  } catch (...) {
    rethrow(expression);
  }
}

bool Engine::hasProcedure(std::string_view name) const {
  int g = module_->find(name);
  return g >= 0 && module_->globals[g].proc;
}

Variant Engine::run(std::string_view name, std::span<Variant> args) {
  try {
    int g = module_->find(name);
    // A name that is unknown, or that names no procedure, gives SubNotDefined with the name
    // appended, at line and column 0.
    if (g < 0 || !module_->globals[g].proc) {
      ErrorInfo info = MakeRuntimeError(err::SubNotDefined);
      info.description += ": '" + std::string(name) + "'";
      throw ScriptError(std::move(info), 0, 0, {}, false);
    }
    return interpreter_->callProcedure(*module_->globals[g].proc, nullptr, args);
  } catch (...) {
    // With no source text, a compilation error here would get an empty line text.
    rethrow({});
  }
}

void Engine::addObject(std::string_view name, Ref<Object> object, bool addMembers) {
  int g = module_->intern(name);
  Global& entry = module_->globals[g];
  entry.value = Variant(object);
  entry.declared = true;
  // The index is added to hostObjects only when the entry was not already marked. A later call
  // without addMembers clears the mark but leaves the index in the list.
  if (addMembers && !entry.isHostObject) module_->hostObjects.push_back(g);
  entry.isHostObject = addMembers;
}

}  // namespace qd::vbs
