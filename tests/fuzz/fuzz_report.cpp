// The report's composition from runs, and its line ends for display. Each
// run is a flags byte, then its input name and its captured text, each
// ended by a zero byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/report.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

std::size_t Count(const std::string& text, const std::string& piece) {
  std::size_t count = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
    ++count;
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pagelark;
  ReportTexts texts;
  texts.warning_header = " warning\n";
  texts.error_header = " error\n";
  texts.missing_body = "missing\n";
  texts.no_image_body = "no image\n";
  texts.cut_off_body = "cut off: ";
  texts.not_placed_body = "not placed: ";
  texts.signal_body = "ended by signal ";
  ComposedReport composed;
  std::size_t position = 0, blocks = 0;
  const bool no_warn = size > 0 && (data[0] & 0x80);
  auto next = [&]() {
    std::string piece;
    while (position < size && data[position] != 0) piece += static_cast<char>(data[position++]);
    ++position;
    return piece;
  };
  while (position < size) {
    const std::uint8_t flags = data[position++];
    const std::string input = next();
    const std::string captured = next();
    const std::size_t before = composed.size();
    const std::string cut_off = flags & 4 ? input + "_001.png" : "";
    // A signal ends a run that did not exit by itself.
    const int signal = (flags & 1) == 0 && (flags & 8) ? 9 : 0;
    const bool succeeded = AppendRunBlock(composed,
                                          {.input = input,
                                           .exited_with_zero = (flags & 1) != 0,
                                           .captured = CapturedText::Copy(captured),
                                           .wrote_image = (flags & 2) != 0,
                                           .cut_off_image = cut_off,
                                           .ended_by_signal = signal},
                                          no_warn, texts);
    Check(succeeded == ((flags & 1) && (flags & 2) && cut_off.empty()));
    Check(signal == 0 || composed.size() > before);
    if (composed.size() == before) continue;
    ++blocks;
    // A block is whole: input, one header, the lines, the body.
    const std::string block = composed.Joined().substr(before);
    Check(block.compare(0, input.size(), input) == 0);
    Check(block.size() >= kEqualsLine.size() &&
          block.compare(block.size() - kEqualsLine.size(), kEqualsLine.size(), kEqualsLine) == 0);
    Check(!(succeeded && no_warn));
    Check(!captured.empty() || !succeeded);
  }
  const std::string report = composed.Joined();
  Check(Count(report, std::string(kEqualsLine)) >= blocks);
  const std::string shown = WithCrLf(report);
  // Each line feed without a carriage return before it gains one.
  Check(shown.size() == report.size() + Count(report, "\n") - Count(report, "\r\n"));
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (shown[i] == '\n') Check(i > 0 && shown[i - 1] == '\r');
  }
  return 0;
}
