// Our stand-in for Ghostscript, installed where the program looks for one.
#pragma once

#include <string>

namespace pagelark::testing {

// Makes folder an installation whose bin/gs is the stand-in, with a
// numbered version folder under share/ghostscript (as PATH discovery looks
// for) holding a font map. Returns folder.
std::string InstallStandIn(const std::string& folder, const std::string& version = "9.99");

// The most runs under way at once, from the stand-in's "START END" lines
// (its span command).
int MostAtOnce(const std::string& spans);

}  // namespace pagelark::testing
