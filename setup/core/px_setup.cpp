/*
 * Drives the setup's dialogue with the operator from the package's setup.ini and the command line.
 * It reads settings, splits slash-separated arguments, works out the setup mode and asks the
 * questions that decide whether the run goes on. Init must run before any settings read, since it
 * binds setup.ini in the running program's folder. The mode, product name and short name are read
 * once and cached in the object. Many methods run inside a report, so a failure is logged and
 * turned into a default answer.
 */
#include "setup/core/px_setup.h"

#include "base/text.h"
#include "base/text_compare.h"
#include "base/text_edit.h"
#include "common/number_manipulation.h"
#include "common/report.h"
#include "fs/file_system.h"
#include "platform/automation/safe_array.h"
#include "platform/ui/message_box.h"
#include "setup/core/command_line.h"
#include "setup/core/error_box.h"
#include "setup/core/run_summary.h"
#include "setup/core/talvo_version.h"

namespace qd {
namespace {

constexpr const char* kClass = PxSetup::kClassName;
constexpr const char* kCrLf = "\r\n";

// "\n" written in a settings value stands for a line break.
std::string WithLineBreaks(const std::string& text) { return ReplaceAll(text, "\\n", kCrLf); }

}  // namespace

PxSetup::PxSetup() : folders_(std::make_unique<CQdSpecialFolder>()), fs_(std::make_unique<CQdFileSystem>()) {}
PxSetup::~PxSetup() = default;

std::string PxSetup::PackageFolder() const { return CQdSpecialFolder::RunningProcessFolder(); }

void PxSetup::Init() {
  std::string folder = PackageFolder();
  std::string name = "setup.ini";
  ini_.Init(fs_->ConcatenatePath(folder, name));
}

Variant PxSetup::GetCommandLine(int32_t lngMaxIndex, const std::string& strCommandLine) {
  Report r(kClass, "GetCommandLine");
  r.Form(Report::LineForm::Comma);
  return GuardOr(r, Variant(), [&]() -> Variant {
    r.At(1);
    // No text given means the program's own command line.
    std::string text = strCommandLine.empty() ? setup::ProgramCommandLine() : strCommandLine;
    if (text.empty()) return Variant();
    r.At(2);
    std::vector<Variant> arguments;
    std::string current;
    bool started = false;
    bool afterSlash = true;  // the first character starts an argument
    for (char c : text) {
      // Each slash ends the current argument and the slash itself is dropped. Example: "setup
      // /mode 4" gives "setup " and "mode 4"; "//" yields no empty entry.
      if (c == '/') {
        afterSlash = true;
        continue;
      }
      if (afterSlash) {
        if (started) arguments.emplace_back(current);
        // At most lngMaxIndex + 1 arguments are kept, e.g. with 0 only "setup " survives the
        // example above.
        if (static_cast<int64_t>(arguments.size()) > lngMaxIndex) {
          started = false;  // one argument more than wanted: the rest is ignored
          break;
        }
        current.clear();
        started = true;
        afterSlash = false;
      }
      current += c;
    }
    if (started) arguments.emplace_back(current);
    r.At(3);
    // Only slashes: no argument at all, which the array cannot hold.
    if (arguments.empty()) RaiseError(err::SubscriptOutOfRange);
    return Variant(SafeArray::FromVector(std::move(arguments)));
  });
}

Variant PxSetup::GetCommandLineArgument(const Variant& varArguments, const std::string& strName) {
  Report r(kClass, "GetCommandLineArgument");
  r.Form(Report::LineForm::Comma);
  return GuardOr(r, Variant(), [&]() -> Variant {
    if (!varArguments.IsArray()) return Variant();
    Variant value;
    const SafeArray* arguments = varArguments.AsArray();
    // Every argument whose start matches the name, in any case, is taken, and the last one wins;
    // "modex 3" also matches "mode".
    for (int32_t i = arguments->LBound(); i <= arguments->UBound(); ++i) {
      std::string argument(Trim(arguments->At(i).ToString(), " "));
      if (!StartsWithNoCase(argument, strName)) continue;
      size_t space = argument.find(' ');
      // The value is what follows the first space, e.g. "mode 4" gives "4"; an argument without a
      // space gives the whole argument.
      value = Variant(space == std::string::npos ? argument : argument.substr(space + 1));
    }
    return value;
  });
}

int32_t PxSetup::SetupMode() {
  // Zero means the mode has not been worked out yet; any other value is returned at once.
  if (setupMode_ != 0) return setupMode_;
  Report r(kClass, "");
  r.FixedMessage(".GetSetupMode, @Line#");
  int32_t step = 0;
  try {
    // Mode 4 applies when the command line is empty.
    int32_t mode = 4;
    step = 1;
    Variant arguments = GetCommandLine();
    if (!arguments.IsEmpty()) {
      step = 2;
      // A "mode" argument that is missing or not a number goes through IfNullL.
      mode = CQdNumberManipulation().IfNullL(GetCommandLineArgument(arguments, "mode"));
    }
    setupMode_ = mode;
  } catch (...) {
    r.FixedMessage(".GetSetupMode, @Line#" + std::to_string(step));
    r.LogCurrentException();
    ClearCurrentError();
    // Any failure also falls back to mode 4, and that mode is cached.
    setupMode_ = 4;
  }
  return setupMode_;
}

std::string PxSetup::GetProductName() {
  Report r(kClass, "GetProductName");
  return GuardOr(r, std::string(), [&] {
    if (productName_.empty()) {
      productName_ = ini_.GetValue(kSection, "ProductName");
      // The name comes from setup.ini and falls back to a fixed name when the key is empty.
      if (productName_.empty()) productName_ = "Kellidesk";
    }
    return productName_;
  });
}

std::string PxSetup::GetProductShortName() {
  Report r(kClass, "GetProductShortName");
  return GuardOr(r, std::string(), [&] {
    if (productShortName_.empty()) {
      productShortName_ = ini_.GetValue(kSection, "ProductShortName");
      // An empty short name falls back to the full product name.
      if (productShortName_.empty()) productShortName_ = GetProductName();
    }
    return productShortName_;
  });
}

std::string PxSetup::GetBuildNumber() {
  std::string build = ini_.GetValue(kSection, "BuildNumber");
  // A control character (a NUL, a line break) would be written into brinmor.ini as it is.
  for (char c : build) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      Report r(kClass, "GetBuildNumber");
      r.Log(std::string(kClass) + ".GetBuildNumber, BuildNumber holds a control character; it is not recorded.");
      setup::RecordProblem(
          "Settings error: BuildNumber in setup.ini holds a control character (the build is not "
          "recorded)");
      return {};
    }
  }
  return build;
}

