#pragma once
// CQdStatusDialog drives the status window (frmStatus): ShowDialog opens a new window
// with a text, UpdateDialog replaces the text, CloseDialog closes it. Failures are logged
// ("CQdStatusDialog.ShowDialog, #Line=<step>", ".UpdateDialog", ".CloseDialog"; Warning,
// Normal) and never raised: the setup goes on without its window.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/automation/variant.h"
#include "setup/status/frm_status.h"

namespace qd {

class CQdStatusDialog {
 public:
  CQdStatusDialog();
  // Closes a window still open.
  ~CQdStatusDialog();
  CQdStatusDialog(const CQdStatusDialog&) = delete;
  CQdStatusDialog& operator=(const CQdStatusDialog&) = delete;

  // Loads a new form (closing one this object still holds), puts the text into its label,
  // shows it without blocking and repaints it. False after a failure.
  bool ShowDialog(const std::string& message, int32_t modal);
  // A text replaces the label's text and repaints the form; any other value is ignored.
  // A text without an open window is a failure (logged).
  void UpdateDialog(const Variant& value);
  // Unloads the form and forgets it; True also when there is none. False after a failure.
  bool CloseDialog();

  frmStatus* Form() const noexcept { return form_.get(); }
  int32_t InstanceID() const noexcept { return instance_; }

 private:
  std::unique_ptr<frmStatus> form_;
  int32_t instance_ = 0;
};

}  // namespace qd
