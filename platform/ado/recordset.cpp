/*
 * Keeps an ADO-style recordset in memory: each column's values live in a per-field store, a
 * parallel deleted_ flag marks removed rows, and view_ lists the store rows that the current
 * filter and sort select, in display order, with position_ indexing into view_. Rows arrive from a
 * provider cursor read in full, from a connection's Execute, from persisted rowset XML, or as an
 * empty shape built with Fields.Append. A forward-only recordset instead keeps the live cursor and
 * a single buffered row in ForwardRows, and refuses scrolling and editing. Edits change the stores
 * in place and keep a snapshot for OriginalValue and CancelUpdate. Moving away from the record
 * commits a pending edit first. Filter text is parsed into a FilterNode tree and compiled once,
 * with field indices resolved, before RebuildView evaluates it on every row.
 */
#include "platform/ado/recordset.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/bounded_file.h"
#include "base/text.h"
#include "platform/ado/ado_error.h"
#include "platform/ado/connection.h"
#include "platform/ado/field.h"
#include "platform/ado/field_value.h"
#include "platform/ado/rowset_xml.h"
#include "platform/automation/ole_date.h"
#include "platform/automation/safe_array.h"
#include "platform/os/paths.h"

namespace qd::ado {

namespace {

// Source name passed with every recordset error raised here.
const char* const kSource = "ADODB.Recordset";

}  // namespace

// A filter tree with its literals converted to Variants and its fields resolved once.
struct CompiledFilter {
  // And and Or nodes use only left and right; Compare nodes use field, op, literal and pattern.
  FilterNode::Kind kind = FilterNode::Kind::Compare;
  std::unique_ptr<CompiledFilter> left, right;
  // Index into columns_, set by compile, which raises rather than leave it at -1.
  int field = -1;
  CompareOp op = CompareOp::Equal;
  // A Null kind means literal is unused and the node tests only whether the cell is Null.
  FilterLiteral::Kind literalKind = FilterLiteral::Kind::String;
  Variant literal;      // converted to the field's kind where that is possible
  // Read only when op is Like; the raw text of the literal, not converted.
  std::string pattern;  // LIKE
};

// The rows of a forward-only recordset: the provider's cursor and the one row read.
struct Recordset::ForwardRows {
  // Released as soon as the rows run out or the provider fails, so it is null whenever atEnd is
  // true.
  std::unique_ptr<Cursor> cursor;
  // Sized to the column count at open and overwritten by each fetch; Value and OriginalValue read
  // it directly.
  std::vector<Variant> row;
  // Counts successful fetches; zero means no row was ever read, which Bof and MoveFirst rely on.
  long rowsRead = 0;
  bool atEnd = false;
};

Recordset::Recordset() = default;
Recordset::~Recordset() = default;

// --- opening -----------------------------------------------------------------

void Recordset::CreateStores() {
  // Building the stores anew drops every row; each store takes its column's type, so columns_ must
  // already be set.
  store_.clear();
  store_.reserve(columns_.size());
  for (const ColumnInfo& c : columns_) store_.emplace_back(c.type);
}

// values needs at least FieldCount entries. Rows are never removed from the stores; deletion only
// sets the row's flag in deleted_.
void Recordset::PushRow(const std::vector<Variant>& values) {
  for (int i = 0; i < FieldCount(); ++i) store_[i].push(values[i]);
  deleted_.push_back(0);
  ++rowCount_;
}

// Returns to zero rows and clears the position, edit state, filter and sort, but keeps columns_,
// so a closed recordset keeps its shape.
void Recordset::ResetStorage() {
  CreateStores();
  deleted_.clear();
  rowCount_ = 0;
  view_.clear();
  position_ = 0;
  currentDeleted_ = false;
  editMode_ = adEditNone;
  editOriginal_.clear();
  filter_ = Variant();
  filterTree_.reset();
  sort_.clear();
  sortKeys_.clear();
}

// Copies the cursor's current row straight into each store, with no intermediate Variant row.
void Recordset::AppendRowFromCursor(Cursor& cursor) {
  const int n = FieldCount();
  for (int i = 0; i < n; ++i) store_[i].pushFromCursor(cursor, i);
  deleted_.push_back(0);
  ++rowCount_;
}

// Reads every row up front. The limit is checked before next(), so with maxRecords 10 and 25 rows
// the loop stops after 10 and the eleventh row is never fetched.
void Recordset::OpenFromCursor(Cursor& cursor, Ref<Connection> connection, const std::string& source) {
  if (open_) raiseAdo(adoerr::ObjectOpen, kSource);
  columns_ = cursor.columns();
  ResetStorage();
  // -1 stands for no limit; any maxRecords of zero or below reads all rows.
  long limit = maxRecords > 0 ? maxRecords : -1;
  while ((limit < 0 || static_cast<long>(rowCount_) < limit) && cursor.next()) AppendRowFromCursor(cursor);
  deleted_.shrink_to_fit();
  connection_ = std::move(connection);
  source_ = source;
  open_ = true;
  // Builds a view of all rows with the position on the first, or at EOF when there are none.
  RebuildView(false);
}

// The stores stay empty here: rows are read one at a time from the cursor and never stored, and
// the cursor properties are forced to server-side, forward-only and read-only.
void Recordset::OpenForwardOnly(std::unique_ptr<Cursor> cursor, Ref<Connection> connection, const std::string& source) {
  if (open_) raiseAdo(adoerr::ObjectOpen, kSource);
  columns_ = cursor->columns();
  ResetStorage();
  forward_ = std::make_unique<ForwardRows>();
  forward_->cursor = std::move(cursor);
  forward_->row.resize(columns_.size());
  connection_ = std::move(connection);
  source_ = source;
  cursorLocation = 2;  // adUseServer
  cursorType = 0;      // adOpenForwardOnly
  lockType = 1;        // adLockReadOnly
  open_ = true;
  // Reads the first row at once so that Eof and Bof are correct before any move.
  FetchForward();
}

// Advances the cursor into the buffered row, converting each cell to its column's type; at the end
// the statement is released early.
void Recordset::FetchForward() {
  ForwardRows& rows = *forward_;
  try {
    if (!rows.cursor->next()) {
      rows.atEnd = true;
      // The provider's statement is done: let it go now rather than at Close.
      rows.cursor.reset();
      return;
    }
    for (size_t i = 0; i < rows.row.size(); ++i)
      assignCell(rows.row[i], *rows.cursor, static_cast<int>(i), columns_[i].type);
    ++rows.rowsRead;
  } catch (const ProviderError& e) {
    rows.atEnd = true;
    rows.cursor.reset();
    raiseProvider(e);
  }
}

void Recordset::RequireScrollable() const {
  if (forward_) raiseAdo(adoerr::NotAllowedInContext, kSource);
}

void Recordset::RequireUpdatable() const {
  if (forward_) raiseAdo(adoerr::NotUpdatable, kSource);
}

// Negative cursorTypeArg or lockTypeArg leave those properties as they were.
void Recordset::Open(const Variant& source, const Variant& activeConnection, int cursorTypeArg, int lockTypeArg,
                     int options) {
  if (open_) raiseAdo(adoerr::ObjectOpen, kSource);
  if (cursorTypeArg >= 0) cursorType = cursorTypeArg;
  if (lockTypeArg >= 0) lockType = lockTypeArg;
  // With no source argument the sourceText property is opened instead.
  const std::string text = source.IsEmpty() || source.IsMissing() ? sourceText : source.ToString();
  if (!activeConnection.IsEmpty() && !activeConnection.IsMissing() && !activeConnection.IsNothing())
    SetActiveConnection(activeConnection);
  // adCmdFile always reads a file; without a connection any non-empty source is taken as a file
  // path too.
  if (options == adCmdFile || (!connection_ && !text.empty())) {
    // Without a connection only the unknown or default option may stand for a file; any other
    // command type cannot be run.
    if (options != adCmdFile && options != -1 && options != adCmdUnknown)
      raiseAdo(adoerr::ConnectionNotUsable, kSource);
    OpenFile(text);
    return;
  }
  // No connection, no source and a shape already defined: the recordset opens with no rows.
  if (!connection_ && text.empty() && !columns_.empty()) {
    // A recordset built with Fields.Append opens empty.
    ResetStorage();
    open_ = true;
    RebuildView(false);
    return;
  }
  if (!connection_ || connection_->State() != adStateOpen) raiseAdo(adoerr::ConnectionNotUsable, kSource);
  // Table options wrap the name into a command with tableCommandText; every other option sends the
  // text as it is.
  std::string sql = (options == adCmdTable || options == adCmdTableDirect) ? tableCommandText(text) : text;
  Ref<Recordset> rows = connection_->Execute(sql, nullptr, adCmdText);
  if (!rows) {
    // A statement without rows leaves the recordset closed, as ADO does.
    return;
  }
  // The executed recordset's columns, stores and flags are moved into this one rather than copied;
  // maxRecords is not applied on this path.
  columns_ = std::move(rows->columns_);
  store_ = std::move(rows->store_);
  deleted_ = std::move(rows->deleted_);
  rowCount_ = rows->rowCount_;
  source_ = text;
  sourceText = text;
  open_ = true;
  RebuildView(false);
}

void Recordset::OpenFile(const std::string& path) {
  if (open_) raiseAdo(adoerr::ObjectOpen, kSource);
  std::string text;
  // At most maxFileBytes are read; non-regular or oversized files get a message that describes
  // why, other read failures a generic one.
  const FileReadResult read = ReadBoundedFile(os::ToHostPath(path), maxFileBytes, text);
  if (read.status == FileReadStatus::NotRegular || read.status == FileReadStatus::TooLarge)
    raiseAdo(adoerr::FileNotFound, kSource,
             "File could not be opened. " + DescribeFileRead(read, "The recordset file", path, maxFileBytes) + ".");
  if (!read.ok()) raiseAdo(adoerr::FileNotFound, kSource, "File could not be opened.");
  OpenXml(text);
  // Set only after OpenXml succeeds; a failure leaves the recordset closed.
  source_ = path;
}

void Recordset::OpenXml(const std::string& xmlText) {
  if (open_) raiseAdo(adoerr::ObjectOpen, kSource);
  RowsetXml rowset;
  try {
    rowset = parseRowsetXml(xmlText);
  } catch (const std::exception& e) {
    // Parse failures are reported with the persistence provider as source and the parser's own
    // message appended.
    raiseAdo(adoerr::ProviderFailure, "Microsoft Persistence Provider",
             std::string("Recordset cannot be created. Source XML is incomplete or invalid. ") + e.what());
  }
  // Every value must be one of its column's type; a file with another is refused whole.
  const size_t n = rowset.columns.size();
  // All values are converted into this matrix before any member changes, so a bad value leaves the
  // recordset exactly as it was.
  std::vector<std::vector<Variant>> values(rowset.rows.size(), std::vector<Variant>(n));
  for (size_t r = 0; r < rowset.rows.size(); ++r) {
    for (size_t i = 0; i < n; ++i) {
      // A cell absent from the XML row becomes Null.
      const std::optional<std::string>& text = rowset.rows[r][i];
      if (!text) {
        values[r][i] = Variant::Null();
        continue;
      }
      std::optional<Variant> value = xmlTextToVariant(*text, rowset.columns[i].type);
      if (!value) {
        // Long text is cut for the message: a 250-character value shows its first 100 characters
        // followed by "...". The row number shown counts from 1.
        std::string shown = text->size() > 100 ? text->substr(0, 100) + "..." : *text;
        raiseAdo(adoerr::ProviderFailure, "Microsoft Persistence Provider",
                 "Recordset cannot be created. Source XML is incomplete or invalid. Row " + std::to_string(r + 1) +
                     ", column '" + rowset.columns[i].name + "': \"" + shown + "\" is not " +
                     describeXmlValueType(rowset.columns[i].type) + ".");
      }
      values[r][i] = std::move(*value);
    }
  }
  // Columns are replaced first because ResetStorage builds the stores from columns_.
  columns_ = std::move(rowset.columns);
  ResetStorage();
  for (auto& row : values) {
    for (size_t i = 0; i < n; ++i) store_[i].push(std::move(row[i]));
    deleted_.push_back(0);
    ++rowCount_;
  }
  open_ = true;
  RebuildView(false);
}

// Drops any forward-only cursor and every row; the columns stay, so Fields can still be read and
// the shape reopened.
void Recordset::Close() {
  CheckOpen();
  forward_.reset();
  ResetStorage();
  open_ = false;
}

// An object must be a Connection or Nothing, and Nothing clears the connection; Empty, Null or
// Missing clear it too; any other value is a connection string opened on a new Connection.
void Recordset::SetActiveConnection(const Variant& connection) {
  if (connection.IsObject()) {
    Ref<Connection> c = RefCast<Connection>(Ref<Object>(connection.AsObject()));
    if (!connection.IsNothing() && !c) raiseAdo(adoerr::WrongArguments, kSource);
    connection_ = c;
    return;
  }
  if (connection.IsEmpty() || connection.IsNull() || connection.IsMissing()) {
    connection_ = nullptr;
    return;
  }
  Ref<Connection> c = MakeRef<Connection>();
  // If Open raises, connection_ is left unchanged.
  c->Open(connection.ToString());
  connection_ = c;
}

// --- shape -------------------------------------------------------------------

void Recordset::AppendField(const std::string& name, int type, long definedSize, int attributes) {
  // Columns can be added while closed, or while open with no rows, so the stores never hold rows
  // of different lengths.
  if (open_ && rowCount_ > 0) raiseAdo(adoerr::NotAllowedInContext, "ADODB.Fields");
  if (FindField(name) >= 0) raiseAdo(adoerr::AlreadyInCollection, "ADODB.Fields");
  ColumnInfo c;
  c.name = name;
  c.type = type;
  c.definedSize = definedSize;
  // A zero size takes the width of fixed-size types, for example 4 for adInteger and 8 for adDate;
  // other types keep 0.
  if (definedSize == 0) {
    switch (type) {
      case adInteger:
      case adSingle: c.definedSize = 4; break;
      case adSmallInt:
      case adBoolean: c.definedSize = 2; break;
      case adDouble:
      case adCurrency:
      case adDate:
      case adBigInt: c.definedSize = 8; break;
      case adDBTimeStamp: c.definedSize = 16; break;
      default: c.definedSize = 0; break;
    }
  }
  // A column is nullable when either nullable flag is set, and also when no attributes at all are
  // given.
  c.nullable = (attributes & (adFldIsNullable | adFldMayBeNull)) != 0 || attributes == 0;
  // The store is added with the column so that field indices stay aligned between columns_ and
  // store_.
  store_.emplace_back(c.type);
  columns_.push_back(std::move(c));
}

// Linear search without regard to case; the first column with the name wins.
int Recordset::FindField(std::string_view name) const {
  for (size_t i = 0; i < columns_.size(); ++i)
    if (EqualsNoCase(columns_[i].name, name)) return static_cast<int>(i);
  return -1;
}

int Recordset::FieldIndexByName(std::string_view name) const {
  int i = FindField(name);
  if (i < 0) raiseAdo(adoerr::ItemNotFound, "ADODB.Fields");
  return i;
}

// An object argument, such as a Field, is replaced by its default value. Numbers must be whole and
// in range: 2.0 picks the third field, 2.5 or -1 raises ItemNotFound.
int Recordset::FieldIndex(const Variant& nameOrOrdinal) const {
  Variant v = nameOrOrdinal.IsObject() ? nameOrOrdinal.ValueOf() : nameOrOrdinal;
  if (v.IsString()) return FieldIndexByName(v.AsString());
  if (v.IsNumericType()) {
    double d = v.ToDouble();
    if (d >= 0 && d < FieldCount() && d == static_cast<int>(d)) return static_cast<int>(d);
  }
  raiseAdo(adoerr::ItemNotFound, "ADODB.Fields");
}

// Each call makes a new Fields collection holding a reference to this recordset.
Ref<Fields> Recordset::GetFields() { return MakeRef<Fields>(Ref<Recordset>(this)); }

// --- values --------------------------------------------------------------------

void Recordset::CheckOpen() const {
  if (!open_) raiseAdo(adoerr::ObjectClosed, kSource);
}

// A forward-only recordset has a current record until its rows run out; otherwise the position
// must lie inside the view and not on a row just deleted.
void Recordset::CheckCurrent() const {
  CheckOpen();
  if (forward_) {
    if (forward_->atEnd) raiseAdo(adoerr::NoCurrentRecord, kSource);
    return;
  }
  if (currentDeleted_ || position_ < 0 || position_ >= static_cast<long>(view_.size()))
    raiseAdo(adoerr::NoCurrentRecord, kSource);
}

Variant Recordset::Value(int field) const {
  CheckCurrent();
  if (field < 0 || field >= FieldCount()) raiseAdo(adoerr::ItemNotFound, "ADODB.Fields");
  if (forward_) return forward_->row[field];
  // CurrentRow gives the store row under the position, not the view index.
  return store_[field].get(CurrentRow());
}

void Recordset::SetValue(int field, const Variant& value) {
  CheckCurrent();
  RequireUpdatable();
  if (field < 0 || field >= FieldCount()) raiseAdo(adoerr::ItemNotFound, "ADODB.Fields");
  // A read-only lock is enforced only while a connection is set; a disconnected recordset can be
  // edited whatever its lockType.
  if (lockType == 1 && connection_) raiseAdo(adoerr::NotUpdatable, kSource);
  // Coercion happens before any edit state changes, so a value that cannot be converted leaves the
  // record untouched.
  Variant coerced = coerceToFieldType(value, columns_[field].type);
  const uint32_t row = CurrentRow();
  // The first change of an edit snapshots every field for OriginalValue and CancelUpdate. A record
  // added with AddNew stays in adEditAdd and takes no snapshot.
  if (editMode_ == adEditNone) {
    editOriginal_.clear();
    for (int i = 0; i < FieldCount(); ++i) editOriginal_.push_back(Cell(row, i));
    editMode_ = adEditInProgress;
  }
  store_[field].set(row, coerced);
}

Variant Recordset::OriginalValue(int field) const {
  CheckCurrent();
  if (field < 0 || field >= FieldCount()) raiseAdo(adoerr::ItemNotFound, "ADODB.Fields");
  if (forward_) return forward_->row[field];
  // During an edit the snapshot is returned; after AddNew, with no snapshot, the current cell is.
  if (editMode_ == adEditInProgress) return editOriginal_[field];
  return Cell(CurrentRow(), field);
}

// Strings report their length in bytes, Null and Empty report 0, and every other value reports the
// column's defined size.
long Recordset::ActualSize(int field) const {
  Variant v = Value(field);
  if (v.IsNull() || v.IsEmpty()) return 0;
  if (v.IsString()) return static_cast<long>(v.AsString().size());
  return columns_[field].definedSize;
}

// --- navigation ----------------------------------------------------------------

bool Recordset::Eof() const {
  CheckOpen();
  if (forward_) return forward_->atEnd;
  // An empty view has position 0, which is both EOF and BOF.
  return position_ >= static_cast<long>(view_.size());
}

bool Recordset::Bof() const {
  CheckOpen();
  // The first row is read at open, so a forward-only recordset is at BOF only when it had no rows
  // or the first fetch failed.
  if (forward_) return forward_->rowsRead == 0;
  return position_ < 0 || view_.empty();
}

// Any move away from the record commits a pending edit, as Update does.
void Recordset::FinishPendingEdit() {
  if (editMode_ != adEditNone) Update();
}

void Recordset::MoveFirst() {
  CheckOpen();
  // A forward-only recordset is at its first row until it moves (or has none).
  if (forward_) {
    // Allowed only while still on the first row. With rowsRead 1 and not at the end this is a
    // no-op; once a one-row set has moved past its row, rowsRead is 1 and atEnd true, and it
    // raises.
    if (forward_->rowsRead > 1 || (forward_->rowsRead == 1 && forward_->atEnd)) RequireScrollable();
    return;
  }
  FinishPendingEdit();
  currentDeleted_ = false;
  // On an empty view this leaves the position at EOF.
  position_ = 0;
}

void Recordset::MoveLast() {
  CheckOpen();
  RequireScrollable();
  FinishPendingEdit();
  currentDeleted_ = false;
  // With an empty view the position goes to 0, both EOF and BOF.
  position_ = view_.empty() ? 0 : static_cast<long>(view_.size()) - 1;
}

void Recordset::MoveNext() {
  CheckOpen();
  if (forward_) {
    if (forward_->atEnd) raiseAdo(adoerr::NoCurrentRecord, kSource);
    FetchForward();
    return;
  }
  // Delete erased the row from view_, so the next row already sits at position_ and only the flag
  // needs clearing.
  if (currentDeleted_) {
    // Delete already brought the next record under the position.
    currentDeleted_ = false;
    return;
  }
  // Checked before the edit is committed, so a failing move leaves the edit pending.
  if (Eof()) raiseAdo(adoerr::NoCurrentRecord, kSource);
  FinishPendingEdit();
  ++position_;
}

void Recordset::MovePrevious() {
  CheckOpen();
  RequireScrollable();
  // Right after a Delete the move is allowed even at BOF; the position never goes below -1.
  if (!currentDeleted_ && Bof()) raiseAdo(adoerr::NoCurrentRecord, kSource);
  FinishPendingEdit();
  currentDeleted_ = false;
  --position_;
  if (position_ < -1) position_ = -1;
}

void Recordset::Move(long count) {
  CheckOpen();
  // Forward-only recordsets can only step forward, one fetch at a time; a negative count raises
  // and zero just checks the current record.
  if (forward_ && count > 0) {
    for (; count > 0; --count) MoveNext();
    return;
  }
  if (forward_ && count < 0) RequireScrollable();
  if (count == 0) {
    CheckCurrent();
    return;
  }
  if ((count > 0 && Eof()) || (count < 0 && Bof())) raiseAdo(adoerr::NoCurrentRecord, kSource);
  FinishPendingEdit();
  // After a Delete the next row is already under the position, so one step is spent: deleting at 3
  // then Move(2) lands on 4.
  if (currentDeleted_ && count > 0) --count;
  currentDeleted_ = false;
  long target = position_ + count;
  const long n = static_cast<long>(view_.size());
  // Targets outside the view clamp to -1 (BOF) or n (EOF) instead of raising.
  position_ = target < 0 ? -1 : (target > n ? n : target);
}

long Recordset::RecordCount() const {
  CheckOpen();
  // Forward-only rows are unknown in number until read, so -1; otherwise the count of filtered,
  // undeleted rows.
  if (forward_) return -1;
  return static_cast<long>(view_.size());
}

long Recordset::AbsolutePosition() const {
  CheckOpen();
  if (forward_) return adPosUnknown;
  if (view_.empty()) return adPosUnknown;
  if (position_ < 0) return adPosBOF;
  if (position_ >= static_cast<long>(view_.size())) return adPosEOF;
  // 1-based: position_ 2 reports 3.
  return position_ + 1;
}

void Recordset::SetAbsolutePosition(long position) {
  CheckOpen();
  RequireScrollable();
  // Only 1 to RecordCount is accepted; 3 sets position_ to 2.
  if (position < 1 || position > static_cast<long>(view_.size())) raiseAdo(adoerr::WrongArguments, kSource);
  FinishPendingEdit();
  currentDeleted_ = false;
  position_ = position - 1;
}

Variant Recordset::Bookmark() const {
  CheckCurrent();
  RequireScrollable();
  // The store row plus 1, so a bookmark stays valid across filter and sort changes.
  return Variant(static_cast<double>(CurrentRow() + 1));
}

void Recordset::SetBookmark(const Variant& bookmark) {
  CheckOpen();
  RequireScrollable();
  double d = bookmark.ToDouble();
  // Linear search of the view: a bookmark whose row is deleted or filtered out raises
  // WrongArguments.
  for (size_t i = 0; i < view_.size(); ++i) {
    if (view_[i] + 1.0 == d) {
      FinishPendingEdit();
      currentDeleted_ = false;
      position_ = static_cast<long>(i);
      return;
    }
  }
  raiseAdo(adoerr::WrongArguments, kSource);
}

// --- filter and sort -------------------------------------------------------------

namespace {

// Compiles recursively; And and Or compile both children, Compare nodes resolve their field and
// convert their literal. An unknown field raises WrongArguments.
std::unique_ptr<CompiledFilter> compile(const FilterNode& node, const Recordset& rs) {
  auto c = std::make_unique<CompiledFilter>();
  c->kind = node.kind;
  if (node.kind != FilterNode::Kind::Compare) {
    c->left = compile(*node.left, rs);
    c->right = compile(*node.right, rs);
    return c;
  }
  c->field = rs.FindField(node.field);
  if (c->field < 0) raiseAdo(adoerr::WrongArguments, kSource);
  c->op = node.op;
  c->literalKind = node.value.kind;
  const int type = rs.Column(c->field).type;
  switch (node.value.kind) {
    case FilterLiteral::Kind::Null:
      // Null can be tested only with = or <>.
      if (node.op != CompareOp::Equal && node.op != CompareOp::NotEqual) raiseAdo(adoerr::WrongArguments, kSource);
      break;
    case FilterLiteral::Kind::Number:
      c->literal = Variant(node.value.number);
      // A number compared with a text column keeps its source text, so the comparison is textual.
      if (isTextType(type)) c->literal = Variant(node.value.text);
      break;
    case FilterLiteral::Kind::Date: {
      double d;
      // ISO form is tried first, then the OLE date parser; a literal neither accepts raises.
      if (!parseIsoDateTime(node.value.text, d) && !TryParseOleDate(node.value.text, d))
        raiseAdo(adoerr::WrongArguments, kSource);
      c->literal = Variant::Date(d);
      break;
    }
    case FilterLiteral::Kind::String: {
      c->pattern = node.value.text;
      c->literal = Variant(node.value.text);
      // LIKE keeps the text as a pattern and skips conversion.
      if (node.op == CompareOp::Like) break;
      // A quoted value compared with a number or date column takes the column's kind.
      double d;
      if (isDateType(type) && (parseIsoDateTime(node.value.text, d) || TryParseOleDate(node.value.text, d)))
        c->literal = Variant::Date(d);
      else if (isNumericType(type) && type != adBoolean && TryParseNumber(node.value.text, d)) c->literal = Variant(d);
      break;
    }
  }
  return c;
}

bool compareMatches(CompareOp op, CompareResult r) {
  // A Null result never matches, not even for <>.
  if (r == CompareResult::Null) return false;
  switch (op) {
    case CompareOp::Equal: return r == CompareResult::Equal;
    case CompareOp::NotEqual: return r != CompareResult::Equal;
    case CompareOp::Less: return r == CompareResult::Less;
    case CompareOp::Greater: return r == CompareResult::Greater;
    case CompareOp::LessEqual: return r != CompareResult::Greater;
    case CompareOp::GreaterEqual: return r != CompareResult::Less;
    // LIKE is evaluated in EvalFilter and never reaches here.
    case CompareOp::Like: return false;
  }
  return false;
}

// Field values compare with the literal the way the client cursor does: texts without
// regard to case, numbers and dates by value; a value that cannot be compared never matches.
CompareResult compareValue(const Variant& value, const Variant& literal) {
  try {
    // Kinds differ: a text literal turns the value into text; a text value against a number or
    // date literal is parsed as a number, then as a date, and otherwise cannot be compared.
    if (value.IsString() != literal.IsString()) {
      if (literal.IsString()) return Compare(Variant(value.ToString()), literal, CompareMode::Text);
      double d;
      if (!TryParseNumber(value.AsString(), d)) {
        if (literal.IsDate() && TryParseOleDate(value.AsString(), d)) return Compare(Variant::Date(d), literal);
        return CompareResult::Null;
      }
      return Compare(Variant(d), literal);
    }
    return Compare(value, literal, CompareMode::Text);
  } catch (const AutomationError&) {
    // A comparison that throws counts as not comparable, so the row does not match.
    return CompareResult::Null;
  }
}

}  // namespace

bool Recordset::EvalFilter(const CompiledFilter& node, uint32_t row) const {
  switch (node.kind) {
    // And and Or short-circuit; the right child runs only when needed.
    case FilterNode::Kind::And: return EvalFilter(*node.left, row) && EvalFilter(*node.right, row);
    case FilterNode::Kind::Or: return EvalFilter(*node.left, row) || EvalFilter(*node.right, row);
    case FilterNode::Kind::Compare: break;
  }
  const Variant v = Cell(row, node.field);
  // = Null matches Null cells and <> Null matches all others, Empty included.
  if (node.literalKind == FilterLiteral::Kind::Null) return (node.op == CompareOp::Equal) == v.IsNull();
  // Empty and Null cells match no other comparison.
  if (v.IsNull() || v.IsEmpty()) return false;
  if (node.op == CompareOp::Like) return matchesLikePattern(v.ToString(), node.pattern);
  return compareMatches(node.op, compareValue(v, node.literal));
}

bool Recordset::RowMatches(uint32_t row) const {
  // Deleted rows never enter the view, whatever the filter.
  if (deleted_[row]) return false;
  return !filterTree_ || EvalFilter(*filterTree_, row);
}

void Recordset::RebuildView(bool keepCurrent) {
  long keepRow = -1;
  // Only a position inside the view has a row to keep.
  if (keepCurrent && position_ >= 0 && position_ < static_cast<long>(view_.size())) keepRow = CurrentRow();
  view_.clear();
  view_.reserve(rowCount_);
  // Matching rows are collected in their natural store order before any sort.
  for (uint32_t r = 0; r < rowCount_; ++r)
    if (RowMatches(r)) view_.push_back(r);
  if (!sortKeys_.empty()) {
    // The keys are read once; the sort moves positions into the view.
    const size_t n = view_.size();
    std::vector<std::vector<Variant>> keys(sortKeys_.size());
    for (size_t k = 0; k < sortKeys_.size(); ++k) {
      keys[k].reserve(n);
      for (uint32_t r : view_) keys[k].push_back(Cell(r, sortKeys_[k].first));
    }
    // A stable sort of indices keeps rows with equal keys in their natural order.
    std::vector<uint32_t> order(n);
    for (size_t i = 0; i < n; ++i) order[i] = static_cast<uint32_t>(i);
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
      for (size_t k = 0; k < sortKeys_.size(); ++k) {
        const bool descending = sortKeys_[k].second;
        const Variant& va = keys[k][a];
        const Variant& vb = keys[k][b];
        int c;
        // Nulls sort first.
        if (va.IsNull() || vb.IsNull()) {
          // Ascending puts Nulls first; descending reverses c, so Nulls go last.
          c = va.IsNull() == vb.IsNull() ? 0 : (va.IsNull() ? -1 : 1);
        } else {
          CompareResult r = CompareResult::Equal;
          try {
            r = Compare(va, vb, CompareMode::Text);
          } catch (const AutomationError&) {
          }
          c = r == CompareResult::Less ? -1 : (r == CompareResult::Greater ? 1 : 0);
        }
        if (c != 0) return descending ? c > 0 : c < 0;
      }
      return false;
    });
    std::vector<uint32_t> sorted(n);
    for (size_t i = 0; i < n; ++i) sorted[i] = view_[order[i]];
    view_ = std::move(sorted);
  }
  // The kept row, if it is still in the view, sets the new position; otherwise the position goes
  // to the first row, or EOF when the view is empty.
  currentDeleted_ = false;
  position_ = 0;
  if (keepRow >= 0) {
    auto it = std::find(view_.begin(), view_.end(), static_cast<uint32_t>(keepRow));
    if (it != view_.end()) position_ = static_cast<long>(it - view_.begin());
  }
}

