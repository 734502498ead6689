// The pipe a child's standard error goes to: a named pipe whose read end is
// the parent's, opened for overlapped reads (an anonymous pipe cannot be
// waited on), and whose write end is the child's standard error.
#pragma once

#include <windows.h>

#include <chrono>
#include <vector>

#include "base/status.h"
#include "platform/process.h"
#include "platform/win32/unique_handle.h"

namespace pagelark::win32 {

class Win32ErrorPipe : public ErrorPipe {
 public:
  static Result<std::unique_ptr<Win32ErrorPipe>> Create();
  UniqueHandle read_end;
  UniqueHandle write_end;
};

// The parent's end while the child runs. One overlapped read is kept
// waiting on the pipe; what it brings in is held until it is read.
class PipeReader {
 public:
  explicit PipeReader(UniqueHandle read_end);
  ~PipeReader();
  PipeReader(const PipeReader&) = delete;
  PipeReader& operator=(const PipeReader&) = delete;

  // Signalled when the read that is waiting has brought something in or
  // the pipe has closed; null when no read is waiting.
  HANDLE ready_event();
  // Collects a read that has completed; whether bytes are held now.
  bool Collect();
  bool open() const { return open_; }
  // Bytes held plus those still in the pipe, without removing any.
  Result<std::size_t> BytesWaiting();
  // Up to count bytes of those waiting; never blocks for more.
  Result<std::size_t> Read(char* into, std::size_t count);

 private:
  void StartRead();
  void Finished(bool ok, DWORD count, DWORD error);

  UniqueHandle pipe_;
  UniqueHandle event_;
  OVERLAPPED overlapped_ = {};
  std::vector<char> buffer_;
  std::size_t held_begin_ = 0;
  std::size_t held_end_ = 0;
  bool pending_ = false;
  bool open_ = true;
};

}  // namespace pagelark::win32
