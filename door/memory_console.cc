/*
 * Keeps the screen as a grid of character and colour cells, filled at the cursor in the current
 * colour. Clearing and scrolling touch only the window's rows, so a status line below it stays.
 * Queued keys are read oldest first.
 */
#include "door/memory_console.h"

#include <algorithm>

namespace kx::door {

MemoryConsole::MemoryConsole() { cells_.fill(Cell{}); }

void MemoryConsole::SetWindow(int top, int bottom) {
  top_ = std::clamp(top, 1, kRows);
  bottom_ = std::clamp(bottom, top_, kRows);
}

void MemoryConsole::Clear() {
  for (int r = top_; r <= bottom_; ++r) {
    for (int c = 1; c <= kCols; ++c) cells_[Index(r, c)] = Cell{' ', colour_};
  }
  row_ = top_;
  col_ = 1;
}

void MemoryConsole::MoveTo(int row, int col) {
  row_ = std::clamp(row, 1, kRows);
  col_ = std::clamp(col, 1, kCols);
}

void MemoryConsole::Print(std::string_view bytes) {
  for (const char ch : bytes) {
    // The wrap waits for the next byte: filling column 80 leaves col_ at 81, so a full row alone
    // does not scroll.
    if (col_ > kCols) NewLine();
    cells_[Index(row_, col_)] = Cell{static_cast<uint8_t>(ch), colour_};
    ++col_;
  }
}

void MemoryConsole::NewLine() {
  col_ = 1;
  // Below the window, on row 25 with bottom_ at 24, the cursor keeps its row and nothing scrolls.
  if (row_ == bottom_) {
    ScrollWindow();
  } else if (row_ < kRows) {
    ++row_;
  }
}

void MemoryConsole::ScrollWindow() {
  for (int r = top_; r < bottom_; ++r) {
    for (int c = 1; c <= kCols; ++c) cells_[Index(r, c)] = cells_[Index(r + 1, c)];
  }
  for (int c = 1; c <= kCols; ++c) cells_[Index(bottom_, c)] = Cell{' ', colour_};
}

Key MemoryConsole::ReadKey() {
  if (keys_.empty()) return Key{};
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

void MemoryConsole::PushText(std::string_view text) {
  for (const char ch : text) PushKey(Key{Key::kChar, static_cast<uint8_t>(ch)});
}

std::string MemoryConsole::RowBytes(int r) const {
  std::string row;
  for (int c = 1; c <= kCols; ++c) row += static_cast<char>(cells_[Index(r, c)].ch);
  return row;
}

std::string MemoryConsole::RowText(int r) const {
  std::string row = RowBytes(r);
  // On an all-blank row npos + 1 wraps to 0, so the whole string is erased.
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

}  // namespace kx::door
