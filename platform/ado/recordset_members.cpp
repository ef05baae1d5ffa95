// The late-bound member table of Recordset.
#include "platform/ado/ado_error.h"
#include "platform/ado/connection.h"
#include "platform/ado/field.h"
#include "platform/ado/recordset.h"

namespace qd::ado {

namespace {

// An argument the script left out yields the fallback, so Find("x") reaches Find with skipRecords
// 0 and searchDirection 1.
long optLong(Args a, size_t i, long fallback) { return a.Has(i) ? a[i].ToLong() : fallback; }
// The text counterpart: an omitted GetString delimiter becomes a tab between columns and a
// carriage return after each row, the same defaults the header declares.
std::string optText(Args a, size_t i, const std::string& fallback) { return a.Has(i) ? a[i].ToString() : fallback; }

}  // namespace

// Every Recordset reports the one table that ClassTable builds.
const ClassInfo* Recordset::Class() const { return &ClassTable(); }

const ClassInfo& Recordset::ClassTable() {
  // The table is built once, on first use, as a function-local static. It maps each script-visible
  // name to a member, and {min, max} gives the argument counts a member accepts.
  static const ClassInfo info =
      ClassBuilder<Recordset>("Recordset")
          .Method("Open",
                  [](Recordset& rs, Args a) {
                    // An omitted source or ActiveConnection arrives as an empty Variant, which
                    // Open takes as the connection set before. An omitted cursor type, lock type
                    // or option arrives as -1.
                    rs.Open(a.Opt(0, Variant()), a.Opt(1, Variant()), optLong(a, 2, -1), optLong(a, 3, -1),
                            optLong(a, 4, -1));
                  },
                  {0, 5})
          .Method("Close", &Recordset::Close)
          .Get("State", &Recordset::State)
          .Get("EOF", &Recordset::Eof)
          .Get("BOF", &Recordset::Bof)
          .Method("MoveFirst", &Recordset::MoveFirst)
          .Method("MoveLast", &Recordset::MoveLast)
          .Method("MoveNext", &Recordset::MoveNext)
          .Method("MovePrevious", &Recordset::MovePrevious)
          .Method("Move", &Recordset::Move, {1, 2})
          .Get("RecordCount", &Recordset::RecordCount)
          .Property("AbsolutePosition", &Recordset::AbsolutePosition, &Recordset::SetAbsolutePosition)
          .Property("Bookmark", &Recordset::Bookmark, &Recordset::SetBookmark)
          .Property("Filter", &Recordset::Filter, &Recordset::SetFilter)
          .Property("Sort", &Recordset::Sort, &Recordset::SetSort)
          .Method("Find",
                  [](Recordset& rs, Args a) {
                    // Only the criteria, the skip count and the direction are forwarded. The
                    // direction defaults to 1, forward.
                    rs.Find(a[0].ToString(), optLong(a, 1, 0), static_cast<int>(optLong(a, 2, 1)));
                  },
                  {1, 4})
          .Method("AddNew",
                  [](Recordset& rs, Args a) {
                    // Given a field list, AddNew uses the two-argument overload. An omitted value
                    // list arrives as an empty Variant.
                    if (a.Has(0)) rs.AddNew(a[0], a.Opt(1, Variant()));
                    else rs.AddNew();
                  },
                  {0, 2})
          .Method("Update",
                  [](Recordset& rs, Args a) {
                    // Mirrors AddNew: a field list selects the overload that assigns the listed
                    // fields before saving.
                    if (a.Has(0)) rs.Update(a[0], a.Opt(1, Variant()));
                    else rs.Update();
                  },
                  {0, 2})
          .Method("UpdateBatch", [](Recordset& rs, Args) { rs.Update(); }, {0, 1})
          .Method("CancelUpdate", &Recordset::CancelUpdate)
          .Method("CancelBatch", &Recordset::CancelUpdate, {0, 1})
          .Method("Delete", &Recordset::Delete, {0, 1})
          .Get("EditMode", &Recordset::GetEditMode)
          .Method("GetString",
                  [](Recordset& rs, Args a) {
                    // Index 0, the string format, is never read. The row count starts at index 1,
                    // so only the clipboard form is produced.
                    return Variant(
                        rs.GetString(optLong(a, 1, -1), optText(a, 2, "\t"), optText(a, 3, "\r"), optText(a, 4, "")));
                  },
                  {0, 5})
          .Method("GetRows", [](Recordset& rs, Args a) { return rs.GetRows(optLong(a, 0, -1), a.Opt(2, Variant())); },
                  {0, 3})
          .Method("Save", [](Recordset& rs, Args a) { rs.Save(optText(a, 0, ""), static_cast<int>(optLong(a, 1, 1))); },
                  {0, 2})
          .Method("Requery", [](Recordset&, Args) {}, {0, 1})
          .Method("Supports", [](Recordset&, Args) { return Variant(true); }, {1, 1})
          .ObjectProperty("ActiveConnection", &Recordset::ActiveConnection, &Recordset::SetActiveConnection)
          .WithLet(&Recordset::SetActiveConnection)
          .Property(
              "Source", [](Recordset& rs) { return Variant(rs.open_ ? rs.Source() : rs.sourceText); },
              &Recordset::sourceText)
          .Property("CursorLocation", &Recordset::cursorLocation)
          .Property("CursorType", &Recordset::cursorType)
          .Property("LockType", &Recordset::lockType)
          .Property("MaxRecords", &Recordset::maxRecords)
          .Property("PageSize", &Recordset::pageSize)
          .Get("Collect", [](Recordset& rs, Args a) { return rs.Value(rs.FieldIndex(a[0])); }, {1, 1})
          .WithLet([](Recordset& rs, Args a, const Variant& v) { rs.SetValue(rs.FieldIndex(a[0]), v); })
          // Fields is the default member: rs("name") and rs(0) reach a field, rs("name") = x sets it.
          .Get("Fields",
               [](Recordset& rs, Args a) -> Variant {
                 // Fields is the default member. With one argument, rs(0) or rs("name") returns
                 // that Field object; with none, the collection itself is returned.
                 Ref<Fields> fields = rs.GetFields();
                 if (a.Has(0)) return Variant(fields->Item(a[0]));
                 return Variant(fields);
               },
               {0, 1})
          .WithLet([](Recordset& rs, Args a, const Variant& v) {
            // An assignment with no index names no field to set, so it raises NotAllowedInContext.
            if (!a.Has(0)) raiseAdo(adoerr::NotAllowedInContext, "ADODB.Recordset");
            // FieldIndex raises 3265 for an unknown name or ordinal before SetValue runs. SetValue
            // then raises 3021 when there is no current record.
            rs.SetValue(rs.FieldIndex(a[0]), v);
          })
          .Default()
          .Build();
  return info;
}

}  // namespace qd::ado
