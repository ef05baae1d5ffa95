#pragma once
// The interfaces of the product's shared interface library QdBrnInt that the
// query library implements. Members are declared in slot order; a host that
// reaches an object through one of them late-bound gets the same order from
// QueryInterface (qdsql10/com/register.h).

#include <cstdint>
#include <string>

#include "platform/automation/variant.h"

namespace qd {

class IQdSQLEngine {
 public:
  virtual ~IQdSQLEngine() = default;
  // 1. A copy of the memo-field list.
  virtual Variant GetMemoFields() = 0;
  // 2. Set-up with the executer data store; never raises (wrong types are logged).
  virtual void Initialize(const Variant& oAllDataStores, const Variant& oProjectFields, const Variant& objExecuterDS,
                          const Variant& oMacros, const Variant& extraArg) = 0;
};

class IQdSQLStatement {
 public:
  virtual ~IQdSQLStatement() = default;
  virtual void put_SelectClause(const std::string& value) = 0;
  virtual std::string get_SelectClause() = 0;
  virtual void put_OrderByClause(const std::string& value) = 0;
  virtual std::string get_OrderByClause() = 0;
  virtual void put_WhereClause(const std::string& value) = 0;
  virtual std::string get_WhereClause() = 0;
  // The current condition collection, without creating one (Nothing until created).
  virtual Variant get_WhereDefinition() = 0;
  virtual void put_FromClause(const std::string& value) = 0;
  virtual std::string get_FromClause() = 0;
  virtual std::string GetSQL() = 0;
  virtual bool Copy(const Variant& objSourceSQLStatement) = 0;
  virtual void put_MemoFields(const Variant& value) = 0;
  virtual Variant get_MemoFields() = 0;
  virtual void put_GroupClause(const std::string& value) = 0;
  virtual std::string get_GroupClause() = 0;
};

class IQdSQLWhereHelper {
 public:
  virtual ~IQdSQLWhereHelper() = default;
  virtual std::string FormatColumn(const std::string& strSQLColumn, int32_t lngDataType,
                                   int32_t lngExecuterProviderType) = 0;
  virtual std::string FormatValue(const std::string& strValue, int32_t lngDataType, int32_t lngExecuterProviderType,
                                  bool fChoiceFieldsByValue) = 0;
  virtual std::string FormatCondition(const std::string& strSQLColumn, const std::string& strOperator,
                                      const std::string& strValue, int32_t lngDataType, int32_t lngExecuterProviderType,
                                      bool fChoiceFieldsByValue) = 0;
};

}  // namespace qd
