// Media-player control: the four media functions first send their command to
// every known player that runs, each in its own way, and tap the standard
// media key only when none runs.
#pragma once

#include <windows.h>

// Bits of the running-players mask.
enum {
    PLAYER_KWMUSIC = 0x1,   // "KwMusic.exe", window class "kwmusicmaindlg"
    PLAYER_KUGOU = 0x2,     // "KuGou.exe"
    PLAYER_TTPLAYER = 0x4,  // "TTPlayer.exe", window class "TTPlayer_PlayerWnd"
    PLAYER_ITUNES = 0x8,    // "iTunes.exe", window class "iTunes"
};

// The known players that run now (a process whose executable name contains a
// player's name, in any case); 0 when none runs or the list cannot be read.
DWORD FindRunningPlayers();

void PlayerPlayPause();
void PlayerStop();
void PlayerPrevious();
void PlayerNext();

// Posts a key press and release to a window: repeat count 1, the key's scan
// code, the extended bit for the arrow keys.
void PostKeyToWindow(HWND hwnd, BYTE vk);
