// The terminal interface as a person meets it: on a real pseudo-terminal, keys typed on the
// master side, the screen read back from it.
#include "platform/ui/terminal_interface.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>

#include "platform/ui/message_buttons.h"

namespace qd::ui {
namespace {

using namespace std::chrono_literals;

// Each wait gives up after this long, so a missing prompt fails the test instead of hanging it.
constexpr auto kPatience = 10s;  // the longest any output is waited for
// This is a carriage return followed by erase-to-end-of-line. The status line begins each drawing
// with it, and StatusDraws splits the screen on it.
const std::string kEraseLine = "\r\x1b[K";

// A pseudo-terminal (100 columns unless told) whose output a thread collects.
class PseudoTerminal {
 public:
  // The window size is set on the master so that the interface sees 30 rows and the given columns
  // on the slave. The reader thread starts last, once both descriptors are open.
  explicit PseudoTerminal(unsigned short columns = 100) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    // Any failure to set up the pair aborts the run, since there is no terminal to test with.
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) std::abort();
    slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
    if (slave_ < 0) std::abort();
    winsize size{};
    size.ws_row = 30;
    size.ws_col = columns;
    ::ioctl(master_, TIOCSWINSZ, &size);
    reader_ = std::thread([this] { Collect(); });
  }
  ~PseudoTerminal() {
    // The reader is stopped and joined before the descriptors close, so it never polls or reads a
    // closed one. It notices stop_ within one 20 ms poll.
    stop_ = true;
    reader_.join();
    ::close(slave_);
    ::close(master_);
  }

  int Slave() const { return slave_; }
  // Bytes written to the master arrive as input on the slave, as if typed at a keyboard.
  void Type(std::string_view keys) { ASSERT_EQ(::write(master_, keys.data(), keys.size()), ssize_t(keys.size())); }

  // Everything shown so far.
  std::string Screen() {
    std::lock_guard lock(mutex_);
    return screen_;
  }
  // Waits until the screen, from `from` on, holds the text.
  bool WaitFor(std::string_view text, size_t from = 0) {
    std::unique_lock lock(mutex_);
    // `from` lets a wait skip text already shown, so an earlier copy of a repeated prompt cannot
    // satisfy it.
    return arrived_.wait_for(lock, kPatience, [&] { return screen_.find(text, from) != std::string::npos; });
  }
  // Waits until the screen holds something that satisfies the test.
  template <class Test>
  bool WaitUntil(Test test) {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, kPatience, [&] { return test(screen_); });
  }
  // Waits until nothing new arrives for the quiet time (bounded by the patience).
  void WaitForQuiet(std::chrono::milliseconds quiet) {
    // A round ends on a wakeup from new output or on the quiet timeout. The method returns after a
    // round in which the screen did not grow, and gives up at kPatience if output never stops.
    const auto end = std::chrono::steady_clock::now() + kPatience;
    std::unique_lock lock(mutex_);
    size_t seen = screen_.size();
    while (std::chrono::steady_clock::now() < end) {
      arrived_.wait_for(lock, quiet);
      if (screen_.size() == seen) return;
      seen = screen_.size();
    }
  }

 private:
  void Collect() {
    char buffer[4096];
    while (!stop_) {
      pollfd ready{master_, POLLIN, 0};
      // The 20 ms timeout lets the loop see stop_ even when nothing arrives.
      if (::poll(&ready, 1, 20) <= 0) continue;
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      // A failed or empty read is retried on the next round rather than ending the thread; only
      // stop_ ends the loop.
      if (n <= 0) continue;
      std::lock_guard lock(mutex_);
      screen_.append(buffer, static_cast<size_t>(n));
      // Every append wakes all waiters, and each one rechecks its own condition under the lock.
      arrived_.notify_all();
    }
  }

  int master_ = -1;
  int slave_ = -1;
  std::atomic<bool> stop_{false};
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::string screen_;
};

