// A batch on every core against the same batch one run after another
// (-JOBS 1): 40 one-page PDFs and 8 real multi-page PDFs at 150 dpi PNG,
// in pairs taken in turns; every image, the report and the log record of
// every run compared with the first serial run's. Two sets of multi-page
// documents: short ones (2 to 5 pages) and longer ones (4 to 10), where
// the longest document alone bounds what any schedule of whole-file runs
// can reach; that bound is measured too.
//
//   scripts/fetch-pdf-corpus.sh build/pdf-corpus   # the real PDFs, once
//   build/bench/parallel_bench [pairs] [corpus folder]
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"

namespace fs = std::filesystem;
using namespace pagelark;

namespace {

// Real documents from the corpus.
struct DocumentSet {
  const char* what;
  std::vector<std::string> names;
};
const DocumentSet kSets[] = {
    {"2 to 5 pages",
     {"TeXShopAndAsymptote.pdf", "dps.pdf", "asyRefCard.pdf", "lbxalg.pdf", "appgroup.pdf",
      "README.pdf", "Versions.pdf", "XKB-Config.pdf"}},
    {"4 to 10 pages",
     {"README.pdf", "Versions.pdf", "XKB-Config.pdf", "CAD.pdf", "secint.pdf", "ctext.pdf",
      "License.pdf", "XKB-Enhancing.pdf"}},
};
constexpr int kOnePage = 40;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Every image in folder by name, with its bytes.
std::map<std::string, std::string> Images(const fs::path& folder) {
  std::map<std::string, std::string> images;
  for (const auto& entry : fs::directory_iterator(folder)) {
    images[entry.path().filename().string()] = ReadAll(entry.path());
  }
  return images;
}

struct Outcome {
  bench::Timing timing;
  std::string report;  // what the terminal shows: the report, without a display
  std::string log;     // the log record without its first line (the command line)
  std::map<std::string, std::string> images;
};

// Runs the set's batch in pairs, default against -JOBS 1; false when a run
// gave other images, another report or log record than the first serial.
bool MeasureSet(const DocumentSet& set, const fs::path& corpus, const fs::path& folder, int pairs) {
  fs::remove_all(folder);
  fs::create_directories(folder / "in");
  std::vector<std::string> inputs;
  for (const std::string& name : set.names) {
    fs::copy_file(corpus / name, folder / "in" / name);
    inputs.push_back((folder / "in" / name).string());
  }
  for (int i = 0; i < kOnePage; ++i) {
    const fs::path input = folder / "in" / ("page-" + std::to_string(100 + i) + ".pdf");
    fs::copy_file(PAGELARK_BENCH_DATA "/one-page.pdf", input);
    inputs.push_back(input.string());
  }
  // In the order a shell's *.pdf gives them.
  std::sort(inputs.begin(), inputs.end());
  const bench::Variables environment = bench::HeadlessEnvironment(folder);

  const auto run = [&](const std::string& jobs, const std::vector<std::string>& files) {
    const fs::path out = folder / "out";
    fs::remove_all(out);
    fs::create_directories(out);
    fs::remove(folder / "run.log");
    std::vector<std::string> arguments = {PAGELARK_PROGRAM_PATH,
                                          "-DPI",
                                          "150",
                                          "-FORMAT",
                                          "png",
                                          "-OUTPUT",
                                          out.string(),
                                          "-LOG",
                                          (folder / "run.log").string()};
    if (!jobs.empty()) arguments.insert(arguments.end(), {"-JOBS", jobs});
    arguments.insert(arguments.end(), files.begin(), files.end());
    Outcome outcome;
    outcome.timing =
        bench::RunTimed(arguments, environment, false, "", (folder / "terminal.txt").string());
    outcome.report = ReadAll(folder / "terminal.txt");
    outcome.log = ReadAll(folder / "run.log");
    outcome.log.erase(0, outcome.log.find("\r\n"));
    outcome.images = Images(out);
    return outcome;
  };

  const unsigned cores = std::thread::hardware_concurrency();
  std::printf("%zu PDFs: %d one-page, %zu of %s; 150 dpi PNG, %u cores, %d pairs\n", inputs.size(),
              kOnePage, set.names.size(), set.what, cores, pairs);
  Outcome reference;
  bool identical = true;
  const auto compare = [&](const Outcome& outcome, const char* which) {
    if (reference.images.empty()) {
      reference = outcome;
      return;
    }
    if (outcome.images != reference.images || outcome.report != reference.report ||
        outcome.log != reference.log || outcome.timing.exit_code != reference.timing.exit_code) {
      std::printf("  a %s run differs from the first serial run\n", which);
      identical = false;
    }
  };
  std::vector<Outcome> parallel(pairs), serial(pairs);
  // The serial run first, so that the reference is one.
  bench::InTurns(
      pairs,
      [&](int pair) {
        serial[pair] = run("1", inputs);
        compare(serial[pair], "serial");
      },
      [&](int pair) {
        parallel[pair] = run("", inputs);
        compare(parallel[pair], "parallel");
      });
  std::vector<double> parallel_times, serial_times, speedups;
  for (int pair = 0; pair < pairs; ++pair) {
    serial_times.push_back(serial[pair].timing.wall);
    parallel_times.push_back(parallel[pair].timing.wall);
    speedups.push_back(serial[pair].timing.wall / parallel[pair].timing.wall);
  }
  // The longest document on its own: no schedule of whole-file runs ends
  // sooner.
  double longest = 0;
  for (const std::string& name : set.names) {
    longest = std::max(longest, run("1", {(folder / "in" / name).string()}).timing.wall);
  }
  const double target = 0.7 * static_cast<double>(std::min<std::size_t>(cores, inputs.size()));
  std::printf("  medians: default %.2f s, -JOBS 1 %.2f s; the longest document alone %.2f s\n",
              bench::Median(parallel_times), bench::Median(serial_times), longest);
  std::printf("  -JOBS 1 / default, median of the pairs: %.2f (target %.2f; bound %.2f)\n",
              bench::Median(speedups), target, bench::Median(serial_times) / longest);
  std::printf("  images (%zu, byte for byte), report and log: %s\n", reference.images.size(),
              identical ? "identical in every run" : "DIFFERENT");
  std::fflush(stdout);
  return identical;
}

}  // namespace

int main(int argc, char** argv) {
  const int pairs = argc > 1 ? std::atoi(argv[1]) : 5;
  const fs::path corpus = argc > 2 ? argv[2] : PAGELARK_PDF_CORPUS;
  for (const DocumentSet& set : kSets) {
    for (const std::string& name : set.names) {
      if (!fs::exists(corpus / name)) {
        std::fprintf(stderr, "%s is missing: run scripts/fetch-pdf-corpus.sh %s\n",
                     (corpus / name).c_str(), corpus.c_str());
        return 1;
      }
    }
  }
  const fs::path folder = fs::temp_directory_path() / "pagelark-parallel-bench";
  bool identical = true;
  for (const DocumentSet& set : kSets)
    identical = MeasureSet(set, corpus, folder, pairs) && identical;
  fs::remove_all(folder);
  return identical ? 0 : 1;
}
