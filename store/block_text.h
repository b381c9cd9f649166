// A text of fixed capacity, stored inline: the game's shared blocks hold their
// texts this way, so both sides of the library boundary see the same bytes and
// nothing is ever allocated or freed across it. A longer value is cut.
#pragma once

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <string>
#include <string_view>

namespace kx {

template <int N>
struct BlockText {
  static_assert(N > 0 && N < 65535);
  uint16_t length = 0;  // bytes in use, 0..N
  char data[N] = {};

  static constexpr int capacity() { return N; }
  std::string_view view() const { return {data, length}; }
  operator std::string_view() const { return view(); }
  std::string str() const { return std::string(view()); }
  int size() const { return length; }
  bool empty() const { return length == 0; }
  void clear() { length = 0; }

  BlockText& operator=(std::string_view s) {
    length = static_cast<uint16_t>(std::min<std::size_t>(s.size(), N));
    std::memmove(data, s.data(), length);
    return *this;
  }
  BlockText& operator+=(std::string_view s) {
    const std::size_t room = static_cast<std::size_t>(N - length);
    const std::size_t n = std::min(s.size(), room);
    std::memmove(data + length, s.data(), n);
    length = static_cast<uint16_t>(length + n);
    return *this;
  }
  BlockText& operator+=(char c) { return *this += std::string_view(&c, 1); }
  bool operator==(std::string_view s) const { return view() == s; }
};

}  // namespace kx
