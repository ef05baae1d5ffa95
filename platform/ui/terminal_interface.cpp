#include "platform/ui/terminal_interface.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <functional>

#include "base/text.h"
#include "base/text_compare.h"
#include "platform/ui/message_buttons.h"

namespace qd::ui {
namespace {

constexpr std::string_view kEraseLine = "\r\x1b[K";
constexpr char kEscape = '\x1b';
constexpr char kCtrlD = '\x04';
constexpr char kCtrlU = '\x15';
constexpr char kBackspace = '\x08';
constexpr char kDelete = '\x7f';

// The terminal mode saved while a text is typed, for the signal handler to put back.
constexpr std::array<int, 4> kRestoringSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
std::mutex g_rawMutex;  // one raw section in the process at a time
std::atomic<int> g_rawFd{-1};
std::atomic<bool> g_restoredBySignal{false};
termios g_savedMode;
std::array<struct sigaction, kRestoringSignals.size()> g_previousActions;

extern "C" void RestoreTerminalAndRaise(int signal) {
  const int fd = g_rawFd.load();
  if (fd >= 0) ::tcsetattr(fd, TCSANOW, &g_savedMode);
  g_restoredBySignal.store(true);
  for (size_t i = 0; i < kRestoringSignals.size(); ++i) {
    if (kRestoringSignals[i] == signal) ::sigaction(signal, &g_previousActions[i], nullptr);
  }
  // Delivered with the program's own disposition once this handler returns.
  ::raise(signal);
}

// The terminal without echo and line editing for as long as the object lives; a
// signal that ends the program restores the mode first. Nothing happens on a
// descriptor that is not a terminal.
class RawInput {
 public:
  explicit RawInput(int fd) : lock_(g_rawMutex), fd_(fd) {
    if (::tcgetattr(fd, &g_savedMode) != 0) return;
    active_ = true;
    g_restoredBySignal.store(false);
    g_rawFd.store(fd);
    Enter();
  }
  ~RawInput() {
    if (!active_) return;
    ::tcsetattr(fd_, TCSANOW, &g_savedMode);
    for (size_t i = 0; i < kRestoringSignals.size(); ++i) {
      ::sigaction(kRestoringSignals[i], &g_previousActions[i], nullptr);
    }
    g_rawFd.store(-1);
  }
  RawInput(const RawInput&) = delete;
  RawInput& operator=(const RawInput&) = delete;

  // After a signal the program survived (its own handler returned), the handler had put
  // the mode back: take the raw mode again.
  void Resume() {
    if (active_ && g_restoredBySignal.exchange(false)) Enter();
  }

 private:
  void Enter() {
    struct sigaction action {};
    action.sa_handler = RestoreTerminalAndRaise;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < kRestoringSignals.size(); ++i) {
      ::sigaction(kRestoringSignals[i], &action, &g_previousActions[i]);
    }
    termios raw = g_savedMode;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(fd_, TCSANOW, &raw);
  }

