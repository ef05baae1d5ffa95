// The table of built-ins, the Err object, CreateObject and the named constants.
#include "platform/vbscript/builtins.h"

#include <string>
#include <unordered_map>

#include "platform/automation/create_object.h"
#include "platform/automation/object.h"
#include "platform/automation/ole_date.h"
#include "platform/vbscript/builtin_args.h"
#include "platform/vbscript/errors.h"
#include "platform/vbscript/interpreter.h"
#include "platform/vbscript/module.h"

namespace qd::vbs {

double BuiltinContext::now() const { return clock ? clock() : qd::Now(); }

void BuiltinContext::checkStringLength(size_t bytes) const {
  if (maxStringLength && bytes > maxStringLength) RaiseError(err::OutOfStringSpace);
}

namespace {

// Err: a view of the thread's current error.
class ErrObject : public Object {
 public:
  const ClassInfo* Class() const override { return &Info(); }

  static const ClassInfo& Info() {
    static const ClassInfo info =
        ClassBuilder<ErrObject>("ErrObject")
            .Property(
                "Description", [](ErrObject&) { return Variant(CurrentError().description); },
                [](ErrObject&, const Variant& v) { CurrentError().description = v.ToString(); })
            .Property(
                "HelpContext", [](ErrObject&) { return Variant(CurrentError().helpContext); },
                [](ErrObject&, const Variant& v) { CurrentError().helpContext = v.ToLong(); })
            .Property(
                "HelpFile", [](ErrObject&) { return Variant(CurrentError().helpFile); },
                [](ErrObject&, const Variant& v) { CurrentError().helpFile = v.ToString(); })
            .Property(
                "Source", [](ErrObject&) { return Variant(CurrentError().source); },
                [](ErrObject&, const Variant& v) { CurrentError().source = v.ToString(); })
            .Method("Clear", [](ErrObject&) { ClearCurrentError(); })
            .Method("Raise", [](ErrObject&, Args a) { raise(a); }, {1, 5})
            .Property(
                "Number", [](ErrObject&) { return Variant(CurrentError().number); },
                [](ErrObject&, const Variant& v) {
                  ErrorInfo& e = CurrentError();
                  e.number = v.ToLong();
                  if (e.description.empty()) e.description = ErrorTextOrUnknown(e.number);
                })
            .Default()
            .Build();
    return info;
  }

