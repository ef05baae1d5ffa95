/*
 * Owns at most one status form and drives it through ShowDialog, UpdateDialog and CloseDialog.
 * Each runs under GuardOr, so a failure is logged rather than thrown.
 */
#include "setup/status/cqd_status_dialog.h"

#include "common/class_id_generator.h"
#include "common/report.h"
#include "platform/automation/error.h"

namespace qd {
namespace {

constexpr char kClass[] = "CQdStatusDialog";
constexpr int32_t kObjectVariableNotSet = 91;

}  // namespace

CQdStatusDialog::CQdStatusDialog() : instance_(basClassIDGenerator::NextInstanceID()) {
  ReportCreated(kClass, instance_);
}

CQdStatusDialog::~CQdStatusDialog() {
  Report report(kClass, "Class_Terminate");
  GuardOr(report, false, [&] {
    form_.reset();
    return true;
  });
  ReportTerminating(kClass, instance_);
}

bool CQdStatusDialog::ShowDialog(const std::string& message, int32_t modal) {
  Report report(kClass, "ShowDialog");
  report.LineLabel(", #Line=");
  return GuardOr(report, false, [&] {
    report.At(10);
    // Destroying the old form unloads its window before the new form is created.
    form_.reset();
    form_ = std::make_unique<frmStatus>();
    report.At(20);
    form_->SetMessage(message);
    report.At(30);
    form_->Show(modal);
    report.At(40);
    form_->Refresh();
    return true;
  });
}

void CQdStatusDialog::UpdateDialog(const Variant& value) {
  Report report(kClass, "UpdateDialog");
  GuardOr(report, false, [&] {
    if (!value.IsString()) return false;
    // A missing form raises error 91 inside the guard, which logs it instead of letting it escape.
    if (!form_) RaiseError(kObjectVariableNotSet);
    form_->SetMessage(value.AsString());
    form_->Refresh();
    return true;
  });
}

bool CQdStatusDialog::CloseDialog() {
  Report report(kClass, "CloseDialog");
  return GuardOr(report, false, [&] {
    if (form_) form_->Unload();
    form_.reset();
    return true;
  });
}

}  // namespace qd
