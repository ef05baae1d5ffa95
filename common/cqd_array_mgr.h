#pragma once
// CQdArrayMgr: the array helpers as methods of an object that logs through its
// own CQdEventLogger (failures as "CQdArrayMgr." + method). IQdArrayMgr is the
// interface it implements; the algorithms are those of basCQdArrayMgr.

#include <cstdint>
#include <string>

#include "common/event_logger.h"
#include "platform/automation/variant.h"

namespace qd {

class IQdArrayMgr {
 public:
  virtual ~IQdArrayMgr() = default;
  virtual Variant Add(const Variant& varArray1, Variant& varArray2) = 0;
  virtual bool AddElement(Variant& varArray, const Variant& varElement, int32_t lngElementIndex,
                          int32_t lngGrowthFactor) = 0;
  virtual Variant Concatenate(const Variant& varArray1, const Variant& varArray2, bool blnRemoveDuplicates) = 0;
  // The elements of varArray1 whose text is neither in varArray2 nor taken
  // before; Empty when nothing remains.
  virtual Variant Difference(const Variant& varArray1, const Variant& varArray2) = 0;
  virtual bool Exists(const Variant& varArray, const Variant& varValue, int32_t& lngFoundIndex,
                      int32_t lngStartIndex) = 0;
  virtual Variant GetElement(const Variant& varArray, int32_t lngIndex) = 0;
  virtual bool IsValid(const Variant& varArray) = 0;
  // Whether every element of varArray1 has an equal element in varArray2.
  virtual bool SameElements(const Variant& varArray1, const Variant& varArray2) = 0;
  virtual std::string SerializeToString(const Variant& varArray, const std::string& strDelimiter, bool blnEncode,
                                        const std::string& strFormatMask, const Variant& varReplace) = 0;
};

class CQdArrayMgr : public IQdArrayMgr {
 public:
  CQdArrayMgr();
  ~CQdArrayMgr() override;
  CQdArrayMgr(const CQdArrayMgr&) = delete;
  CQdArrayMgr& operator=(const CQdArrayMgr&) = delete;

  bool SameValuesInArray(const Variant& varArray1, const Variant& varArray2);
  bool AddElementToArray(Variant& varArray, const Variant& varElement, int32_t lngElementIndex);
  bool IsValueInArray(const std::string& strValue, const Variant& varArray, int32_t& lngFoundIndex,
                      int32_t lngStartIndex = 0);

  Variant Add(const Variant& varArray1, Variant& varArray2) override;
  bool AddElement(Variant& varArray, const Variant& varElement, int32_t lngElementIndex,
                  int32_t lngGrowthFactor) override;
  Variant Concatenate(const Variant& varArray1, const Variant& varArray2, bool blnRemoveDuplicates) override;
  Variant Difference(const Variant& varArray1, const Variant& varArray2) override;
  bool Exists(const Variant& varArray, const Variant& varValue, int32_t& lngFoundIndex,
              int32_t lngStartIndex = 0) override;
  Variant GetElement(const Variant& varArray, int32_t lngIndex) override;
  bool IsValid(const Variant& varArray) override;
  bool SameElements(const Variant& varArray1, const Variant& varArray2) override;
  std::string SerializeToString(const Variant& varArray, const std::string& strDelimiter, bool blnEncode,
                                const std::string& strFormatMask, const Variant& varReplace) override;

  CQdEventLogger& Logger() noexcept { return logger_; }

 private:
  Variant SimpleConcatenate(const Variant& varArray1, const Variant& varArray2);
  Variant ConcatenateRemoveDuplicates(const Variant& varArray1, const Variant& varArray2);

  CQdEventLogger logger_;
};

}  // namespace qd