void Recordset::SetFilter(const Variant& filter) {
  CheckOpen();
  RequireScrollable();
  FinishPendingEdit();
  // An object filter uses its default value.
  Variant v = filter.IsObject() ? filter.ValueOf() : filter;
  // Empty, Null, a blank string or zero all clear the filter, leaving filter_ as 0.
  if (v.IsEmpty() || v.IsNull() || (v.IsString() && IsBlank(v.AsString(), kSpacesAndTabs)) ||
      (v.IsNumericType() && v.ToDouble() == 0)) {
    filter_ = Variant(0);
    filterTree_.reset();
    RebuildView(false);
    return;
  }
  if (!v.IsString()) raiseAdo(adoerr::WrongArguments, kSource);
  std::unique_ptr<FilterNode> tree;
  try {
    tree = parseFilterCriteria(v.AsString());
  } catch (const std::invalid_argument&) {
    raiseAdo(adoerr::WrongArguments, kSource);
  }
  // compile raises before any member changes, so a filter naming an unknown field leaves the old
  // one in place.
  filterTree_ = compile(*tree, *this);
  filter_ = v;
  // A new filter always moves to the first row.
  RebuildView(false);
}

void Recordset::SetSort(const std::string& sort) {
  CheckOpen();
  RequireScrollable();
  FinishPendingEdit();
  std::vector<std::pair<int, bool>> keys;
  // Each comma-separated part is a name and an optional ASC or DESC: "[Last Name] DESC, Age" gives
  // keys (Last Name, descending) and (Age, ascending).
  std::stringstream parts(sort);
  std::string part;
  while (std::getline(parts, part, ',')) {
    std::istringstream words(part);
    std::string name, direction, extra;
    // A bracketed name may hold blanks.
    size_t open = part.find('[');
    if (open != std::string::npos) {
      size_t close = part.find(']', open);
      if (close == std::string::npos) raiseAdo(adoerr::WrongArguments, kSource);
      name = part.substr(open + 1, close - open - 1);
      words.str(part.substr(close + 1));
      words >> direction >> extra;
    } else {
      words >> name >> direction >> extra;
    }
    // Empty parts are skipped, so an empty string clears the sort.
    if (name.empty()) continue;
    bool descending = false;
    if (!direction.empty()) {
      if (EqualsNoCase(direction, "DESC")) descending = true;
      else if (!EqualsNoCase(direction, "ASC")) raiseAdo(adoerr::WrongArguments, kSource);
    }
    // More than two words in a part is refused.
    if (!extra.empty()) raiseAdo(adoerr::WrongArguments, kSource);
    int field = FindField(name);
    if (field < 0) raiseAdo(adoerr::ItemNotFound, kSource);
    keys.emplace_back(field, descending);
  }
  // Assigned only after every part parsed, so a bad sort leaves the old keys.
  sortKeys_ = std::move(keys);
  sort_ = sort;
  // Unlike a filter change, a sort keeps the current record under the position.
  RebuildView(true);
}

