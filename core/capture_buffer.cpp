#include "core/capture_buffer.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace pagelark {

namespace {

// Grows block to size bytes; on exhaustion the program cannot go on.
char* Reallocate(char* block, std::size_t size) {
  void* grown = std::realloc(block, size);
  if (grown == nullptr) throw std::bad_alloc();
  return static_cast<char*>(grown);
}

}  // namespace

std::size_t GrownCapacity(std::size_t capacity, std::size_t length, std::size_t waiting) {
  if (length + waiting <= capacity) return capacity;
  const std::size_t by_steps = capacity + (waiting / 1024 + 1) * 1024;
  return std::max(by_steps, capacity * 2);
}

CaptureBuffer::CaptureBuffer()
    : bytes_(Reallocate(nullptr, kInitialCapacity + 1)), capacity_(kInitialCapacity) {}

char* CaptureBuffer::PrepareAppend(std::size_t count) {
  discarding_ = terminated_;
  if (discarding_) {
    if (discard_size_ < count) {
      discard_.reset(Reallocate(discard_.release(), count));
      discard_size_ = count;
    }
    room_ = discard_size_;
    return discard_.get();
  }
  const std::size_t grown = GrownCapacity(capacity_, length_, count);
  if (grown != capacity_) {
    // One byte more than the capacity, for the zero that ends the text.
    bytes_.reset(Reallocate(bytes_.release(), grown + 1));
    capacity_ = grown;
  }
  room_ = capacity_ - length_;
  return bytes_.get() + length_;
}

void CaptureBuffer::CommitAppend(std::size_t count) {
  if (discarding_) return;
  char* appended = bytes_.get() + length_;
  if (char* zero = static_cast<char*>(std::memchr(appended, '\0', count))) {
    terminated_ = true;
    length_ = static_cast<std::size_t>(zero - bytes_.get());
  } else {
    length_ += count;
  }
}

CapturedText CaptureBuffer::TakeText() {
  CapturedText text(std::move(bytes_), length_);
  bytes_.reset(Reallocate(nullptr, kInitialCapacity + 1));
  capacity_ = kInitialCapacity;
  length_ = 0;
  terminated_ = false;
  return text;
}

}  // namespace pagelark
