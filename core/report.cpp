#include "core/report.h"

#include <string>

namespace pagelark {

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
  };
}

void AppendBlock(ComposedReport& report, std::string_view path, std::string_view header,
                 std::string_view body) {
  report.Append(path);
  report.Append(header);
  report.Append(kHyphenLine);
  report.Append(body);
  report.Append(kEqualsLine);
}

bool AppendRunBlock(ComposedReport& report, RunOutcome run, bool no_warn,
                    const ReportTexts& texts) {
  const bool no_image = run.exited_with_zero && !run.wrote_image;
  const bool cut_off = run.exited_with_zero && run.wrote_image && !run.cut_off_image.empty();
  const bool not_placed = run.exited_with_zero && !run.not_placed.empty();
  const bool succeeded = run.exited_with_zero && !no_image && !cut_off && !not_placed;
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
  report.Append(std::move(run.captured));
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

bool ContainsAtCharacterBoundary(std::string_view text, std::string_view needle,
                                 CodePage code_page) {
  if (code_page == CodePage::kUtf8 || code_page == CodePage::kSingleByte) {
    return text.find(needle) != std::string_view::npos;
  }
  if (needle.empty()) return true;
  for (std::size_t i = 0; i < text.size();) {
    if (text.compare(i, needle.size(), needle) == 0) return true;
    i += IsLeadByte(code_page, static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
  }
  return false;
}

bool ReportsDamage(const ComposedReport& report, CodePage code_page) {
  return report.Contains(kDamagedPageSentence, code_page) ||
         report.Contains(kOutputMayBeIncorrect, code_page);
}

std::string WithCrLf(std::string_view text) {
  std::string converted;
  converted.reserve(text.size() + text.size() / 32);
  for (char c : text) {
    if (c == '\n') converted += '\r';
    converted += c;
  }
  return converted;
}

}  // namespace pagelark
