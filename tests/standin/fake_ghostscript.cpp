// A stand-in for Ghostscript that does what its script says: write given
// bytes to standard error or output, in chunks, with pauses, write page
// images where -sOutputFile= points, and end with an exit code or a signal.
//
// The script is the environment variable FAKE_GS_SCRIPT, else the input file
// (the -f argument) when it begins with "#!fake-gs". One command per line:
//   stderr TEXT            TEXT with \n \r \t \0 \\ \xHH escapes
//   stdout TEXT
//   stderr-fill BYTES [CHUNK [PAUSE_MS]]   BYTES of text lines, CHUNK at a time
//   stdin-to-stderr        copies standard input to standard error
//   sleep MS
//   pages N                writes N page files by the output pattern (of
//                          them, only -dFirstPage= to -dLastPage= when given,
//                          numbered from 1 as Ghostscript numbers them)
//   pdf-pages N            as Ghostscript's PDF interpreter over a document
//                          of N pages: "Processing pages F through L.",
//                          then "Page P" before each page it writes (only
//                          -dFirstPage= to -dLastPage= when given; staged
//                          names numbered from 1), with the faults below
//   page-ms MS             pdf-pages takes MS for each page
//   whole-slow-after N MS  in a run over the whole document (no
//                          -dFirstPage=), each page after page N takes MS
//                          more: runs over ranges end long before it
//   fail-on-page N         pdf-pages ends with 1, silently, at page N
//   warn-on-page N         pdf-pages says a warning as it does page N
//   warn-late-on-page N    pdf-pages says a warning after its last page when
//                          page N was among its pages (as the PDF
//                          interpreter's closing summary does)
//   range-short-by K       a run over a range (-dFirstPage=) stops K pages
//                          short of its last, with 0 and without a word
//   range-cut-page N       a run over a range writes page N cut off
//   last-range-empty       a run over the last range (-dFirstPage=, to the
//                          document's last page) writes no page, with 0
//   cut-page N             writes page N cut off, as on a full disk
//   mark PATH              appends "start whole" or "start range F" (its
//                          -dFirstPage=) to PATH, and "end ..." the same
//                          when it ends by itself: which runs were ended
//   record PATH            appends the arguments, TMPDIR (and on Windows TEMP
//                          and TMP), the current folder and the variables
//                          whose names begin with GS to PATH
//   check-library          fails (exit 4) unless the -I folder holds a cidfmap
//   descriptors PATH       writes the numbers of the descriptors it was
//                          started with (/proc/self/fd), blank-separated, to PATH
//   span PATH MS           sleeps MS, then appends "START END" (steady clock, ns)
//                          to PATH: when this run was under way
//   exit CODE
//   signal NUMBER
// Without a script it writes one page and exits with 0.
//
// Built for Windows it is gswin32c.exe: like Ghostscript there it reads its
// arguments as UTF-16 and holds them as UTF-8, names files by them, reads
// an inherited handle named %handle%NNNNNNNN, and records TEMP as well.
#include <signal.h>
#include <unistd.h>
#ifdef _WIN32
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <dirent.h>
extern char** environ;
#endif

namespace {

std::string Unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char c = text[++i];
    switch (c) {
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case '0':
        out += '\0';
        break;
      case 'x':
        out += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
        i += 2;
        break;
      default:
        out += c;
        break;
    }
  }
  return out;
}

void WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

#ifdef _WIN32
std::filesystem::path FilePath(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8(const wchar_t* text) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(length > 0 ? length - 1 : 0, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

std::string Variable(const wchar_t* name) {
  const wchar_t* value = _wgetenv(name);
  return value != nullptr ? Utf8(value) : "";
}
#else
const std::string& FilePath(const std::string& name) { return name; }
#endif

std::string ArgumentAfter(int argc, char** argv, const char* prefix) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], prefix, std::strlen(prefix)) == 0) {
      return argv[i] + std::strlen(prefix);
    }
  }
  return "";
}

// Ghostscript's reading of the pattern: "%%" is "%", "%03d" the page number.
std::string PageFile(const std::string& pattern, int page) {
  std::string name;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern.compare(i, 2, "%%") == 0) {
      name += '%';
      ++i;
    } else if (pattern.compare(i, 4, "%03d") == 0) {
      char number[16];
      std::snprintf(number, sizeof number, "%03d", page);
      name += number;
      i += 3;
    } else {
      name += pattern[i];
    }
  }
  return name;
}

