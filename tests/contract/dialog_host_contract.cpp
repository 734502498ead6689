// The cases of the DialogHost contract; the forms instantiate them.
#include "tests/contract/dialog_host_contract.h"

#include "platform/dialog_host.h"
#include "platform/dialog_template.h"

namespace pagelark::contract {
namespace {

using namespace style;

constexpr int kEdit = 10, kCheck = 11, kCombo = 12, kButton = 13, kBar = 14;

// A small dialog with a control of each kind the program's dialogs use.
const DialogTemplate kTemplate = {
    900,
    kPopup | kCaption | kSysMenu | kModalFrame | kSetFont,
    0,
    0,
    0,
    160,
    80,
    "contract",
    9,
    "ＭＳ Ｐゴシック",
    {
        {kEdit, ControlClass::kEdit, kChild | kVisible | kTabStop, 0, 5, 5, 60, 12, "72", {}},
        {kCheck,
         ControlClass::kButton,
         kChild | kVisible | kTabStop | kAutoRadioButton,
         0,
         5,
         20,
         60,
         10,
         "radio",
         {}},
        {kCombo,
         ControlClass::kComboBox,
         kChild | kVisible | kTabStop | kComboDropDownList,
         0,
         5,
         35,
         60,
         60,
         "",
         {"BMP", "JPEG", "PNG"}},
        {kButton,
         ControlClass::kButton,
         kChild | kVisible | kDisabled | kPushButton,
         0,
         80,
         5,
         40,
         14,
         "later",
         {}},
        {kBar, ControlClass::kProgressBar, kChild | kVisible, 0, 80, 25, 70, 8, "", {}},
        {1,
         ControlClass::kButton,
         kChild | kVisible | kTabStop | kDefPushButton,
         0,
         80,
         60,
         40,
         14,
         "OK",
         {}},
    },
};

// Records what the host calls, and acts as a test case tells it.
class Events : public DialogEvents {
 public:
  // Starts as an empty lambda and not as an empty std::function, because HandleInitDialog calls it
  // unconditionally and an empty one would throw.
  std::function<void()> on_init = [] {};
  int inits = 0;
  bool HandleInitDialog() override {
    ++inits;
    on_init();
    return true;
  }
  void HandleCommand(int) override {}
  std::string TerminalText() override { return "contract"; }
};

TEST_P(DialogHostContract, ControlsStartAsTheTemplateSaysAndKeepWhatTheyAreGiven) {
  Events events;
  std::unique_ptr<DialogHost> host = GetParam().windows().CreateDialogHost(kTemplate, events);
  ASSERT_NE(host, nullptr);
  ASSERT_TRUE(host->Create());
  EXPECT_EQ(events.inits, 1) << "init runs once, after the controls exist";
  EXPECT_TRUE(host->Exists());
  EXPECT_EQ(host->GetText(kEdit), "72");
  host->SetText(kEdit, "300");
  EXPECT_EQ(host->GetText(kEdit), "300");
  EXPECT_FALSE(host->IsEnabled(kButton));
  host->Enable(kButton, true);
  EXPECT_TRUE(host->IsEnabled(kButton));
  EXPECT_FALSE(host->IsChecked(kCheck));
  host->SetChecked(kCheck, true);
  EXPECT_TRUE(host->IsChecked(kCheck));
  struct Case {
    int index, selected;
  } cases[] = {{1, 1}, {2, 2}, {5, -1}, {-1, -1}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    host->SetSelection(kCombo, c.index);
    EXPECT_EQ(host->GetSelection(kCombo), c.selected) << "an index out of range selects none";
  }
  EXPECT_EQ(host->GetProgress(kBar), 0) << "a bar starts empty";
  struct Position {
    int set, shown;
  } positions[] = {
      {341, 341}, {kProgressRange, kProgressRange}, {1500, kProgressRange}, {-3, 0}, {999, 999}};
  for (const Position& p : positions) {
    SCOPED_TRACE(p.set);
    host->SetProgress(kBar, p.set);
    EXPECT_EQ(host->GetProgress(kBar), p.shown) << "out of range: the nearest end";
  }
  host->Destroy();
  EXPECT_FALSE(host->Exists());
}

TEST_P(DialogHostContract, AModalRunGivesWhatEndWasGiven) {
  Events events;
  std::unique_ptr<DialogHost> host = GetParam().windows().CreateDialogHost(kTemplate, events);
  ASSERT_NE(host, nullptr);
  // A raw pointer is captured because a unique_ptr cannot be copied into a std::function; host
  // stays the owner and outlives the run.
  DialogHost* running = host.get();
  // Ending from inside init means the run needs no user input, and the 7 must still reach
  // RunModal's result.
  events.on_init = [running] { running->End(7); };
  EXPECT_EQ(host->RunModal().result(), 7);
  EXPECT_EQ(events.inits, 1);
}

}  // namespace
}  // namespace pagelark::contract