// Letters, the numbers 1 to 3, and words with blanks around them all select buttons. Ctrl-D, which
// ends input, gives Cancel where there is one and otherwise the default, unless kUnansweredIsNo
// asks for No. Esc followed by Enter gives Cancel.
TEST(TerminalInterface, QuestionIsAnsweredByKeys) {
  struct Case {
    int32_t buttons;
    const char* keys;
    int32_t answer;
  } cases[] = {
      {kYesNoCancel | kQuestion | kDefaultButton2, "\n", kAnswerNo},  // Enter: the default button
      {kYesNoCancel | kQuestion, "y\n", kAnswerYes},
      {kYesNoCancel | kQuestion, "3\n", kAnswerCancel},
      {kYesNoCancel | kQuestion, " NO \n", kAnswerNo},
      {kYesNoCancel | kQuestion, "\x04", kAnswerCancel},          // Ctrl-D: end of input cancels
      {kYesNo | kQuestion | kDefaultButton2, "\x04", kAnswerNo},  // without Cancel: the default
      {kYesNo | kQuestion | kUnansweredIsNo, "\x04", kAnswerNo},  // a confirmation nobody gave: No
      {kOkCancel | kUnansweredIsNo, "\x04", kAnswerCancel},
      {kYesNo | kQuestion | kUnansweredIsNo, "\n", kAnswerYes},  // Enter is an answer: the default
      {kAbortRetryIgnore | kCritical, "i\n", kAnswerIgnore},
      {kOkCancel, "\x1b\n", kAnswerCancel},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh terminal and interface, so a mode change or unread input from one
    // case cannot reach the next.
    PseudoTerminal terminal;
    TerminalInterface ui(terminal.Slave(), terminal.Slave(), CellColors::Palette256);
    auto answer =
        std::async(std::launch::async, [&] { return ui.ShowMessage("Stop the services?", c.buttons, "Update"); });
    // Keys are typed only after the prompt appears, so they arrive once the interface is reading.
    ASSERT_TRUE(terminal.WaitFor(", Enter = ")) << terminal.Screen();
    terminal.Type(c.keys);
    ASSERT_EQ(answer.wait_for(kPatience), std::future_status::ready) << c.keys;
    EXPECT_EQ(answer.get(), c.answer) << c.keys;
  }
}

TEST(TerminalInterface, MessageBoxShowsTitleIconTextAndButtonsAndAsksAgain) {
  PseudoTerminal terminal;
  TerminalInterface ui(terminal.Slave(), terminal.Slave(), CellColors::Palette256);
  auto answer = std::async(std::launch::async, [&] {
    return ui.ShowMessage("Stop the services?\nThey start again at the end.", kYesNoCancel | kExclamation, "Update");
  });
  // The prompt lists each button with its key letter in brackets, then names the default after
  // "Enter = ".
  ASSERT_TRUE(terminal.WaitFor("[Y]es / [N]o / [C]ancel, Enter = Yes: ")) << terminal.Screen();
  // Above the prompt come the title and then the icon word in brackets before the text. The screen
  // read from the master shows each line end as \r\n.
  EXPECT_NE(terminal.Screen().find("Update\r\n[Warning] Stop the services?\r\nThey start again at the end.\r\n"),
            std::string::npos)
      << terminal.Screen();
  const size_t before = terminal.Screen().size();
  terminal.Type("maybe\n");
  // Waiting from `before` skips the first prompt. Only the hint and the repeated prompt after the
  // bad answer can satisfy these waits.
  ASSERT_TRUE(terminal.WaitFor("Type Y, N or C (or 1-3).", before)) << terminal.Screen();
  ASSERT_TRUE(terminal.WaitFor("Enter = Yes: ", before)) << terminal.Screen();
  terminal.Type("n\n");
  ASSERT_EQ(answer.wait_for(kPatience), std::future_status::ready);
  EXPECT_EQ(answer.get(), kAnswerNo);
}

