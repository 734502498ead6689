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
  std::string interrupted_body;     // the program was asked to end before this input was done
  std::string timed_out_body;       // "制限時間 (", then the seconds and timed_out_end
  std::string timed_out_end;        // " 秒) を過ぎたため変換を中断しました\n"
  // Shift_JIS names in Ghostscript's text are shown as UTF-8 (a UTF-8 code
  // page: ShiftJisWordsAsUtf8).
  bool shift_jis_names_as_utf8 = false;
  // The UTF-8 texts converted for the active code page.
  static ReportTexts ForSystem();
};

inline constexpr std::string_view kHyphenLine =
    "--------------------------------------------------------------------------------\n";
inline constexpr std::string_view kEqualsLine =
    "================================================================================\n";
// What Ghostscript 10 says when a page it wrote may be wrong: the page is
// cut short, something on it could not be drawn, or an image on it could not
// be decoded and was left out (the page comes out blank or half blank).
//   "File did not complete the page properly and may be damaged."
//       the PostScript interpreter, a page cut short.
//   "Output may be incorrect."
//       the PDF interpreter after "Page drawing error occurred." or
//       "Couldn't initialise file.": an error stopped a page's drawing.
//   "recoverable image error"
//       the PDF interpreter's closing summary of warnings (its
//       pdf_warning_strings): an image's data could not be decoded (a
//       broken Flate predictor, cut-off JPEG data, a JBIG2 stream that
//       jbig2dec gave up on); the image is left out.
//   "jbig2dec FATAL ERROR decoding image"
//       jbig2dec, through Ghostscript's JBIG2 filter, when it gives up on
//       an image; also when the closing summary is not printed.
// A repair that changed nothing visible says "repaired or ignored" and
// nothing of these: it is only a warning.
inline constexpr std::string_view kDamagedPageSentence =
    "File did not complete the page properly and may be damaged.";
inline constexpr std::string_view kOutputMayBeIncorrect = "Output may be incorrect.";
inline constexpr std::string_view kRecoverableImageError = "recoverable image error";
inline constexpr std::string_view kJbig2FatalError = "jbig2dec FATAL ERROR decoding image";
inline constexpr std::string_view kPageMayBeWrongMarkers[] = {
    kDamagedPageSentence, kOutputMayBeIncorrect, kRecoverableImageError, kJbig2FatalError};

// How a zero byte in Ghostscript's text is shown in the report, the window
// and the log: plain ASCII, the same bytes in every code page, and never
// part of a double-byte character.
inline constexpr std::string_view kZeroByteMark = "<NUL>";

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
  // Ghostscript said a page may be wrong (SaysAPageMayBeWrong).
  bool page_may_be_wrong = false;
};

// Adds the run's block when there is one (nothing for an empty text, and
// under NOWARN nothing for a run that succeeded); whether the run succeeded.
// A run that ended with 0 without an image, with one cut off, or with one
// that could not be put in place, failed, and its block says so; so does a
// run that a signal ended, whatever it said, and one that never started. A
// run whose text says a page may be wrong failed too: its block carries the
// error header and stays under NOWARN.
bool AppendRunBlock(ComposedReport& report, RunOutcome run, bool no_warn, const ReportTexts& texts);

// The error block of a run ended at its time limit: what it said, then the
// limit.
void AppendTimedOutBlock(ComposedReport& report, std::string_view input, CapturedText captured,
                         int seconds, const ReportTexts& texts);

// Path, header, the hyphen line, body, the equals line.
void AppendBlock(ComposedReport& report, std::string_view path, std::string_view header,
                 std::string_view body);

// IsLeadByte (base/code_page.h): whether a byte starts a double-byte character.

// Whether needle occurs in text starting at a character boundary: a match
// never begins inside a double-byte character.
bool ContainsAtCharacterBoundary(std::string_view text, std::string_view needle,
                                 CodePage code_page);

// Whether one run's own text says that a page may be damaged or wrong: a
// marker, found at a character boundary of the code page.
bool SaysAPageMayBeWrong(std::string_view text, CodePage code_page);

// The text with each zero byte shown as kZeroByteMark; the same text,
// not copied, when it has none.
CapturedText ShowZeroBytes(CapturedText text);

// Every "\n" that has no "\r" before it replaced by "\r\n", left to right:
// text that already ends its lines with "\r\n" (Ghostscript for Windows')
// stays as it is. after_return: the text before this one ended with "\r".
std::string WithCrLf(std::string_view text, bool after_return = false);

}  // namespace pagelark
