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

// Control characters of Unicode: C0, DEL and C1.
bool IsControlCharacter(char32_t c);

// The next UTF-8 character of text at i (moved past it), or false for a
// malformed, overlong or surrogate sequence (i then unchanged).
bool NextUtf8Character(std::string_view text, std::size_t& i, char32_t& c);

// A text for a terminal that reads UTF-8 (the sysop's standard error): every
// character but a control one as it is; a control character, and every byte
// of no UTF-8 character (a lone 0x9B acts as a control on some terminals), as
// \x1B and the like, so no byte from a game file can act on the terminal.
std::string EscapedControls(std::string_view text);

// Appends the UTF-8 form of a character below U+10000 to out.
void AppendUtf8(std::string& out, char32_t c);

}  // namespace kx::door