TEST(TerminalInterface, MaskedInputIsNotEchoedAndTheModeComesBack) {
  PseudoTerminal terminal;
  TerminalInterface ui(terminal.Slave(), terminal.Slave(), CellColors::Palette256);
  auto typed = std::async(std::launch::async, [&] { return ui.AskText("Password:", "Login", "old", true); });
  ASSERT_TRUE(terminal.WaitFor("> ")) << terminal.Screen();
  // \x7f acts as a backspace and removes the "r", so the returned text is "s3cret!".
  terminal.Type("s3cr\x7fret!\n");
  ASSERT_EQ(typed.wait_for(kPatience), std::future_status::ready);
  // The masked box does not start from the default: the result holds only the typed keys.
  EXPECT_EQ(typed.get(), "s3cret!");
  // Waiting for quiet lets any output that follows the answer arrive before the screen is searched
  // for leaked text.
  terminal.WaitForQuiet(100ms);
  const std::string screen = terminal.Screen();
  EXPECT_NE(screen.find("Login\r\nPassword:"), std::string::npos) << screen;
  for (const char* secret : {"s3c", "ret", "old"}) EXPECT_EQ(screen.find(secret), std::string::npos) << screen;

  termios mode{};
  // Once the answer is in, echo and line mode are back on the slave.
  ASSERT_EQ(::tcgetattr(terminal.Slave(), &mode), 0);
  EXPECT_TRUE(mode.c_lflag & ECHO);
  EXPECT_TRUE(mode.c_lflag & ICANON);
}

TEST(TerminalInterface, SignalDuringInputRestoresTheModeBeforeTheProgramEnds) {
  PseudoTerminal terminal;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child runs the interface so it can be killed mid-input. _exit keeps the child from running
  // the PseudoTerminal destructor, which would join a thread that exists only in the parent.
  if (child == 0) {
    TerminalInterface ui(terminal.Slave(), terminal.Slave(), CellColors::Palette256);
    ui.AskText("Password:", "Login", "", true);
    ::_exit(0);
  }
  ASSERT_TRUE(terminal.WaitFor("> ")) << terminal.Screen();
  termios mode{};
  ASSERT_EQ(::tcgetattr(terminal.Slave(), &mode), 0);
  // The test relies on echo being off by the time the prompt is shown.
  EXPECT_FALSE(mode.c_lflag & ECHO);  // typing now is not shown
  ::kill(child, SIGTERM);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);  // the program still ends by the signal
  // The slave keeps its settings after the child dies, so the echo and line mode seen here were
  // restored before the child ended.
  ASSERT_EQ(::tcgetattr(terminal.Slave(), &mode), 0);
  EXPECT_TRUE(mode.c_lflag & ECHO);
  EXPECT_TRUE(mode.c_lflag & ICANON);
}

TEST(TerminalInterface, InputBoxEditsTheDefaultTextAndCancels) {
  struct Case {
    const char* keys;
    std::optional<std::string> text;
  } cases[] = {
      {"\n", "guest"},
      {"\x7f\x7f\x7f\x7f\x7f"
       "admin\n",
       "admin"},
      {"x\x15root\n", "root"},    // Ctrl-U clears the line
      {"\x1b[D!\n", "guest!"},    // an arrow key is ignored
      {"abc\x1b", std::nullopt},  // Esc cancels
      {"abc\x04", std::nullopt},  // so does Ctrl-D
  };
  for (const Case& c : cases) {
    PseudoTerminal terminal;
    TerminalInterface ui(terminal.Slave(), terminal.Slave(), CellColors::Palette256);
    // The default is shown after the prompt and editing starts from it, so five backspaces erase
    // the five letters of "guest".
    auto typed = std::async(std::launch::async, [&] { return ui.AskText("Name:", "", "guest", false); });
    // Waiting for the default to appear means the box is ready for keys.
    ASSERT_TRUE(terminal.WaitFor("> guest")) << terminal.Screen();
    terminal.Type(c.keys);
    ASSERT_EQ(typed.wait_for(kPatience), std::future_status::ready) << c.keys;
    EXPECT_EQ(typed.get(), c.text) << c.keys;
    // An accepted text stays on the screen followed by a line break; a cancelled one is not
    // checked.
    if (c.text) {
      EXPECT_TRUE(terminal.WaitFor(*c.text + "\r\n")) << terminal.Screen();
    }
  }
}