// The number after prefix among the arguments, or fallback.
int NumberAfter(int argc, char** argv, const char* prefix, int fallback) {
  const std::string value = ArgumentAfter(argc, argv, prefix);
  return value.empty() ? fallback : std::atoi(value.c_str());
}

// The smallest file of the output's format that reads as whole: what
// the program checks of the images it is told were written. page is the
// document's page, so that a run over a range writes the same bytes.
std::string FakeImage(const std::string& name, int page) {
  const std::string text = "fake page " + std::to_string(page);
  auto ends_with = [&](const char* extension) {
    const std::size_t length = std::strlen(extension);
    return name.size() >= length && name.compare(name.size() - length, length, extension) == 0;
  };
  if (ends_with(".png")) {
    return std::string("\x89PNG\r\n\x1a\n", 8) + text +
           std::string("\0\0\0\0IEND\xAE\x42\x60\x82", 12);
  }
  if (ends_with(".bmp")) {
    std::string bmp = "BM0000" + text;
    const std::uint32_t size = static_cast<std::uint32_t>(bmp.size());
    for (int i = 0; i < 4; ++i) bmp[2 + i] = static_cast<char>(size >> (8 * i) & 0xFF);
    return bmp;
  }
  if (ends_with(".tiff")) {
    // Header, one IFD of two entries (StripOffsets, StripByteCounts), strip.
    std::string tiff("II*\0\x08\0\0\0\x02\0", 10);
    const std::uint32_t strip_at = 10 + 2 * 12 + 4;
    auto entry = [&](std::uint16_t tag, std::uint32_t value) {
      std::string e(12, '\0');
      e[0] = static_cast<char>(tag & 0xFF);
      e[1] = static_cast<char>(tag >> 8);
      e[2] = 4;  // LONG
      e[4] = 1;  // one value
      for (int i = 0; i < 4; ++i) e[8 + i] = static_cast<char>(value >> (8 * i) & 0xFF);
      return e;
    };
    tiff += entry(273, strip_at) + entry(279, static_cast<std::uint32_t>(text.size()));
    tiff += std::string(4, '\0') + text;
    return tiff;
  }
  return "\xFF\xD8" + text + "\xFF\xD9";
}

#ifdef _WIN32
// Ghostscript for Windows' %handle%NNNNNNNN: an inherited handle, in hex.
bool ReadHandleDevice(const std::string& name, std::string& content) {
  constexpr const char kDevice[] = "%handle%";
  if (name.rfind(kDevice, 0) != 0) return false;
  const HANDLE handle = reinterpret_cast<HANDLE>(
      static_cast<std::uintptr_t>(std::strtoul(name.c_str() + sizeof kDevice - 1, nullptr, 16)));
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(handle, buffer, sizeof buffer, &read, nullptr) && read > 0) {
    content.append(buffer, read);
  }
  return true;
}
#endif

std::string ReadScript(int argc, char** argv) {
  if (const char* script = std::getenv("FAKE_GS_SCRIPT")) return script;
  const std::string input = ArgumentAfter(argc, argv, "-f");
  std::string content;
#ifdef _WIN32
  if (!ReadHandleDevice(input, content))
#endif
  {
    std::ifstream in(FilePath(input), std::ios::binary);
    content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The script may come after a first line that tells Ghostscript what the
  // file is ("%!PS", "%PDF-1.4").
  if (const std::size_t script = content.find("#!fake-gs");
      script != std::string::npos && script < 512) {
    return content.substr(script);
  }
  return "pages 1";
}

// Where the run notes its end, and as what (see mark).
std::string mark_path;
std::string mark_name;

// The faults pdf-pages is to show, set by the commands before it.
struct PdfFaults {
  int page_ms = 0;
  int whole_slow_after = 0;
  int whole_slow_ms = 0;
  int fail_page = 0;
  int warn_page = 0;
  int warn_late_page = 0;
  int range_short_by = 0;
  int range_cut_page = 0;
  bool last_range_empty = false;
};

// As Ghostscript's PDF interpreter writes a document of pages pages.
int PdfPages(int argc, char** argv, int pages, const PdfFaults& faults) {
  const std::string pattern = ArgumentAfter(argc, argv, "-sOutputFile=");
  const bool range = !ArgumentAfter(argc, argv, "-dFirstPage=").empty();
  const int first = NumberAfter(argc, argv, "-dFirstPage=", 1);
  const int last = std::min(NumberAfter(argc, argv, "-dLastPage=", pages), pages);
  WriteAll(
      2, "Processing pages " + std::to_string(first) + " through " + std::to_string(last) + ".\n");
  if (range && last == pages && faults.last_range_empty) return 0;
  const int end = range ? last - faults.range_short_by : last;
  for (int page = first; page <= end; ++page) {
    WriteAll(2, "Page " + std::to_string(page) + "\n");
    int ms = faults.page_ms;
    if (!range && faults.whole_slow_ms > 0 && page > faults.whole_slow_after) {
      ms += faults.whole_slow_ms;
    }
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    if (page == faults.fail_page) return 1;
    if (page == faults.warn_page) {
      WriteAll(2, "Warning: page " + std::to_string(page) + " was repaired\n");
    }
    std::string image = FakeImage(pattern, page);
    if (range && page == faults.range_cut_page) image.resize(image.size() / 2);
    std::ofstream(FilePath(PageFile(pattern, page - first + 1)), std::ios::binary) << image;
  }
  if (faults.warn_late_page >= first && faults.warn_late_page <= last) {
    WriteAll(2, "Warning: an object on page " + std::to_string(faults.warn_late_page) +
                    " was repaired\n");
  }
  return 0;
}

}  // namespace