void Recordset::Find(const std::string& criteria, long skipRecords, int searchDirection) {
  CheckOpen();
  RequireScrollable();
  std::unique_ptr<FilterNode> tree;
  try {
    tree = parseFilterCriteria(criteria);
  } catch (const std::invalid_argument&) {
    raiseAdo(adoerr::WrongArguments, kSource);
  }
  // Only a single comparison is allowed; And and Or raise.
  if (tree->kind != FilterNode::Kind::Compare) raiseAdo(adoerr::WrongArguments, kSource);
  auto compiled = compile(*tree, *this);
  // Criteria are compiled first, so invalid criteria leave a pending edit uncommitted.
  FinishPendingEdit();
  const long n = static_cast<long>(view_.size());
  const long step = searchDirection < 0 ? -1 : 1;
  // Starting from BOF searches from the first row, from EOF from the last; skipRecords then steps
  // ahead: position 4 with skip 1 starts at 5 forward or 3 backward.
  long p = (position_ < 0 ? 0 : (position_ >= n ? n - 1 : position_)) + skipRecords * step;
  currentDeleted_ = false;
  for (; p >= 0 && p < n; p += step) {
    if (EvalFilter(*compiled, view_[p])) {
      position_ = p;
      return;
    }
  }
  // Not found leaves the position at EOF for a forward search and BOF for a backward one.
  position_ = step > 0 ? n : -1;
}

