// Test helpers for the keyboard-hook library: a loaded copy with its entry
// points, a window that records WM_HOOK_KEY, a tail hook that tells when
// every other hook has seen an injected event, and a peer process.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "klavix.h"

#include <gtest/gtest.h>
#include <qxtest/qxtest.h>

namespace hooktest {

// The folder this build tree assembles the shipped files in, as a Windows
// path: dist/ in the 32-bit tree, the 64-bit test build's own copy there.
std::wstring DistDir();
// dist/ itself, whatever the tree: for checks that only read the files.
std::wstring ShippedDir();

// Keys the tests inject: F13 to F24 do nothing anywhere.
bool IsTestKey(DWORD vk);

class Library {
public:
    explicit Library(const std::wstring& path);
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    bool ok() const { return module_ && install && remove && setStatus; }
    HMODULE module() const { return module_; }

    struct Words {
        DWORD hook, spare, target;
    };
    // The shared section's three words as this process maps them.
    Words Shared() const;

    PFN_INSTALLHOOK install = nullptr;
    PFN_REMOVEHOOK remove = nullptr;
    PFN_SETHOOKSTATUS setStatus = nullptr;

private:
    HMODULE module_ = nullptr;
};

struct HookMsg {
    DWORD vk;
    DWORD flags;
};

// A message-only window recording every WM_HOOK_KEY it gets.
class Target {
public:
    Target();
    ~Target();
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;
    HWND hwnd() const { return hwnd_; }
    std::vector<HookMsg> msgs;

private:
    static LRESULT CALLBACK Proc(HWND, UINT, WPARAM, LPARAM);
    HWND hwnd_ = nullptr;
};

// A plain low-level hook of the test process, installed before any hook of
// the library. Hooks run newest first, so once this one has seen an event,
// every hook installed later (in any process) has handled it and their posts
// are queued.
class TailHook {
public:
    TailHook();
    ~TailHook();
    TailHook(const TailHook&) = delete;
    TailHook& operator=(const TailHook&) = delete;
    bool ok() const { return hook_ != nullptr; }
    // Events of test keys seen so far.
    std::vector<KBDLLHOOKSTRUCT> seen;

private:
    static LRESULT CALLBACK Proc(int, WPARAM, LPARAM);
    HHOOK hook_ = nullptr;
};

struct Key {
    BYTE vk;
    bool up;
    bool extended = false;
};

// Injects the events and pumps until the tail hook has seen all of them,
// then empties the message queue. False on a time-out.
bool InjectAndWait(TailHook& tail, const std::vector<Key>& keys, DWORD timeoutMs = 5000);
// Press and release of each key in turn.
std::vector<Key> Taps(std::initializer_list<BYTE> vks);

// The peer program: loads a library file (mode "load"), also switches its
// own posting off (mode "off") or also installs a hook on its own window with
// posting on (mode "hook") and counts the test keys it gets until told to
// stop.
class Peer {
public:
    Peer(const std::wstring& dll, const wchar_t* mode);
    ~Peer();
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;
    // True once the peer has done its part and waits.
    bool ready() const { return ready_; }
    // Tells the peer to stop; its exit code (its message count in mode
    // "hook"), or -1 when it did not end.
    int Stop();

private:
    PROCESS_INFORMATION pi_{};
    HANDLE readyEv_ = nullptr;
    HANDLE quitEv_ = nullptr;
    bool ready_ = false;
};

// The test keys among the messages, in order.
std::vector<HookMsg> TestKeys(const std::vector<HookMsg>& all);

// The test copy of Klavix.dll loaded, a tail hook installed before it and a
// window for it to post to; the hook is switched off and removed after each
// test.
class KlavixTest : public ::testing::Test {
protected:
    void SetUp() override {
        QX_REQUIRE_DISPLAY();
        ASSERT_TRUE(tail.ok());
        ASSERT_TRUE(lib.ok()) << "Klavix.dll beside the test did not load";
        ASSERT_NE(target.hwnd(), nullptr);
    }
    void TearDown() override {
        if (lib.ok()) {
            lib.setStatus(0);
            lib.remove();
        }
    }

    TailHook tail;  // before every other hook
    Library lib{qxtest::BesideProgram(L"Klavix.dll")};
    Target target;
};

}  // namespace hooktest
