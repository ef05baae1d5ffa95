/*
 * Drives the application event log through one session: capture in memory, a file sink and a start
 * target are set, then the captured events and the file's lines are checked, and finally logging
 * is switched off and the settings are restored. The log state is shared across calls, so the last
 * lines reset it for other tests.
 */
#include "platform/os/application_log.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/temp_prefix.h"

namespace qd::os {
namespace {

TEST(ApplicationLog, CapturesEventsAndWritesTheFileSink) {
  testing::TempPrefix prefix;
  // Writing a placeholder file makes the logs folder exist for the file sink.
  prefix.write("drive_c/logs/keep", "");
  CaptureApplicationLog(true);
  ClearCapturedApplicationEvents();
  SetApplicationLogFile("C:\\logs\\events.log");
  StartApplicationLog("C:\\logs\\Px.log", kLogModeAuto);
  EXPECT_EQ(ApplicationLogTarget(), "C:\\logs\\Px.log");

  LogApplicationEvent("first", kEventError);
  LogApplicationEvent("two\r\nlines", kEventWarning);
  LogApplicationEvent("info", kEventInformation);
  EXPECT_EQ(CapturedApplicationEvents(), (std::vector<CapturedEvent>{{1, "first"}, {2, "two\r\nlines"}, {4, "info"}}));
  ClearCapturedApplicationEvents();
  EXPECT_TRUE(CapturedApplicationEvents().empty());

  std::string log = prefix.read("drive_c/logs/events.log");
  std::vector<std::string> lines;
  for (std::size_t pos = 0, end; (end = log.find('\n', pos)) != std::string::npos; pos = end + 1)
    lines.push_back(log.substr(pos, end - pos));
  ASSERT_EQ(lines.size(), 3u) << log;
  EXPECT_EQ(lines[0].substr(19), "\tError\tfirst");  // after "yyyy-mm-dd hh:mm:ss"
  // Each CR and LF in a message becomes a space in the file, so "two\r\nlines" is written with two
  // spaces.
  EXPECT_EQ(lines[1].substr(19), "\tWarning\ttwo  lines");
  EXPECT_EQ(lines[2].substr(19), "\tInformation\tinfo");

  StartApplicationLog("", kLogModeOff);
  LogApplicationEvent("dropped", kEventError);
  EXPECT_TRUE(CapturedApplicationEvents().empty());
  StartApplicationLog("", kLogModeAuto);
  SetApplicationLogFile("");
  CaptureApplicationLog(false);
}

}  // namespace
}  // namespace qd::os
