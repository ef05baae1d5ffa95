/*
 * Tests CQdEventLogger. It covers how the level is read from the machine registry once per thread,
 * which events pass that level, how long messages are split, how error details are appended
 * without disturbing the current error, and how the text-file mode buffers lines. Each test starts
 * from the fixture's empty registry and a reset thread state, so a logger reads the registry body
 * written just before it is created. The error object and the instance ID generator are checked at
 * the end.
 */
#include "common/event_logger.h"

#include <fstream>
#include <sstream>

#include "common/class_id_generator.h"
#include "common/error_object.h"
#include "platform/automation/safe_array.h"
#include "tests/support/common_fixture.h"
#include "tests/support/file_text.h"

namespace qd {
namespace {

using testing::CommonFixture;
using EventLoggerTest = CommonFixture;

// A registry body for the machine prefix, and the level a new logger should report from it.
struct LevelCase {
  const char* registry;
  int32_t expectedLevel;
};

TEST_F(EventLoggerTest, LevelComesFromTheRegistryProgramValueFirst) {
  // The program-specific value, named after the fixture's program "setup", wins over the plain one
  // and is matched without case. A zero there falls back to the plain value. Dword values are
  // hexadecimal, so 00000011 gives 17.
  const LevelCase cases[] = {
      {"", -1},                                                                                 // no key
      {"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Halvorn]\r\n", -1},                                      // key, no value
      {"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Halvorn]\r\n\"EventLogLevel\"=dword:00000000\r\n", -1},  // 0 means all
      {"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Halvorn]\r\n\"EventLogLevel\"=dword:00000011\r\n", 17},
      {"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Halvorn]\r\n\"EventLogLevel_setup\"=dword:00000000\r\n"
       "\"EventLogLevel\"=dword:00000001\r\n",
       1},
      {"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Halvorn]\r\n\"eventloglevel_SETUP\"=dword:00000040\r\n"
       "\"EventLogLevel\"=dword:00000001\r\n",
       64},
      {"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Halvorn]\r\n\"EventLogLevel\"=\"a long text\"\r\n", -1},  // unreadable
  };
  for (const auto& c : cases) {
    // The thread state is reset for each row because the level is otherwise read only once per
    // thread, as the next test shows.
    ResetEventLoggerThreadStateForTesting();
    WriteRegistry(c.registry);
    CQdEventLogger logger;
    EXPECT_EQ(logger.Level(), c.expectedLevel) << c.registry;
  }
}

TEST_F(EventLoggerTest, LevelIsReadOncePerThread) {
  WriteRegistry("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Halvorn]\r\n\"EventLogLevel\"=dword:00000001\r\n");
  CQdEventLogger first;
  WriteRegistry("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Halvorn]\r\n\"EventLogLevel\"=dword:00000002\r\n");
  CQdEventLogger second;
  // The second logger still reports 1, since the registry was read when the first logger was
  // created.
  EXPECT_EQ(second.Level(), 1);
}

TEST_F(EventLoggerTest, FiltersByCallerLevelAndTurnsLevelZeroIntoOne) {
  WriteRegistry("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Halvorn]\r\n\"EventLogLevel\"=dword:00000001\r\n");
  CQdEventLogger logger;
  // Under level 1 the lifecycle message is dropped. The warning, given caller level 0, counts as
  // level 1 and is written.
  logger.LogEvent("'X' instance 1 created", nullptr, QdEventInformation, QdLogLifecycle);
  logger.LogEvent("normal", nullptr, QdEventWarning, 0);
  EXPECT_EQ(CQdEventLogger::EffectiveCallerLevel(nullptr, 0), 1);
  ASSERT_EQ(Events().size(), 1u);
  EXPECT_EQ(Events()[0], (os::CapturedEvent{QdEventWarning, "normal"}));
}

TEST_F(EventLoggerTest, LongMessagesAreWrittenIn908CharacterChunks) {
  CQdEventLogger logger;
  // Multi-byte characters: chunks count characters, not bytes.
  std::string message;
  for (int i = 0; i < 2000; ++i) message += (i % 2) ? "\xC3\xA9" : "a";
  logger.LogEvent(message, nullptr, QdEventInformation);
  auto events = Events();
  ASSERT_EQ(events.size(), 3u);
  // The 2000 characters split as 908, 908 and 184, and each pair of an ASCII character and a
  // two-byte character takes three bytes.
  EXPECT_EQ(events[0].text, message.substr(0, 1362));  // 454 * (1 + 2) bytes
  EXPECT_EQ(events[2].text.size(), 92u * 3);           // 184 characters
  for (const auto& e : events) EXPECT_EQ(e.type, QdEventInformation);
  EXPECT_EQ(events[0].text + events[1].text + events[2].text, message);
}

TEST_F(EventLoggerTest, ErrorTextIsAddedOnlyForARealError) {
  CQdEventLogger logger;
  ErrorInfo none;
  logger.LogEvent("quiet", &none, QdEventInformation);
  ErrorInfo e53{53, "Src", "File not found", "", 0};
  // An ErrorInfo with number 0 adds nothing. A real error appends its number, source and
  // description, and turns the event into an error event even though Information was passed.
  logger.LogEvent("copy failed", &e53, QdEventInformation);
  auto events = Events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], (os::CapturedEvent{QdEventInformation, "quiet"}));
  EXPECT_EQ(events[1],
            (os::CapturedEvent{QdEventError, "copy failed\tError: #53\tSource: Src\tDescription: File not found"}));
  EXPECT_EQ(e53.number, 53);  // given error restored
  EXPECT_EQ(e53.description, "File not found");
}

