// The settings dialog as a real Qt window on the real settings hive.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <algorithm>

#include "app/settings_dialog.h"
#include "platform/posix/file_registry.h"
#include "platform/posix/posix_file_system.h"
#include "platform/qt/qt_window_system.h"
#include "tests/support/qt_helpers.h"
#include "tests/support/temp_dir.h"

namespace pagelark {
namespace {

using testing::ReadFile;
using testing::WhenRunning;

// The real window system, with the web pages it would open written down.
class RecordingQtWindows : public QtWindowSystem {
 public:
  // The title given here is the caption that the message box tests expect.
  RecordingQtWindows() : QtWindowSystem("pagelark") {}
  void OpenWebPage(const std::string& address) override { opened.push_back(address); }
  std::vector<std::string> opened;
};

// Answers every message box that opens, writing down what it said.
class MessageBoxAnswerer {
 public:
  // A box runs its own event loop inside the click that opened it, so the test's next line cannot
  // answer it. The timer fires within that loop. The answerer must exist before the click, or the
  // test would hang on the open box.
  MessageBoxAnswerer() {
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box != nullptr && box->isVisible()) {
          // Recorded before the click, which closes the box.
          shown.push_back(
              {box->windowTitle().toStdString(), box->text().toStdString(), box->icon()});
          box->button(QMessageBox::Ok)->click();
        }
      }
    });
    timer_.start();
  }
  struct Shown {
    std::string caption, text;
    QMessageBox::Icon icon;
  };
  std::vector<Shown> shown;

 private:
  QTimer timer_;
};

// The tests share one pattern: put a hive file in a temporary folder, run the dialog on it, and
// compare the file or the controls with what is expected.
class SettingsDialogTest : public ::testing::Test {
 protected:
  // One window system serves the whole suite, because Qt allows a single QApplication in a
  // process.
  static void SetUpTestSuite() {
    windows_ = new RecordingQtWindows();
    windows_->EnsureApplication();
  }
  // The values are the lines under the key's header, each with its own line end.
  void StoreHive(const std::string& values) {
    testing::MakeDirs(dir_ / "pagelark");
    testing::WriteFile(hive_,
                       "REGEDIT4\n\n[HKEY_CURRENT_USER\\SOFTWARE\\Morvantis\\Pagelark]\n" + values);
  }
  // Runs the dialog; body drives it once it is up, and must end it.
  std::optional<int> Run(std::function<void(QWidget*)> body) {
    // Registry, store and dialog are made anew for each run, so that two runs in one test share
    // only the hive file.
    FileRegistry registry(files_, hive_, "", {});
    SettingsStore store(registry, PathStyle::Posix);
    SettingsDialog dialog(*windows_, store, hive_, PathStyle::Posix);
    // Arranged before DoModal, which returns only when the dialog has ended. The body can use the
    // test's local variables by reference for the same reason.
    WhenRunning([&] {
      QWidget* window = testing::FindWindow(QString::fromUtf8("Pagelark の設定"));
      ASSERT_NE(window, nullptr);
      body(window);
    });
    return dialog.DoModal();
  }
  // Controls are found by object name, 1000 as "control-1000". The result is null if the control
  // is of another type than T.
  template <typename T>
  static T* Control(QWidget* window, int id) {
    return window->findChild<T*>(QStringLiteral("control-%1").arg(id));
  }
  // Push buttons and radio buttons both derive from QAbstractButton, so one helper clicks either.
  static void Click(QWidget* window, int id) {
    QTest::mouseClick(Control<QAbstractButton>(window, id), Qt::LeftButton);
  }

  static RecordingQtWindows* windows_;
  testing::TempDir dir_;
  // Built from dir_, which must stay declared before it: members are initialized in the order of
  // their declaration.
  std::string hive_ = dir_ / "pagelark/settings.reg";
  PosixFileSystem files_;
};
RecordingQtWindows* SettingsDialogTest::windows_ = nullptr;