int RunScript(int argc, char** argv) {
  std::istringstream script(ReadScript(argc, argv));
  PdfFaults faults;
  std::string line;
  while (std::getline(script, line)) {
    const std::size_t blank = line.find(' ');
    const std::string command = line.substr(0, blank);
    const std::string rest = blank == std::string::npos ? "" : line.substr(blank + 1);
    const int number = std::atoi(rest.c_str());
    if (command == "stderr") {
      WriteAll(2, Unescape(rest));
    } else if (command == "stdout") {
      WriteAll(1, Unescape(rest));
    } else if (command == "stderr-fill") {
      std::istringstream numbers(rest);
      long long bytes = 0, chunk = 65536, pause_ms = 0;
      numbers >> bytes >> chunk >> pause_ms;
      if (chunk <= 0) chunk = 65536;
      std::string block;
      while (static_cast<long long>(block.size()) < chunk) block += "warning: filler line\n";
      block.resize(static_cast<std::size_t>(chunk));
      for (long long left = bytes; left > 0; left -= chunk) {
        WriteAll(2, block.substr(0, static_cast<std::size_t>(std::min(left, chunk))));
        if (pause_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
      }
    } else if (command == "stdin-to-stderr") {
      char buffer[4096];
      ssize_t n;
      while ((n = read(0, buffer, sizeof buffer)) > 0) {
        WriteAll(2, std::string(buffer, static_cast<std::size_t>(n)));
      }
    } else if (command == "sleep") {
      std::this_thread::sleep_for(std::chrono::milliseconds(number));
    } else if (command == "page-ms") {
      faults.page_ms = number;
    } else if (command == "whole-slow-after") {
      std::istringstream numbers(rest);
      numbers >> faults.whole_slow_after >> faults.whole_slow_ms;
    } else if (command == "mark") {
      const std::string first = ArgumentAfter(argc, argv, "-dFirstPage=");
      mark_path = rest;
      mark_name = first.empty() ? "whole" : "range " + first;
      std::ofstream(FilePath(mark_path), std::ios::app | std::ios::binary)
          << "start " << mark_name << "\n"
          << std::flush;
    } else if (command == "fail-on-page") {
      faults.fail_page = number;
    } else if (command == "warn-on-page") {
      faults.warn_page = number;
    } else if (command == "warn-late-on-page") {
      faults.warn_late_page = number;
    } else if (command == "range-short-by") {
      faults.range_short_by = number;
    } else if (command == "range-cut-page") {
      faults.range_cut_page = number;
    } else if (command == "last-range-empty") {
      faults.last_range_empty = true;
    } else if (command == "pdf-pages") {
      if (const int code = PdfPages(argc, argv, number, faults); code != 0) return code;
    } else if (command == "pages") {
      const std::string pattern = ArgumentAfter(argc, argv, "-sOutputFile=");
      const int first = NumberAfter(argc, argv, "-dFirstPage=", 1);
      const int last = NumberAfter(argc, argv, "-dLastPage=", std::atoi(rest.c_str()));
      for (int page = first; page <= std::min(last, std::atoi(rest.c_str())); ++page) {
        std::ofstream(FilePath(PageFile(pattern, page - first + 1)), std::ios::binary)
            << FakeImage(pattern, page);
      }
    } else if (command == "cut-page") {
      const std::string pattern = ArgumentAfter(argc, argv, "-sOutputFile=");
      const int page = std::atoi(rest.c_str());
      const std::string image = FakeImage(pattern, page);
      std::ofstream(FilePath(PageFile(pattern, page)), std::ios::binary)
          << image.substr(0, image.size() / 2);
    } else if (command == "record") {
      std::ofstream out(FilePath(rest), std::ios::app | std::ios::binary);
      for (int i = 0; i < argc; ++i) out << argv[i] << '\n';
      const char* tmpdir = std::getenv("TMPDIR");
      out << "TMPDIR=" << (tmpdir != nullptr ? tmpdir : "") << "\n";
#ifdef _WIN32
      out << "TEMP=" << Variable(L"TEMP") << "\nTMP=" << Variable(L"TMP") << "\n";
#endif
      std::error_code no_folder;
      out << "cwd=" << std::filesystem::current_path(no_folder).string() << "\n";
#ifdef _WIN32
      for (wchar_t** entry = _wenviron; entry != nullptr && *entry != nullptr; ++entry) {
        if (_wcsnicmp(*entry, L"GS", 2) == 0) out << Utf8(*entry) << "\n";
      }
#else
      for (char** entry = environ; *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, "GS", 2) == 0) out << *entry << "\n";
      }
#endif
      out << "--\n";
    } else if (command == "clock") {
      // When this run got here, on the clock every process shares.
      const auto now = std::chrono::steady_clock::now().time_since_epoch();
      std::ofstream(FilePath(rest), std::ios::binary)
          << std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() << "\n";
    } else if (command == "span") {
      const std::size_t blank_at = rest.rfind(' ');
      const auto now = [] {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
      };
      const long long start = now();
      std::this_thread::sleep_for(
          std::chrono::milliseconds(std::atoi(rest.c_str() + blank_at + 1)));
      std::ofstream(FilePath(rest.substr(0, blank_at)), std::ios::app | std::ios::binary)
          << std::to_string(start) + " " + std::to_string(now()) + "\n"
          << std::flush;
    } else if (command == "parent-maps") {
#ifndef _WIN32
      // What the program that started us has mapped: which libraries it loaded.
      std::ifstream maps("/proc/" + std::to_string(getppid()) + "/maps", std::ios::binary);
      std::ofstream(FilePath(rest), std::ios::binary) << maps.rdbuf();
#endif
    } else if (command == "descriptors") {
#ifndef _WIN32
      // Listed before PATH is opened; the listing's own descriptor left out.
      std::vector<int> open;
      if (DIR* listing = opendir("/proc/self/fd")) {
        while (const dirent* entry = readdir(listing)) {
          if (entry->d_name[0] != '.' && std::atoi(entry->d_name) != dirfd(listing)) {
            open.push_back(std::atoi(entry->d_name));
          }
        }
        closedir(listing);
      }
      std::sort(open.begin(), open.end());
      std::string numbers;
      for (int fd : open) numbers += (numbers.empty() ? "" : " ") + std::to_string(fd);
      std::ofstream(FilePath(rest), std::ios::binary) << numbers << "\n";
#endif
    } else if (command == "check-library") {
#ifdef _WIN32
      const std::string map = ArgumentAfter(argc, argv, "-I") + "\\cidfmap";
#else
      const std::string map = ArgumentAfter(argc, argv, "-I") + "/cidfmap";
#endif
      if (!std::ifstream(FilePath(map), std::ios::binary)) {
        WriteAll(2, "Error: " + map + " is gone\n");
        return 4;
      }
    } else if (command == "exit") {
      return std::atoi(rest.c_str());
    } else if (command == "signal") {
      signal(std::atoi(rest.c_str()), SIG_DFL);
      raise(std::atoi(rest.c_str()));
    }
  }
  return 0;
}

int Run(int argc, char** argv) {
  const int code = RunScript(argc, argv);
  if (!mark_path.empty()) {
    std::ofstream(FilePath(mark_path), std::ios::app | std::ios::binary)
        << "end " << mark_name << "\n"
        << std::flush;
  }
  return code;
}

int main(int argc, char** argv) {
#ifdef _WIN32
  // Bytes go out as they are, and the arguments are read as Ghostscript for
  // Windows reads them: the UTF-16 command line, held as UTF-8.
  (void)argc;
  (void)argv;
  _setmode(1, _O_BINARY);
  _setmode(2, _O_BINARY);
  _setmode(0, _O_BINARY);
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(Utf8(wide[i]));
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  return Run(count, pointers.data());
#else
  return Run(argc, argv);
#endif
}
