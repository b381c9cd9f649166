// The PC character set (code page 437): the bytes of the status screen's boxes
// and of every text the game shows, as Unicode characters for the sysop's
// terminal. Every byte has a visible glyph, the control bytes 0..31 and 127
// included (a smiley, an arrow, a house, ...), so no byte ever reaches the
// terminal as a control character.
#pragma once

#include <cstdint>

namespace kx::door {

// The Unicode character shown for a PC character set byte.
char32_t Cp437ToUnicode(uint8_t byte);

// The PC character set byte shown as a Unicode character, or -1 when no byte
// shows as it.
int UnicodeToCp437(char32_t code_point);

}  // namespace kx::door