  // Arguments left out keep what Err already holds (a Description assigned before the
  // Raise, say); only empty ones take the defaults for the number.
  static void raise(Args a) {
    ErrorInfo info = CurrentError();
    info.number = a[0].ToLong();
    if (info.number == 0) RaiseError(err::InvalidProcedureCall);
    if (a.Has(1)) info.source = a[1].ToString();
    else if (info.source.empty()) info.source = kVBScriptRuntimeSource;
    if (a.Has(2)) info.description = a[2].ToString();
    else if (info.description.empty()) info.description = ErrorTextOrUnknown(info.number);
    if (a.Has(3)) info.helpFile = a[3].ToString();
    if (a.Has(4)) info.helpContext = a[4].ToLong();
    RaiseError(std::move(info));
  }
};

Variant fnErr(std::span<Variant>, BuiltinContext&) {
  thread_local Ref<ErrObject> err(new ErrObject);
  return Variant(err);
}

Variant fnCreateObject(std::span<Variant> a, BuiltinContext&) {
  std::string progId = strArg(a, 0);
  if (has(a, 1)) return Variant(CreateObject(progId, strArg(a, 1)));
  return Variant(CreateObject(progId));
}

Variant fnEval(std::span<Variant> a, BuiltinContext& ctx) { return ctx.interpreter->evalDynamic(strArg(a, 0)); }
Variant fnExecute(std::span<Variant> a, BuiltinContext& ctx) {
  ctx.interpreter->executeDynamic(strArg(a, 0), false);
  return Variant();
}
Variant fnExecuteGlobal(std::span<Variant> a, BuiltinContext& ctx) {
  ctx.interpreter->executeDynamic(strArg(a, 0), true);
  return Variant();
}
Variant fnGetRef(std::span<Variant> a, BuiltinContext& ctx) { return ctx.interpreter->procedureRef(strArg(a, 0)); }

Variant fnScriptEngine(std::span<Variant>, BuiltinContext&) { return Variant("VBScript"); }
Variant fnMajor(std::span<Variant>, BuiltinContext&) { return Variant(int32_t(5)); }
Variant fnMinor(std::span<Variant>, BuiltinContext&) { return Variant(int32_t(8)); }
Variant fnBuild(std::span<Variant>, BuiltinContext&) { return Variant(int32_t(16384)); }

Variant fnRGB(std::span<Variant> a, BuiltinContext&) {
  auto c = [&](size_t i) {
    int32_t v = longArg(a, i, 0);
    if (v < 0) RaiseError(err::InvalidProcedureCall);
    return v > 255 ? 255 : v;
  };
  return Variant(c(0) + c(1) * 256 + c(2) * 65536);
}

template <int32_t N>
Variant longConst(std::span<Variant>, BuiltinContext&) {
  return Variant(N);
}
template <const char* S>
Variant textConst(std::span<Variant>, BuiltinContext&) {
  return Variant(S);
}

constexpr char kCrLf[] = "\r\n";
constexpr char kCr[] = "\r";
constexpr char kLf[] = "\n";
constexpr char kTab[] = "\t";
constexpr char kEmpty[] = "";
constexpr char kFormFeed[] = "\f";
constexpr char kVerticalTab[] = "\v";
Variant nullChar(std::span<Variant>, BuiltinContext&) { return Variant(std::string(1, '\0')); }

}  // namespace

const Builtin kMiscBuiltins[] = {
    {"Err", fnErr, 0, 0, false},
    {"CreateObject", fnCreateObject, 1, 2, false},
    {"Eval", fnEval, 1, 1, false},
    {"Execute", fnExecute, 1, 1, false},
    {"ExecuteGlobal", fnExecuteGlobal, 1, 1, false},
    {"GetRef", fnGetRef, 1, 1, false},
    {"ScriptEngine", fnScriptEngine, 0, 0, false},
    {"ScriptEngineMajorVersion", fnMajor, 0, 0, false},
    {"ScriptEngineMinorVersion", fnMinor, 0, 0, false},
    {"ScriptEngineBuildVersion", fnBuild, 0, 0, false},
    {"RGB", fnRGB, 3, 3, false},
    {nullptr, nullptr, 0, 0, false},
};

const Builtin kConstants[] = {
    {"vbCrLf", textConst<kCrLf>, 0, 0, true},
    {"vbNewLine", textConst<kCrLf>, 0, 0, true},
    {"vbCr", textConst<kCr>, 0, 0, true},
    {"vbLf", textConst<kLf>, 0, 0, true},
    {"vbTab", textConst<kTab>, 0, 0, true},
    {"vbNullString", textConst<kEmpty>, 0, 0, true},
    {"vbNullChar", nullChar, 0, 0, true},
    {"vbFormFeed", textConst<kFormFeed>, 0, 0, true},
    {"vbVerticalTab", textConst<kVerticalTab>, 0, 0, true},
    {"vbBinaryCompare", longConst<0>, 0, 0, true},
    {"vbTextCompare", longConst<1>, 0, 0, true},
    {"vbDatabaseCompare", longConst<2>, 0, 0, true},
    {"vbUseSystemDayOfWeek", longConst<0>, 0, 0, true},
    {"vbSunday", longConst<1>, 0, 0, true},
    {"vbMonday", longConst<2>, 0, 0, true},
    {"vbTuesday", longConst<3>, 0, 0, true},
    {"vbWednesday", longConst<4>, 0, 0, true},
    {"vbThursday", longConst<5>, 0, 0, true},
    {"vbFriday", longConst<6>, 0, 0, true},
    {"vbSaturday", longConst<7>, 0, 0, true},
    {"vbUseSystem", longConst<0>, 0, 0, true},
    {"vbFirstJan1", longConst<1>, 0, 0, true},
    {"vbFirstFourDays", longConst<2>, 0, 0, true},
    {"vbFirstFullWeek", longConst<3>, 0, 0, true},
    {"vbGeneralDate", longConst<0>, 0, 0, true},
    {"vbLongDate", longConst<1>, 0, 0, true},
    {"vbShortDate", longConst<2>, 0, 0, true},
    {"vbLongTime", longConst<3>, 0, 0, true},
    {"vbShortTime", longConst<4>, 0, 0, true},
    {"vbEmpty", longConst<0>, 0, 0, true},
    {"vbNull", longConst<1>, 0, 0, true},
    {"vbInteger", longConst<2>, 0, 0, true},
    {"vbLong", longConst<3>, 0, 0, true},
    {"vbSingle", longConst<4>, 0, 0, true},
    {"vbDouble", longConst<5>, 0, 0, true},
    {"vbCurrency", longConst<6>, 0, 0, true},
    {"vbDate", longConst<7>, 0, 0, true},
    {"vbString", longConst<8>, 0, 0, true},
    {"vbObject", longConst<9>, 0, 0, true},
    {"vbError", longConst<10>, 0, 0, true},
    {"vbBoolean", longConst<11>, 0, 0, true},
    {"vbVariant", longConst<12>, 0, 0, true},
    {"vbDataObject", longConst<13>, 0, 0, true},
    {"vbDecimal", longConst<14>, 0, 0, true},
    {"vbByte", longConst<17>, 0, 0, true},
    {"vbArray", longConst<8192>, 0, 0, true},
    {"vbTrue", longConst<-1>, 0, 0, true},
    {"vbFalse", longConst<0>, 0, 0, true},
    {"vbUseDefault", longConst<-2>, 0, 0, true},
    {"vbObjectError", longConst<static_cast<int32_t>(0x80040000u)>, 0, 0, true},
    {"vbOKOnly", longConst<0>, 0, 0, true},
    {"vbOKCancel", longConst<1>, 0, 0, true},
    {"vbAbortRetryIgnore", longConst<2>, 0, 0, true},
    {"vbYesNoCancel", longConst<3>, 0, 0, true},
    {"vbYesNo", longConst<4>, 0, 0, true},
    {"vbRetryCancel", longConst<5>, 0, 0, true},
    {"vbCritical", longConst<16>, 0, 0, true},
    {"vbQuestion", longConst<32>, 0, 0, true},
    {"vbExclamation", longConst<48>, 0, 0, true},
    {"vbInformation", longConst<64>, 0, 0, true},
    {"vbDefaultButton1", longConst<0>, 0, 0, true},
    {"vbDefaultButton2", longConst<256>, 0, 0, true},
    {"vbDefaultButton3", longConst<512>, 0, 0, true},
    {"vbOK", longConst<1>, 0, 0, true},
    {"vbCancel", longConst<2>, 0, 0, true},
    {"vbAbort", longConst<3>, 0, 0, true},
    {"vbRetry", longConst<4>, 0, 0, true},
    {"vbIgnore", longConst<5>, 0, 0, true},
    {"vbYes", longConst<6>, 0, 0, true},
    {"vbNo", longConst<7>, 0, 0, true},
    {nullptr, nullptr, 0, 0, true},
};

const Builtin* findBuiltin(std::string_view name) {
  static const std::unordered_map<std::string, const Builtin*> table = [] {
    std::unordered_map<std::string, const Builtin*> t;
    for (const Builtin* group : {kStringBuiltins, kConversionBuiltins, kDateBuiltins, kMathBuiltins, kMiscBuiltins,
                                 kFormatBuiltins, kConstants})
      for (const Builtin* b = group; b->name; ++b) t.emplace(lowerAscii(b->name), b);
    return t;
  }();
  auto it = table.find(lowerAscii(name));
  return it == table.end() ? nullptr : it->second;
}

}  // namespace qd::vbs
