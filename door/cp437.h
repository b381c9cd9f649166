// The PC character set (code page 437): the bytes of the status screen's boxes
// and of every text the game shows, as Unicode characters for the sysop's
// terminal. Every byte has a visible glyph, the control bytes 0..31 and 127
// included (a smiley, an arrow, a house, ...), so no byte ever reaches the
// terminal as a control character.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kx::door {

// The Unicode character shown for a PC character set byte.
char32_t Cp437ToUnicode(uint8_t byte);

// The PC character set byte shown as a Unicode character, or -1 when no byte
// shows as it.
int UnicodeToCp437(char32_t code_point);

// What the game sends in the PC character set, for a caller whose terminal
// reads UTF-8: every byte from 128 on becomes its character in UTF-8; the
// bytes below 128 (letters, the line's control bytes, the ESC of the colour
// and cursor sequences) stay as they are.
std::string Cp437ToUtf8(std::string_view bytes);

// Appends the UTF-8 form of a character below U+10000 to out.
void AppendUtf8(std::string& out, char32_t c);

}  // namespace kx::door
