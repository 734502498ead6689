// What may run next in a batch, and with how many Ghostscripts: the batch's
// choices, kept apart from the threads, processes and display that carry
// them out (conversion_job.cpp). It is called on one thread and never waits.
//
// Inputs are made ready in input order, as far ahead as allowed; any ready
// input may start while earlier ones run, the largest file first, so that
// no input waits behind a long one and a long one does not run alone at the
// end. Two inputs whose images would have the same names never run at
// once: the later one waits, and is refused once the earlier one wrote
// images, as one run after another refuses it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pagelark {

struct PlanLimits {
  // Ghostscripts at once; 1 is one input after another, each made ready
  // only once the one before it is done, and never split.
  int runs = 1;
  // How many inputs may wait made ready, each holding its input open.
  std::size_t ready_ahead = 1;
  // Whether a PDF may run over page ranges beside its whole run.
  bool may_split = false;
  // Descriptors the batch may hold, and what each ready input and each
  // Ghostscript under way holds of them; room 0: no limit known.
  std::uint64_t descriptor_room = 0;
  int descriptors_per_input = 1;
  int descriptors_per_run = 1;
};

// What making an input ready found, when it is to run.
struct ReadyInput {
  std::int64_t size = 0;     // its file's, to start the largest first
  bool runs_as_pdf = false;  // by Ghostscript's own rule: it may be split
  std::string names_key;     // its images' names as the file system compares them
};

struct StartDecision {
  enum class Kind {
    kRun,              // start it with processes Ghostscripts held
    kRefuseSameNames,  // an earlier input wrote its images' names: not run
    kOffer,            // processes more Ghostscripts for a PDF under way, to share it out
  };
  Kind kind = Kind::kRun;
  std::size_t index = 0;
  int processes = 1;        // with kRun: its whole run, and ranges beside it
  std::size_t earlier = 0;  // with kRefuseSameNames
};

class BatchPlan {
 public:
  BatchPlan(std::size_t inputs, PlanLimits limits);

  // The next input to make ready, in input order, or none for now.
  std::optional<std::size_t> NextToMakeReady() const;
  // Made ready to run, or done without a run (nullopt: missing, refused).
  void MadeReady(std::size_t index, std::optional<ReadyInput> ready);
  // The system had no descriptor to make it ready with: it and those after
  // it wait until a run under way ends.
  void MakeReadyRefused() { ready_held_ = true; }

  // The next decision while there is room: the largest ready input that
  // may start; with none, a Ghostscript offered to the largest PDF under way
  // that may still be shared out. memory_allows: whether the memory
  // available leaves room for a run beside those under way (with none
  // under way, one always starts).
  std::optional<StartDecision> NextStart(bool memory_allows);
  // The input can take no more Ghostscripts than it holds.
  void OffersClosed(std::size_t index) { inputs_[index].open_for_offers = false; }
  // Whether it may still be offered more.
  bool OpenForOffers(std::size_t index) const { return inputs_[index].open_for_offers; }
  // The system refused a start (no thread, process or descriptor to be
  // had): no more Ghostscripts at once than are under way now, and the
  // input waits for one of them to end.
  void StartRefused(std::size_t index);
  // Whether the input's next refused start is its failure: it was refused
  // with nothing else under way, so waiting would wait for nothing.
  bool LastTry(std::size_t index) const { return inputs_[index].last_try; }
  // The input will not use this many of the Ghostscripts it holds.
  void GaveBack(std::size_t index, int processes);
  void Finished(std::size_t index, bool wrote_images);

  int running() const { return running_; }
  int runs() const { return limits_.runs; }
  // The first input, in input order, that is not done.
  std::size_t first_not_done() const;
  bool done() const { return first_not_done() == inputs_.size(); }
  bool Done(std::size_t index) const { return inputs_[index].stage == Stage::kDone; }

 private:
  enum class Stage { kUnseen, kWaiting, kRunning, kDone };
  struct Input {
    Stage stage = Stage::kUnseen;
    ReadyInput ready;
    int processes = 0;
    bool last_try = false;
    bool open_for_offers = false;
  };

  int ProcessesFor(const Input& input, int free, std::size_t others_ready) const;
  // Inputs holding their input open: waiting or running.
  std::size_t Held() const;
  // Ghostscripts the descriptors leave room for, beside the held inputs.
  int RunsTheDescriptorsAllow(std::size_t held) const;
  // Ghostscripts the descriptors allow at once, each with its input.
  int RunsBudget() const;

  PlanLimits limits_;
  std::vector<Input> inputs_;
  std::size_t made_ready_ = 0;
  bool ready_held_ = false;
  int running_ = 0;
  // The names each input wrote, and that input.
  std::vector<std::pair<std::string, std::size_t>> written_;
};

}  // namespace pagelark
