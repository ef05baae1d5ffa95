// ADODB.Recordset: a client-side recordset. Rows are fetched into memory when it opens and
// are then moved over, filtered, sorted, edited and saved without the data source.
// Opened forward-only (OpenForwardOnly), it is a server-side, read-only recordset instead:
// the rows stay with the provider's cursor and only the current one is held.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ado/column_store.h"
#include "platform/ado/filter_criteria.h"
#include "platform/ado/provider.h"
#include "platform/automation/object.h"

namespace qd::ado {

class Connection;
class Fields;
struct CompiledFilter;

enum ObjectState { adStateClosed = 0, adStateOpen = 1 };
enum EditMode { adEditNone = 0, adEditInProgress = 1, adEditAdd = 2, adEditDelete = 4 };
enum CommandTypeEnum {
  adCmdUnspecified = -1,
  adCmdText = 1,
  adCmdTable = 2,
  adCmdStoredProc = 4,
  adCmdUnknown = 8,
  adCmdFile = 256,
  adCmdTableDirect = 512
};
inline constexpr int adExecuteNoRecords = 128;
enum PositionEnum { adPosUnknown = -1, adPosBOF = -2, adPosEOF = -3 };
enum FieldAttribute {
  adFldUpdatable = 4,
  adFldUnknownUpdatable = 8,
  adFldFixed = 16,
  adFldIsNullable = 32,
  adFldMayBeNull = 64,
  adFldLong = 128
};

class Recordset : public Object {
 public:
  Recordset();
  ~Recordset() override;
  const ClassInfo* Class() const override;
  static const ClassInfo& ClassTable();

  // --- opening --------------------------------------------------------------
  // source: SQL text, a table name (adCmdTable) or the path of a persisted file (no
  // connection, or adCmdFile). activeConnection: a Connection object, a connection string,
  // or Empty/Missing to use the one set before.
  void Open(const Variant& source, const Variant& activeConnection, int cursorType = -1, int lockType = -1,
            int options = -1);
  // Fills this (closed) recordset from a cursor; used by Connection.Execute.
  void OpenFromCursor(Cursor& cursor, Ref<Connection> connection, const std::string& source);
  // Server-side, forward-only and read-only: takes the provider's cursor and holds only the
  // current row; MoveNext reads the next one from the provider. RecordCount is -1; moving
  // back, Filter, Sort, Find, bookmarks, GetRows, GetString and Save raise 3219, edits 3251.
  // The connection must stay open while the rows are read.
  void OpenForwardOnly(std::unique_ptr<Cursor> cursor, Ref<Connection> connection, const std::string& source);
  bool IsForwardOnly() const { return forward_ != nullptr; }
  // Reads a persisted XML recordset: a regular file of at most maxFileBytes bytes (others
  // raise 3002, "File could not be opened.", with the reason after it).
  void OpenFile(const std::string& path);
  void OpenXml(const std::string& xmlText);
  void Close();
  int State() const { return open_ ? adStateOpen : adStateClosed; }

  // --- shape ----------------------------------------------------------------
  // Fields.Append: only on a closed recordset (or an open one without rows, as ADO allows
  // for a recordset built by hand).
  void AppendField(const std::string& name, int type, long definedSize = 0, int attributes = 0);
  int FieldCount() const { return static_cast<int>(columns_.size()); }
  const ColumnInfo& Column(int index) const { return columns_.at(index); }
  // Index of a field by name, without regard to case; -1 when there is none.
  int FindField(std::string_view name) const;
  // Index by name or ordinal; raises 3265 when there is no such field.
  int FieldIndex(const Variant& nameOrOrdinal) const;
  Ref<Fields> GetFields();

  // --- values of the current record (raise 3021 at BOF/EOF or on a deleted record) -----
  Variant Value(int field) const;
  Variant Value(std::string_view name) const { return Value(FieldIndexByName(name)); }
  void SetValue(int field, const Variant& value);
  // The value before the pending edit (the value itself when nothing is pending).
  Variant OriginalValue(int field) const;
  // Longest stored value of a field, in characters or bytes (ActualSize).
  long ActualSize(int field) const;

  // --- navigation ---------------------------------------------------------
  bool Eof() const;
  bool Bof() const;
  void MoveFirst();
  void MoveLast();
  void MoveNext();
  void MovePrevious();
  void Move(long count);
  long RecordCount() const;
  long AbsolutePosition() const;
  void SetAbsolutePosition(long position);
  // Bookmark: a number that stays with its record across Filter and Sort.
  Variant Bookmark() const;
  void SetBookmark(const Variant& bookmark);

