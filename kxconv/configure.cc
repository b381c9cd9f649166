#include "kxconv/configure.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/game_files.h"
#include "store/numbers.h"
#include "store/records.h"
#include "store/run_error.h"

namespace kx::kxconv {
namespace {

constexpr int kConfigRecord = 1;
constexpr int kTypeAt = 57;  // bytes 58-62, counted from 0
constexpr int kTypeLength = 5;

// The lines of the choices, shown under "Selections:", numbered 1-5 as the
// keywords of store::kBbsTypes.
constexpr const char* kChoiceLines[] = {
    "1-  PCB12  -  PCBoard 12.0+ (but less than 14.0)",
    "2-  PCB14  -  PCBoard 14.0+",
    "3-  GT     -  GT Powercomm",
    "4-  DORIN  -  DORINFO1.DEF format",
    "5-  KXDEF  -  Kestrava default format",
    "    (you will need to write a utility to convert to this)",
};

// True when the whole answer, blanks around it aside, is one number: an
// optional sign, digits with an optional decimal point, an optional exponent.
bool IsNumber(std::string_view text) {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t from = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    return i - from;
  };
  while (i < text.size() && text[i] == ' ') ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t mantissa = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return false;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  while (i < text.size() && (text[i] == ' ' || text[i] == '\r')) ++i;
  return i == text.size();
}

// The sysop's number; asks again after an answer that is not a number.
// Nothing once the input has ended.
std::optional<double> AskFormat(std::istream& in, std::ostream& out) {
  std::string answer;
  for (;;) {
    out << "Format? " << std::flush;
    if (!std::getline(in, answer)) return std::nullopt;
    if (IsNumber(answer)) return NumValue(answer);
  }
}

}  // namespace

int RunConfigure(std::istream& in, std::ostream& out, std::ostream& err, const store::Folder& folder) {
  std::array<uint8_t, store::ConfigRecord::kLength> record;
  std::optional<store::RecordFile> info;
  try {
    info.emplace(store::RecordFile::Open(store::kInfoFile, store::ConfigRecord::kLength,
                                         store::Access::kReadWrite, folder));
    if (info->RecordCount() < kConfigRecord) {
      err << "kxconv: kx50info holds no configuration record; make the game folder with kxsetup first\n";
      return 1;
    }
    info->Read(kConfigRecord, record);
  } catch (const RunError& e) {
    if (e.code() == kFileNotFound) {
      err << "kxconv: kx50info not found; start kxconv in the game's folder\n";
    } else {
      err << "kxconv: " << e.what() << "\n";
    }
    return 1;
  }

  // The stored type as stored, then the choices.
  out << "BBS TYPE:  " << std::string_view(reinterpret_cast<const char*>(record.data()) + kTypeAt, kTypeLength)
      << "\n\nSelections:\n\n";
  for (const char* line : kChoiceLines) out << line << "\n";
  out << "\n";

  const std::optional<double> choice = AskFormat(in, out);
  if (!choice) {
    out << "\n";
    err << "kxconv: no choice made; kx50info left as it was\n";
    return 1;
  }
  // Exactly 1 to 5 picks a keyword; any other number keeps the stored type.
  for (int n = 1; n <= 5; ++n) {
    if (*choice != n) continue;
    const std::string_view keyword = store::kBbsTypes[n - 1];
    for (int i = 0; i < kTypeLength; ++i) record[static_cast<std::size_t>(kTypeAt + i)] = static_cast<uint8_t>(keyword[static_cast<std::size_t>(i)]);
  }
  try {
    info->Write(kConfigRecord, record);
    info->Close();
  } catch (const RunError& e) {
    err << "kxconv: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace kx::kxconv