  std::lock_guard<std::mutex> lock_;
  int fd_;
  bool active_ = false;
};

// While the status line is on the screen, a signal that ends the program erases it first,
// so the shell's prompt does not follow a half-drawn line.
constexpr std::array<int, 3> kErasingSignals = {SIGINT, SIGTERM, SIGHUP};
std::atomic<int> g_statusFd{-1};
std::array<struct sigaction, kErasingSignals.size()> g_statusPreviousActions;

extern "C" void EraseStatusAndRaise(int signal) {
  const int fd = g_statusFd.exchange(-1);
  if (fd >= 0) {
    const ssize_t written = ::write(fd, kEraseLine.data(), kEraseLine.size());
    static_cast<void>(written);
  }
  for (size_t i = 0; i < kErasingSignals.size(); ++i) {
    if (kErasingSignals[i] == signal) ::sigaction(signal, &g_statusPreviousActions[i], nullptr);
  }
  ::raise(signal);
}

void InstallStatusEraser(int fd) {
  struct sigaction action {};
  action.sa_handler = EraseStatusAndRaise;
  sigemptyset(&action.sa_mask);
  g_statusFd.store(fd);
  for (size_t i = 0; i < kErasingSignals.size(); ++i) {
    ::sigaction(kErasingSignals[i], &action, &g_statusPreviousActions[i]);
  }
}

void RemoveStatusEraser() {
  g_statusFd.store(-1);
  for (size_t i = 0; i < kErasingSignals.size(); ++i) {
    struct sigaction current {};
    ::sigaction(kErasingSignals[i], nullptr, &current);
    // Put back only what is still ours.
    if (current.sa_handler == EraseStatusAndRaise)
      ::sigaction(kErasingSignals[i], &g_statusPreviousActions[i], nullptr);
  }
}

enum class ReadStatus { Byte, Interrupted, End };

ReadStatus ReadByte(int fd, char& c) {
  const ssize_t n = ::read(fd, &c, 1);
  if (n == 1) return ReadStatus::Byte;
  if (n < 0 && errno == EINTR) return ReadStatus::Interrupted;
  return ReadStatus::End;
}

// Whether another byte arrives at once (the rest of a key's escape sequence).
bool MoreBytesWaiting(int fd) {
  pollfd waiting{fd, POLLIN, 0};
  return ::poll(&waiting, 1, 30) > 0 && (waiting.revents & POLLIN);
}

// Line ends of every kind as "\n".
std::string NormaliseLineEnds(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Texts shown come from files and servers: a control character in one would reach the
// terminal as a command (ESC ] 2 ; ... BEL sets its title). Every control character but
// CR, LF and TAB is shown as \xHH instead, as the transcript writes it; so are the C1
// controls (U+0080..U+009F, which some terminals take as ESC sequences), as \u00HH.
std::string Visible(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    char hex[8];
    if ((c < 0x20 && c != '\r' && c != '\n' && c != '\t') || c == 0x7f) {
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      std::snprintf(hex, sizeof hex, "\\u%04X", static_cast<unsigned char>(text[++i]));
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// The text on one line and at most `limit` characters long.
std::string OneLine(std::string_view text, int32_t limit) {
  std::string out;
  int32_t characters = 0;
  for (char c : text) {
    if (!IsContinuationByte(c)) {
      if (characters == limit) break;
      ++characters;
    }
    out += (c == '\r' || c == '\n' || c == '\t') ? ' ' : c;
  }
  return out;
}

// "[Y]es / [N]o / [C]ancel, Enter = Yes: "
std::string ButtonsLine(const std::vector<int32_t>& answers, int32_t defaultAnswer) {
  std::string line;
  for (int32_t answer : answers) {
    const std::string_view word = AnswerWord(answer);
    if (!line.empty()) line += " / ";
    line += '[';
    line += word.front();
    line += ']';
    line += word.substr(1);
  }
  line += ", Enter = ";
  line += AnswerWord(defaultAnswer);
  line += ": ";
  return line;
}

// The button a typed line chooses: Enter alone the default, a number 1..n, a button's
// word or first letter (without case), Esc the Cancel button; nothing when it names none.
std::optional<int32_t> ChosenButton(std::string_view typed, const std::vector<int32_t>& answers,
                                    int32_t defaultAnswer) {
  if (typed.find(kEscape) != std::string_view::npos) {
    for (int32_t answer : answers) {
      if (answer == kAnswerCancel) return answer;
    }
    return std::nullopt;
  }
  const std::string_view word = Trim(typed);
  if (word.empty()) return defaultAnswer;
  if (const std::optional<int32_t> named = NamedButton(word, answers)) return named;
  if (word.size() != 1) return std::nullopt;
  for (int32_t answer : answers) {
    if (AsciiLower(word[0]) == AsciiLower(AnswerWord(answer).front())) return answer;
  }
  return std::nullopt;
}

// Reads keys up to Enter; nothing when cancelled (Esc, Ctrl-D, end of input).
std::optional<std::string> ReadTyped(int fd, RawInput& raw, const std::string& defaultText,
                                     const std::function<void(std::string_view)>& echo) {
  std::string text = defaultText;
  if (echo) echo(Visible(text));
  for (;;) {
    char c = 0;
    const ReadStatus status = ReadByte(fd, c);
    if (status == ReadStatus::End) return std::nullopt;
    if (status == ReadStatus::Interrupted) {
      raw.Resume();
      continue;
    }
    if (c == '\n' || c == '\r') return text;
    if (c == kCtrlD) return std::nullopt;
    if (c == kEscape) {
      if (!MoreBytesWaiting(fd)) return std::nullopt;
      // A key's escape sequence (an arrow, a function key): read past it and ignore it.
      char next = 0;
      if (ReadByte(fd, next) != ReadStatus::Byte) return std::nullopt;
      if (next == '[' || next == 'O') {
        while (ReadByte(fd, next) == ReadStatus::Byte && !(next >= 0x40 && next <= 0x7e)) {
        }
      }
      continue;
    }
    if (c == kBackspace || c == kDelete) {
      if (text.empty()) continue;
      while (!text.empty() && IsContinuationByte(text.back())) text.pop_back();
      if (!text.empty()) text.pop_back();
      if (echo) echo("\b \b");
      continue;
    }
    if (c == kCtrlU) {
      if (echo) {
        std::string erase;
        for (char k : text) {
          if (!IsContinuationByte(k)) erase += "\b \b";
        }
        echo(erase);
      }
      text.clear();
      continue;
    }
    if (static_cast<unsigned char>(c) < 0x20) continue;
    text += c;
    if (echo) echo(std::string_view(&c, 1));
  }
}

int TerminalColumns(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

}  // namespace

// Takes the status line off the screen while a box is shown, and puts it back after.
class TerminalInterface::PausedStatus {
 public:
  explicit PausedStatus(TerminalInterface& ui) : ui_(ui) {
    std::lock_guard lock(ui_.mutex_);
    ui_.paused_ = true;
    ui_.EraseStatusLocked();
  }
  ~PausedStatus() {
    std::lock_guard lock(ui_.mutex_);
    ui_.paused_ = false;
    if (ui_.statusOpen_ && ui_.outputIsTerminal_) ui_.DrawStatusLocked();
  }
  PausedStatus(const PausedStatus&) = delete;
  PausedStatus& operator=(const PausedStatus&) = delete;

 private:
  TerminalInterface& ui_;
};

TerminalInterface::TerminalInterface(int inputFd, int outputFd)
    : TerminalInterface(inputFd, outputFd, CellColorsFromEnvironment()) {}

TerminalInterface::TerminalInterface(int inputFd, int outputFd, CellColors colors)
    : inputFd_(inputFd), outputFd_(outputFd), colors_(colors), outputIsTerminal_(::isatty(outputFd) == 1) {}

TerminalInterface::~TerminalInterface() { CloseStatus(); }

void TerminalInterface::Write(std::string_view bytes) {
  std::lock_guard lock(mutex_);
  WriteLocked(bytes);
}

void TerminalInterface::WriteLocked(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(outputFd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nowhere to write: the box still gets its answer
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

int32_t TerminalInterface::ShowMessage(const std::string& prompt, int32_t buttons, const std::string& title) {
  std::lock_guard prompting(promptMutex_);
  PausedStatus paused(*this);
  const std::vector<int32_t> answers = ButtonAnswers(buttons);
  const int32_t defaultAnswer = DefaultButtonAnswer(buttons);

  std::string box;
  if (!title.empty()) box += Visible(title) + '\n';
  const std::string_view icon = IconWord(buttons);
  if (!icon.empty()) box += "[" + std::string(icon) + "] ";
  box += Visible(NormaliseLineEnds(prompt)) + '\n';
  Write(box);

  const std::string choices = ButtonsLine(answers, defaultAnswer);
  std::string again = "Type ";
  for (size_t i = 0; i < answers.size(); ++i) {
    again += i == 0 ? "" : (i + 1 == answers.size() ? " or " : ", ");
    again += AnswerWord(answers[i]).front();
  }
  again += answers.size() > 1 ? " (or 1-" + std::to_string(answers.size()) + ").\n" : " (or 1).\n";

  for (;;) {
    Write(choices);
    const std::optional<std::string> line = ReadLine();
    if (!line) {
      Write("\n");
      if (buttons & kUnansweredIsNo) {
        // A confirmation nobody gave is not a Yes.
        const int32_t answer = UnansweredAnswer(buttons);
        std::fprintf(stderr, "no answer (end of input): %s was taken for \"%s\"\n",
                     std::string(AnswerWord(answer)).c_str(), OneLine(prompt, 60).c_str());
        return answer;
      }
      return HasCancelButton(buttons) ? kAnswerCancel : defaultAnswer;
    }
    if (const std::optional<int32_t> chosen = ChosenButton(*line, answers, defaultAnswer)) return *chosen;
    Write(again);
  }
}

std::optional<std::string> TerminalInterface::ReadLine() {
  std::string line;
  for (;;) {
    char c = 0;
    const ReadStatus status = ReadByte(inputFd_, c);
    if (status == ReadStatus::Interrupted) continue;
    if (status == ReadStatus::End) {
      if (line.empty()) return std::nullopt;
      return line;
    }
    if (c == '\n') return line;
    if (c != '\r') line += c;
  }
}

std::optional<std::string> TerminalInterface::AskText(const std::string& prompt, const std::string& title,
                                                      const std::string& defaultText, bool masked) {
  std::lock_guard prompting(promptMutex_);
  PausedStatus paused(*this);
  std::string box;
  if (!title.empty()) box += Visible(title) + '\n';
  box += Visible(NormaliseLineEnds(prompt)) + '\n';
  if (masked) box += "(what you type is not shown; Esc cancels)\n";
  box += "> ";
  RawInput raw(inputFd_);  // before the prompt shows, so that nothing typed after it echoes
  Write(box);
  std::function<void(std::string_view)> echo;
  if (!masked && ::isatty(inputFd_) == 1) echo = [this](std::string_view bytes) { Write(bytes); };
  const std::optional<std::string> typed = ReadTyped(inputFd_, raw, masked ? std::string() : defaultText, echo);
  Write(typed ? "\n" : " (cancelled)\n");
  return typed;
}

void TerminalInterface::ShowStatus(const std::string& text) {
  std::lock_guard control(statusControlMutex_);
  std::lock_guard lock(mutex_);
  if (!outputIsTerminal_) {
    if (!statusOpen_ || text != statusText_) WriteLocked(OneLine(Visible(text), INT32_MAX) + '\n');
    statusOpen_ = true;
    statusText_ = text;
    return;
  }
  if (text != statusText_) progressText_.clear();
  statusOpen_ = true;
  statusText_ = text;
  if (!eraseOnSignal_) {
    InstallStatusEraser(outputFd_);
    eraseOnSignal_ = true;
  }
  DrawStatusLocked();
  StartAnimatorLocked();
}

void TerminalInterface::SetStatusAnimation(std::shared_ptr<const StatusAnimation> animation) {
  std::vector<std::string> frames;
  if (animation && outputIsTerminal_) frames = DrawAnimationCells(*animation, kAnimationCells, colors_);
  std::lock_guard control(statusControlMutex_);
  StopAnimator();
  std::lock_guard lock(mutex_);
  frames_ = std::move(frames);
  frameIndex_ = 0;
  if (animation && animation->microsecondsPerFrame > 0) {
    frameInterval_ = std::chrono::microseconds(animation->microsecondsPerFrame);
  }
  if (statusOpen_ && outputIsTerminal_) DrawStatusLocked();
  StartAnimatorLocked();
}

void TerminalInterface::CloseStatus() {
  std::lock_guard control(statusControlMutex_);
  StopAnimator();
  std::lock_guard lock(mutex_);
  EraseStatusLocked();
  statusOpen_ = false;
  progressText_.clear();
  if (eraseOnSignal_) {
    RemoveStatusEraser();
    eraseOnSignal_ = false;
  }
}

void TerminalInterface::ShowProgress(const StatusProgress& progress) {
  std::lock_guard lock(mutex_);
  if (!statusOpen_ || !outputIsTerminal_) return;
  progressText_ = StatusProgressText(progress);
  DrawStatusLocked();
}

void TerminalInterface::DrawStatusLocked() {
  if (paused_ || !statusOpen_ || !outputIsTerminal_) return;
  std::string line(kEraseLine);
  int32_t room = TerminalColumns(outputFd_) - 1;  // the last column would wrap on some terminals
  // A terminal narrower than the animation shows the text alone: a wrapped line would
  // scroll a new fragment onto the screen at every frame.
  if (!frames_.empty() && room > kAnimationCells) {
    line += frames_[frameIndex_ % frames_.size()];
    line += ' ';
    room -= kAnimationCells + 1;
  }
  const std::string text = progressText_.empty() ? statusText_ : statusText_ + "  " + progressText_;
  line += OneLine(Visible(text), room > 0 ? room : 0);
  WriteLocked(line);
  statusDrawn_ = true;
}

void TerminalInterface::EraseStatusLocked() {
  if (!statusDrawn_) return;
  WriteLocked(kEraseLine);
  statusDrawn_ = false;
}

void TerminalInterface::StartAnimatorLocked() {
  if (animator_.joinable() || !statusOpen_ || !outputIsTerminal_ || frames_.size() < 2) return;
  stopAnimator_ = false;
  animator_ = std::thread([this] { Animate(); });
}

void TerminalInterface::StopAnimator() {
  {
    std::lock_guard lock(mutex_);
    if (!animator_.joinable()) return;
    stopAnimator_ = true;
  }
  wake_.notify_all();
  animator_.join();
}

void TerminalInterface::Animate() {
  std::unique_lock lock(mutex_);
  auto next = std::chrono::steady_clock::now();
  while (!stopAnimator_) {
    // After a stall the next frame comes one interval from now, without catching up.
    next = std::max(next + frameInterval_, std::chrono::steady_clock::now());
    if (wake_.wait_until(lock, next, [this] { return stopAnimator_; })) break;
    if (frames_.empty()) continue;
    frameIndex_ = (frameIndex_ + 1) % frames_.size();
    DrawStatusLocked();
  }
}

}  // namespace qd::ui
