// libFuzzer target for the drop-file readers: every input is read by all five
// readers as the file of their format. A reader may refuse an input only with
// the run-time error its format allows; whatever it accepts must come out
// bounded, finite and the same on a second reading. Built by tools/fuzz.sh.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <span>
#include <string_view>

#include "door/drop_files.h"
#include "store/numbers.h"
#include "store/run_error.h"

namespace {

using kx::door::DropFile;

void Require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "drop_files_fuzz: %s\n", what);
    std::abort();
  }
}

// Checks what a reader made of the input: the name and speed within their
// cuts, a finite time, and a line setting that is "Local", the speed as read
// or 9600, never above 9600.
void CheckDrop(const DropFile& drop, std::size_t max_name, std::size_t max_speed) {
  Require(drop.caller_name.size() <= max_name, "caller name longer than its cut");
  Require(drop.speed_text.size() <= max_speed, "speed text longer than its cut");
  Require(std::isfinite(drop.time_allowed), "time allowed is not finite");
  const kx::door::LineSetting line = kx::door::DetectLocal(drop.speed_text);
  if (line.local_mode) {
    Require(line.baud_text == "Local", "local line without \"Local\"");
  } else {
    Require(kx::NumValue(line.baud_text) <= 9600, "remote line above 9600");
    Require(line.baud_text == drop.speed_text || line.baud_text == "9600",
            "remote speed neither as read nor 9600");
  }
}

// Runs read twice; a refusal must carry one of the allowed codes, an answer
// must pass CheckDrop and repeat exactly.
template <class Read>
void Exercise(Read read, std::initializer_list<int> allowed_codes, std::size_t max_name,
              std::size_t max_speed) {
  DropFile first;
  try {
    first = read();
  } catch (const kx::RunError& e) {
    bool allowed = false;
    for (int code : allowed_codes) allowed = allowed || e.code() == code;
    Require(allowed, "a refusal with a code its format does not allow");
    return;
  }
  CheckDrop(first, max_name, max_speed);
  Require(read() == first, "a second reading differs");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const bool full_record = size >= kx::door::kPcboardRecordLength;
  const std::initializer_list<int> pcboard_codes =
      full_record ? std::initializer_list<int>{} : std::initializer_list<int>{kx::kPastEndOfFile};

  // PCBoard 12 at a few times of day, before and after midnight.
  for (double now : {0.0, 600.0, 43200.5, 86399.99}) {
    Exercise([&] { return kx::door::ParsePcb12(bytes, now); }, pcboard_codes, 27, 4);
  }
  Exercise([&] { return kx::door::ParsePcb14(bytes); }, pcboard_codes, 24, 4);
  for (std::string_view command_line : {"COM1", "COM2 REM"}) {
    Exercise([&] { return kx::door::ParseGt(text, command_line); },
             size == 0 ? std::initializer_list<int>{kx::kPastEndOfFile}
                       : std::initializer_list<int>{kx::kIllegalFunctionCall},
             kx::door::kMaxDropTextLength, 5);
  }
  Exercise([&] { return kx::door::ParseDorinfo(text); }, {kx::kPastEndOfFile},
           kx::door::kMaxDropTextLength, 5);
  Exercise([&] { return kx::door::ParseKxdef(text); }, {kx::kPastEndOfFile}, kx::door::kMaxDropTextLength,
           kx::door::kMaxDropTextLength);
  return 0;
}
