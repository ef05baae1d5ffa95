// The persisted-recordset reader (recordset files, the server folder's session file) on
// any text: no crash; a rowset it reads writes back to a text that reads the same; a
// recordset it opens can be walked, filtered the way the setup filters the session file,
// and saved.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "fuzz/support/fuzz_support.h"
#include "platform/ado/recordset.h"
#include "platform/ado/rowset_xml.h"
#include "platform/automation/error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qd;
  std::string text(reinterpret_cast<const char*>(data), size);
  try {
    ado::RowsetXml rowset = ado::parseRowsetXml(text);
    ado::RowsetXml again = ado::parseRowsetXml(ado::writeRowsetXml(rowset));
    fuzz::Check(again.columns.size() == rowset.columns.size(), "a written rowset keeps its columns");
    fuzz::Check(again.rows == rowset.rows, "a written rowset keeps its values");
  } catch (const std::runtime_error&) {
  }

  auto rs = MakeRef<ado::Recordset>();
  try {
    rs->OpenXml(text);
  } catch (const AutomationError&) {
    return 0;
  }
  try {
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
      for (int field = 0; field < rs->FieldCount(); ++field) rs->Value(field);
    std::string saved = rs->SaveXml();
    auto reopened = MakeRef<ado::Recordset>();
    reopened->OpenXml(saved);
    fuzz::Check(reopened->RecordCount() == rs->RecordCount(), "a saved recordset opens with its records");
    if (rs->FindField("nDSType") >= 0) {
      rs->SetFilter(Variant("nDSType=8"));
      if (!rs->Eof() && rs->FindField("tLocation") >= 0) rs->Value("tLocation");
    }
  } catch (const AutomationError&) {
  }
  return 0;
}