TEST_F(EventLoggerTest, PendingErrorIsNotWrittenAndStaysPending) {
  CQdEventLogger logger;
  // With no error object passed, the pending error is neither written nor cleared: all five fields
  // read back unchanged.
  SetCurrentError(ErrorInfo{70, "FS", "Permission denied", "help.chm", 12});
  logger.LogEvent("without error object", nullptr, QdEventWarning);
  EXPECT_EQ(Events().at(0).text, "without error object");
  const ErrorInfo& after = CurrentError();
  EXPECT_EQ(after.number, 70);
  EXPECT_EQ(after.source, "FS");
  EXPECT_EQ(after.description, "Permission denied");
  EXPECT_EQ(after.helpFile, "help.chm");
  EXPECT_EQ(after.helpContext, 12);
}

TEST_F(EventLoggerTest, HelpFileLogLevelOverridesTheCallerLevel) {
  WriteRegistry("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Halvorn]\r\n\"EventLogLevel\"=dword:00000001\r\n");
  CQdEventLogger logger;
  // A help file of "LogLevel" makes the help context the caller level. This event therefore counts
  // as trace and is dropped under level 1, even though the normal level was given.
  ErrorInfo e{5, "S", "D", "LogLevel", QdLogTrace};
  logger.LogEvent("trace only", &e, QdEventWarning, QdLogNormal);
  EXPECT_EQ(CQdEventLogger::EffectiveCallerLevel(&e, QdLogNormal), QdLogTrace);
  EXPECT_TRUE(Events().empty());
}

TEST_F(EventLoggerTest, InitializeWithLevelAllAppliesNothing) {
  CQdEventLogger logger;
  ASSERT_EQ(logger.Level(), -1);
  std::string name, path;
  // At level -1, Initialize leaves the empty name and path as they are.
  logger.Initialize(name, path, 0);
  EXPECT_EQ(name, "");
  EXPECT_EQ(path, "");
}

TEST_F(EventLoggerTest, InitializeFillsDefaultsWhenALevelIsSet) {
  WriteRegistry("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Halvorn]\r\n\"EventLogLevel\"=dword:00000003\r\n");
  CQdEventLogger logger;
  std::string name, path = "C:\\logs";
  // The path gains a trailing backslash and the name is generated; the sample string only fixes
  // its expected length. LogMode reports 3, the registry level, even though 2 was passed.
  logger.Initialize(name, path, 2);
  EXPECT_EQ(path, "C:\\logs\\");
  EXPECT_TRUE(name.starts_with("Px") && name.ends_with(".log")) << name;
  EXPECT_EQ(name.size(), std::string("Px12-13-2026_03.30.35.log").size());
  EXPECT_EQ(logger.LogMode(), 3);
}

TEST_F(EventLoggerTest, TextFileModeWritesEveryEleventhLine) {
  CQdEventLogger logger;
  std::string file = "C:\\app\\events.log";
  // The properties hold the line format and the file path. "%3|%4" yields the message, a bar and
  // the name of the event type.
  auto props = SafeArray::CreateVector(2);
  props->At(0) = Variant("%3|%4");
  props->At(1) = Variant(file);
  logger.SetProperties(Variant(props), 8);
  logger.LogMode(8);
  auto host = root_ / "drive_c" / "app" / "events.log";
  auto read = [&] { return testing::ReadFileText(host); };
  for (int i = 1; i <= 10; ++i) logger.LogEvent("m" + std::to_string(i), nullptr, QdEventInformation);
  // Ten lines stay in memory. The eleventh writes all eleven, joined by CRLF with none after the
  // last.
  EXPECT_FALSE(std::filesystem::exists(host));
  logger.LogEvent("m11", nullptr, QdEventWarning);
  std::string first = read();
  EXPECT_TRUE(first.starts_with("m1|Information\r\nm2|Information")) << first;
  EXPECT_TRUE(first.ends_with("m11|Warning")) << first;
  for (int i = 12; i <= 22; ++i) logger.LogEvent("m" + std::to_string(i), nullptr, QdEventInformation);
  std::string second = read();
  // The eleven further lines are appended after the first block rather than written over it.
  EXPECT_EQ(second.substr(0, first.size() + 2), first + "\r\n");
  EXPECT_TRUE(second.ends_with("m22|Information"));
  EXPECT_TRUE(Events().empty());  // mode 8 alone writes no application-log event
}

TEST_F(EventLoggerTest, GlobalEventUsesOneSharedLogger) {
  basEventLogger::LogGlobalEvent("first");
  basEventLogger::LogGlobalEvent("second", nullptr, QdEventError, QdLogNormal);
  auto events = Events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1], (os::CapturedEvent{QdEventError, "second"}));
}

TEST(ErrorObjectTest, PushThenPopRestoresAllFiveProperties) {
  CQdErrorObject holder;
  ErrorInfo original{91, "Src", "Object variable not set", "x.hlp", 77};
  holder.Push(original);
  ErrorInfo cleared;
  holder.Pop(cleared);
  EXPECT_EQ(cleared.number, 91);
  EXPECT_EQ(cleared.source, "Src");
  EXPECT_EQ(cleared.description, "Object variable not set");
  EXPECT_EQ(cleared.helpFile, "x.hlp");
  EXPECT_EQ(cleared.helpContext, 77);
}

TEST(ClassIdGeneratorTest, WrapsAfterTheLastNumber) {
  basClassIDGenerator::SetInstanceCounterForTesting(2147483645);
  // After 2147483646 the next id is 1, not 2147483647, and counting continues from there.
  EXPECT_EQ(basClassIDGenerator::NextInstanceID(), 2147483646);
  EXPECT_EQ(basClassIDGenerator::NextInstanceID(), 1);
  EXPECT_EQ(basClassIDGenerator::NextInstanceID(), 2);
}

}  // namespace
}  // namespace qd
