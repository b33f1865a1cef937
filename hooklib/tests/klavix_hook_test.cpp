// The hook library in this process: posting switch, one message per press
// and release with the event's own flags, auto-repeat, removal.
#include <gtest/gtest.h>

#include <thread>

#include "hook_harness.h"
#include "qxtest/qxtest.h"

using hooktest::HookMsg;
using hooktest::Key;
using hooktest::Library;
using hooktest::TailHook;
using hooktest::Target;

namespace {

class KlavixHook : public hooktest::KlavixTest {
protected:
    std::vector<HookMsg> Got() const { return hooktest::TestKeys(target.msgs); }
};

TEST_F(KlavixHook, PostingOffPostsNothingAndKeysGoOn) {
    ASSERT_TRUE(lib.install(target.hwnd()));
    ASSERT_TRUE(hooktest::InjectAndWait(tail, hooktest::Taps({VK_F13, VK_F14})));
    EXPECT_TRUE(Got().empty());
    // The library swallows nothing: the later hook saw all four events.
    EXPECT_EQ(tail.seen.size(), 4u);
}

TEST_F(KlavixHook, EveryPressAndReleaseGivesOneMessageWithItsFlags) {
    ASSERT_TRUE(lib.install(target.hwnd()));
    EXPECT_EQ(lib.setStatus(1), 1);
    const std::vector<Key> keys = {
        {VK_F13, false}, {VK_F13, true},       {VK_F15, false, true}, {VK_F15, true, true},
        {VK_F14, false}, {VK_F16, false},      {VK_F14, true},        {VK_F16, true},
    };
    ASSERT_TRUE(hooktest::InjectAndWait(tail, keys));
    std::vector<HookMsg> got = Got();
    ASSERT_EQ(got.size(), keys.size());
    for (size_t n = 0; n < keys.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(got[n].vk, keys[n].vk);
        // lParam is the event's low-level flags, unchanged.
        EXPECT_EQ(got[n].flags, tail.seen[n].flags);
        EXPECT_EQ((got[n].flags & LLKHF_UP) != 0, keys[n].up);
        EXPECT_NE(got[n].flags & LLKHF_INJECTED, 0u);
        EXPECT_EQ((got[n].flags & LLKHF_EXTENDED) != 0, keys[n].extended);
    }
}

TEST_F(KlavixHook, AutoRepeatGivesAStreamOfPressesThenOneRelease) {
    ASSERT_TRUE(lib.install(target.hwnd()));
    lib.setStatus(1);
    std::vector<Key> keys(6, Key{VK_F17, false});
    keys.push_back({VK_F17, true});
    ASSERT_TRUE(hooktest::InjectAndWait(tail, keys));
    std::vector<HookMsg> got = Got();
    ASSERT_EQ(got.size(), 7u);
    for (size_t n = 0; n < 6; ++n) EXPECT_EQ(got[n].flags & LLKHF_UP, 0u) << n;
    EXPECT_NE(got[6].flags & LLKHF_UP, 0u);
}

TEST_F(KlavixHook, SetHookStatusReturnsItsArgumentAndAnyNonzeroSwitchesOn) {
    for (int v : {0, 1, 5, -1, 0x7fffffff, 0}) EXPECT_EQ(lib.setStatus(v), v);
    ASSERT_TRUE(lib.install(target.hwnd()));
    EXPECT_EQ(lib.setStatus(5), 5);
    ASSERT_TRUE(hooktest::InjectAndWait(tail, hooktest::Taps({VK_F18})));
    EXPECT_EQ(Got().size(), 2u);
    // Off again: nothing more arrives.
    EXPECT_EQ(lib.setStatus(0), 0);
    ASSERT_TRUE(hooktest::InjectAndWait(tail, hooktest::Taps({VK_F18})));
    EXPECT_EQ(Got().size(), 2u);
}

TEST_F(KlavixHook, RemoveHookWithoutAHookReturnsOne) {
    EXPECT_EQ(lib.remove(), 1);
    EXPECT_EQ(lib.remove(), 1);
    EXPECT_EQ(lib.Shared().hook, 0u);
}

TEST_F(KlavixHook, NoMessagesAfterRemoval) {
    ASSERT_TRUE(lib.install(target.hwnd()));
    lib.setStatus(1);
    ASSERT_TRUE(hooktest::InjectAndWait(tail, hooktest::Taps({VK_F19})));
    ASSERT_EQ(Got().size(), 2u);
    EXPECT_EQ(lib.remove(), 1);
    // Posting still on, hook gone.
    ASSERT_TRUE(hooktest::InjectAndWait(tail, hooktest::Taps({VK_F19, VK_F20})));
    EXPECT_EQ(Got().size(), 2u);
    // A second removal is harmless.
    EXPECT_EQ(lib.remove(), 1);
}

TEST_F(KlavixHook, SharedSectionMirrorsTheInstallAndIsClearedOnRemoval) {
    Library::Words w = lib.Shared();
    EXPECT_EQ(w.hook, 0u);
    EXPECT_EQ(w.spare, 0u);
    ASSERT_TRUE(lib.install(target.hwnd()));
    w = lib.Shared();
    EXPECT_NE(w.hook, 0u);
    EXPECT_EQ(w.spare, 0u);
    EXPECT_EQ(w.target, static_cast<DWORD>(reinterpret_cast<UINT_PTR>(target.hwnd())));
    lib.remove();
    w = lib.Shared();
    EXPECT_EQ(w.hook, 0u);
    // The target stays until the next install.
    EXPECT_EQ(w.target, static_cast<DWORD>(reinterpret_cast<UINT_PTR>(target.hwnd())));
}

TEST_F(KlavixHook, ThreadsComingAndGoingDoNotLoseTheHook) {
    ASSERT_TRUE(lib.install(target.hwnd()));
    lib.setStatus(1);
    for (int n = 0; n < 4; ++n) std::thread([] { Sleep(5); }).join();
    ASSERT_TRUE(hooktest::InjectAndWait(tail, hooktest::Taps({VK_F21})));
    EXPECT_EQ(Got().size(), 2u);
    EXPECT_EQ(lib.remove(), 1);
    ASSERT_TRUE(hooktest::InjectAndWait(tail, hooktest::Taps({VK_F21})));
    EXPECT_EQ(Got().size(), 2u);
}

TEST_F(KlavixHook, ANewInstallRedirectsTheMessages) {
    Target second;
    ASSERT_TRUE(lib.install(target.hwnd()));
    lib.setStatus(1);
    ASSERT_TRUE(hooktest::InjectAndWait(tail, hooktest::Taps({VK_F22})));
    lib.remove();
    ASSERT_TRUE(lib.install(second.hwnd()));
    ASSERT_TRUE(hooktest::InjectAndWait(tail, hooktest::Taps({VK_F22})));
    EXPECT_EQ(Got().size(), 2u);
    EXPECT_EQ(TestKeys(second.msgs).size(), 2u);
}

}  // namespace