int32_t PxSetup::GetIntegerValue(const std::string& strKey) {
  // A missing or non-numeric value goes through IfNullL.
  return CQdNumberManipulation().IfNullL(Variant(ini_.GetValue(kSection, strKey)));
}

int32_t PxSetup::Ask(const std::string& strText, int32_t lngButtons) {
  // Every question is titled with the product name.
  return ui::MessageBox(strText, lngButtons, GetProductName());
}

bool PxSetup::CheckRequiredVersion(TalvoVersion& version) {
  Report r(kClass, "CheckRequiredVersion");
  r.Form(Report::LineForm::Comma);
  return GuardOr(r, false, [&] {
    r.At(1);
    std::string required = ini_.GetValue(kSection, "RequiredBuild");
    // No RequiredBuild key means any installed build is accepted.
    if (required.empty()) return true;
    r.At(2);
    std::vector<std::string> entries = Split(required, ";");  // entries are not trimmed
    std::string installed = version.GetCurrentBuildNumber();
    r.At(3);
    for (const std::string& entry : entries)
      if (!entry.empty() && EqualsNoCase(installed, entry)) return true;
    r.At(4);
    // Only the first entry is named in the messages.
    const std::string& reference = entries.front();
    std::string shortName = GetProductShortName();
    if (installed < reference) {  // text order by code value, not numbers
      Ask("The version of " + shortName + " that you have installed (" + installed +
              ") is less than the required version for this setup (" + reference + ")." + kCrLf + "Please install " +
              reference + " and then run this setup again.",
          ui::kExclamation);
      return false;
    }
    r.At(5);
    // A later build is refused in every mode, but only mode 4 tells the operator.
    if (SetupMode() == 4)
      Ask("The version of " + shortName + " that you have installed (" + installed +
              ") is later than the required version for this setup (" + reference + ").",
          ui::kExclamation);
    return false;
  });
}