// --- editing -------------------------------------------------------------------

void Recordset::AddNew() {
  CheckOpen();
  RequireUpdatable();
  if (lockType == 1 && connection_) raiseAdo(adoerr::NotUpdatable, kSource);
  FinishPendingEdit();
  // The new Null row goes to the end of the view whatever the filter or sort; Update places it.
  for (int i = 0; i < FieldCount(); ++i) store_[i].push(Variant::Null());
  deleted_.push_back(0);
  ++rowCount_;
  view_.push_back(rowCount_ - 1);
  position_ = static_cast<long>(view_.size()) - 1;
  currentDeleted_ = false;
  editMode_ = adEditAdd;
}

namespace {

// Field list and values of AddNew/Update: one name or ordinal with one value, or two arrays.
template <class SetFn>
void assignFieldValues(const Recordset& rs, const Variant& fieldList, const Variant& values, SetFn set) {
  // With no field list nothing is assigned. Arrays must come in pairs of equal length, and each
  // name or ordinal is resolved by FieldIndex.
  if (fieldList.IsMissing() || fieldList.IsEmpty()) return;
  if (fieldList.IsArray()) {
    if (!values.IsArray()) raiseAdo(adoerr::WrongArguments, kSource);
    const auto& names = fieldList.AsArray()->Elements();
    const auto& vals = values.AsArray()->Elements();
    if (names.size() != vals.size()) raiseAdo(adoerr::WrongArguments, kSource);
    for (size_t i = 0; i < names.size(); ++i) set(rs.FieldIndex(names[i]), vals[i]);
  } else {
    set(rs.FieldIndex(fieldList), values);
  }
}

}  // namespace

