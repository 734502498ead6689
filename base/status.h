// Success or failure with the reason, and a value or the reason it is missing.
// The program throws no exceptions; operations that can fail return these.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

namespace pagelark {

class [[nodiscard]] Status {
 public:
  static Status Ok() { return Status(); }
  // code: the system's own number for the failure where a caller tells
  // failures apart by it (a registry error, say); 0 when there is none.
  static Status Error(std::string reason, long code = 0) { return Status(std::move(reason), code); }

  bool ok() const { return !reason_.has_value(); }
  explicit operator bool() const { return ok(); }
  // Empty when ok().
  const std::string& reason() const {
    static const std::string kNone;
    return reason_ ? *reason_ : kNone;
  }
  long code() const { return code_; }

 private:
  Status() = default;
  Status(std::string reason, long code) : reason_(std::move(reason)), code_(code) {}
  std::optional<std::string> reason_;
  long code_ = 0;
};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}       // NOLINT: implicit by design
  Result(Status error) : error_(std::move(error)) {}  // NOLINT: implicit by design

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  // The value; asking a failure for one is a fault of the caller's, and
  // ends the program at once rather than read what is not there.
  const T& value() const& { return Checked(), *value_; }
  T& value() & { return Checked(), *value_; }
  T&& value() && { return Checked(), std::move(*value_); }
  const T* operator->() const { return &value(); }
  T* operator->() { return &value(); }
  const T& operator*() const { return value(); }
  T& operator*() { return value(); }
  const std::string& reason() const { return error_.reason(); }
  const Status& status() const { return error_; }

 private:
  void Checked() const {
    if (!value_.has_value()) {
      std::fputs("pagelark: the value of a failed result was asked for\n", stderr);
      std::abort();
    }
  }

  std::optional<T> value_;
  Status error_ = Status::Ok();
};

}  // namespace pagelark
