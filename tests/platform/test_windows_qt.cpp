// The progress notice and the report dialog as real Qt widgets.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <chrono>
#include <filesystem>

#include "app/progress_window.h"
#include "app/report_dialog.h"
#include "app/window_batch_display.h"
#include "core/conversion_job.h"
#include "platform/qt/qt_translations.h"
#include "platform/qt/qt_window_system.h"
#include "tests/support/qt_helpers.h"
#include "tests/support/standin.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_host.h"

namespace pagelark {
namespace {

using testing::FindWindow;
using testing::SaveScreenshot;
using testing::WhenRunning;

// One window system serves the whole suite, because Qt allows a single application object per
// process. The tests therefore share its event queue, clipboard and top-level windows, and each
// has to close its windows and remove its event filters before the next one runs.
class QtWindows : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    windows_ = new QtWindowSystem("pagelark");
    windows_->EnsureApplication();
  }
  static QtWindowSystem* windows_;
};
QtWindowSystem* QtWindows::windows_ = nullptr;

// Rectangles are given by their edges: left, top, right, bottom. On the first desktop, (1920 -
// 300) / 2 is 810 and (1080 - 100) / 2 is 490. One pixel more each way gives 1621 / 2 and 981 / 2,
// which truncate to the same position.
TEST(CenteredPosition, HalvesTheDifferencesTruncatingTowardZero) {
  struct Case {
    Rect desktop, window;
    int x, y;
  } cases[] = {
      {{0, 0, 1920, 1080}, {0, 0, 300, 100}, 810, 490},
      {{0, 0, 1921, 1081}, {0, 0, 300, 100}, 810, 490},
      // Wider and taller than the desktop: -5 / 2 is -2, -7 / 2 is -3.
      {{0, 0, 100, 100}, {0, 0, 105, 107}, -2, -3},
      // The desktop's origin and the window's own position do not count.
      {{50, 50, 850, 650}, {400, 300, 600, 400}, 300, 250},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "cases[" << (&c - &cases[0]) << "]");
    const Point position = CenteredPosition(c.desktop, c.window);
    EXPECT_EQ(position.x, c.x);
    EXPECT_EQ(position.y, c.y);
  }
}

TEST_F(QtWindows, ProgressNoticeIsCentredTopmostAndIgnoresEveryClosingCommand) {
  ProgressWindow progress(*windows_);
  ASSERT_TRUE(progress.CreateOnDesktop());
  EXPECT_EQ(FindWindow(), nullptr) << "created hidden";
  progress.ShowWindow(true);
  auto pump = windows_->BeginBatch();
  pump->PumpPending();
  QWidget* window = FindWindow();
  ASSERT_NE(window, nullptr);

  EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const QRect frame = window->frameGeometry();
  EXPECT_EQ(frame.x(), (screen.width() - frame.width()) / 2);
  EXPECT_EQ(frame.y(), (screen.height() - frame.height()) / 2);

  // Enter, Esc, the space bar, the hidden buttons' commands and a close
  // request change nothing; nor does Tab bring the stop button into reach.
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape, Qt::Key_Tab, Qt::Key_Return,
                            Qt::Key_Space, Qt::Key_Enter}) {
    QTest::keyClick(window, key);
  }
  for (int id : {kIdOk, kIdCancel}) {
    auto* button = window->findChild<QPushButton*>(QStringLiteral("control-%1").arg(id));
    ASSERT_NE(button, nullptr) << id;
    EXPECT_FALSE(button->isVisible()) << id;
    button->click();
  }
  window->close();
  QCloseEvent close;
  QApplication::sendEvent(window, &close);
  pump->PumpPending();
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(progress.HasWindow());
  EXPECT_FALSE(progress.StopPressed()) << "only a click on the button stops the batch";

  pump.reset();
  progress.ShowWindow(false);
  EXPECT_FALSE(window->isVisible());
  progress.DestroyWindow();
  EXPECT_FALSE(progress.HasWindow());
  progress.ShowWindow(true);  // no window: no effect
  progress.DestroyWindow();
}

QPushButton* StopButton(QWidget* window) {
  return window->findChild<QPushButton*>(
      QStringLiteral("control-%1").arg(ProgressWindow::kStopButton));
}

