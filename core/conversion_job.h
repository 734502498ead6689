// One run's conversion work: the options, the three folders Ghostscript
// needs, and the batch that converts every input in order.
#pragma once

#include <optional>
#include <string>

#include "core/conversion_options.h"
#include "core/ghostscript_command.h"
#include "core/report.h"
#include "core/runner.h"
#include "platform/environment.h"
#include "platform/file_system.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/system_text.h"
#include "platform/window_system.h"

namespace pagelark {

struct WorkFolder;

struct JobServices {
  FileSystem& files;
  ProcessService& processes;
  WindowSystem& windows;
  Registry& registry;
  const Environment& environment;
  PathContext paths;
  CodePage code_page;
  // The program's own command line after its name, for the log.
  std::string command_line_text;
};

class ConversionJob {
 public:
  explicit ConversionJob(JobServices services);
  virtual ~ConversionJob();

  ConversionOptions Options;
  std::optional<std::string> GhostscriptFolder;
  std::optional<std::string> FontsFolder;
  std::optional<std::string> WorkFolder;
  // The name of the chosen installation's version subkey.
  std::string GhostscriptVersion;
  // Why LocateGhostscript failed, when it did.
  std::string LocateFailure;

  // Finds the work folder, the fonts folder and the highest installed
  // Ghostscript, and prepares the font map; 1 when all is ready, else 0.
  int LocateGhostscript();
  // Deletes the work folder (when no other instance uses it); 0 on success.
  int RemoveWorkFolder();
  // Copies Ghostscript's font map into the work folder with the aliases
  // appended; 1 when it was written.
  int PrepareFontMap();

  // Converts every input; 1 when the batch succeeded, 0 when it failed.
  int ConvertAll();

  CaptureResult RunAndCapture(const SpawnRequest& request);
  void PumpPendingMessages();

  JobServices& services() { return services_; }

 private:
  // Converts one input that exists and appends its block; false on failure.
  bool ConvertOne(const std::string& input, const ReportTexts& texts, std::string& report);

  JobServices services_;
  MessageQueue* queue_ = nullptr;                      // the batch's, while it runs
  std::unique_ptr<pagelark::WorkFolder> work_folder_;  // held from the lookup to the removal
};

}  // namespace pagelark
