/*
 * Builds the scripting view of Field and Fields. Each Field holds its Recordset and a column
 * index, and every property asks the recordset for the column's metadata or value on each call, so
 * a Field reports whatever the recordset returns at that moment. Fields resolves names or ordinals
 * through the recordset and hands out a new Field object for each Item call and for each element
 * of an enumeration.
 */
#include "platform/ado/field.h"

#include "platform/ado/ado_error.h"

namespace qd::ado {

// Every field reports updatable and unknown-updatable, and a nullable column adds two flags. Long
// types get adFldLong. Any type that is neither variable-length text or binary nor long gets
// adFldFixed: adInteger gives updatable, unknown and fixed, while adVarChar gets no fixed flag.
int Field::Attributes() const {
  const ColumnInfo& c = rs_->Column(index_);
  int a = adFldUpdatable | adFldUnknownUpdatable;
  if (c.nullable) a |= adFldIsNullable | adFldMayBeNull;
  if (c.type == adLongVarWChar || c.type == adLongVarChar || c.type == adLongVarBinary) a |= adFldLong;
  if (c.type != adVarWChar && c.type != adVarChar && c.type != adVarBinary && !(a & adFldLong)) a |= adFldFixed;
  return a;
}

// The table is built once, on the first call, as a function-local static. Precision and
// NumericScale are narrowed to a byte Variant.
const ClassInfo* Field::Class() const {
  static const ClassInfo info =
      ClassBuilder<Field>("Field")
          .Get("Name", &Field::Name)
          .Get("Type", &Field::Type)
          .Get("DefinedSize", &Field::DefinedSize)
          .Get("ActualSize", &Field::ActualSize)
          .Get("Attributes", &Field::Attributes)
          .Get("Precision", [](Field& f) { return Variant(static_cast<uint8_t>(f.rs_->Column(f.index_).precision)); })
          .Get("NumericScale", [](Field& f) { return Variant(static_cast<uint8_t>(f.rs_->Column(f.index_).scale)); })
          .Get("OriginalValue", [](Field& f) { return f.rs_->OriginalValue(f.index_); })
          .Get("UnderlyingValue", [](Field& f) { return f.rs_->OriginalValue(f.index_); })
          .Property("Value", &Field::Value, &Field::SetValue)
          .Default()
          .Build();
  return &info;
}

// Resolving a name or ordinal is left to the recordset's FieldIndex.
Ref<Field> Fields::Item(const Variant& index) { return MakeRef<Field>(rs_, rs_->FieldIndex(index)); }

// FieldCount is read as the loop runs, so the enumerator holds the fields present at the time of
// the call, each wrapped in a Variant.
Ref<Enumerator> Fields::NewEnum() {
  std::vector<Variant> items;
  for (int i = 0; i < rs_->FieldCount(); ++i) items.emplace_back(MakeRef<Field>(rs_, i));
  return MakeRef<VectorEnumerator>(std::move(items));
}

// WithLet makes an assignment to Fields(x) set the value of that field through Item.
const ClassInfo* Fields::Class() const {
  static const ClassInfo info = ClassBuilder<Fields>("Fields")
                                    .Get("Count", &Fields::Count)
                                    .Method("Append",
                                            [](Fields& f, Args a) {
                                              // Takes 2 to 5 arguments. The type and the optional
                                              // defined size and attributes are read as longs, and
                                              // a missing one becomes 0.
                                              f.Append(a[0].ToString(), a[1].ToLong(), a.Has(2) ? a[2].ToLong() : 0,
                                                       a.Has(3) ? a[3].ToLong() : 0);
                                            },
                                            {2, 5})
                                    .Method("Refresh", [](Fields&) {})
                                    .Get("Item", &Fields::Item)
                                    .WithLet([](Fields& f, Args a, const Variant& v) { f.Item(a[0])->SetValue(v); })
                                    .Default()
                                    .Build();
  return &info;
}

}  // namespace qd::ado
