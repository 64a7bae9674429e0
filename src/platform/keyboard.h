// The key queue: PC key codes, one byte each; a key without a character is the
// two bytes 0 and its scan code.
#pragma once

#include <cstdint>
#include <deque>

namespace tesserak::platform {

namespace key {
inline constexpr std::uint8_t kBackspace = 8, kTab = 9, kEnter = 13, kEsc = 27;
// Scan codes that follow a 0 byte.
inline constexpr std::uint8_t kHome = 71, kUp = 72, kPageUp = 73, kLeft = 75, kRight = 77, kEnd = 79,
                              kDown = 80, kPageDown = 81, kInsert = 82, kDelete = 83, kF1 = 59,
                              kF10 = 68, kF11 = 133, kF12 = 134;
}  // namespace key

class KeyQueue {
 public:
  void push(std::uint8_t code) {
    if (codes_.size() < kLimit) codes_.push_back(code);
  }
  // A key without a character: 0, then its scan code (kept together or not at all).
  void pushExtended(std::uint8_t scan) {
    if (codes_.size() + 1 < kLimit) {
      codes_.push_back(0);
      codes_.push_back(scan);
    }
  }
  bool empty() const { return codes_.empty(); }
  std::size_t size() const { return codes_.size(); }
  std::uint8_t pop() {
    const std::uint8_t c = codes_.front();
    codes_.pop_front();
    return c;
  }
  void clear() { codes_.clear(); }

 private:
  static constexpr std::size_t kLimit = 4096;
  std::deque<std::uint8_t> codes_;
};

}  // namespace tesserak::platform