// A block of light moving across a dark bar of 48 x 4 pixels, one position per frame.
std::shared_ptr<StatusAnimation> MovingBlock() {
  auto animation = std::make_shared<StatusAnimation>();
  animation->width = 48;
  animation->height = 4;
  animation->microsecondsPerFrame = 100000;
  // There are 12 frames of 4 pixel columns each, enough to move the block across all 48 columns,
  // one frame every 100000 microseconds.
  for (int f = 0; f < 12; ++f) {
    std::vector<uint8_t> frame;
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 48; ++x) {
        // Frame f lights columns 4f to 4f + 3; for f = 2 that is columns 8 to 11.
        const uint8_t light = x / 4 == f ? 250 : 10;
        // Blue is half of red and green, so 125 when lit and 5 when dark.
        frame.insert(frame.end(), {light, light, static_cast<uint8_t>(light / 2)});
      }
    }
    animation->frames.push_back(std::move(frame));
  }
  return animation;
}

// The status lines drawn, in order.
std::vector<std::string> StatusDraws(const std::string& screen) {
  std::vector<std::string> draws;
  // Text before the first erase is dropped. Each draw runs from after one erase to the next, and
  // for the last one next is npos, so substr keeps the rest of the screen.
  for (size_t at = screen.find(kEraseLine); at != std::string::npos;) {
    const size_t next = screen.find(kEraseLine, at + kEraseLine.size());
    draws.push_back(screen.substr(at + kEraseLine.size(), next - at - kEraseLine.size()));
    at = next;
  }
  return draws;
}

TEST(TerminalInterface, StatusLineAnimatesInPlaceAndIsErasedWhenClosed) {
  PseudoTerminal terminal;
  auto ui = std::make_unique<TerminalInterface>(terminal.Slave(), terminal.Slave(), CellColors::TrueColor);
  ui->SetStatusAnimation(MovingBlock());
  ui->ShowStatus("Copying files");
  ASSERT_TRUE(terminal.WaitFor("Copying files")) << terminal.Screen();
  // The last draw at the moment the text appears is kept to compare later draws against.
  const std::string first = StatusDraws(terminal.Screen()).back();
  EXPECT_NE(first.find("\x1b[38;2;"), std::string::npos) << first;  // 24-bit colour
  // Read the screen again until a later drawing of the line differs from the first.
  ASSERT_TRUE(terminal.WaitUntil([&](const std::string& screen) {
    const std::vector<std::string> draws = StatusDraws(screen);
    return draws.size() >= 2 && draws.back() != first && draws.back().find("Copying files") != std::string::npos;
  })) << terminal.Screen();

  ui->ShowStatus("Registering");
  ASSERT_TRUE(terminal.WaitFor("Registering")) << terminal.Screen();
  ui->CloseStatus();
  terminal.WaitForQuiet(300ms);  // the animation has stopped: nothing follows the erase
  const std::string screen = terminal.Screen();
  ASSERT_GE(screen.size(), kEraseLine.size());
  // The erase is the last thing written, so the closed status leaves an empty line behind.
  EXPECT_EQ(screen.substr(screen.size() - kEraseLine.size()), kEraseLine);
  EXPECT_EQ(screen.find('\n'), std::string::npos);  // one line, redrawn in place
  ui.reset();
  // Destroying the interface after CloseStatus writes nothing more.
  EXPECT_EQ(terminal.Screen(), screen);
}

