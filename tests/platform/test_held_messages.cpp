/*
 * Checks which window messages are held back and how pumping stops at them, on an in-memory queue
 * that records each look and each dispatch. Messages leave the front of the queue and are
 * dispatched until it is empty or a held-back message stands first. That message stays in place,
 * and so does everything behind it.
 */
#include "platform/win32/held_messages.h"

#include <gtest/gtest.h>

#include "tests/support/recording_ui.h"

namespace pagelark::win32 {
namespace {

using FilledQueue = testing::FilledQueue<QueuedMessage>;

constexpr std::uint32_t kPaint = kWmPaint;
constexpr std::uint32_t kKeyDown = kWmKeyDown;

TEST(HeldMessages, HeldBackMessages) {
  struct Case {
    QueuedMessage message;
    bool held;
  } cases[] = {
      {{kWmDestroy, 0}, true},
      {{kWmQuit, 0}, true},
      {{kWmSysCommand, kScClose}, true},
      // The low four bits of the command are not part of it.
      {{kWmSysCommand, kScClose | 0x000F}, true},
      {{kWmSysCommand, 0xF020 /* minimise */}, false},
      {{kWmSysCommand, 0xF070}, false},
      {{kPaint, 0}, false},
      {{kKeyDown, kScClose}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "cases[" << (&c - &cases[0]) << "]");
    // The command value counts only with a system command: a key message carrying kScClose is not
    // held.
    EXPECT_EQ(IsHeldBack(c.message), c.held)
        << std::hex << c.message.message << " " << c.message.wparam;
  }
}

TEST(HeldMessages, EmptyQueueReturnsAtOnce) {
  FilledQueue queue;
  PumpPendingMessages(queue);
  // One look finds the queue empty, and no second one follows.
  EXPECT_EQ(queue.peeks, 1);
  EXPECT_TRUE(queue.dispatched.empty());
}

TEST(HeldMessages, DispatchesEverythingUpToTheFirstHeldBackMessage) {
  FilledQueue queue;
  // The paint and the key go out; the quit stops the pump, so the quit and the paint behind it
  // remain.
  queue.queued = {{kPaint, 0}, {kKeyDown, 0x41}, {kWmQuit, 0}, {kPaint, 0}};
  PumpPendingMessages(queue);
  ASSERT_EQ(queue.dispatched.size(), 2u);
  EXPECT_EQ(queue.dispatched[1].wparam, 0x41u);
  ASSERT_EQ(queue.queued.size(), 2u);
  EXPECT_EQ(queue.queued.front().message, kWmQuit);

  // While it stays first, every later pump returns at once.
  PumpPendingMessages(queue);
  PumpPendingMessages(queue);
  EXPECT_EQ(queue.dispatched.size(), 2u);
  EXPECT_EQ(queue.queued.size(), 2u);
}

TEST(HeldMessages, DispatchesAllWhenNothingIsHeldBack) {
  FilledQueue queue;
  queue.queued = {{kPaint, 0}, {kWmSysCommand, 0xF020}, {kKeyDown, 0}};
  PumpPendingMessages(queue);
  EXPECT_EQ(queue.dispatched.size(), 3u);
  EXPECT_TRUE(queue.queued.empty());
}

}  // namespace
}  // namespace pagelark::win32
