#include "platform/os/application_log.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/temp_prefix.h"

namespace qd::os {
namespace {

TEST(ApplicationLog, CapturesEventsAndWritesTheFileSink) {
    testing::TempPrefix prefix;
    prefix.write("drive_c/logs/keep", "");
    captureApplicationLog(true);
    clearCapturedApplicationEvents();
    setApplicationLogFile("C:\\logs\\events.log");
    startApplicationLog("C:\\logs\\Px.log", kLogModeAuto);
    EXPECT_EQ(applicationLogTarget(), "C:\\logs\\Px.log");

    logApplicationEvent("first", kEventError);
    logApplicationEvent("two\r\nlines", kEventWarning);
    logApplicationEvent("info", kEventInformation);
    EXPECT_EQ(capturedApplicationEvents(), (std::vector<CapturedEvent>{
                                               {1, "first"}, {2, "two\r\nlines"}, {4, "info"}}));
    clearCapturedApplicationEvents();
    EXPECT_TRUE(capturedApplicationEvents().empty());

    std::string log = prefix.read("drive_c/logs/events.log");
    std::vector<std::string> lines;
    for (std::size_t pos = 0, end; (end = log.find('\n', pos)) != std::string::npos; pos = end + 1)
        lines.push_back(log.substr(pos, end - pos));
    ASSERT_EQ(lines.size(), 3u) << log;
    EXPECT_EQ(lines[0].substr(19), "\tError\tfirst");  // after "yyyy-mm-dd hh:mm:ss"
    EXPECT_EQ(lines[1].substr(19), "\tWarning\ttwo  lines");
    EXPECT_EQ(lines[2].substr(19), "\tInformation\tinfo");

    startApplicationLog("", kLogModeOff);
    logApplicationEvent("dropped", kEventError);
    EXPECT_TRUE(capturedApplicationEvents().empty());
    startApplicationLog("", kLogModeAuto);
    setApplicationLogFile("");
    captureApplicationLog(false);
}

}  // namespace
}  // namespace qd::os