TEST(TerminalInterface, MessageBoxTakesTheStatusLineAwayAndBringsItBack) {
  PseudoTerminal terminal;
  // No animation is set here, so the status is drawn as text only.
  TerminalInterface ui(terminal.Slave(), terminal.Slave(), CellColors::Brightness);
  ui.ShowStatus("Copying files");
  ASSERT_TRUE(terminal.WaitFor("Copying files"));
  auto answer = std::async(std::launch::async, [&] { return ui.ShowMessage("Disk full", kRetryCancel, "Update"); });
  ASSERT_TRUE(terminal.WaitFor("Enter = Retry: ")) << terminal.Screen();
  std::string screen = terminal.Screen();
  // The status text is erased right before the box's title, so the box starts on a cleared line.
  EXPECT_NE(screen.find("Copying files" + kEraseLine + "Update\r\nDisk full"), std::string::npos) << screen;
  const size_t before = screen.size();
  terminal.Type("\n");
  ASSERT_EQ(answer.wait_for(kPatience), std::future_status::ready);
  EXPECT_EQ(answer.get(), kAnswerRetry);
  // Searching from `before` finds the redraw after the answer, not the first drawing.
  ASSERT_TRUE(terminal.WaitFor(kEraseLine + "Copying files", before)) << terminal.Screen();
  ui.CloseStatus();
}

TEST(TerminalInterface, StatusWithoutTerminalIsPlainLines) {
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  {
    // The output is a pipe, not a terminal, so nothing can be redrawn in place.
    TerminalInterface ui(STDIN_FILENO, pipeFds[1], CellColors::TrueColor);
    ui.SetStatusAnimation(MovingBlock());
    ui.ShowStatus("Copying files");
    ui.ShowStatus("Copying files");
    ui.ShowStatus("Registering\ncomponents");
    ui.CloseStatus();
  }
  ::close(pipeFds[1]);
  std::string output;
  char buffer[512];
  // Reading to end of file stops because the write end was closed after the interface was
  // destroyed.
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<size_t>(n));
  ::close(pipeFds[0]);
  // Each new text is written once and an unchanged repeat is not written again. A line end inside
  // a text becomes a blank. No animation cells are drawn, and CloseStatus adds nothing.
  EXPECT_EQ(output, "Copying files\nRegistering components\n");
}

// Texts from files and servers never reach the terminal as control codes: all but CR, LF and
// TAB are shown as the transcript writes them (a title-setting ESC ] 2 ; ... BEL, a colour
// change, a C1 CSI), while line ends still break lines.
TEST(TerminalInterface, ControlCharactersInTextsAreShownVisibly) {
  PseudoTerminal terminal;
  TerminalInterface ui(terminal.Slave(), terminal.Slave(), CellColors::Palette256);
  // The title, the message text and the later AskText prompt all carry control codes.
  auto answer = std::async(std::launch::async, [&] {
    return ui.ShowMessage(
        "Welcome\x1b]2;owned\x07 to\r\nthe \x1b[31mupdate\tnow\x7f \xc2\x9b"
        "2J",
        kOkOnly, "Up\x1b[2Jdate");
  });
  ASSERT_TRUE(terminal.WaitFor("Enter = OK: ")) << terminal.Screen();
  terminal.Type("\n");
  ASSERT_EQ(answer.wait_for(kPatience), std::future_status::ready);
  auto typed =
      std::async(std::launch::async, [&] { return ui.AskText("SQL Logon failed to a\x1b[8m", "", "", false); });
  ASSERT_TRUE(terminal.WaitFor("> ")) << terminal.Screen();
  terminal.Type("\n");
  ASSERT_EQ(typed.wait_for(kPatience), std::future_status::ready);
  const std::string screen = terminal.Screen();
  // No ESC, no BEL and no two-byte C1 sequence reaches the screen, whichever text carried it.
  EXPECT_EQ(screen.find('\x1b'), std::string::npos) << screen;
  EXPECT_EQ(screen.find('\x07'), std::string::npos) << screen;
  EXPECT_EQ(screen.find("\xc2\x9b"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Up\\x1B[2Jdate\r\n"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Welcome\\x1B]2;owned\\x07 to\r\nthe \\x1B[31mupdate\tnow\\x7F \\u009B2J\r\n"),
            std::string::npos)
      << screen;
  EXPECT_NE(screen.find("SQL Logon failed to a\\x1B[8m\r\n"), std::string::npos) << screen;

  // The status line too, on a terminal and in plain lines.
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  {
    TerminalInterface plain(STDIN_FILENO, pipeFds[1], CellColors::TrueColor);
    // The plain-line path shows control codes in the same visible form.
    plain.ShowStatus("Copying \x1b[2J files");
    plain.CloseStatus();
  }
  ::close(pipeFds[1]);
  std::string output;
  char buffer[512];
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<size_t>(n));
  ::close(pipeFds[0]);
  EXPECT_EQ(output, "Copying \\x1B[2J files\n");
  const size_t before = terminal.Screen().size();
  // Searching from `before` checks the status drawn on the terminal, with the same visible form.
  ui.ShowStatus("Copying \x1b]0;x\x07 files");
  ASSERT_TRUE(terminal.WaitFor("Copying \\x1B]0;x\\x07 files", before)) << terminal.Screen();
  ui.CloseStatus();
}

}  // namespace
}  // namespace qd::ui

