// One run's conversion work: the options, the three folders Ghostscript
// needs, and the batch that converts every input in order.
#pragma once

#include <optional>
#include <string>

#include "core/conversion_options.h"
#include "core/ghostscript_command.h"
#include "core/report.h"
#include "core/runner.h"
#include "platform/file_system.h"
#include "platform/process.h"
#include "platform/system_text.h"
#include "platform/window_system.h"

namespace pagelark {

struct JobServices {
  FileSystem& files;
  ProcessService& processes;
  WindowSystem& windows;
  PathContext paths;
  CodePage code_page;
  // The program's own command line after its name, for the log.
  std::string command_line_text;
};

class ConversionJob {
 public:
  explicit ConversionJob(JobServices services) : services_(std::move(services)) {}
  virtual ~ConversionJob() = default;

  ConversionOptions Options;
  std::optional<std::string> GhostscriptFolder;
  std::optional<std::string> FontsFolder;
  std::optional<std::string> WorkFolder;

  // Converts every input; 1 when the batch succeeded, 0 when it failed.
  int ConvertAll();

  CaptureResult RunAndCapture(const SpawnRequest& request);
  void PumpPendingMessages();

  JobServices& services() { return services_; }

 private:
  // Converts one input that exists and appends its block; false on failure.
  bool ConvertOne(const std::string& input, const ReportTexts& texts, std::string& report);

  JobServices services_;
  MessageQueue* queue_ = nullptr;  // the batch's, while it runs
};

}  // namespace pagelark
