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

// Uses the host's clock when one is set, so a fixed clock makes Now, Date and Time repeatable;
// without one it reads the real time through qd::Now().
double BuiltinContext::now() const { return clock ? clock() : qd::Now(); }

// A limit of 0 turns the check off; a string of exactly maxStringLength bytes still passes, and
// only a longer one raises 14.
void BuiltinContext::checkStringLength(size_t bytes) const {
  if (maxStringLength && bytes > maxStringLength) RaiseError(err::OutOfStringSpace);
}

namespace {

// Err: a view of the thread's current error.
class ErrObject : public Object {
 public:
  // Every Err instance reports the same class description, built once by Info().
  const ClassInfo* Class() const override { return &Info(); }

  static const ClassInfo& Info() {
    // Each getter and setter goes straight to CurrentError(), so the object holds no state of its
    // own: reading a property after a later error shows the new error.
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
            .Method("Raise", [](ErrObject&, Args a) { raise(a); }, {0, 5})
            .Property(
                "Number", [](ErrObject&) { return Variant(CurrentError().number); },
                [](ErrObject&, const Variant& v) {
                  // Assigning a number fills in its standard text only while Description is empty.
                  // For example, Err.Number = 11 with no description gives that error's text, but
                  // a description assigned earlier is kept.
                  ErrorInfo& e = CurrentError();
                  e.number = v.ToLong();
                  if (e.description.empty()) e.description = ErrorTextOrUnknown(e.number);
                })
            .Default()
            .Build();
    return info;
  }

  // The number Err.Raise n raises: 1 to 65535 and failure codes (negative) are kept, the
  // script engine's own codes (&H800Axxxx) are their error number, &H8007000E (out of
  // memory) is 7; 0 and other positive numbers are an invalid argument (5).
  static int32_t raisedNumber(int32_t n) {
    // Traced examples: 1000 is kept as 1000; 0 and 70000 fall to the next line and raise 5.
    if (n > 0 && n <= 0xFFFF) return n;
    if (n >= 0) RaiseError(err::InvalidProcedureCall);
    // Negative numbers are read as their unsigned bit pattern so the high word can be tested.
    uint32_t code = static_cast<uint32_t>(n);
    // &H800A000B gives 11. &H800A0000 has a zero low word, fails this test and is returned
    // unchanged below.
    if ((code & 0xFFFF0000u) == 0x800A0000u && (code & 0xFFFFu) != 0) return static_cast<int32_t>(code & 0xFFFFu);
    // &H8007000E (out of memory) is turned into error 7.
    if (code == 0x8007000Eu) return err::OutOfMemory;
    // Any other negative code, vbObjectError + 1 for instance, is raised unchanged.
    return n;
  }

