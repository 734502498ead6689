// Child processes on Windows: CreateProcess with a command line quoted by the
// C runtime's rules, hidden, in a job that ends them with the program, NUL
// as standard input and output, standard error on a pipe read with
// overlapped reads, so that a wait ends as soon as the child has written or
// ended, or the program is asked to end. The current folder is a held
// folder's, by the path its handle has now.
// Safe to use from several threads at once: only the child being started
// can inherit a handle.
#pragma once

#include "platform/process.h"

namespace pagelark::win32 {

class Win32ProcessService : public ProcessService {
 public:
  // CreateFile for reading, shared as a POSIX open is, a file on disk only;
  // the child reads it as Ghostscript's %handle%NNNNNNNN. Each child started
  // with it gets a handle of its own on the file, with its own position,
  // and its name in place of child_name() in its arguments.
  // The output folder's hold; the input and the staging folder's hold; the
  // process, the pipe's read end and its read's event; while a child
  // starts, the pipe's write end, NUL, the child's own input handle and
  // its thread, or a staging step's handles. Windows sets no small limit on
  // them (open_files is 0 there); these say what is held all the same.
  DescriptorCost DescriptorsPerRun() const override { return {1, 2, 3, 5}; }
  Result<std::unique_ptr<InheritedFile>> OpenForChild(const std::string& path) override;
  Result<std::unique_ptr<ErrorPipe>> CreateErrorPipe() override;
  Result<std::unique_ptr<ChildProcess>> Start(const SpawnRequest& request,
                                              std::unique_ptr<ErrorPipe> pipe) override;
  std::unique_ptr<TerminationWatch> WatchForTermination() override;
  bool TerminationRequested() override;
};

}  // namespace pagelark::win32
