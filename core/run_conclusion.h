// What an input's block holds, and how its conversion ended, once its
// Ghostscript is over: from how the run ended, what it said, and what
// publishing its pages gave. No files are touched here.
#pragma once

#include <string_view>

#include "base/code_page.h"
#include "core/input_run.h"
#include "core/runner.h"
#include "core/staging.h"

namespace pagelark {

struct ConclusionContext {
  std::string_view input;  // as typed
  bool no_warn = false;
  int timeout_seconds = 0;
  CodePage code_page = CodePage::kUtf8;
  const ReportTexts& texts;
  // The run's font maps, for its font messages; null for none known.
  const FontNames* font_names = nullptr;
};

// Whether a run that ended so has its staged pages published: only a run
// that ended by itself or by a signal it did not get from the program. Of
// a run the program ended (asked to end, past its time, no longer wanted)
// nothing is published.
bool PublishesPages(RunEnd end);

// The input's result from its whole run, and from its pages as publishing
// them went (nothing, where PublishesPages says none are).
InputResult ConcludeRun(CaptureResult capture, const Published& published,
                        const ConclusionContext& context);

// The input's result when its parts' pages stood for its whole run's, as
// publishing them went: a silent success, as the whole run's would have
// been, unless a page could not be put in place.
InputResult ConcludeParts(const Published& published, const ConclusionContext& context);

}  // namespace pagelark
