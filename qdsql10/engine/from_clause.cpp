// CQdSQLEngine::GetFrom: the main table, one LEFT JOIN per further table the
// fields need (following their link paths) and one per values table of a
// single-choice field shown by value; every field gets its table alias.
#include <string>
#include <vector>

#include "base/text.h"
#include "base/text_compare.h"
#include "common/event_logger.h"
#include "common/report.h"
#include "host/utilities.h"
#include "platform/automation/safe_array.h"
#include "qdsql10/engine/sql_engine.h"
#include "qdsql10/sql/library_strings.h"
#include "qdsql10/sql/query_engine_module.h"
#include "qdsql10/sql/sql_literals.h"
#include "qdsql10/sql/where_helper.h"

namespace qd {

namespace {

constexpr std::string_view kClass = "CQdSQLEngine";
// Every join built here is a LEFT JOIN, so a main-table row stays in the result even when a linked
// or values table has no match.
constexpr const char* kJoinWord = "LEFT JOIN";

// An index past the end gives "", so a step with no separator gets an empty right side, which
// SetJoinConditionFields later turns into nID.
std::string Element(const std::vector<std::string>& parts, size_t index) {
  return index < parts.size() ? parts[index] : std::string();
}

}  // namespace

std::string CQdSQLEngine::GetFrom(const Variant& varArrayOfAllFieldIDs, Ref<CQdJoinedTableCol>* oJoinedTables_Out) {
  Report report(kClass, "GetFrom", &SharedApplicationLogger());
  return Guard(report, [&] {
    std::string mainTable;
    Ref<CQdDataStore> target;
    // Order matters: the target platform fixes the main table, GetAllJoins then sets each field's
    // SqlTableAlias, and only then is the text written.
    GetSQLTargetPlatformInfo(varArrayOfAllFieldIDs, mainTable, target);
    Ref<CQdJoinedTableCol> joins = GetAllJoins(varArrayOfAllFieldIDs, mainTable, target.get());
    if (oJoinedTables_Out) *oJoinedTables_Out = joins;
    return SqlForProvider(GenerateFromClause(*joins, mainTable, target.get()), providerType_);
  });
}

Ref<CQdJoinedTableCol> CQdSQLEngine::GetAllJoins(const Variant& ids, const std::string& mainTable,
                                                 const CQdDataStore* target) {
  Report report(kClass, "GetAllJoins", &SharedApplicationLogger());
  report.Form(Report::LineForm::Comma);
  return Guard(report, [&] {
    report.At(10);
    auto joins = MakeRef<CQdJoinedTableCol>();
    // An ID list that is not an array yields no joins at all.
    if (!ids.IsArray()) return joins;
    report.At(20);
    const SafeArray& array = *ids.AsArray();
    // The element index is a 16-bit integer.
    if (array.LBound() < -32768 || array.UBound() >= 32767) RaiseError(err::Overflow);
    RequireFields();
    // The main table is instance 0 whatever the order of the IDs: a field
    // that joins the main table to itself, met first, gets instance 1.
    if (!mainTable.empty() && target) RegisterMainTable(mainTable, target->DSType, *joins, target);
    for (int32_t i = array.LBound(); i <= array.UBound(); ++i) {
      report.At(30);
      int32_t id = array.At(i).ToLong();
      // IDs that are not in the working set are skipped; each field that is found is marked as
      // used in SQL before it is joined.
      CQdSQLField* field = fields_->Item(id);
      if (!field) continue;
      report.At(40);
      field->IsUsedInSQL = true;
      GetJoinForField(*field, mainTable, *joins, target);
    }
    return joins;
  });
}

// True only when a stored main table exists, matches this name ignoring case, and has the same DS
// type as the target, so that stored table is never applied to a different target.
bool CQdSQLEngine::StoredMainTableApplies(const std::string& mainTable, const CQdDataStore* target) const {
  return !mainTableName_.empty() && mainTableDSType_ != 0 && EqualsNoCase(mainTable, mainTableName_) && target &&
         target->DSType == mainTableDSType_;
}

std::string CQdSQLEngine::RegisterMainTable(const std::string& tableName, int32_t dsType, CQdJoinedTableCol& joins,
                                            const CQdDataStore* target) {
  // The entry never gets a Join word, so GenerateFromClause neither counts nor writes it; it only
  // reserves instance 0 and its alias. If the table is already joined, its existing alias is
  // returned.
  auto entry = MakeRef<CQdJoinedTable>();
  std::string base = basQueryEngine::GetBaseTableName(tableName);
  entry->TableSource_2->DerivedTableName = GetDerivedTableName(base, StoreOfType(dsType), target);
  entry->JoinCondition->TableDSType = dsType;
  int32_t instances = 0;
  std::string alias;
  if (!joins.IsTableJoined(*entry, instances, alias)) {
    alias = GetTableAlias(basQueryEngine::GetDtsTableName(base, dsType, executer_.get()), instances, "");
    entry->TableSource_2->TableAlias = alias;
    joins.AddExternal(entry);
  }
  return alias;
}

void CQdSQLEngine::GetJoinForField(CQdSQLField& field, const std::string& mainTable, CQdJoinedTableCol& joins,
                                   const CQdDataStore* target) {
  Report report(kClass, "GetJoinForField", &SharedApplicationLogger());
  report.Form(Report::LineForm::Comma);
  // The data join runs first because it sets field.SqlTableAlias, which GetJoinedTable_Dictionary
  // uses as the left alias of the values-table join.
  Guard(report, [&] {
    report.At(10);
    const CQdField* f = field.DtsField();
    if (!f) {
      report.Log(std::string(kClass) + ".GetJoinForField, Field object is nothing.");
      return;
    }
    report.At(20);
    GetJoinedTable_Data(field, mainTable, joins, target);
    report.At(30);
    if (choiceByValueSelect_ && f->FieldDataType == brnSingleChoice)
      GetJoinedTable_Dictionary(field, mainTable, joins, target);
  });
}

void CQdSQLEngine::GetJoinedTable_Data(CQdSQLField& field, const std::string& mainTable, CQdJoinedTableCol& joins,
                                       const CQdDataStore* target) {
  Report report(kClass, "GetJoinedTable_Data", &SharedApplicationLogger());
  report.Form(Report::LineForm::Comma);
  GuardOr(report, 0, [&] {
    report.At(10);
    const CQdField* f = field.DtsField();
    if (!f) RaiseError(err::ObjectVariableNotSet);
    // A link definition that leads back to a field being joined would recurse without end.
    for (const CQdSQLField* joining : joining_)
      if (joining == &field) {
        report.Log(std::string(kClass) + ".GetJoinedTable_Data, the link definition of " + f->Caption + "(" +
                   std::to_string(f->ID) + ") leads back to a field being joined; join skipped");
        return;
      }
    joining_.push_back(&field);
    // Pops this field from joining_ on every way out, including a raised error, so a failed join
    // does not block the field later.
    struct Leave {
      std::vector<const CQdSQLField*>& list;
      ~Leave() { list.pop_back(); }
    } leave{joining_};
    int32_t instances = 0;
    std::string alias;

    bool isMain = f->RelationShipType == brnRelationshipTypeMainTable;
    // A field that lives in the stored main table under the same DS type, but is not marked as a
    // main-table field, is still placed on the main table, and a warning is traced.
    bool sameSource = !isMain && StoredMainTableApplies(mainTable, target) &&
                      EqualsNoCase(f->TableName, mainTableName_) && f->TableDSType == mainTableDSType_;
    if (isMain || sameSource) {
      report.At(20);
      if (sameSource) {
        Trace("In GetJoinedTable_Data, " + f->Caption + "(" + std::to_string(f->ID) +
                  ") is in the main table but not 1:1",
              QdLogDetail, QdEventWarning);
      }
      report.At(30);
      alias = RegisterMainTable(f->TableName, f->TableDSType, joins, target);
    } else {
      report.At(40);
      const CQdField* link = nullptr;
      // A linked field whose link field is found in the working set is chained: its definition
      // splits on "|" into steps, and a definition that is not chained is one single step.
      if (f->RelationShipType == brnRelationshipTypeLinkedField && f->LinkFieldID > 0) {
        if (const CQdSQLField* linkWrapper = fields_->Item(ToLong(Variant(f->LinkFieldID))))
          link = linkWrapper->DtsField();
      }
      bool chained = link != nullptr;
      std::vector<std::string> path =
          chained ? SplitNoCase(f->LinkDefinition, "|") : std::vector<std::string>{f->LinkDefinition};
      Ref<CQdJoinedTable> joined;
      for (size_t step = 0; step < path.size(); ++step) {
        report.At(50);
        // A step that is skipped, or already joined, leaves this object in place for the next step
        // to overwrite; only a join that was added is released by reset.
        if (!joined) joined = MakeRef<CQdJoinedTable>();
        CQdTableSource& left = *joined->TableSource_1;
        // For a chain "a|b", step 0 joins the main table to the link field's table, and step 1
        // joins the link field's table to this field's table.
        if (chained && step > 0) {
          left.DerivedTableName = GetDerivedTableName(link->TableName, StoreOfType(link->TableDSType), target);
          left.TableAlias = GetTableAlias(link->TableName, 0, "");
        } else {
          left.DerivedTableName = basSqlLiterals::SafeIdentifier(mainTable);
          left.TableAlias = GetTableAlias(mainTable, 0, "");
        }
        joined->Join = kJoinWord;
        report.At(60);
        if (chained && step == 0)
          joined->TableSource_2->DerivedTableName =
              GetDerivedTableName(link->TableName, StoreOfType(link->TableDSType), target);
        else
          joined->TableSource_2->DerivedTableName =
              GetDerivedTableName(basQueryEngine::GetBaseTableName(f->TableName), StoreOfType(f->TableDSType), target);
        CQdJoinCondition& condition = *joined->JoinCondition;
        condition.TableAlias_Left = left.TableAlias;
        report.At(70);
        // A step whose condition could not be set is skipped, and alias keeps its previous value.
        if (!SetJoinConditionFields(condition, mainTable, joins, target, path[step])) continue;
        report.At(80);
        // An identical join that already exists supplies its alias through IsTableJoined, and no
        // duplicate is added.
        if (joins.IsTableJoined(*joined, instances, alias)) continue;
        if (chained && step == 0)
          alias =
              GetTableAlias(basQueryEngine::GetDtsTableName(link->TableName, link->TableDSType, target), instances, "");
        else
          alias = GetTableAlias(basQueryEngine::GetDtsTableName(f->TableName, f->TableDSType, executer_.get()),
                                instances, "");
        joined->TableSource_2->TableAlias = alias;
        condition.TableAlias_Right = alias;
        joins.AddExternal(joined);
        joined.reset();
      }
    }
    report.At(90);
    // The field takes the alias from the right side of the last step, or the main table's alias.
    field.SqlTableAlias = alias;
  });
}

bool CQdSQLEngine::SetJoinConditionFields(CQdJoinCondition& condition, const std::string& mainTable,
                                          CQdJoinedTableCol& joins, const CQdDataStore* target,
                                          const std::string& step) {
  Report report(kClass, "SetJoinConditionFields", &SharedApplicationLogger());
  report.Form(Report::LineForm::Comma);
  return GuardOr(report, false, [&] {
    report.At(10);
    // A step is "left<separator>right" with the separator from resource string 200, and the left
    // side may be "field" or "table.field".
    std::vector<std::string> sides = SplitNoCase(step, basLibraryStrings::LoadResString(200));
    std::string leftPart = Element(sides, 0);
    std::string rightPart = Element(sides, 1);
    report.At(20);
    std::vector<std::string> leftPieces = SplitNoCase(leftPart, ".");
    if (leftPieces.size() == 1) {
      condition.Field_Left = leftPart;
    } else {
      std::string table = leftPieces[0];
      condition.Field_Left = leftPieces[1];
      if (!table.empty()) {
        report.At(30);
        condition.TableAlias_Left = basSqlLiterals::SafeIdentifier(table);
        // The table the step starts from is joined before this one.
        if (CQdSQLField* intermediate = fields_->GetFieldByName(table, condition.Field_Left))
          GetJoinedTable_Data(*intermediate, mainTable, joins, target);
      }
    }
    report.At(40);
    condition.Field_Right = rightPart;
    // A blank side defaults to nID, and both sides are passed through SafeIdentifier after the
    // defaults, so nID is formatted the same way.
    if (IsBlank(condition.Field_Left, " ")) condition.Field_Left = "nID";
    if (IsBlank(condition.Field_Right, " ")) condition.Field_Right = "nID";
    condition.Field_Left = basSqlLiterals::SafeIdentifier(condition.Field_Left);
    condition.Field_Right = basSqlLiterals::SafeIdentifier(condition.Field_Right);
    return true;
  });
}

void CQdSQLEngine::GetJoinedTable_Dictionary(CQdSQLField& field, const std::string& mainTable, CQdJoinedTableCol& joins,
                                             const CQdDataStore* target) {
  Report report(kClass, "GetJoinedTable_Dictionary", &SharedApplicationLogger());
  GuardOr(report, 0, [&] {
    const CQdField* f = field.DtsField();
    if (!f) RaiseError(err::ObjectVariableNotSet);
    auto joined = MakeRef<CQdJoinedTable>();
    // The left side is the field's own table under the alias its data join gave it, and the right
    // side is the values table matched on its ID field (nID when none is set).
    joined->TableSource_1->DerivedTableName = basSqlLiterals::SafeIdentifier(f->TableName);
    joined->TableSource_1->TableAlias = field.SqlTableAlias;
    joined->Join = kJoinWord;
    joined->TableSource_2->DerivedTableName =
        GetDerivedTableName(f->FieldValueTable, StoreOfType(f->ValueTableDSType), target);
    CQdJoinCondition& condition = *joined->JoinCondition;
    condition.TableAlias_Left = joined->TableSource_1->TableAlias;
    condition.Field_Left = basSqlLiterals::SafeIdentifier(f->FieldName);
    condition.Field_Right = basSqlLiterals::SafeIdentifier(f->ValueTableIDField.empty() ? "nID" : f->ValueTableIDField);
    condition.ValueTableDSType = f->ValueTableDSType;
    condition.TableDSType = f->TableDSType;
    int32_t instances = 0;
    std::string alias;
    if (!joins.IsTableJoined(*joined, instances, alias)) {
      // The values table's DS type number is appended to the alias unless the type is brnDef or
      // brnUsers.
      std::string suffix = (f->ValueTableDSType == brnDef || f->ValueTableDSType == brnUsers)
                               ? std::string()
                               : std::to_string(f->ValueTableDSType);
      // A values table that is also the main table and has no suffix moves up one instance, so its
      // alias differs from the main table's.
      if (EqualsNoCase(mainTable, f->FieldValueTable) && suffix.empty()) ++instances;
      alias = GetTableAlias(f->FieldValueTable, instances, suffix);
      joined->TableSource_2->TableAlias = alias;
      condition.TableAlias_Right = alias;
      joins.AddExternal(joined);
    }
    // The field's alias is overwritten with the values table's alias, so later uses of the field
    // read from the values table.
    field.SqlTableAlias = alias;
  });
}

std::string CQdSQLEngine::GenerateFromClause(const CQdJoinedTableCol& joins, const std::string& mainTable,
                                             const CQdDataStore* target) {
  Report report(kClass, "GenerateFromClause", &SharedApplicationLogger());
  return GuardOr(report, std::string(), [&] {
    std::string start;
    // The main table a same-source search stored starts the clause only when
    // it is this statement's target: another target joins from its own table.
    if (StoredMainTableApplies(mainTable, target)) {
      // The stored main table is written as its derived name followed by AS and its DTS table
      // name.
      start = GetDerivedTableName(mainTableName_, StoreOfType(mainTableDSType_), StoreOfType(brnDat)) + " AS " +
              basSqlLiterals::SafeIdentifier(
                  basQueryEngine::GetDtsTableName(mainTableName_, mainTableDSType_, executer_.get()));
    } else {
      start = basSqlLiterals::SafeIdentifier(mainTable);
    }
    // ( ( start J1 ) CRLF J2 ) CRLF J3: every earlier part stands in parentheses.
    size_t written = 0;
    for (const auto& j : joins.Ordered())
      if (!j->Join.empty()) ++written;
    std::string text;
    // The reserve is only an estimate of 160 characters per join.
    text.reserve(start.size() + written * 160);
    // With three joins: "( ( start LEFT JOIN t1 ON c1 ) CRLF LEFT JOIN t2 ON c2 ) CRLF LEFT JOIN
    // t3 ON c3", which is written - 1 opening parentheses.
    for (size_t i = 1; i < written; ++i) text += "( ";
    text += start;
    bool first = true;
    for (const auto& j : joins.Ordered()) {
      // Entries without a Join word, such as the registered main table, were not counted above and
      // are not written.
      if (j->Join.empty()) continue;
      if (!first) text += " ) \r\n";
      else text += ' ';
      first = false;
      text += j->Join;
      text += ' ';
      text += j->TableSource_2->GetSQL();
      text += " ON ";
      text += j->JoinCondition->GetSQL();
    }
    return text;
  });
}

}  // namespace qd