TEST(ResolutionText, TheFieldsRule) {
  struct Case {
    const char* text;
    // nullopt where the text is refused: "0" and "  00 " are numbers, but a zero with a sign is
    // not. Numbers outside the int range stop at its ends. The lowest int is written as a
    // difference because 2147483648 does not fit an int.
    std::optional<int> value;
  } cases[] = {
      {"300", 300},
      {" \t300 \t", 300},
      {"-5", -5},
      {"+5", 5},
      {"0", 0},
      {"  00 ", 0},
      {"", std::nullopt},
      {"+0", std::nullopt},
      {"-0", std::nullopt},
      {"abc", std::nullopt},
      {"12abc", std::nullopt},
      {"1 2", std::nullopt},
      {"   ", std::nullopt},
      {"3000000000", 2147483647},
      {"-3000000000", -2147483647 - 1},
      // Only the first 31 characters count.
      {"300                              x", 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "cases[" << (&c - &cases[0]) << "]");
    EXPECT_EQ(ParseResolutionText(c.text), c.value) << '"' << c.text << '"';
  }
}

TEST_F(SettingsDialogTest, OpensWithTheStoredValues) {
  struct Case {
    const char* values;
    const char* resolution;
    // One less than the stored code: code 4 selects index 3. Codes outside 1 to 4 select nothing,
    // -1.
    int format_index;
    // False only for the stored "-", which means the input's own folder. An empty string is a
    // chosen folder with no text, so the field is enabled.
    bool specified;
    const char* folder;
  } cases[] = {
      {"\"DPI\"=dword:0000012c\n\"FORMAT\"=dword:00000002\n\"OUTPUT\"=\"-\"\n", "300", 1, false,
       ""},
      {"\"DPI\"=dword:00000048\n\"FORMAT\"=dword:00000004\n\"OUTPUT\"=\"/home/u/画像\"\n", "72", 3,
       true, "/home/u/画像"},
      {"\"DPI\"=dword:00000048\n\"FORMAT\"=dword:00000001\n\"OUTPUT\"=\"\"\n", "72", 0, true, ""},
      {"\"FORMAT\"=dword:00000000\n\"OUTPUT\"=\"-\"\n", "0", -1, false, ""},
      {"\"FORMAT\"=dword:00000005\n\"OUTPUT\"=\"-\"\n", "0", -1, false, ""},
      // The lowest 32-bit code: no format, and no overflow on the way.
      {"\"FORMAT\"=dword:80000000\n\"OUTPUT\"=\"-\"\n", "0", -1, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "cases[" << (&c - &cases[0]) << "]");
    StoreHive(c.values);
    Run([&](QWidget* window) {
      // dword values are hexadecimal: 0000012c is 300 and 00000048 is 72. A hive without DPI shows
      // "0".
      EXPECT_EQ(Control<QLineEdit>(window, 1000)->text().toStdString(), c.resolution);
      EXPECT_EQ(Control<QComboBox>(window, 1001)->currentIndex(), c.format_index);
      EXPECT_EQ(Control<QRadioButton>(window, 1004)->isChecked(), !c.specified);
      EXPECT_EQ(Control<QRadioButton>(window, 1005)->isChecked(), c.specified);
      EXPECT_EQ(Control<QLineEdit>(window, 1002)->text().toStdString(), c.folder);
      EXPECT_EQ(Control<QLineEdit>(window, 1002)->isEnabled(), c.specified);
      EXPECT_EQ(window->focusWidget(), Control<QLineEdit>(window, 1000));
      QTest::keyClick(window, Qt::Key_Escape);
    });
  }
}

// A store that cannot be read at all differs from one that lacks a value: here the resolution is
// 200, while a readable hive without DPI shows 0.
TEST_F(SettingsDialogTest, UnreadableStoreShowsTheConstructorsValues) {
  testing::MakeDirs(dir_ / "pagelark");
  testing::WriteFile(hive_, "not a hive");
  Run([&](QWidget* window) {
    EXPECT_EQ(Control<QLineEdit>(window, 1000)->text(), "200");
    EXPECT_EQ(Control<QComboBox>(window, 1001)->currentText(), "PNG");
    EXPECT_TRUE(Control<QRadioButton>(window, 1004)->isChecked());
    EXPECT_FALSE(Control<QLineEdit>(window, 1002)->isEnabled());
    Click(window, 2);
  });
  EXPECT_EQ(ReadFile(hive_), "not a hive") << "Cancel writes nothing";
}

