/*
 * Opens an XML-persisted recordset file as a client-side, dynamic, optimistically locked
 * recordset. Any failure inside the lambda is handled by GuardWithErrorBox, which then returns the
 * empty Ref passed as its fallback.
 */
#include "setup/core/cqd_xml_manip_simple.h"

#include "common/report.h"
#include "setup/core/error_box.h"

namespace qd {
namespace {
constexpr int kUseClient = 3;       // adUseClient
constexpr int kOpenDynamic = 2;     // adOpenDynamic
constexpr int kLockOptimistic = 3;  // adLockOptimistic
}  // namespace

Ref<ado::Recordset> CQdXMLManipSimple::OpenXMLToRS(const std::string& strPath, std::uintmax_t maxBytes) {
  Report r(kClassName, "OpenXMLToRS");
  return setup::GuardWithErrorBox(r, "OpenXMLToRS", Ref<ado::Recordset>(), [&] {
    Ref<ado::Recordset> rs = MakeRef<ado::Recordset>();
    rs->cursorLocation = kUseClient;
    // The size limit is set before Open so that it applies to the file being read.
    rs->maxFileBytes = maxBytes;
    rs->Open(Variant(strPath), Variant(), kOpenDynamic, kLockOptimistic, ado::adCmdFile);
    return rs;
  });
}

}  // namespace qd
