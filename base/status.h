// Success or failure with the reason, and a value or the reason it is missing.
// The program throws no exceptions; operations that can fail return these.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace pagelark {

// What kind of failure a Status is, where a caller must tell failures
// apart; each platform form maps its own numbers (errno, GetLastError)
// onto these once.
enum class ErrorKind {
  kOther,           // none of these: the reason says what
  kNotFound,        // nothing is there
  kAccessDenied,    // it is there, but not for this user
  kNotRegularFile,  // a FIFO, a device, a folder, or a file larger than allowed
  kDamaged,         // it is there, but cannot be read as what it should be
  kTryLater,        // the system has no room for it just now (a process limit)
};

class [[nodiscard]] Status {
 public:
  static Status Ok() { return Status(); }
  // system_code: the system's own number for the failure, for a message
  // that wants it; 0 when there is none.
  static Status Error(std::string reason, ErrorKind kind = ErrorKind::kOther,
                      long system_code = 0) {
    return Status(std::move(reason), kind, system_code);
  }
  static Status NotFound(std::string reason, long system_code = 0) {
    return Error(std::move(reason), ErrorKind::kNotFound, system_code);
  }
  static Status AccessDenied(std::string reason, long system_code = 0) {
    return Error(std::move(reason), ErrorKind::kAccessDenied, system_code);
  }
  static Status NotRegularFile(std::string reason, long system_code = 0) {
    return Error(std::move(reason), ErrorKind::kNotRegularFile, system_code);
  }
  static Status Damaged(std::string reason, long system_code = 0) {
    return Error(std::move(reason), ErrorKind::kDamaged, system_code);
  }
  static Status TryLater(std::string reason, long system_code = 0) {
    return Error(std::move(reason), ErrorKind::kTryLater, system_code);
  }

  bool ok() const { return !reason_.has_value(); }
  explicit operator bool() const { return ok(); }
  // Empty when ok().
  const std::string& reason() const {
    static const std::string kNone;
    return reason_ ? *reason_ : kNone;
  }
  // kOther when ok().
  ErrorKind kind() const { return kind_; }
  // A failure of that kind.
  bool Is(ErrorKind kind) const { return !ok() && kind_ == kind; }
  long system_code() const { return system_code_; }

 private:
  Status() = default;
  Status(std::string reason, ErrorKind kind, long system_code)
      : reason_(std::move(reason)), kind_(kind), system_code_(system_code) {}
  std::optional<std::string> reason_;
  ErrorKind kind_ = ErrorKind::kOther;
  long system_code_ = 0;
};

// A failure of a kind its caller tells apart where a Status's kinds do not
// name it (why a lookup failed, which step), and its reason.
template <typename Problem>
struct Failure {
  Problem problem{};
  std::string why;
  const std::string& reason() const { return why; }
};

// A value, or the failure E that says why there is none (a Status, or a
// richer record of the caller's with reason()).
template <typename T, typename E = Status>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: implicit by design
  Result(E error) : error_(std::move(error)) {}  // NOLINT: implicit by design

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
  // Empty when ok().
  const std::string& reason() const {
    static const std::string kNone;
    return error_ ? error_->reason() : kNone;
  }
  // The failure; Status::Ok() (or E's default) when ok().
  const E& status() const {
    static const E kNone = NoFailure();
    return error_ ? *error_ : kNone;
  }

 private:
  void Checked() const {
    if (!value_.has_value()) {
      std::fputs("pagelark: the value of a failed result was asked for\n", stderr);
      std::abort();
    }
  }
  static E NoFailure() {
    if constexpr (std::is_same_v<E, Status>) {
      return Status::Ok();
    } else {
      return E{};
    }
  }

  std::optional<T> value_;
  std::optional<E> error_;
};

// The reason without the "PATH: " it begins with, for a message that names
// the path itself (the platform's reasons begin so): each path shown once.
inline std::string WithoutPath(const std::string& path, const std::string& reason) {
  const std::string named = path + ": ";
  return reason.rfind(named, 0) == 0 ? reason.substr(named.size()) : reason;
}
// "PATH: why", the path named once.
inline std::string NamedReason(const std::string& path, const std::string& reason) {
  return path + ": " + WithoutPath(path, reason);
}

}  // namespace pagelark
