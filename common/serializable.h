#pragma once
// IQdSerializable: the string form of an object of the query library (a
// condition or a condition list). Implemented by the objects themselves; the
// common dictionary helpers reach it through the object.

#include <string>

#include "platform/automation/variant.h"

namespace qd {

class IQdSerializable {
 public:
  virtual ~IQdSerializable() = default;
  virtual std::string get_FieldDelimiter() = 0;
  virtual void put_FieldDelimiter(const std::string& value) = 0;
  virtual Variant get_SerialPersistentFields() = 0;
  virtual void put_SerialPersistentFields(const Variant& value) = 0;
  virtual bool get_EncodeFields() = 0;
  virtual void put_EncodeFields(bool value) = 0;
  virtual std::string ToString() = 0;
  virtual std::string get_ChildrenFieldDelimiter() = 0;
  virtual void put_ChildrenFieldDelimiter(const std::string& value) = 0;
  virtual std::string get_FormatMask() = 0;
  virtual void put_FormatMask(const std::string& value) = 0;
  virtual Variant get_Replace() = 0;
  virtual void put_Replace(const Variant& value) = 0;
};

}  // namespace qd
