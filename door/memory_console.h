// A local console held in memory only: the sysop's screen when the BBS gave
// the door no terminal, and the local screen tests look at.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>

#include "door/seams.h"

namespace kx::door {

class MemoryConsole : public Console {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;
  struct Cell {
    uint8_t ch = ' ';      // PC character set byte
    uint8_t colour = 7;    // foreground 0..15
  };

  MemoryConsole();
  void SetWindow(int top, int bottom) override;
  void Clear() override;
  void MoveTo(int row, int col) override;
  int Row() const override { return row_; }
  int Column() const override { return col_; }
  void SetColour(int foreground) override { colour_ = static_cast<uint8_t>(foreground & 15); }
  void Print(std::string_view bytes) override;
  void NewLine() override;
  Key ReadKey() override;

  // Keys the sysop "presses", read in turn by ReadKey.
  void PushKey(Key key) { keys_.push_back(key); }
  void PushText(std::string_view text);
  bool KeysWaiting() const { return !keys_.empty(); }

  // Row r (1..25) as 80 bytes, and with the trailing blanks removed.
  std::string RowBytes(int r) const;
  std::string RowText(int r) const;
  const Cell& At(int r, int c) const { return cells_[Index(r, c)]; }
  int colour() const { return colour_; }

 private:
  static std::size_t Index(int r, int c) {
    return static_cast<std::size_t>((r - 1) * kCols + (c - 1));
  }
  void ScrollWindow();

  std::array<Cell, kRows * kCols> cells_{};
  int top_ = 1, bottom_ = 24;
  int row_ = 1, col_ = 1;
  uint8_t colour_ = 7;
  std::deque<Key> keys_;
};

}  // namespace kx::door