// The bar and the line of counts under the notice's text, and the button
// that stops the batch: pressed once, it stays pressed and is disabled.
TEST_F(QtWindows, ProgressNoticeShowsHowFarTheBatchHasGotAndItsButtonStopsIt) {
  WindowBatchDisplay display(*windows_);
  display.ShowProgress();
  display.Pump();
  QWidget* window = FindWindow();
  ASSERT_NE(window, nullptr);
  auto* bar = window->findChild<QProgressBar*>();
  auto* counts =
      window->findChild<QLabel*>(QStringLiteral("control-%1").arg(ProgressWindow::kCounts));
  QPushButton* stop = StopButton(window);
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(counts, nullptr);
  ASSERT_NE(stop, nullptr);
  EXPECT_EQ(bar->value(), 0);
  EXPECT_TRUE(stop->isVisible());
  EXPECT_FALSE(stop->isDefault());
  EXPECT_EQ(stop->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(stop->text(), QString::fromUtf8("中止"));

  display.Progress({.inputs_done = 3,
                    .inputs = 10,
                    .pages_done = 120,
                    .pages_known = 352,
                    .per_mille = 341,
                    .seconds_left = 65});
  display.Pump();
  EXPECT_EQ(bar->value(), 341);
  EXPECT_EQ(counts->text(), QString::fromUtf8("3 / 10 ファイル　120 / 352 ページ　残り約 1 分"));
  EXPECT_FALSE(SaveScreenshot(window, "progress-window").empty());
  // The counts of a large batch fit their line too: nothing is cut off.
  display.Progress({.inputs_done = 120,
                    .inputs = 200,
                    .pages_done = 12000,
                    .pages_known = 35200,
                    .per_mille = 601,
                    .seconds_left = 95 * 60});
  EXPECT_EQ(counts->text(),
            QString::fromUtf8("120 / 200 ファイル　12000 / 35200 ページ　残り約 95 分"));
  EXPECT_LE(counts->fontMetrics().horizontalAdvance(counts->text()), counts->width());
  // Pressed and let go elsewhere, the button is not pressed, and takes no
  // focus that Enter or the space bar would press it by.
  QTest::mousePress(stop, Qt::LeftButton);
  QTest::mouseRelease(stop, Qt::LeftButton, {}, QPoint(-40, -40));
  QTest::keyClick(window, Qt::Key_Return);
  QTest::keyClick(window, Qt::Key_Space);
  display.Pump();
  EXPECT_FALSE(display.StopRequested());

  QTest::mouseClick(stop, Qt::LeftButton);
  EXPECT_TRUE(display.StopRequested());
  EXPECT_FALSE(stop->isEnabled()) << "a second press does nothing";
  QTest::mouseClick(stop, Qt::LeftButton);
  QTest::keyClick(window, Qt::Key_Return);
  display.Pump();
  EXPECT_TRUE(display.StopRequested());
  EXPECT_TRUE(window->isVisible()) << "only the batch removes the notice";
  EXPECT_FALSE(SaveScreenshot(window, "progress-window-stopped").empty());
  display.HideProgress();
  EXPECT_EQ(FindWindow(), nullptr);
}

// A report with lines far longer than the field and many of them.
std::string LongReport() {
  std::string report;
  // Sixty rounds of two lines each give 120 lines, enough to scroll down, and the 200 dashes are
  // wide enough to scroll sideways when lines do not wrap.
  for (int line = 1; line <= 60; ++line) {
    report += "/home/u/in/file" + std::to_string(line) +
              ".pdf の変換中にエラーメッセージが出力されました\r\n" + std::string(200, '-') +
              "\r\n";
  }
  return report;
}

// What the field shows: one break per "\r\n".
QString Displayed(const std::string& report) {
  QString text = QString::fromUtf8(report.c_str());
  // The field's plain text separates lines with "\n" alone, so the report has to be converted
  // before the two can be compared.
  text.replace("\r\n", "\n");
  return text;
}

TEST_F(QtWindows, ReportShowsALongReportUnwrappedReadOnlyAndSelectable) {
  ReportDialog report(*windows_);
  report.ReportText = LongReport();
  bool checked = false;
  // DoModal blocks until the dialog ends, so the checks are set up beforehand and run from inside
  // its event loop. Their last step presses the button that ends the dialog.
  WhenRunning([&] {
    QWidget* window = FindWindow(QString::fromUtf8("Pagelark - 変換中にエラーが発生しました"));
    ASSERT_NE(window, nullptr);
    auto* field = window->findChild<QPlainTextEdit*>();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->toPlainText(), Displayed(report.ReportText));
    EXPECT_TRUE(field->isReadOnly());
    EXPECT_EQ(field->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_GT(field->horizontalScrollBar()->maximum(), 0) << "scrolls sideways";
    EXPECT_GT(field->verticalScrollBar()->maximum(), 0);
    SaveScreenshot(window, "report-dialog");
    // Typing changes nothing; selecting and copying works.
    field->setFocus();
    // Neither typed letters nor Delete may alter the text, although the field accepts the focus
    // and the keys for selecting and copying.
    QTest::keyClicks(field, "typed");
    QTest::keyClick(field, Qt::Key_Delete);
    EXPECT_EQ(field->toPlainText(), Displayed(report.ReportText));
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
    // Ctrl+A selected from the start of the report, so the copy begins with its first 15
    // characters, exactly "/home/u/in/file". The rest is not compared.
    EXPECT_EQ(QApplication::clipboard()->text().left(15), QStringLiteral("/home/u/in/file"));
    auto* ok = qobject_cast<QPushButton*>(QApplication::focusWidget());
    EXPECT_EQ(ok, nullptr) << "focus is in the field now";
    // Without this flag the test could pass even if the checks never ran or stopped at a failed
    // assertion.
    checked = true;
    QTest::keyClick(window->findChildren<QPushButton*>().front(), Qt::Key_Return);
  });
  const std::string before = report.ReportText;
  EXPECT_EQ(report.DoModal(), kIdOk);
  EXPECT_TRUE(checked);
  // Showing the report must not write the field's converted text back, or "\r\n" would come back
  // as "\n".
  EXPECT_EQ(report.ReportText, before);
}

// All three ways end the dialog and leave the text alone; they differ in the result. Only Enter on
// the default button gives kIdOk, while Esc and the close box give kIdCancel.
TEST_F(QtWindows, ReportEndsWithEnterEscAndTheCloseBoxAlike) {
  struct Case {
    const char* how;
    std::function<void(QWidget*)> end;
    int result;
  } cases[] = {
      {"Enter on the default button", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); },
       kIdOk},
      {"Esc", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); }, kIdCancel},
      {"close box", [](QWidget* w) { w->close(); }, kIdCancel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "cases[" << (&c - &cases[0]) << "]");
    ReportDialog report(*windows_);
    // "\r\r\n" is a sequence that a text field may normalise, so it would show up if the text were
    // read back from the field.
    report.ReportText =
        "a.pdf の変換中に警告メッセージが出力されました\r\n"
        "warning\r\r\nline\r\n";
    const std::string before = report.ReportText;
    WhenRunning([&] {
      QWidget* window = FindWindow();
      ASSERT_NE(window, nullptr);
      // The window's own focusWidget() is asked, which names the child that has or would get the
      // focus even if the window is not the active one.
      auto* ok = qobject_cast<QPushButton*>(window->focusWidget());
      ASSERT_NE(ok, nullptr) << "the first tab stop, OK, has the focus";
      EXPECT_EQ(ok->text(), "OK");
      c.end(window);
    });
    EXPECT_EQ(report.DoModal(), c.result) << c.how;
    EXPECT_EQ(report.ReportText, before) << c.how;
    // Each round must leave no window behind, since the next one looks for whatever window is
    // open.
    EXPECT_EQ(FindWindow(), nullptr) << c.how;
  }
}

