// The lock icons' decisions: what an event adds, what an add leaves, when the
// retry timer runs.
#include <gtest/gtest.h>

#include "lock_model.h"

namespace {

using namespace lockicons;

State Make(bool caps, bool num, bool scroll, bool capsShown, bool numShown, bool scrollShown) {
    State s;
    s.on[kCaps] = caps;
    s.on[kNum] = num;
    s.on[kScroll] = scroll;
    s.shown[kCaps] = capsShown;
    s.shown[kNum] = numShown;
    s.shown[kScroll] = scrollShown;
    return s;
}

TEST(LockIcons, WhatAnEventAdds) {
    const unsigned C = 1u << kCaps, N = 1u << kNum, S = 1u << kScroll;
    const struct {
        const char* name;
        Event event;
        State state;
        unsigned adds;
        bool retry;  // before the adds
    } cases[] = {
        {"create, all off", Event::Create, Make(false, false, false, false, false, false), 0, false},
        {"create, caps and scroll", Event::Create, Make(true, false, true, false, false, false), C | S, true},
        // A new notification area holds nothing: every lock that is on,
        // shown or not, and none that is off.
        {"new area", Event::TaskbarCreated, Make(true, true, false, true, true, false), C | N, false},
        {"new area, num only", Event::TaskbarCreated, Make(false, true, false, false, false, false), N, true},
        // A tick adds only what is missing.
        {"tick, num missing", Event::RetryTick, Make(true, true, true, true, false, true), N, true},
        {"tick, nothing missing", Event::RetryTick, Make(true, false, true, true, false, true), 0, false},
        {"tick, an off lock is never added", Event::RetryTick, Make(false, false, false, false, false, false), 0,
         false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IconsToAdd(c.event, c.state), c.adds) << c.name;
        EXPECT_EQ(NeedsRetry(c.state), c.retry) << c.name;
    }
}

TEST(LockIcons, AddsAndKeys) {
    State s;
    EXPECT_TRUE(TakeKey(s, kNum, true));
    EXPECT_TRUE(NeedsRetry(s));
    AfterAdd(s, kNum, false, false);  // a real failure
    EXPECT_FALSE(s.shown[kNum]);
    EXPECT_TRUE(NeedsRetry(s));
    AfterAdd(s, kNum, false, true);  // refused, but the icon is there
    EXPECT_TRUE(s.shown[kNum]);
    EXPECT_FALSE(NeedsRetry(s));
    AfterAdd(s, kNum, true, false);
    EXPECT_TRUE(s.shown[kNum]);
    // Off: removed, and nothing left to retry even though no add succeeded.
    EXPECT_TRUE(TakeKey(s, kCaps, true));
    EXPECT_TRUE(NeedsRetry(s));
    EXPECT_FALSE(TakeKey(s, kCaps, false));
    EXPECT_FALSE(s.shown[kCaps]);
    EXPECT_FALSE(NeedsRetry(s));
    EXPECT_FALSE(TakeKey(s, kNum, false));
    EXPECT_FALSE(s.shown[kNum]);
    EXPECT_EQ(IconsToAdd(Event::TaskbarCreated, s), 0u);
}

}  // namespace