TEST_F(SettingsDialogTest, OkStoresWhatTheControlsHold) {
  StoreHive("\"DPI\"=dword:00000001\n\"FORMAT\"=dword:00000001\n\"OUTPUT\"=\"-\"\n");
  EXPECT_EQ(Run([&](QWidget* window) {
              // The blanks are dropped before storing: 300 is expected as 0000012c. Index 3 in the
              // next line becomes code 4.
              Control<QLineEdit>(window, 1000)->setText("  300 ");
              Control<QComboBox>(window, 1001)->setCurrentIndex(3);
              // Comes before the typing because the stored "-" leaves the folder field disabled,
              // and a disabled field takes no keys.
              Click(window, 1005);
              EXPECT_TRUE(Control<QLineEdit>(window, 1002)->isEnabled());
              QTest::keyClicks(Control<QLineEdit>(window, 1002), "D:\\img");
              Click(window, 1);
            }),
            kIdOk);
  const std::string text = ReadFile(hive_);
  // A backslash is doubled in the hive file and once more in the C++ literal, so the four here
  // stand for the single one typed.
  EXPECT_THAT(text,
              ::testing::HasSubstr(
                  "\"DPI\"=dword:0000012c\n\"FORMAT\"=dword:00000004\n\"OUTPUT\"=\"D:\\\\img\"\n"))
      << text;
}

