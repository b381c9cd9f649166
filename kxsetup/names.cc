#include "kxsetup/names.h"

#include <cstdint>
#include <cstdio>

#include "door/cp437.h"

namespace kx::setup {

namespace {

// Control characters of Unicode: C0, DEL and C1.
bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }
// Bytes a terminal takes as control codes rather than PC character set glyphs.
bool IsControlByte(int b) { return b < 0x20 || b == 0x7F; }

std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

// "U+263A" and the character itself, unless it is a control character.
std::string Named(char32_t c, std::string_view as_typed) {
  std::string out = "U+" + Hex(static_cast<unsigned>(c), 4);
  if (!IsControl(c)) out += " \"" + std::string(as_typed) + "\"";
  return out;
}

// The next UTF-8 character of text at i (moved past it), or nothing for a
// malformed, overlong or surrogate sequence.
bool NextCharacter(std::string_view text, std::size_t& i, char32_t& c) {
  const auto lead = static_cast<uint8_t>(text[i]);
  int more = 0;
  char32_t least = 0;
  if (lead < 0x80) {
    c = lead;
  } else if ((lead & 0xE0) == 0xC0) {
    c = lead & 0x1F, more = 1, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    c = lead & 0x0F, more = 2, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    c = lead & 0x07, more = 3, least = 0x10000;
  } else {
    return false;
  }
  if (i + static_cast<std::size_t>(more) >= text.size() && more > 0) return false;  // cut short
  for (int k = 1; k <= more; ++k) {
    const auto b = static_cast<uint8_t>(text[i + static_cast<std::size_t>(k)]);
    if ((b & 0xC0) != 0x80) return false;
    c = (c << 6) | (b & 0x3F);
  }
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
  i += static_cast<std::size_t>(more) + 1;
  return true;
}

}  // namespace

std::variant<StoredName, std::string> StoreName(std::string_view utf8, std::size_t width) {
  StoredName name;
  std::size_t characters = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t start = i;
    char32_t c = 0;
    if (!NextCharacter(utf8, i, c)) {
      return "byte " + std::to_string(start + 1) + " (0x" + Hex(static_cast<uint8_t>(utf8[start]), 2) +
             ") is not part of a UTF-8 character";
    }
    const std::string_view typed = utf8.substr(start, i - start);
    if (IsControl(c)) return "the control character " + Named(c, typed) + " cannot be stored in a name";
    const int byte = door::UnicodeToCp437(c);
    if (byte < 0) return "the character " + Named(c, typed) + " is not in the PC character set";
    if (IsControlByte(byte)) {
      return "the character " + Named(c, typed) + " is the PC character set's control byte 0x" +
             Hex(static_cast<unsigned>(byte), 2) + ", which terminals do not show";
    }
    if (++characters > width) {
      name.cut = true;
      continue;  // the rest is still checked, so a refusal never depends on the width
    }
    name.bytes += static_cast<char>(byte);
  }
  return name;
}

std::string ShownName(std::string_view stored) {
  std::string out;
  for (const char ch : stored) {
    const auto b = static_cast<uint8_t>(ch);
    if (b == '\\') {
      out += "\\\\";
    } else if (IsControlByte(b)) {
      out += "\\x" + Hex(b, 2);
    } else {
      door::AppendUtf8(out, b < 0x80 ? b : door::Cp437ToUnicode(b));
    }
  }
  return out;
}

std::string EscapedControls(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    char32_t c = 0;
    if (NextCharacter(text, i, c) && !IsControl(c)) {
      out += text.substr(start, i - start);
      continue;
    }
    // A control character, or a byte of no UTF-8 character (a lone 0x9B acts
    // as a control on some terminals): every byte of it escaped.
    if (i == start) i = start + 1;
    for (std::size_t k = start; k < i; ++k) out += "\\x" + Hex(static_cast<uint8_t>(text[k]), 2);
  }
  return out;
}

}  // namespace kx::setup