  // --- views ----------------------------------------------------------------
  // Criteria text, "" or 0 to clear. Raises 3001 for criteria that do not parse or name an
  // unknown field.
  void SetFilter(const Variant& filter);
  Variant Filter() const { return filter_; }
  // "Name, Age DESC"; "" for the natural order.
  void SetSort(const std::string& sort);
  const std::string& Sort() const { return sort_; }
  // Moves to the first record from the current one (or from the start when the search
  // direction or start says so) that meets one criterion; EOF when none.
  void Find(const std::string& criteria, long skipRecords = 0, int searchDirection = 1);

  // --- editing --------------------------------------------------------------
  void AddNew();
  void AddNew(const Variant& fieldList, const Variant& values);
  void Update();
  void Update(const Variant& fieldList, const Variant& values);
  void CancelUpdate();
  void Delete();
  int GetEditMode() const { return editMode_; }

  // --- output ---------------------------------------------------------------
  // GetString in the clipboard form from the current record: columns joined by
  // columnDelimiter, every row followed by rowDelimiter, Null as nullExpr. Moves to EOF.
  std::string GetString(long numRows = -1, const std::string& columnDelimiter = "\t",
                        const std::string& rowDelimiter = "\r", const std::string& nullExpr = "");
  // GetRows: a two-dimensional array (field, row) from the current record.
  Variant GetRows(long rows = -1, const Variant& fields = Variant());
  std::string SaveXml() const;
  // Save(path, adPersistXML): raises 58 when the file exists.
  void Save(const std::string& path, int persistFormat = 1);

  // --- properties kept for callers ---------------------------------------------
  Ref<Connection> ActiveConnection() const;
  void SetActiveConnection(const Variant& connection);
  const std::string& Source() const { return source_; }
  int cursorLocation = 2;  // adUseServer until set; every recordset here is client-side
  static constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t{64} << 20;
  std::uintmax_t maxFileBytes = kMaxFileBytes;  // the largest persisted file OpenFile reads
  int cursorType = 0;                           // adOpenForwardOnly
  int lockType = 1;                             // adLockReadOnly
  long maxRecords = 0;
  long pageSize = 10;
  std::string sourceText;

 private:
  friend class Fields;
  friend class Field;

  void CheckOpen() const;
  void CheckCurrent() const;
  // Raises 3219 on a forward-only recordset (an operation that needs the rows in memory).
  void RequireScrollable() const;
  // Raises 3251 on a forward-only recordset.
  void RequireUpdatable() const;
  // Forward-only: reads the next row from the cursor into the current row.
  void FetchForward();
  int FieldIndexByName(std::string_view name) const;
  void ResetStorage();
  void AppendRowFromCursor(Cursor& cursor);
  void CreateStores();
  void PushRow(const std::vector<Variant>& values);
  Variant Cell(uint32_t row, int field) const { return store_[field].get(row); }
  void RebuildView(bool keepCurrent);
  bool RowMatches(uint32_t row) const;
  bool EvalFilter(const CompiledFilter& node, uint32_t row) const;
  void FinishPendingEdit();
  void ClearDeletedMark() { currentDeleted_ = false; }
  uint32_t CurrentRow() const { return view_[static_cast<size_t>(position_)]; }

  bool open_ = false;
  std::vector<ColumnInfo> columns_;
  // The provider's cursor and the current row of a forward-only recordset; null otherwise.
  struct ForwardRows;
  std::unique_ptr<ForwardRows> forward_;
  // One store per field; rows are never moved, so a row's number is its bookmark.
  std::vector<ColumnStore> store_;
  std::vector<uint8_t> deleted_;
  uint32_t rowCount_ = 0;
  // The rows of the current view (filter and sort applied), and the position in it:
  // -1 is BOF, view_.size() is EOF.
  std::vector<uint32_t> view_;
  long position_ = 0;
  bool currentDeleted_ = false;

  int editMode_ = adEditNone;
  std::vector<Variant> editOriginal_;  // the row before an edit in progress

  Variant filter_;
  std::unique_ptr<CompiledFilter> filterTree_;
  std::string sort_;
  std::vector<std::pair<int, bool>> sortKeys_;  // field, descending

  Ref<Connection> connection_;
  std::string source_;
  std::string savedPath_;
};

}  // namespace qd::ado
