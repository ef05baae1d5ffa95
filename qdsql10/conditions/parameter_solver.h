#pragma once
// CQdParameterSolver: field-value parameters in condition values. A tag such
// as <ValOfField>12</ValOfField> stands for the value of field 12 of the
// record at hand; the solver builds tags, extracts the field IDs they name and
// replaces tags by values.
//
//   CQdParameterSolver solver;
//   std::string tag = solver.GetDefinition(Variant(12), 1);       // <ValOfField>12</ValOfField>
//   Variant keys = solver.Extract(Variant(value), 1);              // dictionary: "12" -> ""
//   Variant text = solver.Replace(Variant(value), valuesDict, 1);  // tags replaced

#include <cstdint>
#include <string>

#include "platform/automation/object.h"

namespace qd {

inline constexpr int32_t kParameterTypeFieldValue = 1;

class IQdParameterSolver {
 public:
  virtual ~IQdParameterSolver() = default;
  virtual Variant Extract(const Variant& varParameterSource, int32_t lngParameterType,
                          const std::string& strSearchRegExp = "") = 0;
  virtual Variant Replace(const Variant& varParameterSource, const Variant& objParameters, int32_t lngParameterType,
                          const std::string& strReplaceTemplate = "") = 0;
  virtual std::string GetDefinition(const Variant& varParameterValue, int32_t lngParameterType) = 0;
};

class CQdParameterSolver : public Object, public IQdParameterSolver {
 public:
  CQdParameterSolver();
  ~CQdParameterSolver() override;
  const ClassInfo* Class() const override;

  // A Scripting.Dictionary whose keys are the texts captured by the pattern
  // (group 1; global, ignoring case) in a text or in the text elements of an
  // array, each with the item "". Nothing on failure.
  Variant Extract(const Variant& varParameterSource, int32_t lngParameterType,
                  const std::string& strSearchRegExp = "") override;
  // The text (or a copy of the array) with, for each key k of the dictionary,
  // every occurrence of the template filled with k (case-sensitive) replaced
  // by the item's text. The key and the item are taken literally. Empty when
  // objParameters is not a dictionary object, or on failure.
  Variant Replace(const Variant& varParameterSource, const Variant& objParameters, int32_t lngParameterType,
                  const std::string& strReplaceTemplate = "") override;
  // The tag for a value ("" for Null and Empty inside the template).
  std::string GetDefinition(const Variant& varParameterValue, int32_t lngParameterType) override;

 private:
  bool ExtractParameterValues(const std::string& text, const std::string& pattern, Object& keys);
  bool ExtractParameterValues_Array(const Variant& value, const std::string& pattern, Object& keys);
  std::string ReplaceParameterValues(const std::string& text, const std::string& replaceTemplate, Object& values);
  Variant ReplaceParameterValues_Array(const Variant& value, const std::string& replaceTemplate, Object& values);
  std::string GetTypeRegExp(int32_t lngParameterType);
  std::string GetTypeReplaceTemplate(int32_t lngParameterType);

  int32_t instance_;
};

}  // namespace qd
