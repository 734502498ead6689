// The batch's choices as tables: which input is made ready and which
// starts next, with how many Ghostscripts, under which limits.
#include "core/batch_plan.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/parallel_runs.h"

namespace pagelark {
namespace {

// An input: its size (negative: done when made ready, as a missing one),
// its images' names, whether Ghostscript runs it as PDF.
struct Input {
  std::int64_t size;
  std::string names;
  bool pdf = false;
};

// One step of the batch and what the plan answered:
//   "ready"          the inputs made ready now, "0 1 2"
//   "start"          the starts now, "4:1 1:3" (index:Ghostscripts), "2=0"
//                    for an input refused for an earlier one's names, "0+1"
//                    for a Ghostscript offered to a PDF under way
//   "closed I"       input I takes no more offers
//   "start short"    the same while the memory available is short
//   "finish I"       input I is done and wrote images ("finish I none": none)
//   "refuse I"       its start was refused; "last" when its next is its last try
//   "back I N"       it gave N Ghostscripts back
//   "running"        the Ghostscripts under way
struct Step {
  std::string action;
  std::string answer;
};

std::string Do(BatchPlan& plan, const std::vector<Input>& inputs, const std::string& action) {
  std::istringstream words(action);
  std::string verb, more;
  std::size_t index = 0;
  words >> verb >> index;
  std::ostringstream answer;
  const auto separate = [&] {
    if (answer.tellp() > 0) answer << " ";
  };
  if (verb == "ready") {
    while (const std::optional<std::size_t> next = plan.NextToMakeReady()) {
      separate();
      answer << *next;
      const Input& input = inputs[*next];
      if (input.size < 0) {
        plan.MadeReady(*next, std::nullopt);
      } else {
        plan.MadeReady(
            *next,
            ReadyInput{.size = input.size, .runs_as_pdf = input.pdf, .names_key = input.names});
      }
    }
  } else if (verb == "start") {
    const bool memory = action.find("short") == std::string::npos;
    while (const std::optional<StartDecision> start = plan.NextStart(memory)) {
      separate();
      if (start->kind == StartDecision::Kind::kRun) {
        answer << start->index << ":" << start->processes;
      } else if (start->kind == StartDecision::Kind::kOffer) {
        answer << start->index << "+" << start->processes;
      } else {
        answer << start->index << "=" << start->earlier;
      }
    }
  } else if (verb == "finish") {
    words >> more;
    plan.Finished(index, more != "none");
  } else if (verb == "refuse") {
    plan.StartRefused(index);
    if (plan.LastTry(index)) answer << "last";
  } else if (verb == "back") {
    int processes = 0;
    std::istringstream(action.substr(action.rfind(' '))) >> processes;
    plan.GaveBack(index, processes);
  } else if (verb == "closed") {
    plan.OffersClosed(index);
  } else if (verb == "running") {
    answer << plan.running();
  }
  return answer.str();
}

struct Case {
  const char* what;
  PlanLimits limits;
  std::vector<Input> inputs;
  std::vector<Step> steps;
};

void Check(const Case& c) {
  SCOPED_TRACE(c.what);
  BatchPlan plan(c.inputs.size(), c.limits);
  for (const Step& step : c.steps) {
    EXPECT_EQ(Do(plan, c.inputs, step.action), step.answer) << step.action;
  }
}

const std::vector<Input> kFive = {{10, "a"}, {30, "b"}, {-1, ""}, {20, "c"}, {40, "d"}};

TEST(BatchPlan, ReadyInputsStartTheLargestFirstAndOneAfterAnotherInInputOrder) {
  const Case cases[] = {
      {"two at once",
       {.runs = 2, .ready_ahead = 8},
       kFive,
       {{"ready", "0 1 2 3 4"},
        {"start", "4:1 1:1"},
        {"finish 4", ""},
        {"start", "3:1"},
        {"finish 1", ""},
        {"start", "0:1"},
        {"running", "2"}}},
      {"one after another: made ready only once the one before is done",
       {.runs = 1, .ready_ahead = 1},
       kFive,
       {{"ready", "0"},
        {"start", "0:1"},
        {"ready", ""},
        {"finish 0", ""},
        {"ready", "1"},
        {"start", "1:1"},
        {"finish 1", ""},
        {"ready", "2 3"},
        {"start", "3:1"}}},
      {"made ready only so far ahead",
       {.runs = 2, .ready_ahead = 2},
       kFive,
       {{"ready", "0 1"},
        {"start", "1:1 0:1"},
        {"ready", "2 3 4"},
        {"start", ""},
        {"finish 0", ""},
        {"start", "4:1"}}},
  };
  for (const Case& c : cases) Check(c);
}

TEST(BatchPlan, SameImageNamesRunInInputOrderAndALaterOneIsRefusedOnceTheEarlierWroteThem) {
  const std::vector<Input> twins = {{10, "x"}, {30, "x"}, {20, "y"}};
  const Case cases[] = {
      {"the larger twin waits, then is refused",
       {.runs = 3, .ready_ahead = 8},
       twins,
       {{"ready", "0 1 2"}, {"start", "2:1 0:1"}, {"finish 0", ""}, {"start", "1=0"}}},
      {"an earlier twin that wrote nothing leaves the names free",
       {.runs = 3, .ready_ahead = 8},
       twins,
       {{"ready", "0 1 2"}, {"start", "2:1 0:1"}, {"finish 0 none", ""}, {"start", "1:1"}}},
  };
  for (const Case& c : cases) Check(c);
}

TEST(BatchPlan, ShortMemoryOrARefusedStartLeavesOneRunAtATimeAndNeverNone) {
  const std::vector<Input> three = {{1, "a"}, {1, "b"}, {1, "c"}};
  const Case cases[] = {
      {"short memory: one, and no more beside it",
       {.runs = 4, .ready_ahead = 8},
       three,
       {{"ready", "0 1 2"}, {"start short", "0:1"}, {"start short", ""}, {"start", "1:1 2:1"}}},
      {"a refusal lowers the runs at once to those under way",
       {.runs = 4, .ready_ahead = 8},
       three,
       {{"ready", "0 1 2"},
        {"start", "0:1 1:1 2:1"},
        {"refuse 2", ""},
        {"start", ""},
        {"finish 0", ""},
        {"start", "2:1"},
        {"running", "2"}}},
      {"refused with nothing else under way: its next try is its last",
       {.runs = 2, .ready_ahead = 8},
       three,
       {{"ready", "0 1 2"},
        {"start", "0:1 1:1"},
        {"finish 0", ""},
        {"refuse 1", "last"},
        {"start", "1:1"},
        {"running", "1"}}},
  };
  for (const Case& c : cases) Check(c);
}

TEST(BatchPlan, DescriptorsLimitInputsAheadAndRunsButNeverStopTheBatch) {
  std::vector<Input> many;
  for (int i = 0; i < 12; ++i) many.push_back({1, "n" + std::to_string(i)});
  const Case cases[] = {
      {"room for two runs with their inputs, and a few ahead",
       {.runs = 8,
        .ready_ahead = 32,
        .descriptor_room = 20,
        .descriptors_per_input = 1,
        .descriptors_per_run = 6},
       many,
       {{"ready", "0 1 2 3 4 5 6 7"},
        {"start", "0:1 1:1"},
        {"finish 0", ""},
        {"ready", "8"},
        {"start", "2:1"}}},
      {"room for less than one: still one at a time",
       {.runs = 8,
        .ready_ahead = 32,
        .descriptor_room = 3,
        .descriptors_per_input = 1,
        .descriptors_per_run = 6},
       many,
       {{"ready", "0"},
        {"start", "0:1"},
        {"ready", ""},
        {"finish 0", ""},
        {"ready", "1"},
        {"start", "1:1"}}},
  };
  for (const Case& c : cases) Check(c);
}

TEST(BatchPlan, APdfHoldsTheCoresNothingElseWouldTakeAndIsOfferedThoseLeftIdle) {
  const Case cases[] = {
      {"alone: every core",
       {.runs = 8, .ready_ahead = 32, .may_split = true},
       {{100, "a", true}},
       {{"ready", "0"}, {"start", "0:8"}, {"back 0 5", ""}, {"running", "3"}}},
      {"beside three others: the cores they leave",
       {.runs = 8, .ready_ahead = 32, .may_split = true},
       {{100, "a", true}, {1, "b"}, {1, "c"}, {1, "d"}},
       {{"ready", "0 1 2 3"}, {"start", "0:5 1:1 2:1 3:1"}}},
      {"beside many: one, and the cores the others leave idle offered one by one, the "
       "largest PDF first, until it takes no more",
       {.runs = 4, .ready_ahead = 32, .may_split = true},
       {{1000, "a", true}, {10, "b"}, {500, "c", true}, {10, "d"}, {10, "e"}},
       {{"ready", "0 1 2 3 4"},
        {"start", "0:1 2:1 1:1 3:1"},
        {"finish 1", ""},
        {"start", "4:1"},
        {"finish 3", ""},
        {"finish 4", ""},
        {"start", "0+1 0+1"},
        {"closed 0", ""},
        {"back 0 1", ""},
        {"start", "2+1"},
        {"closed 2", ""},
        {"start", ""},
        {"running", "4"}}},
      {"not PDF to Ghostscript: one",
       {.runs = 8, .ready_ahead = 32, .may_split = true},
       {{100, "a", false}},
       {{"ready", "0"}, {"start", "0:1"}}},
      {"no splitting (one after another, a time limit): one",
       {.runs = 8, .ready_ahead = 32, .may_split = false},
       {{100, "a", true}},
       {{"ready", "0"}, {"start", "0:1"}}},
  };
  for (const Case& c : cases) Check(c);
}

TEST(BatchPlan, TheLimitsFollowJobsTheMachineTheTimeLimitAndTheDescriptors) {
  struct LimitCase {
    int jobs, machine_runs, timeout;
    std::uint64_t open_files, in_use;
    int runs;
    std::size_t ahead;
    bool may_split;
    std::uint64_t room;
  } cases[] = {
      {0, 15, 0, 0, 0, 15, 60, true, 0},
      {1, 15, 0, 0, 0, 1, 1, false, 0},
      {8, 2, 0, 0, 0, 8, 32, true, 0},
      {0, 15, 60, 0, 0, 15, 60, false, 0},  // a time limit is on each input's one run
      {0, 0, 0, 0, 0, 1, 1, false, 0},
      {0, 15, 0, 1024, 10, 15, 60, true, 1024 - 10 - kDescriptorsKept - 1},
      {0, 15, 0, 20, 10, 15, 60, true, 2 + 2 + 5},  // room for one run, whatever is held
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.jobs << " " << c.machine_runs << " " << c.open_files);
    ConversionOptions options;
    options.Jobs = c.jobs;
    options.Timeout = c.timeout;
    const PlanLimits limits =
        BatchLimits(options, c.machine_runs, c.open_files, c.in_use,
                    {.per_output_folder = 1, .per_input = 2, .per_child = 2, .transient = 5});
    EXPECT_EQ(limits.runs, c.runs);
    EXPECT_EQ(limits.ready_ahead, c.ahead);
    EXPECT_EQ(limits.may_split, c.may_split);
    EXPECT_EQ(limits.descriptor_room, c.room);
  }
  // One run per processor, as many as the memory holds, one at least.
  struct MachineCase {
    int processors;
    std::uint64_t memory;
    int runs;
  } machines[] = {
      {15, 0, 15},
      {15, 64 * kMemoryPerRun, 15},
      {15, 4 * kMemoryPerRun + 1, 4},
      {15, kMemoryPerRun / 2, 1},
      {0, 0, 1},
  };
  for (const MachineCase& m : machines) {
    EXPECT_EQ(ChooseParallelRuns({.processors = m.processors, .available_memory = m.memory}),
              m.runs);
  }
}

}  // namespace
}  // namespace pagelark
