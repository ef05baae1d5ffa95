#pragma once
// The setup program's command line as the platform hands it over: one text, the
// arguments after the program path joined by the platform's quoting rules.

#include <string>
#include <vector>

namespace qd::setup {

// The arguments joined into one Windows-style command line: an argument holding a
// blank or a quote, or an empty one, is quoted; backslashes before a quote and at
// the end of a quoted argument are doubled, so the line splits back into the same
// arguments.
std::string JoinWindowsCommandLine(const std::vector<std::string>& arguments);

// The program's own command line from its arguments: an argument that starts with "/"
// is taken as written (the setup splits at "/" and reads no quotes), any other is quoted
// as above.
std::string ProgramCommandLineOf(const std::vector<std::string>& arguments);

// The program's own arguments (without the program path), set once by main.
void SetProgramArguments(std::vector<std::string> arguments);
std::string ProgramCommandLine();

}  // namespace qd::setup
