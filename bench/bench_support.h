// What the benchmarks share: medians, a headless environment of their own,
// and a program run timed with its peak memory.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/conversion_options.h"

namespace pagelark::bench {

double Median(std::vector<double> values);

using Variables = std::vector<std::pair<std::string, std::string>>;

// The bench's own environment without a display, with a HOME and runtime
// folder under folder (made here).
Variables HeadlessEnvironment(const std::filesystem::path& folder);

struct Timing {
  double wall = 0;      // seconds
  double cpu = 0;       // user and system seconds of the process and its children
  long peak_kb = 0;     // the process's own peak (VmHWM), when sampled
  long max_rss_kb = 0;  // the largest of the process and its children, at the end
  int exit_code = -1;
};

// Runs the program to its end; standard output and error go to output_file
// (/dev/null when empty). With sample_peak, its own peak memory is sampled
// while it runs.
Timing RunTimed(const std::vector<std::string>& arguments, const Variables& environment,
                bool sample_peak = false, const std::string& working_directory = "",
                const std::string& output_file = "");

// The Ghostscript run the program makes for input with these options, as a
// direct run reading the input by its name and writing into the folder it
// runs in; work gets the same extended font map the program prepares.
std::vector<std::string> DirectGhostscriptRun(const ConversionOptions& options,
                                              const std::filesystem::path& work,
                                              const std::string& input);

// Runs first and second in turns, the first of each pair alternating, so
// that the machine's drift between pairs cancels out.
template <typename First, typename Second>
void InTurns(int pairs, First first, Second second) {
  for (int pair = 0; pair < pairs; ++pair) {
    if (pair % 2 == 0) {
      first(pair);
      second(pair);
    } else {
      second(pair);
      first(pair);
    }
  }
}

}  // namespace pagelark::bench