  // Arguments left out keep what Err already holds (a Description assigned before the
  // Raise, say); only empty ones take the defaults for the number.
  static void raise(Args a) {
    // The method table allows 0 to 5 arguments, so a call with none reaches here and raises 450
    // rather than being rejected earlier.
    if (!a.Has(0)) RaiseError(err::WrongArgumentCount);
    // The copy starts from the current error, which is how a Source or Description set before
    // Raise carries over.
    ErrorInfo info = CurrentError();
    // The number is mapped first, so the default description below is the text for the mapped
    // number, not for the raw argument.
    info.number = raisedNumber(a[0].ToLong());
    if (a.Has(1)) info.source = a[1].ToString();
    else if (info.source.empty()) info.source = kVBScriptRuntimeSource;
    if (a.Has(2)) info.description = a[2].ToString();
    else if (info.description.empty()) info.description = ErrorTextOrUnknown(info.number);
    // The help file and help context are replaced only when given; they never get a default.
    if (a.Has(3)) info.helpFile = a[3].ToString();
    if (a.Has(4)) info.helpContext = a[4].ToLong();
    // Raising with the filled ErrorInfo makes it the current error that Err then shows.
    RaiseError(std::move(info));
  }
};

// Returns the same thread_local instance on every call in a thread, so each thread has its own Err
// object.
Variant fnErr(std::span<Variant>, BuiltinContext&) {
  thread_local Ref<ErrObject> err(new ErrObject);
  return Variant(err);
}

Variant fnCreateObject(std::span<Variant> a, BuiltinContext&) {
  std::string progId = strArg(a, 0);
  // A second argument is passed on to the two-argument CreateObject overload. Both arguments go
  // through strArg, so Null raises 94.
  if (has(a, 1)) return Variant(CreateObject(progId, strArg(a, 1)));
  return Variant(CreateObject(progId));
}

// Eval returns whatever the interpreter's dynamic evaluation produces; errors it raises pass
// through unchanged.
Variant fnEval(std::span<Variant> a, BuiltinContext& ctx) { return ctx.interpreter->evalDynamic(strArg(a, 0)); }
Variant fnExecute(std::span<Variant> a, BuiltinContext& ctx) {
  // The flag tells executeDynamic which form ran: false for Execute, true for ExecuteGlobal. Both
  // built-ins return Empty.
  ctx.interpreter->executeDynamic(strArg(a, 0), false);
  return Variant();
}
Variant fnExecuteGlobal(std::span<Variant> a, BuiltinContext& ctx) {
  ctx.interpreter->executeDynamic(strArg(a, 0), true);
  return Variant();
}
// The interpreter resolves the procedure name, so its lookup rules and errors apply to GetRef.
Variant fnGetRef(std::span<Variant> a, BuiltinContext& ctx) { return ctx.interpreter->procedureRef(strArg(a, 0)); }

Variant fnScriptEngine(std::span<Variant>, BuiltinContext&) { return Variant("VBScript"); }
// The version functions return fixed Integer values that do not depend on the host.
Variant fnMajor(std::span<Variant>, BuiltinContext&) { return Variant(int32_t(5)); }
Variant fnMinor(std::span<Variant>, BuiltinContext&) { return Variant(int32_t(8)); }
Variant fnBuild(std::span<Variant>, BuiltinContext&) { return Variant(int32_t(16384)); }

Variant fnRGB(std::span<Variant> a, BuiltinContext&) {
  // Each part must be 0 or more (a negative one raises 5), and anything above 255 is clamped to
  // 255. An omitted part counts as 0.
  auto c = [&](size_t i) {
    int32_t v = longArg(a, i, 0);
    if (v < 0) RaiseError(err::InvalidProcedureCall);
    return v > 255 ? 255 : v;
  };
  // Red is the low byte. For example, RGB(255, 0, 300) gives 255 + 0 + 255 * 65536 = 16711935.
  return Variant(c(0) + c(1) * 256 + c(2) * 65536);
}

// The small constants are Integers (VarType(vbSunday) is 2); colours, vbObjectError and
// the larger MsgBox flags are Longs.
template <int16_t N>
Variant intConst(std::span<Variant>, BuiltinContext&) {
  // The int16_t template parameter gives an Integer Variant; longConst below gives a Long from its
  // int32_t.
  return Variant(N);
}
template <int32_t N>
Variant longConst(std::span<Variant>, BuiltinContext&) {
  return Variant(N);
}
// The text is a template argument, so each constant must be a named array with linkage (the ones
// below), not a string literal.
template <const char* S>
Variant textConst(std::span<Variant>, BuiltinContext&) {
  return Variant(S);
}

// vbCrLf and vbNewLine both use this one array, so the two have the same value.
constexpr char kCrLf[] = "\r\n";
constexpr char kCr[] = "\r";
constexpr char kLf[] = "\n";
constexpr char kTab[] = "\t";
constexpr char kEmpty[] = "";
constexpr char kFormFeed[] = "\f";
constexpr char kVerticalTab[] = "\v";
// The string is built with an explicit length of one, so the NUL character is kept rather than
// ending the text.
Variant nullChar(std::span<Variant>, BuiltinContext&) { return Variant(std::string(1, '\0')); }

}  // namespace

// Each entry is name, function, fewest and most arguments, and whether it is a constant. The
// null-name entry ends the table and is where findBuiltin stops.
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

