// The web pages the program opens; settings of the build.
#pragma once

namespace pagelark {

inline constexpr const char* GhostscriptDownloadPage = PAGELARK_GHOSTSCRIPT_DOWNLOAD_PAGE;
inline constexpr const char* GhostscriptHomePage = PAGELARK_GHOSTSCRIPT_HOME_PAGE;
inline constexpr const char* MakerWebPage = PAGELARK_MAKER_WEB_PAGE;

}  // namespace pagelark
