/*
 * Converts names between the UTF-8 a sysop types and the PC character set bytes the game stores.
 * StoreName goes one way and refuses what cannot be shown; ShownName goes back and escapes what
 * should not reach a terminal. Both use IsControlByte, so they agree on which bytes are controls.
 */
#include "kxsetup/names.h"

#include <cstdint>
#include <cstdio>

#include "door/cp437.h"

namespace kx::setup {

namespace {

using door::IsControlCharacter;

// Bytes a terminal takes as control codes rather than PC character set glyphs.
bool IsControlByte(int b) { return b < 0x20 || b == 0x7F; }

// Pads with zeros to at least digits places: Hex(7, 2) gives "07".
std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

// "U+263A" and the character itself, unless it is a control character.
std::string Named(char32_t c, std::string_view as_typed) {
  std::string out = "U+" + Hex(static_cast<unsigned>(c), 4);
  if (!IsControlCharacter(c)) out += " \"" + std::string(as_typed) + "\"";
  return out;
}

}  // namespace

std::variant<StoredName, std::string> StoreName(std::string_view utf8, std::size_t width) {
  StoredName name;
  std::size_t characters = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    // NextUtf8Character moves i past the character, so its start is kept for the error text and
    // for quoting it.
    const std::size_t start = i;
    char32_t c = 0;
    if (!door::NextUtf8Character(utf8, i, c)) {
      return "byte " + std::to_string(start + 1) + " (0x" + Hex(static_cast<uint8_t>(utf8[start]), 2) +
             ") is not part of a UTF-8 character";
    }
    const std::string_view typed = utf8.substr(start, i - start);
    if (IsControlCharacter(c)) return "the control character " + Named(c, typed) + " cannot be stored in a name";
    const int byte = door::UnicodeToCp437(c);
    if (byte < 0) return "the character " + Named(c, typed) + " is not in the PC character set";
    if (IsControlByte(byte)) {
      return "the character " + Named(c, typed) + " is the PC character set's control byte 0x" +
             Hex(static_cast<unsigned>(byte), 2) + ", which terminals do not show";
    }
    // Counts characters, not UTF-8 bytes. Each one becomes a single stored byte, so bytes never
    // exceeds width.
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
    // Doubled so that a stored backslash followed by "x07" cannot be mistaken for an escaped byte
    // 7.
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

std::string EscapedControls(std::string_view text) { return door::EscapedControls(text); }

}  // namespace kx::setup
