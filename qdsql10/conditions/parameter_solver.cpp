/*
 * Builds, finds and substitutes field-value tags in parameter texts or arrays of texts. Only the
 * field-value type has a search pattern and a replace template. Extract collects the text each
 * match captures as a dictionary key, and Replace swaps each filled template for the dictionary's
 * item. The array helpers walk the array and hand each text element to the single-text versions.
 * Every method runs inside a Report, so a failure is logged and the fallback given to GuardOr is
 * returned instead.
 */
#include "qdsql10/conditions/parameter_solver.h"

#include "base/text.h"
#include "common/class_id_generator.h"
#include "common/cqd_string.h"
#include "common/report.h"
#include "host/utilities.h"
#include "platform/automation/safe_array.h"
#include "platform/regexp/regexp.h"
#include "platform/scripting/dictionary.h"

namespace qd {

namespace {

// Class name given to every Report and to the created and terminating log lines.
constexpr std::string_view kClass = "CQdParameterSolver";
// Resource strings 100 and 101 of the library: search pattern and replace
// template of the field-value parameter.
constexpr std::string_view kFieldValuePattern = "<ValOfField>(.*)</ValOfField>";
// "%1" is filled by FormatString, so the value 12 gives "<ValOfField>12</ValOfField>".
constexpr std::string_view kFieldValueTemplate = "<ValOfField>%1</ValOfField>";

// Accepts any object that exposes both Keys and Item, because Replace only calls those two
// members. An object variant that holds no object is rejected before it is dereferenced.
bool IsDictionaryObject(const Variant& value) {
  if (!value.IsObject() || value.IsNothing()) return false;
  Object& object = *value.AsObject();
  return object.FindMember("Keys") != kDispIdUnknown && object.FindMember("Item") != kDispIdUnknown;
}

}  // namespace

// A fresh instance ID pairs this object's created line with its terminating line in the log.
CQdParameterSolver::CQdParameterSolver() : instance_(basClassIDGenerator::NextInstanceID()) {
  ReportCreated(kClass, instance_, &SharedApplicationLogger());
}

CQdParameterSolver::~CQdParameterSolver() { ReportTerminating(kClass, instance_, &SharedApplicationLogger()); }

std::string CQdParameterSolver::GetTypeRegExp(int32_t lngParameterType) {
  Report report(kClass, "GetTypeRegExp", &SharedApplicationLogger());
  report.Form(Report::LineForm::Comma);
  return GuardOr(report, std::string(), [&] {
    // Any other type gets "", which ExtractParameterValues treats as having nothing to find.
    return lngParameterType == kParameterTypeFieldValue ? std::string(kFieldValuePattern) : std::string();
  });
}

std::string CQdParameterSolver::GetTypeReplaceTemplate(int32_t lngParameterType) {
  Report report(kClass, "GetTypeReplaceTemplate", &SharedApplicationLogger());
  report.Form(Report::LineForm::Comma);
  return GuardOr(report, std::string(), [&] {
    return lngParameterType == kParameterTypeFieldValue ? std::string(kFieldValueTemplate) : std::string();
  });
}

Variant CQdParameterSolver::Extract(const Variant& varParameterSource, int32_t lngParameterType,
                                    const std::string& strSearchRegExp) {
  Report report(kClass, "IQdParameterSolver_Extract", &SharedApplicationLogger());
  report.Form(Report::LineForm::Comma);
  return GuardOr(report, Variant::Nothing(), [&] {
    report.At(10);
    // A pattern from the caller overrides the type's own pattern.
    std::string pattern = strSearchRegExp.empty() ? GetTypeRegExp(lngParameterType) : strSearchRegExp;
    report.At(20);
    auto keys = MakeRef<scripting::Dictionary>();
    report.At(30);
    // Anything that is not a string goes to the array path, which ignores non-arrays, so a number
    // yields an empty dictionary.
    if (varParameterSource.IsString()) ExtractParameterValues(varParameterSource.ToString(), pattern, *keys);
    else ExtractParameterValues_Array(varParameterSource, pattern, *keys);
    return Variant(keys);
  });
}

bool CQdParameterSolver::ExtractParameterValues(const std::string& text, const std::string& pattern, Object& keys) {
  Report report(kClass, "ExtractParameterValues", &SharedApplicationLogger());
  report.Form(Report::LineForm::Comma);
  return GuardOr(report, false, [&] {
    report.At(10);
    // An empty text adds no keys and still counts as success.
    if (text.empty()) return true;
    // A type without a pattern finds nothing (an empty pattern would match everywhere).
    if (pattern.empty()) return true;
    report.At(20);
    RegExp re;
    re.Pattern(pattern);
    // Global finds every tag instead of only the first, and IgnoreCase also accepts tags such as
    // "<valoffield>".
    re.Global(true);
    re.IgnoreCase(true);
    Ref<MatchCollection> matches = re.Execute(text);
    report.At(30);
    for (const Ref<Match>& match : *matches) {
      // A caller's pattern without a capture group has nothing to use as a key.
      if (match->SubMatches().Count() < 1) continue;
      Variant key(std::string(match->SubMatches().Group(0).value_or("")));
      // Exists is checked first because a Scripting.Dictionary raises on Add of a key it already
      // holds, so a repeated tag yields one key.
      if (!keys.Call("Exists", {key}).IsTrue()) keys.Call("Add", {key, Variant("")});
    }
    return true;
  });
}

bool CQdParameterSolver::ExtractParameterValues_Array(const Variant& value, const std::string& pattern, Object& keys) {
  Report report(kClass, "ExtractParameterValues_Array", &SharedApplicationLogger());
  report.Form(Report::LineForm::Comma);
  return GuardOr(report, false, [&] {
    report.At(10);
    // Only string elements are searched, and all other elements are skipped.
    if (!value.IsArray()) return true;
    for (const Variant& element : value.AsArray()->Elements())
      if (element.IsString()) ExtractParameterValues(element.ToString(), pattern, keys);
    return true;
  });
}

Variant CQdParameterSolver::Replace(const Variant& varParameterSource, const Variant& objParameters,
                                    int32_t lngParameterType, const std::string& strReplaceTemplate) {
  Report report(kClass, "IQdParameterSolver_Replace", &SharedApplicationLogger());
  report.Form(Report::LineForm::Comma);
  return GuardOr(report, Variant(), [&] {
    report.At(10);
    std::string replaceTemplate =
        strReplaceTemplate.empty() ? GetTypeReplaceTemplate(lngParameterType) : strReplaceTemplate;
    report.At(20);
    // Without Keys and Item there is nothing to substitute, so the result is an empty Variant and
    // the source is never read.
    if (!IsDictionaryObject(objParameters)) return Variant();
    Object& values = *objParameters.AsObject();
    report.At(30);
    if (varParameterSource.IsString())
      return Variant(ReplaceParameterValues(varParameterSource.ToString(), replaceTemplate, values));
    // A non-array, non-string source comes back from the array path unchanged.
    return ReplaceParameterValues_Array(varParameterSource, replaceTemplate, values);
  });
}

std::string CQdParameterSolver::ReplaceParameterValues(const std::string& text, const std::string& replaceTemplate,
                                                       Object& values) {
  Report report(kClass, "ReplaceParameterValues", &SharedApplicationLogger());
  report.Form(Report::LineForm::Comma);
  return GuardOr(report, std::string(), [&] {
    report.At(10);
    std::string result = text;
    // An empty template would give an empty pattern that matches at every position.
    if (replaceTemplate.empty()) return result;
    Variant keys = values.Call("Keys");
    // Keys not returning an array leaves the text untouched.
    if (!keys.IsArray()) return result;
    report.At(20);
    for (const Variant& key : keys.AsArray()->Elements()) {
      // The key and the value are data: the key is matched literally and the
      // value inserted literally, so neither can act as pattern syntax.
      RegExp re;
      // For key "12" the pattern becomes the template filled with the quoted "12", and its item
      // then replaces each "<ValOfField>12</ValOfField>" in the current result.
      re.Pattern(CQdString(replaceTemplate).FormatString({Variant(RegExp::QuotePattern(ToText(key)))}));
      re.Global(true);
      re.IgnoreCase(false);
      // Keys are applied one after another to the running result, so later keys act on text that
      // earlier keys already replaced.
      result = re.Replace(result, RegExp::QuoteReplacement(ToText(values.Get("Item", {key}))));
    }
    return result;
  });
}

Variant CQdParameterSolver::ReplaceParameterValues_Array(const Variant& value, const std::string& replaceTemplate,
                                                         Object& values) {
  Report report(kClass, "ReplaceParameterValues_Array", &SharedApplicationLogger());
  report.Form(Report::LineForm::Comma);
  return GuardOr(report, Variant(), [&] {
    report.At(10);
    if (!value.IsArray()) return value;
    // A copy of the same shape (every dimension and bound) with its texts replaced.
    Ref<SafeArray> copy = value.AsArray()->Clone(false);
    for (Variant& item : copy->Elements())
      if (item.IsString()) item = Variant(ReplaceParameterValues(item.ToString(), replaceTemplate, values));
    return Variant(copy);
  });
}

std::string CQdParameterSolver::GetDefinition(const Variant& varParameterValue, int32_t lngParameterType) {
  Report report(kClass, "IQdParameterSolver_GetDefinition", &SharedApplicationLogger());
  report.Form(Report::LineForm::Comma);
  return GuardOr(report, std::string(), [&] {
    report.At(10);
    std::string text = ToText(varParameterValue);
    std::string replaceTemplate = GetTypeReplaceTemplate(lngParameterType);
    // A blank template means the type has no tag, so the value's bare text is returned.
    if (IsBlank(replaceTemplate, " ")) return text;
    return CQdString(replaceTemplate).FormatString({Variant(text)});
  });
}

const ClassInfo* CQdParameterSolver::Class() const {
  // The default interface has no members; IQdParameterSolver holds them.
  static const ClassInfo info = ClassBuilder<CQdParameterSolver>("CQdParameterSolver").Build();
  return &info;
}

}  // namespace qd