void Recordset::AddNew(const Variant& fieldList, const Variant& values) {
  AddNew();
  assignFieldValues(*this, fieldList, values, [&](int f, const Variant& v) { SetValue(f, v); });
  // With a field list the new record is committed at once; without one it stays in add mode.
  if (!fieldList.IsMissing() && !fieldList.IsEmpty()) Update();
}

void Recordset::Update() {
  CheckOpen();
  RequireUpdatable();
  // Nothing is pending: returns without touching the view.
  if (editMode_ == adEditNone) return;
  editMode_ = adEditNone;
  editOriginal_.clear();
  // The new or changed record takes its place in the current filter and sort.
  if (filterTree_ || !sortKeys_.empty()) RebuildView(true);
}

void Recordset::Update(const Variant& fieldList, const Variant& values) {
  CheckCurrent();
  RequireUpdatable();
  assignFieldValues(*this, fieldList, values, [&](int f, const Variant& v) { SetValue(f, v); });
  Update();
}

void Recordset::CancelUpdate() {
  CheckOpen();
  // Forward-only recordsets have no edit to cancel.
  if (forward_) return;
  if (editMode_ == adEditAdd) {
    // The added row stays in the stores, flagged deleted; the position goes to the last row of the
    // view.
    uint32_t row = CurrentRow();
    deleted_[row] = 1;
    view_.erase(view_.begin() + position_);
    position_ = view_.empty() ? 0 : static_cast<long>(view_.size()) - 1;
  } else if (editMode_ == adEditInProgress) {
    const uint32_t row = CurrentRow();
    // Restores every field from the snapshot taken by the first SetValue.
    for (int i = 0; i < FieldCount(); ++i) store_[i].set(row, editOriginal_[i]);
  }
  editMode_ = adEditNone;
  editOriginal_.clear();
}

