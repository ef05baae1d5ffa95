// The script engine as a host uses it: one module of VBScript code ("Global") that
// code is added to, procedures run by name, expressions evaluated, host objects added
// as named items; errors come back as ScriptError with line and column.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/automation/error.h"
#include "platform/automation/object.h"
#include "platform/automation/variant.h"

namespace qd::vbs {

struct Module;
class Interpreter;

// A compilation or runtime error of a script, where it happened and the text of the
// line (compilation errors). source is "Microsoft VBScript compilation error",
// "Microsoft VBScript runtime error", or the source a host object or Err.Raise gave.
class ScriptError : public AutomationError {
 public:
  ScriptError(ErrorInfo info, int line, int column, std::string text, bool compilation, std::string name = {})
      : AutomationError(std::move(info)),
        line_(line),
        column_(column),
        text_(std::move(text)),
        name_(std::move(name)),
        compilation_(compilation) {}
  int line() const noexcept { return line_; }      // 1-based; 0 when unknown
  int column() const noexcept { return column_; }  // 1-based; 0 when unknown
  const std::string& text() const noexcept { return text_; }
  // The name a runtime error is about (a variable, member or procedure), or empty; the
  // description never includes it.
  const std::string& name() const noexcept { return name_; }
  bool isCompilationError() const noexcept { return compilation_; }

 private:
  int line_;
  int column_;
  std::string text_;
  std::string name_;
  bool compilation_;
};

// Number of a script stopped by the host's step or time limit.
inline constexpr int32_t kScriptTimeoutError = err::ScriptTimeout;

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Compiles the code into the module and runs its statements outside procedures.
  void addCode(std::string_view code);
  // Evaluates an expression at module level.
  Variant eval(std::string_view expression);
  // Compiles and runs statements at module level.
  void executeStatement(std::string_view statements);
  // Runs a Sub or Function of the module; by-reference parameters write into args.
  Variant run(std::string_view name, std::span<Variant> args);
  bool hasProcedure(std::string_view name) const;
  // Makes an object visible to the code under a name; with addMembers its members
  // are visible as globals too (code added after this call sees them).
  void addObject(std::string_view name, Ref<Object> object, bool addMembers = false);
  // Drops all code, variables and objects.
  void reset();

  // The clock behind Now, Date, Time and Timer; empty restores the system clock.
  void setClock(std::function<double()> clock);
  // Stops a script after that many steps (loop iterations and calls); 0: no limit.
  void setStepLimit(uint64_t steps);
  // Stops a script that runs longer than this; zero: no limit.
  void setTimeLimit(std::chrono::milliseconds limit);
  // Nesting of script calls before error 28 "Out of stack space".
  void setMaxDepth(int depth);
  // The longest string (bytes of UTF-8) a script may build, error 14 "Out of string
  // space" beyond it, and the most elements of an array it may dimension, error 7
  // "Out of memory" beyond it; zero: no limit.
  void setMaxStringLength(size_t bytes);
  void setMaxArrayElements(size_t elements);
  // Procedures compiled to register code when first called, or always run by walking
  // their trees (the default: see the engine's README); scripts behave the same either way.
  void setCompiledTier(bool on);

  static constexpr size_t kDefaultMaxStringLength = size_t(256) << 20;
  static constexpr size_t kDefaultMaxArrayElements = size_t(16) << 20;

 private:
  [[noreturn]] void rethrow(std::string_view source);
  void create();

  std::unique_ptr<Module> module_;
  std::unique_ptr<Interpreter> interpreter_;
  std::function<double()> clock_;
  uint64_t stepLimit_ = 0;
  std::chrono::milliseconds timeLimit_{0};
  int maxDepth_ = 1500;
  size_t maxStringLength_ = kDefaultMaxStringLength;
  size_t maxArrayElements_ = kDefaultMaxArrayElements;
  bool compiledTier_ = false;
};

}  // namespace qd::vbs
