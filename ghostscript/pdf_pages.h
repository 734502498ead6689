// What Ghostscript 10 says of a PDF's pages, and which files it runs as
// PDF at all: the facts a batch needs to share a long document out over
// several Ghostscripts without asking a Ghostscript of its own.
#pragma once

#include <cstddef>
#include <string_view>

#include "ghostscript/font_names.h"

namespace pagelark {

// How many bytes from a file's start GhostscriptRunsAsPdf needs to see.
inline constexpr std::size_t kPdfRuleBytes = 4096;

// Whether Ghostscript runs a file that starts with these bytes through its
// PDF interpreter, by the rule of its `run` (Resource/Init/pdf_main.ps):
// leading bytes up to the blank skipped; "%!" or "%%" next is PostScript;
// else "%PDF-" within the next 1023 bytes, with no "%!PS" before it, is
// PDF. A start too short to tell (blanks all the way) is not PDF: a file
// nobody splits is converted exactly as well, only more slowly.
bool GhostscriptRunsAsPdf(std::string_view start);

// What a run over a PDF has said, read as it says it. Its PDF interpreter
// prints "Processing pages 1 through N." once the document is open, before
// the first page, after whatever it had to say about opening it (a repaired
// cross-reference table, garbage before the header); then "Page N" as each
// page begins, with the document's own numbers. Only whole lines are read.
class PdfRunReader {
 public:
  // names: the run's font maps, for telling font chatter from warnings.
  explicit PdfRunReader(const FontNames* names = nullptr) : names_(names) {}

  enum class Count {
    kNotYet,         // nothing but Ghostscript's banner so far
    kAnnounced,      // pages() is the count, with only the banner before it
    kSaidOtherwise,  // something else came first: the document is not shared out
  };

  // Reads the lines of said (all the run has said so far) not read before.
  void Read(std::string_view said);

  Count count() const { return count_; }
  int pages() const { return pages_; }
  // The count as announced, whatever came before it; 0 until then.
  int announced_pages() const { return announced_; }
  // Whether any line since the count is neither progress nor chatter.
  bool said_more() const { return said_more_; }
  // The highest page begun ("Page N"), 0 for none. Once a run has begun
  // page N, every page before it has been written and closed.
  int last_page_begun() const { return last_page_; }

 private:
  bool OnlyChatter(std::string_view text) const;

  const FontNames* names_;
  std::size_t read_ = 0;  // bytes of whole lines read
  Count count_ = Count::kNotYet;
  int pages_ = 0;
  int announced_ = 0;
  bool said_more_ = false;
  int last_page_ = 0;
};

}  // namespace pagelark