// Counts the quit requests that our queue lets through (filters run
// last-installed first) and keeps them from the test's own loop.
struct QuitCounter : QObject {
  // Returning true stops a Quit event here, so the application never acts on it; other events pass
  // on unchanged.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Quit) ++quits;
    return event->type() == QEvent::Quit;
  }
  int quits = 0;
};

TEST_F(QtWindows, BatchPumpHoldsCloseAndQuitRequestsUntilItEnds) {
  QuitCounter seen;
  // Installed before the batch begins: a filter added later would run first and count the request
  // before any filter of the pump could hold it.
  qApp->installEventFilter(&seen);
  QWidget window;
  window.show();
  {
    auto pump = windows_->BeginBatch();
    // Both requests are posted, not sent, so they wait in the queue that the pump works through.
    QCoreApplication::postEvent(qApp, new QEvent(QEvent::Quit));
    QCoreApplication::postEvent(&window, new QCloseEvent());
    bool timer_ran = false;
    // Unlike the Win32 pump, which stops at a held message, this one must go on to ordinary events
    // while the requests wait.
    QTimer::singleShot(0, [&] { timer_ran = true; });
    pump->PumpPending();
    // The second pump shows that a held request is not merely put off until the next call.
    pump->PumpPending();
    EXPECT_TRUE(timer_ran) << "ordinary events are dispatched";
    EXPECT_EQ(seen.quits, 0);
    EXPECT_TRUE(window.isVisible());
  }
  // The pump was destroyed with the block above, which releases both requests; this call delivers
  // them. The plain widget accepts its close event and disappears.
  QCoreApplication::processEvents();
  EXPECT_EQ(seen.quits, 1);
  EXPECT_FALSE(window.isVisible());
  qApp->removeEventFilter(&seen);
}