// A folder stored as bytes the locale cannot show (Shift_JIS "/画像" under
// UTF-8): the field shows stand-ins, and only an edit replaces the bytes.
TEST_F(SettingsDialogTest, OkKeepsTheStoredFolderBytesUnlessTheFieldWasEdited) {
  // hex(1) gives a string value by its bytes, the last being its ending zero. The same line serves
  // as input and as the expected output.
  const std::string stored = "\"OUTPUT\"=hex(1):2f,89,e6,91,9c,00\n";
  struct Case {
    const char* name;
    std::function<void(QWidget*)> act;
    std::string expected;
  } cases[] = {
      {"untouched", [](QWidget*) {}, stored},
      {"radio clicked away and back",
       [](QWidget* window) {
         // Disables the field and enables it again without touching its text, which must not count
         // as an edit.
         Click(window, 1004);
         Click(window, 1005);
       },
       stored},
      {"edited",
       [](QWidget* window) {
         // Typed keys are added to what the field holds, so the shown text has to go first.
         Control<QLineEdit>(window, 1002)->clear();
         QTest::keyClicks(Control<QLineEdit>(window, 1002), "/typed");
       },
       "\"OUTPUT\"=\"/typed\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "cases[" << (&c - &cases[0]) << "]");
    StoreHive("\"DPI\"=dword:00000048\n\"FORMAT\"=dword:00000003\n" + stored);
    Run([&](QWidget* window) {
      EXPECT_TRUE(Control<QRadioButton>(window, 1005)->isChecked()) << c.name;
      c.act(window);
      Click(window, 1);
    });
    const std::string hive = ReadFile(hive_);
    EXPECT_THAT(hive, ::testing::HasSubstr(c.expected)) << c.name << "\n" << hive;
    EXPECT_THAT(hive, ::testing::HasSubstr("\"FORMAT\"=dword:00000003\n")) << c.name;
  }
}

TEST_F(SettingsDialogTest, RadioButtonsSetTheFolderFieldAndAnEmptySpecifiedFolderIsStored) {
  StoreHive("\"DPI\"=dword:00000048\n\"FORMAT\"=dword:00000002\n\"OUTPUT\"=\"/img\"\n");
  Run([&](QWidget* window) {
    Click(window, 1004);
    EXPECT_FALSE(Control<QLineEdit>(window, 1002)->isEnabled());
    EXPECT_EQ(Control<QLineEdit>(window, 1002)->text(), "/img") << "the text stays";
    Click(window, 1005);
    EXPECT_TRUE(Control<QLineEdit>(window, 1002)->isEnabled());
    // Emptied with the second radio button still chosen, so OK must store an empty string and not
    // the "-" of the other choice.
    Control<QLineEdit>(window, 1002)->clear();
    Click(window, 1);
  });
  EXPECT_THAT(ReadFile(hive_), ::testing::HasSubstr("\"OUTPUT\"=\"\"\n"));

  // Same folder chosen: the field's text is not stored.
  Run([&](QWidget* window) {
    // This run starts from the hive the first one left, an empty chosen folder, so the field is
    // enabled. The text set here must be gone once the other radio button is clicked and OK stores
    // "-".
    Control<QLineEdit>(window, 1002)->setText("/not/stored");
    Click(window, 1004);
    Click(window, 1);
  });
  EXPECT_THAT(ReadFile(hive_), ::testing::HasSubstr("\"OUTPUT\"=\"-\"\n"));
}

TEST_F(SettingsDialogTest, RefusedResolutionShowsOneMessageAndKeepsTheDialogOpen) {
  StoreHive("\"DPI\"=dword:00000048\n\"FORMAT\"=dword:00000002\n\"OUTPUT\"=\"-\"\n");
  const std::string before = ReadFile(hive_);
  // Each text gets a new answerer and a new dialog, so a count of 1 means one message for that one
  // click.
  for (const char* refused : {"abc", "12abc", "+0", ""}) {
    MessageBoxAnswerer answerer;
    Run([&](QWidget* window) {
      auto* field = Control<QLineEdit>(window, 1000);
      field->setText(refused);
      Click(window, 1);
      // The click returns only after the timer has answered the box, so the record is complete
      // here.
      ASSERT_EQ(answerer.shown.size(), 1u) << refused;
      EXPECT_EQ(answerer.shown[0].text, "整数を入力してください。");
      EXPECT_EQ(answerer.shown[0].caption, "pagelark");
      EXPECT_EQ(answerer.shown[0].icon, QMessageBox::Warning);
      EXPECT_TRUE(window->isVisible()) << "still open";
      EXPECT_EQ(window->focusWidget(), field);
      // The whole text is selected, so that typing replaces it. For the empty text both sides are
      // empty.
      EXPECT_EQ(field->selectedText(), field->text());
      // The refused OK left the dialog running; without this Cancel, DoModal would not return.
      Click(window, 2);
    });
  }
  EXPECT_EQ(ReadFile(hive_), before) << "nothing stored";
}

TEST_F(SettingsDialogTest, BrowseInBothStates) {
  StoreHive("\"DPI\"=dword:00000048\n\"FORMAT\"=dword:00000002\n\"OUTPUT\"=\"-\"\n");
  testing::MakeDirs(dir_ / "picked");
  testing::MakeDirs(dir_ / "typed");
  // Answers the folder browser: writes down where it started, then picks.
  auto answer = [&](std::string* started_in, const std::string& pick) {
    // Started before the click on the browse button, since that click does not return while the
    // browser is open. The lambda copies pick and the pointer because it runs after this function
    // has returned; the string pointed to must outlive it, so it is declared outside the run.
    QTimer::singleShot(50, [=] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* browser = qobject_cast<QFileDialog*>(widget);
        if (browser == nullptr || !browser->isVisible()) continue;
        EXPECT_EQ(browser->windowTitle(), QString::fromUtf8("出力先を選択..."));
        EXPECT_EQ(browser->fileMode(), QFileDialog::Directory);
        *started_in = browser->directory().absolutePath().toStdString();
        // An empty pick stands for cancelling.
        if (pick.empty()) {
          browser->reject();
        } else {
          browser->setDirectory(QString::fromStdString(pick));
          // accept is protected in QFileDialog but public in QDialog; being virtual, the file
          // dialog's version still runs.
          static_cast<QDialog*>(browser)->accept();  // QFileDialog's own, through QDialog
        }
      }
    });
  };
  std::string started_in;
  Run([&](QWidget* window) {
    // Same folder chosen: nothing pre-selected; confirming a folder chooses it.
    answer(&started_in, dir_ / "picked");
    Click(window, 1006);
    // The stored "-" had the other radio button chosen, so this shows that picking a folder
    // changes the choice as well as the text.
    EXPECT_TRUE(Control<QRadioButton>(window, 1005)->isChecked());
    EXPECT_TRUE(Control<QLineEdit>(window, 1002)->isEnabled());
    EXPECT_EQ(Control<QLineEdit>(window, 1002)->text().toStdString(), dir_ / "picked");
    // A typed folder is where the browser starts; cancelling changes nothing.
    Control<QLineEdit>(window, 1002)->setText(QString::fromStdString(dir_ / "typed"));
    answer(&started_in, "");
    Click(window, 1006);
    EXPECT_EQ(started_in, dir_ / "typed");
    EXPECT_EQ(Control<QLineEdit>(window, 1002)->text().toStdString(), dir_ / "typed");
    // Cancel drops the picked and the typed folder, so the hive must still hold "-".
    Click(window, 2);
  });
  EXPECT_THAT(ReadFile(hive_), ::testing::HasSubstr("\"OUTPUT\"=\"-\"\n")) << "cancelled";
}