void Recordset::Delete() {
  CheckCurrent();
  RequireUpdatable();
  if (lockType == 1 && connection_) raiseAdo(adoerr::NotUpdatable, kSource);
  // A pending edit is dropped without restoring the snapshot; the row is deleted anyway.
  editMode_ = adEditNone;
  editOriginal_.clear();
  deleted_[CurrentRow()] = 1;
  view_.erase(view_.begin() + position_);
  // The next row now sits at position_, but CheckCurrent raises until a move clears this flag.
  currentDeleted_ = true;
}

// --- output --------------------------------------------------------------------

std::string Recordset::GetString(long numRows, const std::string& columnDelimiter, const std::string& rowDelimiter,
                                 const std::string& nullExpr) {
  CheckCurrent();
  RequireScrollable();
  FinishPendingEdit();
  std::string out;
  const long n = static_cast<long>(view_.size());
  // Reading starts at the current record and advances position_, so after reading every row the
  // recordset is at EOF. A negative numRows reads all.
  for (long count = 0; position_ < n && (numRows < 0 || count < numRows); ++position_, ++count) {
    const uint32_t row = view_[position_];
    for (int i = 0; i < FieldCount(); ++i) {
      if (i > 0) out += columnDelimiter;
      // Null cells give nullExpr; every row, the last included, ends with rowDelimiter.
      out += store_[i].isNull(row) ? nullExpr : Cell(row, i).ToString();
    }
    out += rowDelimiter;
  }
  return out;
}

