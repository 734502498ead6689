// How many pages a PDF has, asked of Ghostscript itself (about 50 ms): the
// count the batch splits a long document by. Asked on the input the program
// opened, under -dSAFER, with reading that one file allowed.
#pragma once

#include <optional>

#include "core/input_run.h"

namespace pagelark {

// The page count, when Ghostscript gave it and said nothing else: a
// document it finds anything to say about (a repaired file, PostScript, a
// file that is not a PDF) is not shared out, since its pages would say it
// again, each range on its own.
std::optional<int> CountPdfPages(const PreparedRun& run, const HeldFolder& folder,
                                 const RunContext& context);

}  // namespace pagelark
