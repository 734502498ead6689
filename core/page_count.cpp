/*
 * Runs Ghostscript once, without a display device, on a one-line program that prints the page
 * count, then accepts the output only if it is a bare number. A failed or timed-out run, or other
 * text, gives no count.
 */
#include "core/page_count.h"

#include "core/runner.h"

namespace pagelark {

namespace {

// Long enough for a large document's cross-reference table; a document
// that takes longer is not split.
constexpr std::chrono::seconds kCountLimit{10};

// A PostScript string of text: backslashes and parentheses escaped.
std::string PostScriptString(const std::string& text) {
  // An unescaped parenthesis could end the string early: a(1 becomes (a\(1).
  std::string quoted = "(";
  for (char c : text) {
    if (c == '\\' || c == '(' || c == ')') quoted += '\\';
    quoted += c;
  }
  return quoted + ")";
}

}  // namespace

std::optional<int> CountPdfPages(const PreparedRun& run, const HeldFolder& folder,
                                 const RunContext& context) {
  const std::string& input = run.opened->child_name();
  SpawnRequest request;
  // -q silences the startup text, which would otherwise stand beside the number.
  request.arguments = {
      run.command.arguments.front(),
      "-q",
      "-dNODISPLAY",
      "-dSAFER",
      "--permit-file-read=" + input,
      "-sstdout=%stderr",
      "-c",
      PostScriptString(input) + " (r) file runpdfbegin pdfpagecount = quit",
  };
  request.unset_prefixes = run.command.unset_prefixes;
  request.working_folder = &folder;
  request.input = run.opened.get();
  NoMessageBoxes boxes;
  const CaptureResult capture =
      RunAndCapture(request, {context.processes, boxes, [] {}, false, kCountLimit});
  if (!capture.succeeded) return std::nullopt;
  std::string_view text = capture.text.view();
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  // Nine digits at most, so std::stoi cannot overflow a 32-bit int; a warning beside the number
  // fails the digit test.
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != text.npos) {
    return std::nullopt;
  }
  return std::stoi(std::string(text));
}

}  // namespace pagelark