// Every entry is marked constant, so the compiler folds the value in and the function never runs
// when a script is executed.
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
    {"vbBinaryCompare", intConst<0>, 0, 0, true},
    {"vbTextCompare", intConst<1>, 0, 0, true},
    {"vbDatabaseCompare", intConst<2>, 0, 0, true},
    {"vbUseSystemDayOfWeek", intConst<0>, 0, 0, true},
    {"vbSunday", intConst<1>, 0, 0, true},
    {"vbMonday", intConst<2>, 0, 0, true},
    {"vbTuesday", intConst<3>, 0, 0, true},
    {"vbWednesday", intConst<4>, 0, 0, true},
    {"vbThursday", intConst<5>, 0, 0, true},
    {"vbFriday", intConst<6>, 0, 0, true},
    {"vbSaturday", intConst<7>, 0, 0, true},
    {"vbUseSystem", intConst<0>, 0, 0, true},
    {"vbFirstJan1", intConst<1>, 0, 0, true},
    {"vbFirstFourDays", intConst<2>, 0, 0, true},
    {"vbFirstFullWeek", intConst<3>, 0, 0, true},
    {"vbGeneralDate", intConst<0>, 0, 0, true},
    {"vbLongDate", intConst<1>, 0, 0, true},
    {"vbShortDate", intConst<2>, 0, 0, true},
    {"vbLongTime", intConst<3>, 0, 0, true},
    {"vbShortTime", intConst<4>, 0, 0, true},
    {"vbEmpty", intConst<0>, 0, 0, true},
    {"vbNull", intConst<1>, 0, 0, true},
    {"vbInteger", intConst<2>, 0, 0, true},
    {"vbLong", intConst<3>, 0, 0, true},
    {"vbSingle", intConst<4>, 0, 0, true},
    {"vbDouble", intConst<5>, 0, 0, true},
    {"vbCurrency", intConst<6>, 0, 0, true},
    {"vbDate", intConst<7>, 0, 0, true},
    {"vbString", intConst<8>, 0, 0, true},
    {"vbObject", intConst<9>, 0, 0, true},
    {"vbError", intConst<10>, 0, 0, true},
    {"vbBoolean", intConst<11>, 0, 0, true},
    {"vbVariant", intConst<12>, 0, 0, true},
    {"vbDataObject", intConst<13>, 0, 0, true},
    {"vbDecimal", intConst<14>, 0, 0, true},
    {"vbByte", intConst<17>, 0, 0, true},
    {"vbArray", intConst<8192>, 0, 0, true},
    {"vbTrue", intConst<-1>, 0, 0, true},
    {"vbFalse", intConst<0>, 0, 0, true},
    {"vbUseDefault", intConst<-2>, 0, 0, true},
    {"vbObjectError", longConst<static_cast<int32_t>(0x80040000u)>, 0, 0, true},
    {"vbOKOnly", intConst<0>, 0, 0, true},
    {"vbOKCancel", intConst<1>, 0, 0, true},
    {"vbAbortRetryIgnore", intConst<2>, 0, 0, true},
    {"vbYesNoCancel", intConst<3>, 0, 0, true},
    {"vbYesNo", intConst<4>, 0, 0, true},
    {"vbRetryCancel", intConst<5>, 0, 0, true},
    {"vbCritical", intConst<16>, 0, 0, true},
    {"vbQuestion", intConst<32>, 0, 0, true},
    {"vbExclamation", intConst<48>, 0, 0, true},
    {"vbInformation", intConst<64>, 0, 0, true},
    {"vbDefaultButton1", intConst<0>, 0, 0, true},
    {"vbDefaultButton2", intConst<256>, 0, 0, true},
    {"vbDefaultButton3", intConst<512>, 0, 0, true},
    {"vbDefaultButton4", intConst<768>, 0, 0, true},
    {"vbApplicationModal", intConst<0>, 0, 0, true},
    {"vbSystemModal", intConst<4096>, 0, 0, true},
    {"vbMsgBoxHelpButton", intConst<16384>, 0, 0, true},
    {"vbMsgBoxSetForeground", longConst<65536>, 0, 0, true},
    {"vbMsgBoxRight", longConst<524288>, 0, 0, true},
    {"vbMsgBoxRtlReading", longConst<1048576>, 0, 0, true},
    {"vbBlack", longConst<0x000000>, 0, 0, true},
    {"vbRed", longConst<0x0000FF>, 0, 0, true},
    {"vbGreen", longConst<0x00FF00>, 0, 0, true},
    {"vbYellow", longConst<0x00FFFF>, 0, 0, true},
    {"vbBlue", longConst<0xFF0000>, 0, 0, true},
    {"vbMagenta", longConst<0xFF00FF>, 0, 0, true},
    {"vbCyan", longConst<0xFFFF00>, 0, 0, true},
    {"vbWhite", longConst<0xFFFFFF>, 0, 0, true},
    {"vbOK", intConst<1>, 0, 0, true},
    {"vbCancel", intConst<2>, 0, 0, true},
    {"vbAbort", intConst<3>, 0, 0, true},
    {"vbRetry", intConst<4>, 0, 0, true},
    {"vbIgnore", intConst<5>, 0, 0, true},
    {"vbYes", intConst<6>, 0, 0, true},
    {"vbNo", intConst<7>, 0, 0, true},
    {nullptr, nullptr, 0, 0, true},
};

// The table is built once, on the first lookup, from all seven groups.
const Builtin* findBuiltin(std::string_view name) {
  static const std::unordered_map<std::string, const Builtin*> table = [] {
    std::unordered_map<std::string, const Builtin*> t;
    // Groups are read in this order. emplace keeps the first entry for a name, so if a name
    // appeared in two groups, the earlier group would win.
    for (const Builtin* group : {kStringBuiltins, kConversionBuiltins, kDateBuiltins, kMathBuiltins, kMiscBuiltins,
                                 kFormatBuiltins, kConstants})
      for (const Builtin* b = group; b->name; ++b) t.emplace(lowerAscii(b->name), b);
    return t;
  }();
  auto it = table.find(lowerAscii(name));
  // An unknown name gives null; the caller decides what that means.
  return it == table.end() ? nullptr : it->second;
}

}  // namespace qd::vbs
