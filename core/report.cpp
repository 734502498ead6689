#include "core/report.h"

#include <algorithm>
#include <optional>
#include <string>

#include "ghostscript/readable_names.h"

namespace pagelark {

namespace {

// Ghostscript's text as the report shows it: its Shift_JIS names readable
// where the code page is UTF-8.
CapturedText Readable(CapturedText text, const ReportTexts& texts) {
  if (!texts.shift_jis_names_as_utf8) return text;
  const std::optional<std::string> converted = ShiftJisWordsAsUtf8(text.view());
  return converted ? CapturedText::Copy(*converted) : std::move(text);
}

}  // namespace

ReportTexts ReportTexts::ForSystem() {
  return {
      Utf8ToSystem(" の変換中に警告メッセージが出力されました\n"),
      Utf8ToSystem(" の変換中にエラーメッセージが出力されました\n"),
      Utf8ToSystem("変換対象のファイルが存在しません\n"),
      Utf8ToSystem("画像ファイルが出力されませんでした\n"),
      Utf8ToSystem(
          "画像ファイルを最後まで書き込めませんでした (ディスクの空きを確かめてください): "),
      Utf8ToSystem("画像ファイルを出力先に置けませんでした: "),
      Utf8ToSystem("変換対象のファイルを開けません: "),
      Utf8ToSystem("変換対象が通常のファイルではありません (FIFO、デバイスなど)"),
      Utf8ToSystem("同じ名前の画像をこのバッチで先に書いた入力があるため、変換しません: "),
      Utf8ToSystem("出力先のフォルダに書き込めません: "),
      Utf8ToSystem("Ghostscript がシグナルで終了しました: シグナル "),
      Utf8ToSystem("Ghostscript を起動できませんでした: "),
      Utf8ToSystem("変換を中断しました\n"),
      Utf8ToSystem("制限時間 ("),
      Utf8ToSystem(" 秒) を過ぎたため変換を中断しました\n"),
      ActiveCodePage() == CodePage::kUtf8,
  };
}

// Adds no line breaks of its own: the header completes the path's line, and the body has to bring
// its final newline.
void AppendBlock(ComposedReport& report, std::string_view path, std::string_view header,
                 std::string_view body) {
  report.Append(path);
  report.Append(header);
  report.Append(kHyphenLine);
  report.Append(body);
  report.Append(kEqualsLine);
}

void AppendTimedOutBlock(ComposedReport& report, std::string_view input, CapturedText captured,
                         int seconds, const ReportTexts& texts) {
  const bool ends_line = captured.empty() || captured.view().back() == '\n';
  report.Append(input);
  report.Append(texts.error_header);
  report.Append(kHyphenLine);
  report.Append(Readable(std::move(captured), texts));
  if (!ends_line) report.Append("\n");
  report.Append(texts.timed_out_body);
  report.Append(std::to_string(seconds));
  report.Append(texts.timed_out_end);
  report.Append(kEqualsLine);
}

bool AppendRunBlock(ComposedReport& report, RunOutcome run, bool no_warn,
                    const ReportTexts& texts) {
  const bool no_image = run.exited_with_zero && !run.wrote_image;
  const bool cut_off = run.exited_with_zero && run.wrote_image && !run.cut_off_image.empty();
  const bool not_placed = run.exited_with_zero && !run.not_placed.empty();
  const bool succeeded =
      run.exited_with_zero && !no_image && !cut_off && !not_placed && !run.page_may_be_wrong;
  const bool signalled = run.ended_by_signal != 0;
  const bool not_started = !run.start_failure.empty();
  if ((run.captured.empty() && succeeded == run.exited_with_zero && !signalled && !not_started) ||
      (succeeded && no_warn)) {
    return succeeded;
  }
  const bool ends_line = run.captured.empty() || run.captured.view().back() == '\n';
  report.Append(run.input);
  report.Append(succeeded ? texts.warning_header : texts.error_header);
  report.Append(kHyphenLine);
  report.Append(Readable(std::move(run.captured), texts));
  if (no_image || cut_off || not_placed || signalled || not_started) {
    if (!ends_line) report.Append("\n");
    if (not_started) {
      report.Append(texts.start_failed_body);
      report.Append(run.start_failure);
      report.Append("\n");
    } else if (signalled) {
      report.Append(texts.signal_body);
      report.Append(std::to_string(run.ended_by_signal));
      report.Append("\n");
    } else if (no_image) {
      report.Append(texts.no_image_body);
    } else if (cut_off) {
      report.Append(texts.cut_off_body);
      report.Append(run.cut_off_image);
      report.Append("\n");
    } else {
      report.Append(texts.not_placed_body);
      report.Append(run.not_placed);
      report.Append("\n");
    }
  }
  report.Append(kEqualsLine);
  return succeeded;
}

// In a double-byte code page a trail byte can equal an ASCII character, so a plain search could
// match from the middle of a character. Stepping over whole characters prevents that; UTF-8 and
// single-byte text do not need it.
bool ContainsAtCharacterBoundary(std::string_view text, std::string_view needle,
                                 CodePage code_page) {
  if (code_page == CodePage::kUtf8 || code_page == CodePage::kSingleByte) {
    return text.find(needle) != std::string_view::npos;
  }
  if (needle.empty()) return true;
  for (std::size_t i = 0; i < text.size();) {
    if (text.compare(i, needle.size(), needle) == 0) return true;
    // A lead byte that ends the text has no trail byte and counts as one.
    i += IsLeadByte(code_page, static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
  }
  return false;
}

bool SaysAPageMayBeWrong(std::string_view text, CodePage code_page) {
  for (std::string_view marker : kPageMayBeWrongMarkers) {
    if (ContainsAtCharacterBoundary(text, marker, code_page)) return true;
  }
  return false;
}

CapturedText ShowZeroBytes(CapturedText text) {
  const std::string_view view = text.view();
  const std::size_t zeros = static_cast<std::size_t>(std::count(view.begin(), view.end(), '\0'));
  if (zeros == 0) return text;
  // Each zero byte gives way to a whole mark: 10 bytes with 2 zeros and a mark of 4 would need 10
  // + 2 * 3 = 16.
  const std::size_t length = view.size() + zeros * (kZeroByteMark.size() - 1);
  // From malloc, to match the Free deleter, and null on failure instead of an exception, so the
  // text can still be reported.
  std::unique_ptr<char, internal::Free> shown(static_cast<char*>(std::malloc(length + 1)));
  if (shown == nullptr) {
    // No room for the marks: the zero bytes become blanks in place.
    std::replace(text.data(), text.data() + text.size(), '\0', ' ');
    return text;
  }
  char* out = shown.get();
  for (char c : view) {
    if (c == '\0') {
      out = std::copy(kZeroByteMark.begin(), kZeroByteMark.end(), out);
    } else {
      *out++ = c;
    }
  }
  return CapturedText(std::move(shown), length);
}

// after_return says whether the text before this piece ended in a carriage return, so a CR LF pair
// split between two pieces gets no second CR. Within a piece, "a\nb" becomes "a\r\nb" and "a\r\nb"
// stays as it is.
std::string WithCrLf(std::string_view text, bool after_return) {
  std::string converted;
  converted.reserve(text.size() + text.size() / 32);
  for (char c : text) {
    if (c == '\n' && !after_return) converted += '\r';
    converted += c;
    after_return = c == '\r';
  }
  return converted;
}

}  // namespace pagelark