namespace qd::ui {
namespace {

TEST(TerminalInterface, StatusLineShowsTheProgressAfterItsText) {
  PseudoTerminal terminal;
  TerminalInterface ui(terminal.Slave(), terminal.Slave(), CellColors::Brightness);
  ui.ShowStatus("Copying files");
  // Counts get thousands separators and bytes are shown in millions: 412,000,000 shows as 412 MB
  // and 790,000,000 as 790 MB. Two blanks separate the progress from the status text.
  ui.ShowProgress({1234, 2000, 412'000'000, 790'000'000});
  ASSERT_TRUE(terminal.WaitFor("Copying files  1,234 / 2,000 files, 412 / 790 MB")) << terminal.Screen();
  // A new text starts without the old progress.
  ui.ShowStatus("Registering");
  ASSERT_TRUE(terminal.WaitFor("Registering")) << terminal.Screen();
  // The last draw is exactly the new text, so ShowStatus drops the earlier progress.
  EXPECT_EQ(StatusDraws(terminal.Screen()).back(), "Registering");
  ui.CloseStatus();
}

TEST(TerminalInterface, NarrowTerminalCutsTheStatusLineInsteadOfWrapping) {
  // Five columns leave four characters of text and no animation, as the expected draws show, so
  // the line never wraps.
  PseudoTerminal terminal(5);
  TerminalInterface ui(terminal.Slave(), terminal.Slave(), CellColors::TrueColor);
  ui.SetStatusAnimation(MovingBlock());
  ui.ShowStatus("Copying files");
  ASSERT_TRUE(terminal.WaitFor("Copy")) << terminal.Screen();
  ui.CloseStatus();
  for (const std::string& draw : StatusDraws(terminal.Screen())) {
    // The erase written by CloseStatus produces an empty draw, which is skipped.
    if (draw.empty()) continue;
    EXPECT_EQ(draw, "Copy");  // four columns of text, no animation cells
  }
}

TEST(TerminalInterface, SignalWhileTheStatusLineShowsErasesIt) {
  PseudoTerminal terminal;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    TerminalInterface ui(terminal.Slave(), terminal.Slave(), CellColors::Brightness);
    ui.ShowStatus("Copying files");
    // The child shows the status and then waits in pause until the signal arrives.
    for (;;) ::pause();
  }
  ASSERT_TRUE(terminal.WaitFor("Copying files")) << terminal.Screen();
  ::kill(child, SIGINT);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);  // the program still ends by the signal
  // The last bytes on the screen are the erase, written while the child handled SIGINT, so the
  // status line is gone before the process ends.
  ASSERT_TRUE(terminal.WaitUntil([](const std::string& screen) {
    return screen.size() >= kEraseLine.size() && screen.substr(screen.size() - kEraseLine.size()) == kEraseLine;
  })) << terminal.Screen();
}

}  // namespace
}  // namespace qd::ui
