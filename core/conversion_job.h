// One run's conversion work: the options, the folders Ghostscript needs,
// and the batch that converts every input in order.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/code_page.h"
#include "core/batch_display.h"
#include "core/composed_report.h"
#include "core/conversion_options.h"
#include "ghostscript/installation.h"
#include "platform/file_system.h"
#include "platform/message_box.h"
#include "platform/process.h"

namespace pagelark {

struct ConversionJob {
  ConversionOptions Options;
  GhostscriptFolders Folders;
};

struct BatchServices {
  FileSystem& files;
  ProcessService& processes;
  // The runner's error boxes.
  MessageBoxes& message_boxes;
  PathContext paths;
  // For the damaged-page search.
  CodePage code_page;
  // The program's own command line after its name, for the log.
  std::string command_line_text;
  // How many runs at once when JOBS does not say (ChooseParallelRuns).
  int parallel_runs = 1;
  // The memory new work can have now, in bytes (0 unknown); empty: never
  // asked, and no run waits for memory.
  std::function<std::uint64_t()> available_memory = {};
  // The descriptors the program may hold, and those it holds as the batch
  // starts; 0 when unknown.
  std::uint64_t open_files = 0;
  std::uint64_t descriptors_in_use = 0;
};

struct BatchResult {
  bool succeeded = true;
  // As the log received it: with "\r\n" line ends when it was shown.
  ComposedReport report;
  // The program was asked to end while inputs were converting: the batch
  // ended the runs under way and started no more, showed no report, and
  // wrote the log record of the runs that finished, with a block for each
  // input ended or not started.
  bool interrupted = false;
  // The program was asked to end, during the runs or while the report was
  // shown (which then closed); the log record was written first.
  bool asked_to_end = false;
  // The user stopped the batch from its notice: ended as on a request to
  // end, but the report was shown.
  bool stopped = false;
  // Why the log record could not be written (opened, locked, written whole);
  // empty when it was, or none was asked for. The result is the same.
  std::string log_failure;
};

// Converts every input, shows the progress notice and the report on the
// display (nothing under QUIET), and appends the log record.
BatchResult ConvertAll(const ConversionJob& job, const BatchServices& services,
                       BatchDisplay& display);

}  // namespace pagelark
