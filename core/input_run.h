// One input's conversion, in two steps: made ready on the batch's own
// thread (its input opened, its command built, its image names known), and
// carried out on any thread (staging folder, Ghostscript, publishing), which
// shows nothing and touches no state of the batch: what it has to tell the
// batch it tells through the calls it is given.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "core/composed_report.h"
#include "core/conversion_options.h"
#include "core/ghostscript_command.h"
#include "core/output_folders.h"
#include "core/report.h"
#include "platform/file_system.h"
#include "platform/message_box.h"
#include "platform/process.h"

namespace pagelark {

struct PreparedRun {
  std::string input;
  std::unique_ptr<InheritedFile> opened;
  GhostscriptCommand command;
  // The output folder, held since the input was made ready.
  std::shared_ptr<const HeldFolder> output;
  // The output folder as the file system knows it (two spellings of one
  // folder are one), the base name and the extension.
  std::string names_key;
  // Ghostscript runs the input through its PDF interpreter (by its own
  // rule on the first bytes): only then may it be split.
  bool runs_as_pdf = false;
};

// A message box the runner would have shown, for the batch's thread to show.
struct DeferredMessage {
  std::string text;
  std::string caption;
  MessageIcon icon;
};

// How an input's conversion ended.
enum class InputEnd {
  kConcluded,      // its run is over and judged: the result holds its block
  kInterrupted,    // the program was asked to end: nothing of it was published
  kRefusedForNow,  // Ghostscript could not be started for now (a process or
                   // descriptor limit): it may be tried again once another
                   // run has ended
};

struct InputResult {
  InputEnd end = InputEnd::kConcluded;
  ComposedReport block;  // the input's block; empty for none
  bool succeeded = true;
  bool wrote_images = false;
  std::vector<DeferredMessage> messages;
};

struct RunContext {
  FileSystem& files;
  ProcessService& processes;
  const ConversionOptions& options;
  const GhostscriptFolders& folders;
  const PathContext& paths;
  const ReportTexts& texts;
  // For the search of what Ghostscript says.
  CodePage code_page;
};

// Makes the input's run ready; when it cannot be (the input cannot be
// opened, a name is too long), the result with its block instead, which is
// kRefusedForNow (with the block it gets should it stay so) when there was
// no descriptor for it just now.
std::variant<PreparedRun, InputResult> PrepareRun(const std::string& input,
                                                  OutputFolders& output_folders,
                                                  const RunContext& context);

// Ghostscripts the batch offers an input under way beyond those it holds:
// added by the batch's thread, taken by the input's.
class Offers {
 public:
  void Add(int processes) { offered_ += processes; }
  int Take() { return offered_.exchange(0); }

 private:
  std::atomic<int> offered_{0};
};

// What an input's run may use, and how it tells the batch what it will not.
struct RunShare {
  // A start the system refuses for now is handed back (kRefusedForNow)
  // instead of failing the input.
  bool may_hand_back = false;
  // Ghostscripts held for it: beside the whole run, a PDF of enough pages
  // runs over page ranges on the rest (split_run.h); 1 for the whole run.
  int processes = 1;
  // Told, as soon as it is known, of Ghostscripts the input will not use
  // any more; called on the run's own threads.
  std::function<void(int)> give_back = [](int) {};
  // More Ghostscripts offered while it runs (counted as held once
  // offered), for a PDF that may still be shared out; null for none.
  Offers* offers = nullptr;
  // Told once the input can take no more offers.
  std::function<void()> close_offers = [] {};
  // Told, now and then, of the page count its runs announced (0 for none
  // yet) and the pages they have done; on the run's own thread.
  std::function<void(int known, int done)> progress = [](int, int) {};
  // Set when the user stops the batch: every run of the input ends.
  const std::atomic<bool>* stop = nullptr;
  // Dispatches the display's messages between waits: only for a run on
  // the batch's own thread.
  std::function<void()> pump = [] {};
};

// Converts a prepared input and gives its block and outcome.
InputResult CarryOut(const PreparedRun& run, const RunContext& context, const RunShare& share);

// An error block for the input with the body (the program's own text).
InputResult FailedInput(const std::string& input, const std::string& body,
                        const ReportTexts& texts);

}  // namespace pagelark
