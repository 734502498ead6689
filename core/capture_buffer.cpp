/*
 * Hands out space behind the stored text, then counts only what the caller reports as written, so
 * each PrepareAppend is settled by CommitAppend before the next. Once an allocation fails,
 * out_of_memory_ stays set until Reset, and the same calls yield throwaway space.
 */
#include "core/capture_buffer.h"

#include <algorithm>

namespace pagelark {

// With capacity 1024, length 1000 and 3000 waiting, the steps give 1024 + 3 * 1024 = 4096, more
// than 2048. With capacity 8192, length 8000 and 500 waiting, doubling wins: 16384 over 9216.
std::size_t GrownCapacity(std::size_t capacity, std::size_t length, std::size_t waiting) {
  if (length + waiting <= capacity) return capacity;
  const std::size_t by_steps = capacity + (waiting / 1024 + 1) * 1024;
  return std::max(by_steps, capacity * 2);
}

CaptureBuffer::CaptureBuffer() { Reset(); }

void CaptureBuffer::Reset() {
  bytes_.reset(static_cast<char*>(std::malloc(kInitialCapacity + 1)));
  capacity_ = bytes_ != nullptr ? kInitialCapacity : 0;
  length_ = 0;
  out_of_memory_ = bytes_ == nullptr;
}

char* CaptureBuffer::PrepareAppend(std::size_t count) {
  const std::size_t grown = GrownCapacity(capacity_, length_, count);
  if (!out_of_memory_ && grown != capacity_) {
    // One byte more than the capacity, for the zero that ends the text.
    if (void* bigger = std::realloc(bytes_.get(), grown + 1)) {
      // realloc has already disposed of the old block, so the pointer must let go without freeing
      // it again.
      bytes_.release();
      bytes_.reset(static_cast<char*>(bigger));
      capacity_ = grown;
    } else {
      out_of_memory_ = true;
    }
  }
  discarding_ = out_of_memory_;
  if (!discarding_) {
    room_ = capacity_ - length_;
    return bytes_.get() + length_;
  }
  if (discard_size_ < count) {
    if (void* bigger = std::realloc(discard_.get(), count)) {
      discard_.release();
      discard_.reset(static_cast<char*>(bigger));
      discard_size_ = count;
    }
  }
  if (discard_size_ < sizeof spare_) {
    room_ = sizeof spare_;
    return spare_;
  }
  room_ = discard_size_;
  return discard_.get();
}

void CaptureBuffer::CommitAppend(std::size_t count) {
  if (!discarding_) length_ += count;
}

CapturedText CaptureBuffer::TakeText() {
  if (bytes_ == nullptr) return CapturedText();
  CapturedText text(std::move(bytes_), length_);
  Reset();
  return text;
}

}  // namespace pagelark
