#include "core/batch_plan.h"

#include <algorithm>

#include "core/range_rule.h"

namespace pagelark {

BatchPlan::BatchPlan(std::size_t inputs, PlanLimits limits) : limits_(limits), inputs_(inputs) {
  limits_.runs = std::max(limits_.runs, 1);
  limits_.ready_ahead = std::max<std::size_t>(limits_.ready_ahead, 1);
}

std::size_t BatchPlan::first_not_done() const {
  std::size_t index = 0;
  while (index < inputs_.size() && inputs_[index].stage == Stage::kDone) ++index;
  return index;
}

std::size_t BatchPlan::Held() const {
  std::size_t held = 0;
  for (std::size_t index = first_not_done(); index < made_ready_; ++index) {
    const Stage stage = inputs_[index].stage;
    held += stage == Stage::kWaiting || stage == Stage::kRunning ? 1 : 0;
  }
  return held;
}

int BatchPlan::RunsTheDescriptorsAllow(std::size_t held) const {
  if (limits_.descriptor_room == 0) return limits_.runs;
  const std::uint64_t for_inputs = held * static_cast<std::uint64_t>(limits_.descriptors_per_input);
  if (for_inputs >= limits_.descriptor_room) return 0;
  const std::uint64_t runs = (limits_.descriptor_room - for_inputs) /
                             static_cast<std::uint64_t>(std::max(limits_.descriptors_per_run, 1));
  return static_cast<int>(std::min<std::uint64_t>(runs, static_cast<std::uint64_t>(limits_.runs)));
}

int BatchPlan::RunsBudget() const {
  if (limits_.descriptor_room == 0) return limits_.runs;
  const std::uint64_t each = static_cast<std::uint64_t>(
      std::max(limits_.descriptors_per_run + limits_.descriptors_per_input, 1));
  return static_cast<int>(std::clamp<std::uint64_t>(limits_.descriptor_room / each, 1,
                                                    static_cast<std::uint64_t>(limits_.runs)));
}

std::optional<std::size_t> BatchPlan::NextToMakeReady() const {
  if (made_ready_ == inputs_.size() || ready_held_) return std::nullopt;
  // One after another, an input is made ready only once the one before it
  // is done, as the serial batch always did.
  if (limits_.runs == 1 && running_ > 0) return std::nullopt;
  std::size_t waiting = 0;
  for (std::size_t index = first_not_done(); index < made_ready_; ++index) {
    waiting += inputs_[index].stage == Stage::kWaiting ? 1 : 0;
  }
  if (waiting >= limits_.ready_ahead) return std::nullopt;
  // Room for its input beside those held, while the descriptors still
  // leave room for every run they allow; with nothing held, one is always
  // made ready.
  const std::size_t held = Held();
  if (limits_.descriptor_room > 0 && held > 0 &&
      (held + 1) * static_cast<std::uint64_t>(limits_.descriptors_per_input) +
              static_cast<std::uint64_t>(RunsBudget()) *
                  static_cast<std::uint64_t>(limits_.descriptors_per_run) >
          limits_.descriptor_room) {
    return std::nullopt;
  }
  return made_ready_;
}

void BatchPlan::MadeReady(std::size_t index, std::optional<ReadyInput> ready) {
  Input& input = inputs_[index];
  made_ready_ = std::max(made_ready_, index + 1);
  if (!ready) {
    input.stage = Stage::kDone;
    return;
  }
  input.stage = Stage::kWaiting;
  input.ready = std::move(*ready);
}

int BatchPlan::ProcessesFor(const Input& input, int free, std::size_t others_ready) const {
  if (!limits_.may_split || !input.ready.runs_as_pdf || free < kFewestProcessesToSplit) return 1;
  // Cores that nothing else ready would take; more come as offers once
  // they would be idle.
  const int share =
      others_ready < static_cast<std::size_t>(free) ? free - static_cast<int>(others_ready) : 1;
  return share >= kFewestProcessesToSplit ? share : 1;
}

std::optional<StartDecision> BatchPlan::NextStart(bool memory_allows) {
  if (running_ >= limits_.runs || (running_ > 0 && !memory_allows)) return std::nullopt;
  const std::size_t held = Held();
  const int free = std::min(limits_.runs, RunsTheDescriptorsAllow(held)) - running_;
  if (free < 1 && running_ > 0) return std::nullopt;

  std::vector<std::size_t> ready;
  for (std::size_t index = first_not_done(); index < made_ready_; ++index) {
    if (inputs_[index].stage == Stage::kWaiting) ready.push_back(index);
  }
  std::stable_sort(ready.begin(), ready.end(), [this](std::size_t a, std::size_t b) {
    return inputs_[a].ready.size > inputs_[b].ready.size;
  });
  for (std::size_t position = 0; position < ready.size(); ++position) {
    const std::size_t index = ready[position];
    Input& input = inputs_[index];
    const std::string& key = input.ready.names_key;
    const bool earlier_to_finish =
        std::any_of(inputs_.begin(), inputs_.begin() + static_cast<std::ptrdiff_t>(index),
                    [&](const Input& other) {
                      return (other.stage == Stage::kWaiting || other.stage == Stage::kRunning) &&
                             other.ready.names_key == key;
                    });
    if (earlier_to_finish) continue;
    const auto wrote = std::find_if(written_.begin(), written_.end(),
                                    [&](const auto& entry) { return entry.first == key; });
    if (wrote != written_.end()) {
      input.stage = Stage::kDone;
      return StartDecision{
          .kind = StartDecision::Kind::kRefuseSameNames, .index = index, .earlier = wrote->second};
    }
    const int processes = ProcessesFor(input, std::max(free, 1), ready.size() - position - 1);
    input.stage = Stage::kRunning;
    input.processes = processes;
    input.open_for_offers = limits_.may_split && input.ready.runs_as_pdf;
    running_ += processes;
    return StartDecision{.kind = StartDecision::Kind::kRun, .index = index, .processes = processes};
  }
  // Nothing else may start: a core that would be idle goes to the largest
  // PDF under way that may still be shared out.
  if (free < 1) return std::nullopt;
  std::size_t largest = inputs_.size();
  for (std::size_t index = first_not_done(); index < made_ready_; ++index) {
    const Input& input = inputs_[index];
    if (input.stage != Stage::kRunning || !input.open_for_offers) continue;
    if (largest == inputs_.size() || input.ready.size > inputs_[largest].ready.size)
      largest = index;
  }
  if (largest == inputs_.size()) return std::nullopt;
  ++inputs_[largest].processes;
  ++running_;
  return StartDecision{.kind = StartDecision::Kind::kOffer, .index = largest, .processes = 1};
}

void BatchPlan::StartRefused(std::size_t index) {
  Input& input = inputs_[index];
  running_ -= input.processes;
  input.processes = 0;
  input.stage = Stage::kWaiting;
  input.open_for_offers = false;
  limits_.runs = std::max(running_, 1);
  input.last_try = running_ == 0;
}

void BatchPlan::GaveBack(std::size_t index, int processes) {
  Input& input = inputs_[index];
  processes = std::clamp(processes, 0, input.processes);
  input.processes -= processes;
  running_ -= processes;
  if (processes > 0) ready_held_ = false;
}

void BatchPlan::Finished(std::size_t index, bool wrote_images) {
  Input& input = inputs_[index];
  running_ -= input.processes;
  input.processes = 0;
  input.stage = Stage::kDone;
  input.open_for_offers = false;
  ready_held_ = false;
  if (wrote_images) written_.emplace_back(input.ready.names_key, index);
}

}  // namespace pagelark
