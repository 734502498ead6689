// What a batch shows while it runs and when it is over. The program's
// windows implement it; under QUIET the batch shows nothing at all.
#pragma once

#include <functional>
#include <string>

#include "core/batch_progress.h"

namespace pagelark {

class BatchDisplay {
 public:
  virtual ~BatchDisplay() = default;
  // The notice that conversion is under way.
  virtual void ShowProgress() = 0;
  // The input at index (from 0) of count is about to be converted; name is
  // the input as typed.
  virtual void StartingInput(int index, int count, const std::string& name) = 0;
  // Dispatches pending window messages, holding close and quit requests.
  virtual void Pump() = 0;
  // How far the batch has got; told a few times a second at most.
  virtual void Progress(const BatchProgress& /*progress*/) {}
  // Whether the user asked, since the notice was shown, for the batch to
  // stop; asked after every pump.
  virtual bool StopRequested() { return false; }
  // The notice goes away; close and quit requests held meanwhile go through.
  virtual void HideProgress() = 0;
  // Shows the report and returns when the user has closed it, or soon
  // after still_wanted (asked now and then while it is shown) says false.
  virtual void ShowReport(const std::string& report, const std::function<bool()>& still_wanted) = 0;
};

// Shows nothing: the display of a QUIET batch.
class NoBatchDisplay final : public BatchDisplay {
 public:
  void ShowProgress() override {}
  void StartingInput(int, int, const std::string&) override {}
  void Pump() override {}
  void HideProgress() override {}
  void ShowReport(const std::string&, const std::function<bool()>&) override {}
};

}  // namespace pagelark