bool PxSetup::DisplayWelcomeMessage() {
  Report r(kClass, "DisplayWelcomeMessage");
  r.Form(Report::LineForm::Comma);
  return GuardOr(r, false, [&] {
    int32_t mode = SetupMode();
    // Modes other than 4 and 1 go on without asking.
    if (mode != 4 && mode != 1) return true;
    r.At(1);
    std::string question = WithLineBreaks(ini_.GetValue(kSection, "AltWelcomeMessage"));
    if (question.empty())
      question = "This setup will copy files to update the " + GetProductShortName() + " installation." + kCrLf +
                 "Are you sure you want to continue?";
    r.At(2);
    // A box that is closed without an answer counts as No.
    if (Ask(question, ui::kYesNo | ui::kQuestion | ui::kUnansweredIsNo) != ui::kAnswerYes) return false;
    r.At(3);
    std::string note = WithLineBreaks(ini_.GetValue(kSection, "WelcomeMessage2"));
    if (!note.empty()) Ask(note, ui::kOkOnly);
    return true;
  });
}

bool PxSetup::DisplayStopServicesMessage() {
  Report r(kClass, "DisplayStopServicesMessage");
  r.Form(Report::LineForm::Comma);
  return GuardOr(r, false, [&] {
    r.At(1);
    int32_t show = GetIntegerValue("ShowMsgStopServices");
    int32_t noEvaluator = GetIntegerValue("EvaluatorNotInVersion");
    int32_t noMail = GetIntegerValue("MailIntNotInVersion");
    int32_t noIntegrations = GetIntegerValue("PxIntNotInVersion");
    int32_t mode = SetupMode();
    // All four flags are read before the mode test decides whether the box is shown.
    if (show == 0 || (mode != 4 && mode != 1)) return true;
    r.At(2);
    std::string shortName = GetProductShortName();
    std::string text = "Before clicking OK to update the " + shortName +
                       " installation, please do the following:" + kCrLf + kCrLf + "- Unload all " + shortName +
                       " virtual directories and application pools in IIS, or stop the web site and application pools "
                       "in IIS." +
                       kCrLf + kCrLf + "- Stop the following services:" + kCrLf + "\t- Qd Issue Agent";
    // Each service line is listed only when its "not in version" flag is 0.
    if (noEvaluator == 0) text += std::string(kCrLf) + "\t- Qd SLA Evaluator Agent";
    if (noMail == 0) text += std::string(kCrLf) + "\t- Qd Mail Integration Agent";
    if (noIntegrations == 0) text += std::string(kCrLf) + "\t- Ostrell Integrations Service";
    text += std::string(kCrLf) + kCrLf + "- Close any instances of the Plenora or " + shortName +
            " Admin that are currently running on this machine." + kCrLf + kCrLf + "Click Cancel to update the " +
            shortName + " installation at a later time.";
    r.At(3);
    // Only Cancel stops the update; OK lets the run go on.
    return Ask(text, ui::kOkCancel | ui::kExclamation | ui::kUnansweredIsNo) != ui::kAnswerCancel;
  });
}

void PxSetup::DisplayStartServicesMessage() {
  Report r(kClass, "DisplayStartServicesMessage");
  r.Form(Report::LineForm::Comma);
  GuardOr(r, 0, [&] {
    r.At(1);
    if (GetIntegerValue("ShowMsgStopServices") == 0) return 0;
    std::string text = "You can now restart any IIS web sites and application pools, and the Qd Issue Agent";
    // The wording switches on the evaluator flag alone.
    text += GetIntegerValue("EvaluatorNotInVersion") != 0 ? " service." : " and Qd.Evaluator services.";
    Ask(text, ui::kInformation);
    return 0;
  });
}

void PxSetup::DisplayNetFrameworkMessage() {
  // The box carries the program title, not the product name.
  ui::MessageBox("It is necessary to have at least .Net Framework version 4.6.1 or higher installed.", ui::kOkOnly,
                 setup::kProgramTitle);
}

bool PxSetup::IsLastSetup() {
  int32_t mode = SetupMode();
  // Mode 3 counts as the last setup without asking, and modes other than 3 and 4 count as not
  // last.
  if (mode == 3) return true;
  if (mode != 4) return false;
  std::string shortName = GetProductShortName();
  return Ask("Is this your last " + shortName + " setup?" + kCrLf + kCrLf + "If you have additional " + shortName +
                 " setups to install click No, otherwise click Yes.",
             ui::kYesNo | ui::kQuestion) == ui::kAnswerYes;
}

void PxSetup::DisplayUpdatedMessage() {
  // Shown with the product short name, which is read from setup.ini if it is not cached yet.
  Ask("The " + GetProductShortName() + " installation was updated.", ui::kInformation);
}

}  // namespace qd