// A whole batch on Qt: the notice while it runs, then the report, which
// its close box ends (requests held during the conversions do not hold it).
TEST_F(QtWindows, BatchShowsTheNoticeThenAReportThatItsCloseBoxEnds) {
  testing::TempDir dir;
  testing::TestHost host(dir.path());
  testing::InstallStandIn(dir / "gs");
  // The sleep keeps the conversion running long enough for the poll to see the notice. The line on
  // standard error gives the report something to show, yet the batch still counts as succeeded.
  testing::WriteFile(dir / "a.pdf", "#!fake-gs\nsleep 1200\nstderr a warning\\n\npages 1\n");
  ConversionJob job;
  ParseCommandLine(job.Options, {dir / "a.pdf"}, {PathStyle::Posix, dir.path()});
  job.Folders = {dir / "gs/bin/gs", dir.path(), "/usr/share/fonts", {}};
  bool saw_notice = false, saw_report = false;
  // ConvertAll does not return until the report is closed, so a timer has to do the watching. It
  // fires whenever events are processed, first in the batch's pump and then in the report's own
  // loop.
  QTimer poll;
  poll.setInterval(20);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (FindWindow(QString()) != nullptr && FindWindow(QString())->windowTitle().isEmpty()) {
      saw_notice = true;  // the notice has no caption
    }
    QWidget* report = FindWindow(QString::fromUtf8("Pagelark - 変換中にエラーが発生しました"));
    if (report != nullptr) {
      saw_report = true;
      // If the report were not closed here, ConvertAll would keep waiting in it.
      report->close();
    }
  });
  poll.start();
  WindowBatchDisplay display(*windows_);
  const BatchServices services =
      host.Batch(dir.path(), CodePage::kUtf8, "", &windows_->message_boxes());
  EXPECT_TRUE(ConvertAll(job, services, display).succeeded);
  EXPECT_TRUE(saw_notice);
  EXPECT_TRUE(saw_report);
}

// Runs on several cores: the notice is pumped while any child runs, and a
// close request to it and a quit request wait until the conversions end.
TEST_F(QtWindows, AParallelBatchPumpsTheNoticeAndHoldsCloseAndQuitRequests) {
  testing::TempDir dir;
  testing::TestHost host(dir.path());
  testing::InstallStandIn(dir / "gs");
  ConversionJob job;
  // Three jobs for three inputs, so that the children can all run side by side.
  std::vector<std::string> arguments = {"-JOBS", "3"};
  for (const char* name : {"a.pdf", "b.pdf", "c.pdf"}) {
    testing::WriteFile(dir / name, "#!fake-gs\nsleep 1600\npages 1\n");
    arguments.push_back(dir / name);
  }
  ParseCommandLine(job.Options, arguments, {PathStyle::Posix, dir.path()});
  ASSERT_EQ(job.Options.Jobs, 3);
  job.Folders = {dir / "gs/bin/gs", dir.path(), "/usr/share/fonts", {}};
  QuitCounter seen;
  qApp->installEventFilter(&seen);
  // quits_during starts at -1, so the check for 0 fails if the second tick never comes.
  int ticks = 0, quits_during = -1;
  bool notice_stayed = false;
  // Each pump of the batch (at most 500 ms apart) runs the timer once.
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    ++ticks;
    QWidget* notice = FindWindow();
    // The first tick makes both requests, and the second looks at their effect after the pump has
    // had the chance to deliver them.
    if (ticks == 1 && notice != nullptr) {
      notice->close();
      QCoreApplication::postEvent(qApp, new QEvent(QEvent::Quit));
    }
    if (ticks == 2) {
      notice_stayed = FindWindow() != nullptr;
      quits_during = seen.quits;
    }
  });
  poll.start();
  WindowBatchDisplay display(*windows_);
  const BatchServices services =
      host.Batch(dir.path(), CodePage::kUtf8, "", &windows_->message_boxes());
  EXPECT_TRUE(ConvertAll(job, services, display).succeeded);
  // Stopped before the final processEvents, because a tick after the batch would count as if the
  // children were still running.
  poll.stop();
  QCoreApplication::processEvents();
  qApp->removeEventFilter(&seen);
  // With pumps at most 500 ms apart, children that sleep for 1600 ms leave room for three ticks.
  EXPECT_GE(ticks, 3) << "the queue was pumped while the children ran";
  EXPECT_TRUE(notice_stayed) << "the close request was held";
  EXPECT_EQ(quits_during, 0) << "the quit request was held";
  EXPECT_EQ(seen.quits, 1) << "and delivered after the batch";
  // An image for every input shows that neither request cut a conversion short.
  for (const char* image : {"a_001.jpg", "b_001.jpg", "c_001.jpg"}) {
    EXPECT_TRUE(testing::Exists(dir / image)) << image;
  }
}

}  // namespace
}  // namespace pagelark

