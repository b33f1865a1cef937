// The hook library across processes: a process that maps the same file later
// neither takes over nor breaks an earlier one's hook, and the Glimra.dll
// copy has a section of its own.
#include <gtest/gtest.h>

#include "hook_harness.h"
#include "qxtest/qxtest.h"

using hooktest::HookMsg;
using hooktest::Library;
using hooktest::Peer;
using hooktest::TailHook;
using hooktest::Target;

namespace {

size_t CountTestKeys(const std::vector<HookMsg>& all) { return hooktest::TestKeys(all).size(); }

DWORD Word(HWND h) { return static_cast<DWORD>(reinterpret_cast<UINT_PTR>(h)); }

class KlavixProcesses : public hooktest::KlavixTest {
protected:
    const std::wstring klavixPath = qxtest::BesideProgram(L"Klavix.dll");
    const std::wstring glimraPath = qxtest::BesideProgram(L"Glimra.dll");
};

// A later process that maps the file, and one that also switches its own
// posting off: ours stays on and our RemoveHook still removes our hook.
TEST_F(KlavixProcesses, ALaterLoaderResetsTheSharedWordButNotOurHookOrSwitch) {
    for (const wchar_t* mode : {L"load", L"off"}) {
        SCOPED_TRACE(qxtest::Narrow(mode));
        target.msgs.clear();
        ASSERT_TRUE(lib.install(target.hwnd()));
        lib.setStatus(1);
        ASSERT_NE(lib.Shared().hook, 0u);

        Peer peer(klavixPath, mode);
        ASSERT_TRUE(peer.ready());
        // The section really is shared: the peer's attach cleared the word.
        EXPECT_EQ(lib.Shared().hook, 0u);
        EXPECT_EQ(lib.Shared().target, Word(target.hwnd()));

        // Still posting, and RemoveHook still removes our hook.
        ASSERT_TRUE(hooktest::InjectAndWait(tail, hooktest::Taps({VK_F13})));
        EXPECT_EQ(CountTestKeys(target.msgs), 2u);
        EXPECT_EQ(lib.remove(), 1);
        ASSERT_TRUE(hooktest::InjectAndWait(tail, hooktest::Taps({VK_F13, VK_F14})));
        EXPECT_EQ(CountTestKeys(target.msgs), 2u);
        EXPECT_EQ(peer.Stop(), 0);
    }
}

TEST_F(KlavixProcesses, EachProcessKeepsItsOwnTargetAndHook) {
    ASSERT_TRUE(lib.install(target.hwnd()));
    lib.setStatus(1);

    Peer peer(klavixPath, L"hook");
    ASSERT_TRUE(peer.ready());
    // The mirror shows the last install: the peer's.
    Library::Words w = lib.Shared();
    EXPECT_NE(w.hook, 0u);
    EXPECT_NE(w.target, Word(target.hwnd()));

    ASSERT_TRUE(hooktest::InjectAndWait(tail, hooktest::Taps({VK_F15, VK_F16, VK_F17})));
    EXPECT_EQ(CountTestKeys(target.msgs), 6u);
    // Our removal leaves the peer's mirror entry alone.
    lib.remove();
    EXPECT_EQ(lib.Shared().hook, w.hook);
    ASSERT_TRUE(hooktest::InjectAndWait(tail, hooktest::Taps({VK_F18})));
    EXPECT_EQ(CountTestKeys(target.msgs), 6u);
    // The peer got every event once through its own hook: 6 + 2.
    EXPECT_EQ(peer.Stop(), 8);
    EXPECT_EQ(lib.Shared().hook, 0u);
}

TEST_F(KlavixProcesses, TheGlimraCopyHasItsOwnSection) {
    ASSERT_TRUE(lib.install(target.hwnd()));
    lib.setStatus(1);
    const DWORD hook = lib.Shared().hook;
    ASSERT_NE(hook, 0u);

    {
        // Another process mapping the copy leaves Klavix.dll's section alone.
        Peer peer(glimraPath, L"load");
        ASSERT_TRUE(peer.ready());
        EXPECT_EQ(lib.Shared().hook, hook);
        EXPECT_EQ(peer.Stop(), 0);
    }

    // In one process the two files are two modules with two sections.
    Library glimra(glimraPath);
    ASSERT_TRUE(glimra.ok());
    ASSERT_NE(glimra.module(), lib.module());
    Target second;
    EXPECT_EQ(glimra.Shared().hook, 0u);
    ASSERT_TRUE(glimra.install(second.hwnd()));
    EXPECT_EQ(glimra.setStatus(1), 1);
    EXPECT_EQ(glimra.Shared().target, Word(second.hwnd()));
    EXPECT_EQ(lib.Shared().target, Word(target.hwnd()));
    EXPECT_EQ(lib.Shared().hook, hook);

    ASSERT_TRUE(hooktest::InjectAndWait(tail, hooktest::Taps({VK_F19})));
    EXPECT_EQ(CountTestKeys(target.msgs), 2u);
    EXPECT_EQ(CountTestKeys(second.msgs), 2u);

    // Switching one copy off or removing it leaves the other working.
    lib.setStatus(0);
    ASSERT_TRUE(hooktest::InjectAndWait(tail, hooktest::Taps({VK_F20})));
    EXPECT_EQ(CountTestKeys(target.msgs), 2u);
    EXPECT_EQ(CountTestKeys(second.msgs), 4u);
    lib.remove();
    lib.setStatus(1);
    ASSERT_TRUE(hooktest::InjectAndWait(tail, hooktest::Taps({VK_F20})));
    EXPECT_EQ(CountTestKeys(target.msgs), 2u);
    EXPECT_EQ(CountTestKeys(second.msgs), 6u);
    glimra.setStatus(0);
    EXPECT_EQ(glimra.remove(), 1);
    EXPECT_EQ(glimra.Shared().hook, 0u);
}

}  // namespace
