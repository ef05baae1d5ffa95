#pragma once
// The setup program's entry: the update sequence, its gates, and the status window
// the sequence opens and closes.

#include <cstdint>
#include <string>

namespace qd::basMain {

// How a run ended; the program's exit status.
enum ExitStatus : int32_t {
  kCompleted = 0,              // ran to its end, no failure reported
  kDeclined = 1,               // the operator said No to the welcome or Cancel to the stop-services warning
  kRequirementNotMet = 2,      // the .NET Framework or the installed build does not allow the update
  kCompletedWithFailures = 3,  // ran to its end after one or more steps reported a failure
  kAborted = 4,                // a failure no step handled ended the sequence
  kBadInvocation = 64,         // the program could not start its run (its user interface is not usable)
};

// Runs the update sequence once, then writes the run's summary to standard output and
// the log; returns how it ended.
ExitStatus Main();

// What an exit status means, for the summary ("the update ran to its end").
std::string ExitStatusMeaning(int status);

// Shows the status window when it is not shown yet and puts the text into it.
bool UpdateStatusDialog(const std::string& strText);
// Closes and forgets the status window, when there is one.
void CloseStatusDialog();

}  // namespace qd::basMain