namespace pagelark {
namespace {

// What Qt itself writes: the folder browser's labels and buttons, a text
// field's context menu and the standard buttons.
struct QtsOwnTexts {
  QString look_in, choose, undo, cancel;
};

// Collects the texts from widgets made during the call, so the translations to be tested must be
// installed beforehand. A text whose widget is not found stays empty and fails the caller's
// comparison.
QtsOwnTexts ReadQtsOwnTexts(QtWindowSystem& windows) {
  QtsOwnTexts texts;
  // BrowseForFolder blocks, so this runs from its event loop 50 ms later, reads the labels and
  // rejects the browser. The rejection is what makes the call return nothing.
  QTimer::singleShot(50, [&] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* browser = qobject_cast<QFileDialog*>(widget);
      if (browser == nullptr || !browser->isVisible()) continue;
      EXPECT_EQ(browser->windowTitle(), QString::fromUtf8("出力先を選択..."));
      if (auto* label = browser->findChild<QLabel*>(QStringLiteral("lookInLabel"))) {
        texts.look_in = label->text();
      }
      if (auto* buttons = browser->findChild<QDialogButtonBox*>()) {
        // The accepting button is looked up by its role; where there is none of that kind, the
        // first button stands in for it.
        texts.choose = buttons->button(QDialogButtonBox::Open) != nullptr
                           ? buttons->button(QDialogButtonBox::Open)->text()
                           : buttons->buttons().front()->text();
      }
      browser->reject();
    }
  });
  EXPECT_EQ(windows.BrowseForFolder("出力先を選択...", ""), std::nullopt);
  QLineEdit field;
  // The caller owns the menu that createStandardContextMenu returns. Its first action is Undo.
  std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
  texts.undo = menu->actions().front()->text();
  // The box is never shown; its buttons have their texts as soon as it is built.
  QMessageBox box(QMessageBox::Warning, "", "", QMessageBox::Ok | QMessageBox::Cancel);
  texts.cancel = box.button(QMessageBox::Cancel)->text();
  return texts;
}

// The program's window system loads them for the locale it starts in: a
// fresh process, since the application starts once.
TEST(QtWindowSystemStart, LoadsQtsOwnTextsForTheLocale) {
  // The "threadsafe" style starts the test program anew for the child, where a plain fork would
  // inherit an application already created by another test. LC_ALL must be set before the window
  // system exists, and _exit reports the outcome without running any exit handlers.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("LC_ALL", "ja_JP.UTF-8", 1);
        QtWindowSystem windows("pagelark");
        windows.EnsureApplication();
        const bool japanese = QCoreApplication::translate("QFileDialog", "Look in:") ==
                              QString::fromUtf8("アドレス:");
        _exit(japanese ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(QtWindows, QtsOwnTextsFollowTheLocale) {
  {
    // Lives only within this block, so the Japanese texts are gone before the English part begins.
    QtTranslations japanese(QLocale(QLocale::Japanese, QLocale::Japan));
    EXPECT_TRUE(japanese.loaded()) << "qt6-translations-l10n installed?";
    const QtsOwnTexts texts = ReadQtsOwnTexts(*windows_);
    EXPECT_EQ(texts.look_in, QString::fromUtf8("アドレス:"));
    EXPECT_EQ(texts.choose, QString::fromUtf8("選択(&C)"));
    // Only the beginning is compared, as a menu text may go on with a mnemonic and a shortcut.
    EXPECT_TRUE(texts.undo.startsWith(QString::fromUtf8("元に戻す"))) << texts.undo.toStdString();
    EXPECT_EQ(texts.cancel, QString::fromUtf8("キャンセル"));
  }
  // Without them (and under an English locale) Qt's own English remains.
  QtTranslations english(QLocale(QLocale::English, QLocale::UnitedStates));
  // Read from new widgets, because the earlier ones took their texts while Japanese was installed.
  const QtsOwnTexts texts = ReadQtsOwnTexts(*windows_);
  EXPECT_EQ(texts.look_in, QStringLiteral("Look in:"));
  EXPECT_EQ(texts.cancel, QStringLiteral("Cancel"));
}

}  // namespace
}  // namespace pagelark
