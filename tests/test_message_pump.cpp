/*
 * Checks that pumping dispatches pending messages in order and stops at the first held-back one,
 * which stays queued with everything behind it. The hold rule is tested alone on a table; the
 * other tests fill a FilledQueue, pump it and compare what was dispatched with what remains.
 */
#include "core/message_pump.h"

#include <gtest/gtest.h>

#include "tests/support/recording_ui.h"

namespace pagelark {
namespace {

using testing::FilledQueue;

constexpr std::uint32_t kPaint = QueuedMessage::kPaint;
constexpr std::uint32_t kKeyDown = 0x0100;

TEST(MessagePump, HeldBackMessages) {
  struct Case {
    // The key-down row carries the close value to show that wparam counts only with kSysCommand.
    QueuedMessage message;
    bool held;
  } cases[] = {
      {{QueuedMessage::kDestroy, 0}, true},
      {{QueuedMessage::kQuit, 0}, true},
      {{QueuedMessage::kSysCommand, QueuedMessage::kScClose}, true},
      // The low four bits of the command are not part of it.
      {{QueuedMessage::kSysCommand, QueuedMessage::kScClose | 0x000F}, true},
      {{QueuedMessage::kSysCommand, 0xF020 /* minimise */}, false},
      {{QueuedMessage::kSysCommand, 0xF070}, false},
      {{kPaint, 0}, false},
      {{kKeyDown, QueuedMessage::kScClose}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsHeldBack(c.message), c.held)
        << std::hex << c.message.message << " " << c.message.wparam;
  }
}

TEST(MessagePump, EmptyQueueReturnsAtOnce) {
  FilledQueue queue;
  PumpPendingMessages(queue);
  // The one peek that finds nothing ends the pump.
  EXPECT_EQ(queue.peeks, 1);
  EXPECT_TRUE(queue.dispatched.empty());
}

TEST(MessagePump, DispatchesEverythingUpToTheFirstHeldBackMessage) {
  FilledQueue queue;
  // The last paint would pass by itself, but must wait behind the quit.
  queue.queued = {{kPaint, 0}, {kKeyDown, 0x41}, {QueuedMessage::kQuit, 0}, {kPaint, 0}};
  PumpPendingMessages(queue);
  // Fatal on mismatch, because indexing [1] needs two entries.
  ASSERT_EQ(queue.dispatched.size(), 2u);
  EXPECT_EQ(queue.dispatched[1].wparam, 0x41u);
  ASSERT_EQ(queue.queued.size(), 2u);
  EXPECT_EQ(queue.queued.front().message, QueuedMessage::kQuit);

  // While it stays first, every later pump returns at once.
  PumpPendingMessages(queue);
  PumpPendingMessages(queue);
  EXPECT_EQ(queue.dispatched.size(), 2u);
  EXPECT_EQ(queue.queued.size(), 2u);
}

TEST(MessagePump, DispatchesAllWhenNothingIsHeldBack) {
  FilledQueue queue;
  // A system command other than close must not stop the pump.
  queue.queued = {{kPaint, 0}, {QueuedMessage::kSysCommand, 0xF020}, {kKeyDown, 0}};
  PumpPendingMessages(queue);
  EXPECT_EQ(queue.dispatched.size(), 3u);
  EXPECT_TRUE(queue.queued.empty());
}

}  // namespace
}  // namespace pagelark
