#include "core/report.h"

namespace pagelark {

ReportTexts ReportTexts::ForSystem() {
  return {
      Utf8ToSystem(" の変換中に警告メッセージが出力されました\n"),
      Utf8ToSystem(" の変換中にエラーメッセージが出力されました\n"),
      Utf8ToSystem("変換対象のファイルが存在しません\n"),
      Utf8ToSystem("画像ファイルが出力されませんでした\n"),
      Utf8ToSystem(
          "画像ファイルを最後まで書き込めませんでした (ディスクの空きを確かめてください): "),
  };
}

void AppendBlock(std::string& report, std::string_view path, std::string_view header,
                 std::string_view body) {
  report.append(path);
  report.append(header);
  report.append(kHyphenLine);
  report.append(body);
  report.append(kEqualsLine);
}

bool AppendRunBlock(std::string& report, const RunOutcome& run, bool no_warn,
                    const ReportTexts& texts) {
  const bool no_image = run.exited_with_zero && !run.wrote_image;
  const bool cut_off = run.exited_with_zero && run.wrote_image && !run.cut_off_image.empty();
  const bool succeeded = run.exited_with_zero && !no_image && !cut_off;
  if ((run.captured.empty() && succeeded == run.exited_with_zero) || (succeeded && no_warn)) {
    return succeeded;
  }
  report.append(run.input);
  report.append(succeeded ? texts.warning_header : texts.error_header);
  report.append(kHyphenLine);
  report.append(run.captured);
  if (no_image || cut_off) {
    if (!run.captured.empty() && run.captured.back() != '\n') report += '\n';
    if (no_image) {
      report.append(texts.no_image_body);
    } else {
      report.append(texts.cut_off_body);
      report.append(run.cut_off_image);
      report += '\n';
    }
  }
  report.append(kEqualsLine);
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
