// Recordsets built with Fields.Append: editing, Filter criteria, Sort, GetString and the
// late-bound member chain scripts use.
#include <gtest/gtest.h>

#include "platform/ado/ado_error.h"
#include "platform/ado/field.h"
#include "platform/ado/recordset.h"
#include "platform/ado/register.h"
#include "platform/automation/create_object.h"
#include "platform/automation/ole_date.h"
#include "tests/support/error_number.h"

namespace qd::ado {
namespace {

using testing::ErrorNumberOf;

// nRow, tName, nScore, dWhen; five rows with one Null name and one Null score.
Ref<Recordset> makeConditions() {
  Ref<Recordset> rs = MakeRef<Recordset>();
  rs->AppendField("nRow", adInteger);
  rs->AppendField("tName", adVarWChar, 50);
  rs->AppendField("nScore", adDouble);
  rs->AppendField("dWhen", adDate);
  // Two Empty arguments open the appended fields with no source and no connection, giving an empty
  // recordset that rows are then added to.
  rs->Open(Variant(), Variant());
  struct Row {
    int row;
    const char* name;
    double score;
    bool scoreNull;
    const char* when;
  } rows[] = {
      {1, "Smith", 10, false, "2001-01-01"},  {2, "smithers", 20, false, "2002-06-15"},
      {3, "O'Brien", 30, true, "2003-03-03"}, {4, nullptr, 40, false, "2004-04-04"},
      {5, "Jones", 5, false, "1999-12-31"},
  };
  for (const Row& r : rows) {
    rs->AddNew();
    rs->SetValue(0, Variant(r.row));
    rs->SetValue(1, r.name ? Variant(r.name) : Variant::Null());
    rs->SetValue(2, r.scoreNull ? Variant::Null() : Variant(r.score));
    // The date comes in as text; SetValue converts each value to its field's type.
    rs->SetValue(3, Variant(r.when));
    rs->Update();
  }
  // Every test starts on row 1.
  rs->MoveFirst();
  return rs;
}

// Reads nRow of every visible row from first to last, which leaves the recordset at EOF. A
// recordset with no visible rows gives an empty list without moving.
std::vector<int> rowsOf(Recordset& rs) {
  std::vector<int> out;
  if (rs.RecordCount() == 0) return out;
  for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) out.push_back(rs.Value(0).ToLong());
  return out;
}

// Nulls match no comparison: nScore >= 20 gives 2 and 4 but not 3, whose score is Null. Only "=
// NULL" and "<> NULL" pick rows by Null.
TEST(FilterTest, CriteriaSelectRows) {
  struct Case {
    const char* criteria;
    std::vector<int> rows;
  } cases[] = {
      {"nRow = 2", {2}},
      {"nRow <> 2", {1, 3, 4, 5}},
      {"nScore >= 20", {2, 4}},
      {"nScore < 20", {1, 5}},
      {"nScore <= 10 OR nScore > 35", {1, 4, 5}},
      {"tName = 'smith'", {1}},  // texts compare without regard to case
      {"tName LIKE 'smith*'", {1, 2}},
      {"tName LIKE '%ith%'", {1, 2}},
      {"tName = 'O''Brien'", {3}},
      {"tName = NULL", {4}},
      {"tName <> NULL", {1, 2, 3, 5}},
      {"(nRow = 1 OR nRow = 5) AND tName LIKE 'J*'", {5}},
      {"nRow = 1 OR nRow = 2 AND nScore > 15", {1, 2}},  // AND binds tighter
      {"dWhen < #2002-01-01#", {1, 5}},
      {"dWhen >= #6/15/2002#", {2, 3, 4}},
      {"[nRow] > '3'", {4, 5}},  // a quoted number against a number column
      {"nRow = 99", {}},
  };
  // A fresh recordset for each case keeps one case's filter from affecting the next. RecordCount
  // must equal the number of rows the filter leaves visible.
  for (const Case& c : cases) {
    Ref<Recordset> rs = makeConditions();
    rs->SetFilter(Variant(c.criteria));
    EXPECT_EQ(rowsOf(*rs), c.rows) << c.criteria;
    EXPECT_EQ(rs->RecordCount(), static_cast<long>(c.rows.size())) << c.criteria;
  }
}

TEST(FilterTest, ClearingAndBadCriteria) {
  Ref<Recordset> rs = makeConditions();
  rs->SetFilter(Variant("nRow > 3"));
  EXPECT_EQ(rs->RecordCount(), 2);
  // Both an empty string and the number 0 clear the filter back to all five rows.
  rs->SetFilter(Variant(""));
  EXPECT_EQ(rs->RecordCount(), 5);
  rs->SetFilter(Variant("nRow = 1"));
  rs->SetFilter(Variant(0));
  EXPECT_EQ(rs->RecordCount(), 5);
  // A missing operand, an unknown field, an unbalanced parenthesis, an unclosed quote and an
  // unknown operator each raise WrongArguments.
  for (const char* bad : {"nRow =", "nosuch = 1", "(nRow = 1", "tName = 'open", "nRow ! 3"})
    EXPECT_EQ(ErrorNumberOf([&] { rs->SetFilter(Variant(bad)); }), adoerr::WrongArguments) << bad;
}

TEST(FilterTest, AFilterThatMatchesNothingLeavesBofAndEof) {
  Ref<Recordset> rs = makeConditions();
  // When nothing matches, BOF and EOF are both true and there is no current record to read.
  rs->SetFilter(Variant("nRow = 42"));
  EXPECT_TRUE(rs->Eof());
  EXPECT_TRUE(rs->Bof());
  EXPECT_EQ(ErrorNumberOf([&] { rs->Value(0); }), adoerr::NoCurrentRecord);
}

TEST(RecordsetEditTest, SortOrdersRowsAndKeepsNullsFirst) {
  Ref<Recordset> rs = makeConditions();
  rs->SetSort("nScore DESC");
  // Descending gives scores 40, 20, 10, 5, and row 3's Null score comes last.
  EXPECT_EQ(rowsOf(*rs), (std::vector<int>{4, 2, 1, 5, 3}));
  rs->SetSort("tName");
  // Ascending puts row 4's Null name first, then Jones, O'Brien, Smith and smithers, with case
  // ignored.
  EXPECT_EQ(rowsOf(*rs), (std::vector<int>{4, 5, 3, 1, 2}));
  // An empty sort restores the order the rows were added in.
  rs->SetSort("");
  EXPECT_EQ(rowsOf(*rs), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(ErrorNumberOf([&] { rs->SetSort("nosuch"); }), adoerr::ItemNotFound);
}

TEST(RecordsetEditTest, CancelUpdateRestoresAndDeleteNeedsAMove) {
  Ref<Recordset> rs = makeConditions();
  // Setting a value starts an edit. OriginalValue still gives the stored value, and CancelUpdate
  // discards the change.
  rs->SetValue(1, Variant("Changed"));
  EXPECT_EQ(rs->GetEditMode(), adEditInProgress);
  EXPECT_EQ(rs->OriginalValue(1).ToString(), "Smith");
  rs->CancelUpdate();
  EXPECT_EQ(rs->Value(1).ToString(), "Smith");

  rs->AddNew();
  rs->SetValue(0, Variant(6));
  // Cancelling an AddNew drops the new row, so the count stays 5.
  rs->CancelUpdate();
  EXPECT_EQ(rs->RecordCount(), 5);

  rs->MoveFirst();
  rs->MoveNext();
  // Row 2 is deleted but stays current, so reading it raises NoCurrentRecord until a move.
  // MoveNext then lands on row 3.
  rs->Delete();
  EXPECT_EQ(ErrorNumberOf([&] { rs->Value(0); }), adoerr::NoCurrentRecord);
  rs->MoveNext();
  EXPECT_EQ(rs->Value(0).ToLong(), 3);
  EXPECT_EQ(rowsOf(*rs), (std::vector<int>{1, 3, 4, 5}));

  // Values take the field's type; a value that does not convert is refused.
  rs->MoveFirst();
  // "12" becomes the Long of the adInteger field.
  rs->SetValue(0, Variant("12"));
  EXPECT_EQ(rs->Value(0).Type(), VarType::Long);
  EXPECT_EQ(ErrorNumberOf([&] { rs->SetValue(0, Variant("twelve")); }), adoerr::WrongValueType);
  EXPECT_EQ(ErrorNumberOf([&] { rs->AppendField("nRow", adInteger); }), adoerr::NotAllowedInContext);
}

TEST(RecordsetEditTest, GetStringUsesTheClipboardForm) {
  Ref<Recordset> rs = makeConditions();
  rs->SetFilter(Variant("nRow >= 3"));
  // With -1, every row from the current one is read. Fields are joined by "|", rows end with ";",
  // and Null is written as "(null)". Dates come out in m/d/yyyy form, and the recordset is left at
  // EOF.
  std::string text = rs->GetString(-1, "|", ";", "(null)");
  EXPECT_EQ(text, "3|O'Brien|(null)|3/3/2003;4|(null)|40|4/4/2004;5|Jones|5|12/31/1999;");
  EXPECT_TRUE(rs->Eof());
  rs->MoveFirst();
  // One row with an empty column delimiter runs the fields together, and the Null score, with no
  // Null text given, adds nothing.
  EXPECT_EQ(rs->GetString(1, "", ";"), "3O'Brien3/3/2003;");
}

TEST(RecordsetLateBindingTest, DefaultMemberChainsReachFieldValues) {
  // Registration must come before CreateObject can resolve "ADODB.Recordset".
  RegisterAdoClasses();
  Ref<Object> obj = CreateObject("ADODB.Recordset");
  Ref<Object> fields = obj->Get("Fields").ToObject();
  fields->Call("Append", {Variant("ID"), Variant(adInteger)});
  fields->Call("Append", {Variant("Name"), Variant(adVarWChar), Variant(20)});
  obj->Call("Open");
  obj->Call("AddNew");

  // rs("Name") = "x"  and  rs(0) = 7
  Variant ignored;
  std::vector<Variant> setName{Variant("Name"), Variant("x")};
  // A Let on the default member with [index, value] sets a field by name or by position, as a
  // script's rs("Name") = "x" does.
  obj->Invoke(kDispIdValue, InvokeKind::Let, setName, ignored);
  std::vector<Variant> setId{Variant(0), Variant(7)};
  obj->Invoke(kDispIdValue, InvokeKind::Let, setId, ignored);
  obj->Call("Update");

  // x = rs("name"): a Field whose default value is the value.
  std::vector<Variant> byName{Variant("name")};
  Variant got;
  // A get through the default member gives the Field object, not its value. The name is matched
  // without regard to case, and ValueOf reads the Field's own default member.
  obj->Invoke(kDispIdValue, InvokeKind::GetOrMethod, byName, got);
  ASSERT_TRUE(got.IsObject());
  EXPECT_EQ(got.ValueOf().ToString(), "x");
  EXPECT_EQ(obj->Get("Fields").ToObject()->Get("Item", {Variant(0)}).ToObject()->Get("Value").ToLong(), 7);
  // Collect reads the value directly, without a Field object in between.
  EXPECT_EQ(obj->Get("Collect", {Variant("ID")}).ToLong(), 7);
  EXPECT_EQ(obj->Get("RecordCount").ToLong(), 1);

  // For Each over Fields gives the fields in order.
  Ref<Enumerator> e = obj->Get("Fields").ToObject()->NewEnum();
  Variant item;
  std::vector<std::string> names;
  while (e->Next(item)) names.push_back(item.ToObject()->Get("Name").ToString());
  EXPECT_EQ(names, (std::vector<std::string>{"ID", "Name"}));

  obj->Call("MoveNext");
  EXPECT_TRUE(obj->Get("EOF").ToBool());
  // At EOF the field is still handed out; reading its value is what fails.
  obj->Invoke(kDispIdValue, InvokeKind::GetOrMethod, byName, got);
  EXPECT_EQ(ErrorNumberOf([&] { got.ValueOf(); }), adoerr::NoCurrentRecord);
  // An unknown field name raises ItemNotFound, even while the recordset is at EOF.
  EXPECT_EQ(ErrorNumberOf([&] { obj->Get("Fields").ToObject()->Get("Item", {Variant("nosuch")}); }),
            adoerr::ItemNotFound);
}

}  // namespace
}  // namespace qd::ado