Variant Recordset::GetRows(long rows, const Variant& fields) {
  CheckCurrent();
  RequireScrollable();
  FinishPendingEdit();
  std::vector<int> picked;
  if (fields.IsEmpty() || fields.IsMissing()) {
    for (int i = 0; i < FieldCount(); ++i) picked.push_back(i);
  } else if (fields.IsArray()) {
    for (const Variant& f : fields.AsArray()->Elements()) picked.push_back(FieldIndex(f));
  } else {
    picked.push_back(FieldIndex(fields));
  }
  const long n = static_cast<long>(view_.size());
  // The count is limited to rows left from the position; a negative rows argument takes all of
  // them.
  long available = n - position_;
  long count = rows < 0 ? available : std::min(rows, available);
  Ref<SafeArray> arr = SafeArray::Create(
      {ArrayBound{0, static_cast<int32_t>(picked.size())}, ArrayBound{0, static_cast<int32_t>(count)}});
  for (long r = 0; r < count; ++r, ++position_) {
    const uint32_t row = view_[position_];
    for (size_t f = 0; f < picked.size(); ++f)
      arr->At({static_cast<int32_t>(f), static_cast<int32_t>(r)}) = Cell(row, picked[f]);
  }
  return Variant(arr);
}

std::string Recordset::SaveXml() const {
  CheckOpen();
  RequireScrollable();
  RowsetXml rowset;
  rowset.columns = columns_;
  // Saved rows are those of the current filter, in their natural order.
  std::vector<uint32_t> rows = view_;
  // The view is sorted back into store order, so the sort is not saved but the filter is, and
  // deleted rows are left out.
  std::sort(rows.begin(), rows.end());
  for (uint32_t r : rows) {
    std::vector<std::optional<std::string>> values;
    for (int i = 0; i < FieldCount(); ++i) {
      values.push_back(variantToXmlText(Cell(r, i), columns_[i].type));
      // XML cannot hold a NUL character at all, not even as &#0;: refuse rather than cut the text.
      if (values.back() && values.back()->find('\0') != std::string::npos)
        raiseAdo(adoerr::WrongValueType, kSource,
                 "The value of field '" + columns_[i].name +
                     "' contains a NUL character, which the XML format cannot hold; nothing was saved.");
    }
    rowset.rows.push_back(std::move(values));
  }
  return writeRowsetXml(rowset);
}

