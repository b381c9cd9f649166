// The BBS and sysop names as kxsetup stores and shows them. The game's files
// hold texts in the PC character set (code page 437) and send them to every
// caller as they are, so a name is stored only when each of its characters
// is a printable character of that set.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

namespace kx::setup {

// A name ready for its fixed field: PC character set bytes, at most the
// field's width; cut is set when the name had more characters than that.
struct StoredName {
  std::string bytes;
  bool cut = false;
};

// The name typed (UTF-8) in the PC character set, cut to width characters.
// Refused, with the reason as one line of text: text that is not UTF-8, a
// control character (C0, DEL or C1), or a character the set does not have
// or has only at a control byte (the smiley of byte 1 and the like).
std::variant<StoredName, std::string> StoreName(std::string_view utf8, std::size_t width);

// A stored text for the sysop's terminal: PC character set bytes above 127
// as their UTF-8 characters, control bytes (NUL included) and the backslash
// escaped as \xNN and \\, so a damaged name can neither end the line nor
// act on the terminal.
std::string ShownName(std::string_view stored);

// Text as typed, its control characters and the bytes of no UTF-8 character
// escaped as \xNN and the rest kept: for quoting a refused name back.
std::string EscapedControls(std::string_view text);

}  // namespace kx::setup
