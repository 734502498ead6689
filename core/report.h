// The conversion report: one block per input, and the searches and line-end
// conversion done on it. All texts are 8-bit in the system code page.
#pragma once

#include <string>
#include <string_view>

#include "core/capture_buffer.h"
#include "core/composed_report.h"
#include "platform/system_text.h"

namespace pagelark {

// The program's own pieces of a block, in the system code page.
struct ReportTexts {
  std::string warning_header;  // " の変換中に警告メッセージが出力されました\n"
  std::string error_header;  // " の変換中にエラーメッセージが出力されました\n"
  std::string missing_body;  // "変換対象のファイルが存在しません\n"
  std::string no_image_body;        // a run that ended with 0 but wrote no image
  std::string cut_off_body;         // an image written only in part, before its name
  std::string not_placed_body;      // a whole image that could not be put in place
  std::string open_failed_body;     // the input cannot be opened, before why
  std::string not_regular_body;     // the input is a FIFO, a device or a socket
  std::string same_names_body;      // an earlier input wrote these image names, before it
  std::string staging_failed_body;  // nothing can be written in the output folder
  std::string signal_body;          // Ghostscript ended by a signal, before its number
  std::string start_failed_body;    // Ghostscript could not be started, before why
  // The UTF-8 texts converted for the active code page.
  static ReportTexts ForSystem();
};

inline constexpr std::string_view kHyphenLine =
    "--------------------------------------------------------------------------------\n";
inline constexpr std::string_view kEqualsLine =
    "================================================================================\n";
inline constexpr std::string_view kDamagedPageSentence =
    "File did not complete the page properly and may be damaged.";
// What Ghostscript 10's PDF interpreter says after an error that may have
// left a page wrong ("Page drawing error occurred.", "Couldn't initialise
// file."); a repair that changed nothing visible says "repaired or
// ignored" instead, and is only a warning.
inline constexpr std::string_view kOutputMayBeIncorrect = "Output may be incorrect.";

// What one Ghostscript run gave.
struct RunOutcome {
  std::string_view input;  // as typed
  bool exited_with_zero;
  CapturedText captured;  // what it said; moved into the report
  bool wrote_image;
  std::string_view cut_off_image = {};  // an image it wrote only in part
  std::string_view not_placed = {};     // an image that could not be put in place, and why
  int ended_by_signal = 0;              // the signal that ended it (out of memory, killed)
  std::string_view start_failure = {};  // why it could not be started
};

// Adds the run's block when there is one (nothing for an empty text, and
// under NOWARN nothing for a run that succeeded); whether the run succeeded.
// A run that ended with 0 without an image, with one cut off, or with one
// that could not be put in place, failed, and its block says so; so does a
// run that a signal ended, whatever it said, and one that never started.
bool AppendRunBlock(ComposedReport& report, RunOutcome run, bool no_warn, const ReportTexts& texts);

// Path, header, the hyphen line, body, the equals line.
void AppendBlock(ComposedReport& report, std::string_view path, std::string_view header,
                 std::string_view body);

// IsLeadByte (base/code_page.h): whether a byte starts a double-byte character.

// Whether needle occurs in text starting at a character boundary: a match
// never begins inside a double-byte character.
bool ContainsAtCharacterBoundary(std::string_view text, std::string_view needle,
                                 CodePage code_page);

// Whether the report says that a page may be damaged or wrong: either
// sentence, found at a character boundary of the code page.
bool ReportsDamage(const ComposedReport& report, CodePage code_page);

// Every "\n" replaced by "\r\n", left to right.
std::string WithCrLf(std::string_view text);

}  // namespace pagelark