void Recordset::Save(const std::string& path, int persistFormat) {
  CheckOpen();
  RequireScrollable();
  if (persistFormat != 1)
    raiseAdo(adoerr::WrongArguments, kSource, "Only the XML persistence format (1) is supported.");
  // A pending edit is committed first so the file holds it.
  const_cast<Recordset*>(this)->FinishPendingEdit();
  // An empty path reuses the last path saved to; with none raises WrongArguments.
  std::string target = path.empty() ? savedPath_ : path;
  if (target.empty()) raiseAdo(adoerr::WrongArguments, kSource);
  std::string host = os::ToHostPath(target);
  // A second Save to the file this recordset was saved to replaces it.
  if (target != savedPath_ && std::filesystem::exists(host)) raiseAdo(adoerr::FileAlreadyExists, kSource);
  std::string xml = SaveXml();
  std::ofstream out(host, std::ios::binary | std::ios::trunc);
  if (!out || !out.write(xml.data(), static_cast<std::streamsize>(xml.size())))
    raiseAdo(adoerr::ProviderFailure, kSource, "The file could not be written: " + target);
  // Recorded only after a successful write.
  savedPath_ = target;
}

}  // namespace qd::ado

namespace qd::ado {

// Null when no connection is set.
Ref<Connection> Recordset::ActiveConnection() const { return connection_; }

}  // namespace qd::ado
