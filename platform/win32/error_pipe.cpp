#include "platform/win32/error_pipe.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "platform/system_text.h"
#include "platform/win32/wide_text.h"

namespace pagelark::win32 {

namespace {

constexpr DWORD kPipeBuffer = 65536;
constexpr std::size_t kReadChunk = 4096;

std::wstring UniquePipeName() {
  // The counter keeps names apart within one process, even for two calls in the same tick or on
  // two threads.
  static std::atomic<unsigned> counter{0};
  return L"\\\\.\\pipe\\pagelark-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
         std::to_wstring(counter++) + L"-" + std::to_wstring(::GetTickCount());
}

}  // namespace

Result<std::unique_ptr<Win32ErrorPipe>> Win32ErrorPipe::Create() {
  const std::wstring name = UniquePipeName();
  // One instance, made by us: no other process can be this pipe's server.
  UniqueHandle read_end(::CreateNamedPipeW(
      name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
      PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0,
      kPipeBuffer, 0, nullptr));
  if (!read_end.valid()) return Status::Error(LastErrorReason("パイプを作成できません"));
  // Not inheritable: the start lets only its own child inherit it.
  UniqueHandle write_end(::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!write_end.valid()) return Status::Error(LastErrorReason("パイプの書き込み側を開けません"));
  auto pipe = std::make_unique<Win32ErrorPipe>();
  pipe->read_end = std::move(read_end);
  pipe->write_end = std::move(write_end);
  return pipe;
}

PipeReader::PipeReader(UniqueHandle read_end)
    : pipe_(std::move(read_end)),
      event_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      buffer_(kReadChunk) {
  // Without an event the reader starts out closed: StartRead does nothing and ready_event gives
  // null.
  open_ = event_.valid();
  StartRead();
}

PipeReader::~PipeReader() {
  if (pending_) {
    // The buffer and the record must outlive the read.
    ::CancelIoEx(pipe_.get(), &overlapped_);
    DWORD count = 0;
    ::GetOverlappedResult(pipe_.get(), &overlapped_, &count, TRUE);
  }
}

HANDLE PipeReader::ready_event() {
  StartRead();
  return pending_ ? event_.get() : nullptr;
}

void PipeReader::StartRead() {
  // A read fills buffer_ from its start, so starting one while bytes are held would overwrite
  // them.
  if (!open_ || pending_ || held_begin_ < held_end_) return;
  held_begin_ = held_end_ = 0;
  overlapped_ = {};
  overlapped_.hEvent = event_.get();
  ::ResetEvent(event_.get());
  DWORD count = 0;
  // A read may complete at once. Its bytes are then held with pending_ false, so ready_event gives
  // null although there is something to read.
  if (::ReadFile(pipe_.get(), buffer_.data(), static_cast<DWORD>(buffer_.size()), &count,
                 &overlapped_)) {
    Finished(true, count, 0);
    return;
  }
  const DWORD error = ::GetLastError();
  if (error == ERROR_IO_PENDING) {
    pending_ = true;
  } else {
    Finished(false, 0, error);
  }
}

void PipeReader::Finished(bool ok, DWORD count, DWORD error) {
  pending_ = false;
  if (ok) {
    held_begin_ = 0;
    held_end_ = count;
  } else if (error != ERROR_MORE_DATA) {
    open_ = false;  // every writer closed it (ERROR_BROKEN_PIPE) or it failed
  }
}

bool PipeReader::Collect() {
  if (pending_) {
    DWORD count = 0;
    // FALSE makes this a poll: a read still under way reports ERROR_IO_INCOMPLETE and stays
    // pending for a later call.
    if (::GetOverlappedResult(pipe_.get(), &overlapped_, &count, FALSE)) {
      Finished(true, count, 0);
    } else if (const DWORD error = ::GetLastError(); error != ERROR_IO_INCOMPLETE) {
      Finished(false, 0, error);
    }
  }
  return held_begin_ < held_end_;
}

Result<std::size_t> PipeReader::BytesWaiting() {
  Collect();
  // With 4096 bytes held and 500 more in the pipe the answer is 4596; if the peek fails, only the
  // held bytes count.
  std::size_t waiting = held_end_ - held_begin_;
  // While a read waits the pipe is empty: it would have taken the bytes.
  if (!pending_ && open_) {
    DWORD available = 0;
    if (::PeekNamedPipe(pipe_.get(), nullptr, 0, nullptr, &available, nullptr)) {
      waiting += available;
    }
  }
  return waiting;
}

Result<std::size_t> PipeReader::Read(char* into, std::size_t count) {
  Collect();
  std::size_t done = std::min(count, held_end_ - held_begin_);
  std::memcpy(into, buffer_.data() + held_begin_, done);
  held_begin_ += done;
  DWORD available = 0;
  // done < count means the held bytes are used up, so bytes taken straight from the pipe follow
  // them in order. A pending read rules this out, since it has first claim on what arrives.
  if (done < count && !pending_ && open_ &&
      ::PeekNamedPipe(pipe_.get(), nullptr, 0, nullptr, &available, nullptr) && available > 0) {
    // Bytes that are in the pipe: an overlapped read of them completes at once.
    OVERLAPPED direct = {};
    // The event is free to borrow because no read is pending.
    direct.hEvent = event_.get();
    ::ResetEvent(event_.get());
    // For a count of 5000 with 4096 held and 500 in the pipe, this asks for min(904, 500) = 500.
    // Asking for no more than is available keeps the wait below from depending on the child
    // writing more.
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(count - done, available));
    DWORD got = 0;
    if (::ReadFile(pipe_.get(), into + done, wanted, &got, &direct) ||
        (::GetLastError() == ERROR_IO_PENDING &&
         ::GetOverlappedResult(pipe_.get(), &direct, &got, TRUE))) {
      done += got;
    }
  }
  // Puts a read back on the pipe so that the child's next output is noticed; it does nothing while
  // bytes are still held.
  StartRead();
  return done;
}

}  // namespace pagelark::win32