TEST_F(SettingsDialogTest, CancelAfterChangesKeepsTheStore) {
  StoreHive("\"DPI\"=dword:00000048\n\"FORMAT\"=dword:00000002\n\"OUTPUT\"=\"-\"\n");
  const std::string before = ReadFile(hive_);
  EXPECT_EQ(Run([&](QWidget* window) {
              Control<QLineEdit>(window, 1000)->setText("600");
              Click(window, 1005);
              // Escape must do what the Cancel button does: return kIdCancel and drop both
              // changes.
              QTest::keyClick(window, Qt::Key_Escape);
            }),
            kIdCancel);
  EXPECT_EQ(ReadFile(hive_), before);
}

TEST_F(SettingsDialogTest, FolderLongerThanAPathIsRefusedWithAMessage) {
  StoreHive("\"DPI\"=dword:00000048\n\"FORMAT\"=dword:00000002\n\"OUTPUT\"=\"-\"\n");
  const std::string before = ReadFile(hive_);
  MessageBoxAnswerer answerer;
  Run([&](QWidget* window) {
    Click(window, 1005);
    // One character over the limit that the message names. The same dialog then takes 4095, so
    // both sides of the limit are tested.
    Control<QLineEdit>(window, 1002)->setText(QString(4096, 'a'));
    Click(window, 1);
    ASSERT_EQ(answerer.shown.size(), 1u);
    EXPECT_THAT(answerer.shown[0].text, ::testing::HasSubstr("4095"));
    EXPECT_TRUE(window->isVisible());
    // The focus goes to the folder field, the one to be corrected, not to the button that was
    // clicked.
    EXPECT_EQ(window->focusWidget(), Control<QLineEdit>(window, 1002));
    Control<QLineEdit>(window, 1002)->setText(QString(4095, 'a'));
    Click(window, 1);
  });
  EXPECT_THAT(ReadFile(hive_), ::testing::HasSubstr(std::string(4095, 'a')));
}

TEST_F(SettingsDialogTest, WebButtonsOpenTheirPagesAndTheDialogStaysOpen) {
  StoreHive("\"OUTPUT\"=\"-\"\n");
  // The list belongs to the window system the whole suite shares, so pages opened by an earlier
  // test must go first.
  windows_->opened.clear();
  Run([&](QWidget* window) {
    Click(window, 1003);
    Click(window, 1007);
    EXPECT_TRUE(window->isVisible());
    Click(window, 2);
  });
  EXPECT_EQ(windows_->opened,
            (std::vector<std::string>{PAGELARK_GHOSTSCRIPT_HOME_PAGE, PAGELARK_MAKER_WEB_PAGE}));
}

