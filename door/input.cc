// Input: answers read from the local keyboard and the caller's line with echo
// on both screens, answers typed ahead, the idle time-out and the time limit,
// the sysop's chat (F1, ESC) and F10, and the carrier check.
#include <cmath>
#include <string>

#include "door/drop_files.h"
#include "door/internal.h"

namespace kx::door {

namespace {

constexpr uint8_t kCr = 13, kBs = 8, kDel = 127, kBel = 7;
constexpr double kIdleLimit = 300;  // seconds without a key before the call ends

// The sysop's function keys act wherever the keyboard is read; returns true
// when the key was one of them and has been handled.
bool HandleFunctionKey(const Key& key) {
  if (key.kind == Key::kF10) ForceExit();
  if (key.kind == Key::kF1) {
    if (STRINGS.f1_enabled && !chat_active && !local_mode) SysopChat();
    return true;
  }
  return false;
}

// One key of either side; returns true once the line is ended.
bool HandleKey(uint8_t key) {
  if (key == kDel || key == kBs) {
    // EraseLastKey
    if (!chat_active) {
      if (answer.empty()) return false;
      answer.length = static_cast<uint16_t>(answer.length - 1);
    }
    Console& console = LocalConsole();
    const int col = console.Column() > 1 ? console.Column() - 1 : 1;
    console.MoveTo(console.Row(), col);
    console.Print(" ");
    console.MoveTo(console.Row(), col);
    if (internal::Remote()) {
      CheckCarrier();
      internal::WritePort("\b \b");
    }
    last_key_time = static_cast<float>(internal::Now());
    return false;
  }
  if (key < 32 && key != kCr) return false;
  if (key > 127) return false;
  last_key_time = static_cast<float>(internal::Now());
  if (internal::Remote()) {
    CheckCarrier();
    std::string echo = COLORS.echo.str();
    echo += static_cast<char>(key);
    if (chat_active && key == kCr) echo += '\n';
    internal::WritePort(echo);
  }
  if (key == kCr) {
    internal::LocalNewLine();
  } else {
    LocalConsole().Print(std::string(1, static_cast<char>(key)));
  }
  if (key == kCr) return !chat_active;
  if (answer.size() >= 254) {
    if (chat_active) return false;
    out_text.clear();
    SendLine();
    return true;
  }
  if (!chat_active) answer += static_cast<char>(key);
  return false;
}

// ProcessKey: a local key if there is one, else one waiting byte of the line.
bool ProcessKey(const Key& key) {
  if (answer.empty() && STRINGS.warning_pending) ShowTimeWarning();
  if (key.kind == Key::kChar) return HandleKey(key.ch);
  if (key.kind != Key::kNone) return false;  // other keys of the keyboard are ignored
  if (internal::Remote()) {
    CheckCarrier();
    if (internal::PortWaiting()) {
      const int byte = internal::ReadPort();
      if (byte >= 0) return HandleKey(static_cast<uint8_t>(byte));
    }
  }
  return false;
}

// Sleeps until either side may have input (at most a second, for the clocks).
void WaitForInput() {
  internal::World& w = internal::world();
  LocalConsole().Refresh();
  if (w.seams.waiter) w.seams.waiter->Wait(w.line.get(), LocalConsole(), 1.0);
}

// Reads keys until the line is ended: in remote mode from both sides, the
// local keyboard first; in local mode from the keyboard only.
void KeyLoop() {
  last_key_time = static_cast<float>(internal::Now());
  const bool remote = internal::Remote();
  if (remote && local_mode == 0) STRINGS.f1_enabled = 1;
  for (;;) {
    if (remote && internal::PortWaiting()) {
      if (ProcessKey(Key{})) return;
      continue;
    }
    CheckCarrier();
    CheckIdleAndTime();
    const Key key = LocalConsole().ReadKey();
    if (HandleFunctionKey(key)) continue;
    if (key.kind != Key::kNone || !remote) {
      if (ProcessKey(key)) return;
    }
    if (key.kind == Key::kNone) WaitForInput();
  }
}

}  // namespace

void ReadLine() {
  // A caller who hung up while the last lines were sent is gone by now.
  CheckCarrier();
  answer.clear();
  SendText();
  SetColour(Colour::kCyan);
  if (!type_ahead.empty()) {
    const std::string queue = type_ahead.str();
    const std::size_t n = queue.size();
    const std::size_t cut = queue.find_first_of(";,");
    const std::size_t p = cut == std::string::npos ? n + 1 : cut + 1;  // 1-based
    if (p >= n && n > 1) {
      answer = std::string_view(queue).substr(0, n - 1);
      type_ahead.clear();
    } else {
      answer = std::string_view(queue).substr(0, p - 1);
      type_ahead = p <= n ? std::string_view(queue).substr(p) : std::string_view();
    }
    if (internal::Remote()) internal::WritePort(answer.str() + "\r\n");
    internal::LocalPrint(answer);
    internal::LocalNewLine();
    return;
  }
  KeyLoop();
  if (internal::Remote()) {
    internal::WritePort("\r\n");
    colour_seq.clear();
  }
  ShowTimeWarning();
  SetColour(Colour::kYellow);
  // Split the line: the text before the first ";" or "," is the answer, the
  // rest (ending with ";") waits for the following prompts.
  std::string line = answer.str() + ";";
  const std::size_t cut = line.find_first_of(";,");
  answer = std::string_view(line).substr(0, cut);
  line.erase(0, cut + 1);
  type_ahead = line;
}

void CheckCarrier() {
  if (internal::CallerGone()) internal::EndWithoutWords();
}

void CheckIdleAndTime() {
  const double now = internal::Now();
  elapsed = static_cast<float>(TimeOfDaySince(call_start, now));
  const double idle = TimeOfDaySince(last_key_time, now);
  if (idle > kIdleLimit) {
    out_text.clear();
    ShowMessage();
    SetColour(Colour::kRed);
    colour_seq += static_cast<char>(kBel);
    out_text = "Keyboard timeout after five minutes . . .";
    ShowMessage();
    ExitGame();
  }
  CheckTimeLimit();
  if (STRINGS.warning_pending && warn_level == 4) ShowTimeWarning();
  if (STRINGS.warning_pending && warn_level == 5) {
    ShowTimeWarning();
    ExitGame();
  }
}

void CheckTimeLimit() {
  minutes_left = std::floor((time_allowed - elapsed) / 60.0f);
  auto warn = [](int level, const char* text) {
    STRINGS.warning_pending = 1;
    STRINGS.warning_text = text;
    warn_level = static_cast<int16_t>(level);
  };
  if (minutes_left < 1 && warn_level < 5) {
    warn(5, "Your time has expired!");
  } else if (minutes_left < 2 && warn_level < 4) {
    warn(4, "WARNING: Your time expires in 1 minute...");
  } else if (minutes_left < 3 && warn_level < 3) {
    warn(3, "WARNING: Your time expires in 2 minutes...");
  } else if (minutes_left < 6 && warn_level < 2) {
    warn(2, "WARNING: Your time expires in 5 minutes...");
  }
}

void ShowTimeWarning() {
  if (!STRINGS.warning_pending) return;
  SetColour(Colour::kRed);
  colour_seq += static_cast<char>(kBel);
  out_text = STRINGS.warning_text;
  ShowMessage();
  STRINGS.warning_text.clear();
  STRINGS.warning_pending = 0;
}

void SysopChat() {
  last_key_time = static_cast<float>(internal::Now());
  SetColour(Colour::kWhite);
  colour_seq += static_cast<char>(kBel);
  out_text = "\r\nSysop CHAT is now active..";
  ShowMessage();
  chat_active = 1;
  SetColour(Colour::kCyan);
  for (;;) {
    if (!internal::PortWaiting()) {
      CheckCarrier();
      CheckIdleAndTime();
      const Key key = LocalConsole().ReadKey();
      if (key.kind == Key::kEsc) {
        EndChat();
        return;
      }
      if (key.kind == Key::kF10) ForceExit();
      if (key.kind == Key::kNone) {
        WaitForInput();
        continue;
      }
      ProcessKey(key);
      continue;
    }
    ProcessKey(Key{});
  }
}

void EndChat() {
  for (int i = 0; i < 7; ++i) {
    out_text = " ";
    ShowMessage();
  }
  SetColour(Colour::kWhite);
  out_text = "Sysop CHAT has now ended...";
  ShowMessage();
  out_text = "Kestrava is now resuming...   Press <D> to redraw screen..";
  ShowMessage();
  chat_active = 0;
  answer.clear();
}

void ForceExit() {
  SetColour(Colour::kWhite);
  out_text = "The Sysop has called you back to the BBS...";
  ShowMessage();
  ExitGame();
}

}  // namespace kx::door
