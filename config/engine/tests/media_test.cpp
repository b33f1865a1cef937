// Media-player control: copies of a small program named like the players
// make the process search find them; windows of the players' classes in this
// process receive the posted keys.
#include "engine_fixture.h"

#include <engine/media.h>

#include <cstdio>

namespace {

// Tests the media-player commands through the recorded desktop and test windows. With no player
// process found, each command taps a media key. When stub copies run under player names,
// FindRunningPlayers returns a bit mask, and the commands switch to each player's shortcuts or
// post keys to a window of the player's class. CFakePlayers copies and starts the stubs,
// WaitForPlayers polls until the mask matches, and Posted reads back what the windows received.
// desk.Clear separates the phases so that each expectation sees only its own commands; K is a key
// line at time 0.
std::string K(BYTE vk, bool down) { return KeyLine(0, vk, down); }
// The lines of several key sequences one after the other.
Lines Cat(std::initializer_list<Lines> parts) {
    Lines out;
    for (const Lines& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
// A tap of each key in turn.
Lines Taps(std::initializer_list<BYTE> vks) {
    Lines out;
    for (BYTE vk : vks) {
        Lines tap = Tap(vk);
        out.insert(out.end(), tap.begin(), tap.end());
    }
    return out;
}

// Runs copies of the stub under the given file names while it lives.
class CFakePlayers {
public:
    explicit CFakePlayers(std::initializer_list<const wchar_t*> names) {
        for (const wchar_t* name : names) {
            std::wstring exe = dir_.file(name);
            // A name whose copy fails is skipped, so Running() counts fewer processes; tests that
            // need every copy assert the count.
            if (!CopyFileW(qxtest::BesideProgram(L"engine_player_stub.exe").c_str(), exe.c_str(), FALSE)) continue;
            STARTUPINFOW si = {};
            si.cb = sizeof si;
            PROCESS_INFORMATION pi = {};
            // CreateProcessW may write into the command-line buffer, so it gets a writable string,
            // and the quotes keep a temp path with spaces as one argument.
            std::wstring cmd = L"\"" + exe + L"\"";
            if (CreateProcessW(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                               &pi)) {
                // Only the process handle is kept, for terminating it later.
                CloseHandle(pi.hThread);
                procs_.push_back(pi.hProcess);
            }
        }
    }
    ~CFakePlayers() {
        for (HANDLE h : procs_) {
            // The stub would sleep a minute; ending it and waiting up to 5 s means the copies have
            // stopped before dir_ is destroyed after this body.
            TerminateProcess(h, 0);
            WaitForSingleObject(h, 5000);
            CloseHandle(h);
        }
    }
    size_t Running() const { return procs_.size(); }

private:
    qxtest::TempDir dir_;
    std::vector<HANDLE> procs_;
};

// Waits until the process search shows the mask.
bool WaitForPlayers(DWORD mask) {
    // 100 tries of 50 ms give the new processes about 5 s to appear; the match is exact, so an
    // extra bit fails too.
    for (int i = 0; i < 100; ++i) {
        if (FindRunningPlayers() == mask) return true;
        Sleep(50);
    }
    return false;
}

class MediaTest : public EngineTest {
protected:
    // A posted key as the player window sees it: message, key, lParam.
    static std::vector<std::string> Posted(HWND hwnd) {
        // Pumping first delivers the posted messages so they are recorded before the list is read.
        CTestWindows::Pump();
        std::vector<std::string> out;
        for (const SeenMessage& m : CTestWindows::Seen()) {
            if (m.hwnd != hwnd || (m.msg != WM_KEYDOWN && m.msg != WM_KEYUP)) continue;
            char b[64];
            // For example, a WM_KEYDOWN of F5 (0x74) with lParam 0x003F0001 becomes "down 74
            // 003F0001".
            std::snprintf(b, sizeof b, "%s %02X %08lX", m.msg == WM_KEYDOWN ? "down" : "up",
                          (unsigned)m.wParam, (unsigned long)m.lParam);
            out.push_back(b);
        }
        return out;
    }
};

TEST_F(MediaTest, NoKnownPlayerTapsTheMediaKeys) {
    ASSERT_EQ(FindRunningPlayers(), 0u);
    PlayerPlayPause();
    PlayerStop();
    PlayerPrevious();
    PlayerNext();
    // The four taps follow the call order: play/pause, stop, previous track, next track.
    EXPECT_EQ(desk.Input(), Taps({0xB3, 0xB2, 0xB1, 0xB0}));
}

TEST_F(MediaTest, ProcessNamesMatchAsSubstringsInAnyCase) {
    CFakePlayers players({L"mykugou.exe", L"ITUNES.EXE", L"notaplayer.exe"});
    // notaplayer.exe runs as well but must add no bit to the mask.
    ASSERT_EQ(players.Running(), 3u);
    EXPECT_TRUE(WaitForPlayers(PLAYER_KUGOU | PLAYER_ITUNES)) << FindRunningPlayers();
}

TEST_F(MediaTest, OnlyKuGou) {
    CFakePlayers players({L"KuGou.exe"});
    ASSERT_TRUE(WaitForPlayers(PLAYER_KUGOU));
    PlayerStop();
    // All() also covers calls other than input, so stop must cause nothing at all.
    EXPECT_TRUE(desk.All().empty()) << "KuGou has no stop and no media key is tapped";
    PlayerPlayPause();
    PlayerPrevious();
    PlayerNext();
    EXPECT_EQ(desk.Input(), Cat({TapWith(VK_LCONTROL, VK_LMENU, VK_F5), TapWith(VK_LCONTROL, VK_LMENU, VK_LEFT),
                                 TapWith(VK_LCONTROL, VK_LMENU, VK_RIGHT)}));
}

TEST_F(MediaTest, ITunesWithoutItsWindow) {
    CFakePlayers players({L"iTunes.exe"});
    ASSERT_TRUE(WaitForPlayers(PLAYER_ITUNES));
    PlayerStop();
    PlayerPlayPause();
    PlayerPrevious();
    PlayerNext();
    // Stop is sent as play/pause here, so 0xB3 appears twice.
    EXPECT_EQ(desk.Input(), Taps({0xB3, 0xB3, 0xB1, 0xB0}));
}

TEST_F(MediaTest, KwMusicWithAndWithoutItsWindow) {
    CFakePlayers players({L"KwMusic.exe"});
    ASSERT_TRUE(WaitForPlayers(PLAYER_KWMUSIC));
    // Without the window: Ctrl+F5, Ctrl+F6, Ctrl+left Shift+Left or Right.
    PlayerPlayPause();
    PlayerStop();
    PlayerPrevious();
    PlayerNext();
    EXPECT_EQ(desk.Input(), Cat({TapWith(VK_CONTROL, VK_F5), TapWith(VK_CONTROL, VK_F6),
                                 TapWith(VK_CONTROL, VK_LSHIFT, VK_LEFT), TapWith(VK_CONTROL, VK_LSHIFT, VK_RIGHT)}));

    // With it: keys posted to the window, Ctrl through the keyboard around
    // the arrows.
    HWND w = windows.Create(L"kwmusicmaindlg", WS_POPUP, 0, 0, 10, 10);
    ASSERT_TRUE(w);
    desk.Clear();
    PlayerPlayPause();
    PlayerStop();
    PlayerPrevious();
    PlayerNext();
    // Ctrl goes through the keyboard only around Previous and Next; F5 and F6 are posted without
    // it.
    EXPECT_EQ(desk.Input(), (Lines{K(VK_CONTROL, true), K(VK_CONTROL, false), K(VK_CONTROL, true),
                                   K(VK_CONTROL, false)}));
    // lParam holds repeat count 1 and the scan code in bits 16-23 (0x3F for F5); the arrows also
    // set bit 24 (0x14B); key-up adds 0xC0000000.
    EXPECT_EQ(Posted(w), (std::vector<std::string>{"down 74 003F0001", "up 74 C03F0001",
                                                   "down 75 00400001", "up 75 C0400001",
                                                   "down 25 014B0001", "up 25 C14B0001",
                                                   "down 27 014D0001", "up 27 C14D0001"}));
}

TEST_F(MediaTest, TwoPlayersBothGetTheCommand) {
    CFakePlayers players({L"KwMusic.exe", L"iTunes.exe"});
    ASSERT_TRUE(WaitForPlayers(PLAYER_KWMUSIC | PLAYER_ITUNES));
    HWND kw = windows.Create(L"kwmusicmaindlg", WS_POPUP, 0, 0, 10, 10);
    HWND it = windows.Create(L"iTunes", WS_POPUP, 0, 0, 10, 10);
    ASSERT_TRUE(kw && it);
    PlayerPlayPause();
    // With both windows present nothing goes through keyboard input; iTunes gets a posted space
    // (0x20).
    EXPECT_TRUE(desk.Input().empty());
    EXPECT_EQ(Posted(kw), (std::vector<std::string>{"down 74 003F0001", "up 74 C03F0001"}));
    EXPECT_EQ(Posted(it), (std::vector<std::string>{"down 20 00390001", "up 20 C0390001"}));
}

TEST_F(MediaTest, TTPlayer) {
    CFakePlayers players({L"TTPlayer.exe"});
    ASSERT_TRUE(WaitForPlayers(PLAYER_TTPLAYER));
    PlayerPlayPause();
    PlayerStop();
    PlayerPrevious();
    PlayerNext();
    // Without its window TTPlayer gets the same taps as iTunes.
    EXPECT_EQ(desk.Input(), Taps({0xB3, 0xB3, 0xB1, 0xB0}));
    HWND w = windows.Create(L"TTPlayer_PlayerWnd", WS_POPUP, 0, 0, 10, 10);
    ASSERT_TRUE(w);
    desk.Clear();
    PlayerStop();
    PlayerNext();
    // One Ctrl pair surrounds Next only; Stop posts F6 without Ctrl.
    EXPECT_EQ(desk.Input(), (Lines{K(VK_CONTROL, true), K(VK_CONTROL, false)}));
    EXPECT_EQ(Posted(w), (std::vector<std::string>{"down 75 00400001", "up 75 C0400001",
                                                   "down 27 014D0001", "up 27 C14D0001"}));
}

}  // namespace
