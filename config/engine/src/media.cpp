// Media-player control.
#include <engine/actions.h>
#include <engine/desktop.h>
#include <engine/media.h>

#include <shlwapi.h>
#include <tlhelp32.h>

using namespace engine_input;

namespace {

// The index of each name is its bit in FindRunningPlayers' mask, 1 << i, so this order fixes which
// PLAYER_ flag each name sets.
const WCHAR* const kPlayerExeNames[] = {L"KwMusic.exe", L"KuGou.exe", L"TTPlayer.exe", L"iTunes.exe"};

const WCHAR kKwMusicClass[] = L"kwmusicmaindlg";
const WCHAR kTTPlayerClass[] = L"TTPlayer_PlayerWnd";
const WCHAR kITunesClass[] = L"iTunes";

HWND FindPlayerWindow(const WCHAR* cls) { return FindWindowW(cls, nullptr); }

// Ctrl held through the keyboard while an arrow key is posted to the window.
void PostArrowWithCtrl(HWND hwnd, BYTE arrow) {
    KeyDown(VK_CONTROL);
    PostKeyToWindow(hwnd, arrow);
    KeyUp(VK_CONTROL);
}

enum Command { kPlayPause, kStop, kPrevious, kNext };

// With the player's window found, keys are posted to it; otherwise the player's global shortcuts
// are sent as input.
void KwMusic(Command cmd) {
    HWND hwnd = FindPlayerWindow(kKwMusicClass);
    switch (cmd) {
    case kPlayPause:
        if (hwnd) PostKeyToWindow(hwnd, VK_F5); else TapWith(VK_CONTROL, VK_F5);
        break;
    case kStop:
        if (hwnd) PostKeyToWindow(hwnd, VK_F6); else TapWith(VK_CONTROL, VK_F6);
        break;
    case kPrevious:
        if (hwnd) PostArrowWithCtrl(hwnd, VK_LEFT); else TapWith2(VK_CONTROL, VK_LSHIFT, VK_LEFT);
        break;
    case kNext:
        if (hwnd) PostArrowWithCtrl(hwnd, VK_RIGHT); else TapWith2(VK_CONTROL, VK_LSHIFT, VK_RIGHT);
        break;
    }
}

void KuGou(Command cmd) {
    switch (cmd) {
    case kPlayPause: TapWith2(VK_LCONTROL, VK_LMENU, VK_F5); break;
    case kStop: break;  // KuGou has no stop key
    case kPrevious: TapWith2(VK_LCONTROL, VK_LMENU, VK_LEFT); break;
    case kNext: TapWith2(VK_LCONTROL, VK_LMENU, VK_RIGHT); break;
    }
}

// TTPlayer, and iTunes for the two track commands.
void ArrowPlayer(const WCHAR* cls, Command cmd) {
    HWND hwnd = FindPlayerWindow(cls);
    if (cmd == kPrevious) {
        if (hwnd) PostArrowWithCtrl(hwnd, VK_LEFT); else Tap(VK_MEDIA_PREV_TRACK);
    } else {
        if (hwnd) PostArrowWithCtrl(hwnd, VK_RIGHT); else Tap(VK_MEDIA_NEXT_TRACK);
    }
}

// Without the window, both play/pause and stop fall back to the media play/pause key.
void TTPlayer(Command cmd) {
    if (cmd == kPrevious || cmd == kNext) {
        ArrowPlayer(kTTPlayerClass, cmd);
        return;
    }
    HWND hwnd = FindPlayerWindow(kTTPlayerClass);
    if (hwnd)
        PostKeyToWindow(hwnd, cmd == kPlayPause ? VK_F5 : VK_F6);
    else
        Tap(VK_MEDIA_PLAY_PAUSE);
}

void ITunes(Command cmd) {
    switch (cmd) {
    case kPlayPause: {
        HWND hwnd = FindPlayerWindow(kITunesClass);
        if (hwnd) PostKeyToWindow(hwnd, VK_SPACE); else Tap(VK_MEDIA_PLAY_PAUSE);
        break;
    }
    // Stop is sent as the play/pause key.
    case kStop: Tap(VK_MEDIA_PLAY_PAUSE); break;
    case kPrevious:
    case kNext: ArrowPlayer(kITunesClass, cmd); break;
    }
}

// With no known player running the standard media key is tapped; keys is indexed by Command, so
// its order follows the enum's. Otherwise every running player receives the command, one after
// another.
void RunPlayerCommand(Command cmd) {
    DWORD players = FindRunningPlayers();
    if (players == 0) {
        static const BYTE keys[] = {VK_MEDIA_PLAY_PAUSE, VK_MEDIA_STOP, VK_MEDIA_PREV_TRACK,
                                    VK_MEDIA_NEXT_TRACK};
        Tap(keys[cmd]);
        return;
    }
    if (players & PLAYER_KWMUSIC) KwMusic(cmd);
    if (players & PLAYER_KUGOU) KuGou(cmd);
    if (players & PLAYER_TTPLAYER) TTPlayer(cmd);
    if (players & PLAYER_ITUNES) ITunes(cmd);
}

}  // namespace

DWORD FindRunningPlayers() {
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE) return 0;
    DWORD mask = 0;
    PROCESSENTRY32W entry;
    entry.dwSize = sizeof(entry);
    if (Process32FirstW(snap, &entry)) {
        do {
            // The name is terminated at its last slot before the case-insensitive substring
            // search.
            entry.szExeFile[MAX_PATH - 1] = 0;
            // A process counts toward the first name it contains; four is the list's length.
            for (int i = 0; i < 4; ++i) {
                if (StrStrIW(entry.szExeFile, kPlayerExeNames[i])) {
                    mask |= 1u << i;
                    break;
                }
            }
            // dwSize is set again before each next call.
            entry.dwSize = sizeof(entry);
        } while (Process32NextW(snap, &entry));
    }
    CloseHandle(snap);
    return mask;
}

void PostKeyToWindow(HWND hwnd, BYTE vk) {
    // lParam holds a repeat count of 1 in the low word and the scan code in bits 16 to 23; arrow
    // keys also get the extended-key bit 24. The key-up copy adds bits 30 and 31, previous state
    // down and key being released.
    LPARAM lParam = 1 | ((MapVirtualKeyW(vk, MAPVK_VK_TO_VSC) & 0xFF) << 16);
    if (vk == VK_LEFT || vk == VK_RIGHT || vk == VK_UP || vk == VK_DOWN) lParam |= 1 << 24;
    PostMessageW(hwnd, WM_KEYDOWN, vk, lParam);
    PostMessageW(hwnd, WM_KEYUP, vk, static_cast<LPARAM>(static_cast<DWORD>(lParam) | 0xC0000000u));
}

void PlayerPlayPause() { RunPlayerCommand(kPlayPause); }
void PlayerStop() { RunPlayerCommand(kStop); }
void PlayerPrevious() { RunPlayerCommand(kPrevious); }
void PlayerNext() { RunPlayerCommand(kNext); }