// Tab and Shift+Tab from every control that can take the focus, radio
// buttons (no tab stop, focused by a click) among them, go to the next and
// the previous tab stop in template order, wrapping around.
TEST_F(SettingsDialogTest, TabAndShiftTabFollowTheTemplateFromEveryControl) {
  StoreHive("\"DPI\"=dword:00000048\n\"FORMAT\"=dword:00000002\n\"OUTPUT\"=\"/img\"\n");
  // The expected order is worked out from the template itself, so moving a control there moves the
  // expectation with it.
  const DialogTemplate& t = SettingsTemplate();
  std::vector<int> order, tab_stops;
  for (const ControlTemplate& control : t.controls) {
    // Static controls take no focus. The radio buttons stay in order though they are no tab stops,
    // because their place decides where Tab leads from them.
    if (control.control_class == ControlClass::kStatic) continue;
    order.push_back(control.id);
    if (control.style & style::kTabStop) tab_stops.push_back(control.id);
  }
  auto position = [&](int id) { return std::find(order.begin(), order.end(), id) - order.begin(); };
  // Walks from the control in the key's direction to the first tab stop. From 1004 at position 2,
  // Tab passes 1005 and reaches 1002, while Shift+Tab reaches 1001 at once.
  auto next_tab_stop = [&](int id, int step) {
    for (long p = position(id) + step;; p += step) {
      // Adding the size before the remainder keeps the index in range at both ends. With 10
      // controls, Shift+Tab from position 0 gives p = -1 and index 9, and Tab from position 9
      // gives p = 10 and index 0.
      const int candidate = order[(p + order.size()) % order.size()];
      if (std::find(tab_stops.begin(), tab_stops.end(), candidate) != tab_stops.end()) {
        return candidate;
      }
    }
  };
  Run([&](QWidget* window) {
    // The hive stores a folder for this reason: with "-" the field would be disabled and could not
    // take the focus.
    EXPECT_TRUE(Control<QLineEdit>(window, 1002)->isEnabled());
    // Key focus needs an active window, so the test waits for that before the first key.
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    for (int id : order) {
      for (const auto& [key, step] : {std::pair{Qt::Key_Tab, 1}, std::pair{Qt::Key_Backtab, -1}}) {
        // Focus is given as by a mouse click, the way a radio button gets it. The next check makes
        // sure that the key starts from this control.
        Control<QWidget>(window, id)->setFocus(Qt::MouseFocusReason);
        EXPECT_EQ(window->focusWidget(), Control<QWidget>(window, id)) << id;
        QTest::keyClick(window->focusWidget(), key);
        EXPECT_EQ(window->focusWidget(), Control<QWidget>(window, next_tab_stop(id, step)))
            << "from " << id << (step > 0 ? " Tab" : " Shift+Tab") << " reached "
            << window->focusWidget()->objectName().toStdString();
      }
    }
    Click(window, 2);
  });
}

TEST_F(SettingsDialogTest, WindowLooksAsTheTemplateSays) {
  StoreHive("\"DPI\"=dword:0000012c\n\"FORMAT\"=dword:00000004\n\"OUTPUT\"=\"/home/u/画像\"\n");
  Run([&](QWidget* window) {
    // The template has no kSysMenu, hence neither a close button nor a system menu; kCaption gives
    // the title and kExAppWindow the taskbar entry.
    EXPECT_FALSE(window->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowSystemMenuHint);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowTitleHint);
    EXPECT_EQ(window->windowFlags() & Qt::WindowType_Mask, Qt::Window) << "a taskbar entry";
    EXPECT_FALSE(window->windowIcon().isNull());
    EXPECT_EQ(window->windowIcon().availableSizes().size(), 2);
    // Tab order is the template's order.
    std::vector<QWidget*> order;
    QWidget* widget = Control<QWidget>(window, 1000);
    // Follows Qt's focus chain from the first field and passes over widgets without strong focus.
    // The radio buttons are therefore missing from the 8 expected ids, which are the template's
    // tab stops in order.
    for (int i = 0; i < 8; ++i, widget = widget->nextInFocusChain()) {
      while (widget->focusPolicy() != Qt::StrongFocus) widget = widget->nextInFocusChain();
      order.push_back(widget);
    }
    const int expected[] = {1000, 1001, 1002, 1006, 1, 2, 1003, 1007};
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(order[i], Control<QWidget>(window, expected[i])) << i;
    }
    testing::SaveScreenshot(window, "settings-dialog");
    Click(window, 2);
  });
}

}  // namespace
}  // namespace pagelark
