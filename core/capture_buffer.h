// The buffer that collects a child's standard error. It grows in whole steps
// of 1024 bytes sized to the waiting data, and at least doubles, so that a
// long capture costs linear time. Every byte is kept, zero bytes too (a
// PDF's names reach Ghostscript's messages as they are, "#00" included).
// When memory runs out the text keeps what it holds and the rest is read
// and dropped.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace pagelark {

namespace internal {
struct Free {
  void operator()(char* block) const { std::free(block); }
};
}  // namespace internal

// A captured text, handed over without copying the capture.
class CapturedText {
 public:
  CapturedText() = default;
  CapturedText(std::unique_ptr<char, internal::Free> bytes, std::size_t length)
      : bytes_(std::move(bytes)), length_(length) {}

  // A copy of text, as a capture would hold it (for tests and benchmarks).
  static CapturedText Copy(std::string_view text) {
    std::unique_ptr<char, internal::Free> bytes(static_cast<char*>(std::malloc(text.size() + 1)));
    if (bytes == nullptr) return CapturedText();
    std::copy(text.begin(), text.end(), bytes.get());
    return CapturedText(std::move(bytes), text.size());
  }

  std::string_view view() const { return {bytes_.get(), length_}; }
  // The bytes, to be rewritten in place; Truncate then keeps the first ones.
  char* data() { return bytes_.get(); }
  void Truncate(std::size_t length) {
    if (length < length_) length_ = length;
  }
  std::string str() const { return std::string(view()); }
  bool empty() const { return length_ == 0; }
  std::size_t size() const { return length_; }
  friend bool operator==(const CapturedText& text, std::string_view other) {
    return text.view() == other;
  }

 private:
  std::unique_ptr<char, internal::Free> bytes_;
  std::size_t length_ = 0;
};

// Capacity after making room for `waiting` more bytes behind `length`:
// unchanged when they fit, else the larger of capacity + (waiting / 1024 + 1)
// * 1024 and twice the capacity.
std::size_t GrownCapacity(std::size_t capacity, std::size_t length, std::size_t waiting);

class CaptureBuffer {
 public:
  static constexpr std::size_t kInitialCapacity = 1024;

  CaptureBuffer();

  // Room for count bytes behind the stored text, grown by the rule when they
  // do not fit; valid until the next call. Less room only when memory ran out.
  char* PrepareAppend(std::size_t count);
  // How many bytes the last PrepareAppend made room for.
  std::size_t room() const { return room_; }
  // Keeps the first count bytes written through PrepareAppend.
  void CommitAppend(std::size_t count);

  std::size_t capacity() const { return capacity_; }
  std::size_t length() const { return length_; }
  // The text stored so far; valid until the next append.
  std::string_view view() const { return {bytes_.get(), length_}; }
  // Whether bytes were dropped for want of memory.
  bool out_of_memory() const { return out_of_memory_; }
  // The whole text; the buffer starts over empty.
  CapturedText TakeText();

 private:
  void Reset();

  // realloc lets a large buffer grow by remapping instead of copying.
  std::unique_ptr<char, internal::Free> bytes_;
  std::unique_ptr<char, internal::Free> discard_;  // where bytes that find no room go
  std::size_t discard_size_ = 0;
  char spare_[4096];  // the discard buffer when none can be had
  std::size_t capacity_ = 0;
  std::size_t length_ = 0;
  std::size_t room_ = 0;
  bool discarding_ = false;
  bool out_of_memory_ = false;
};

}  // namespace pagelark
