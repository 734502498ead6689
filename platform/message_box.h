// Message boxes without an owner window. Texts are UTF-8; the platform
// converts them where it shows them.
#pragma once

#include <optional>
#include <string>

namespace pagelark {

enum class MessageIcon { kNone, kError, kWarning, kInformation };

// Values of the button that ended a box.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // Shows the box with an OK button and returns when it is dismissed: the
  // button that ended it, nullopt when it was not seen (the display went
  // away while it was up).
  virtual std::optional<int> Show(const std::string& text, const std::string& caption,
                                  MessageIcon icon) = 0;
};

// Shows nothing and answers OK: for work whose failure is told another way
// (a run whose result is given up, a benchmark).
class NoMessageBoxes : public MessageBoxes {
 public:
  std::optional<int> Show(const std::string&, const std::string&, MessageIcon) override {
    return kIdOk;
  }
};

}  // namespace pagelark
