// Every window message the indicator's window answers, in one place: its
// own two, which other programs send, and the hook library's key message.
#pragma once

#include <windows.h>

#include "klavix.h"

// Answered with 0 and otherwise ignored.
#define WM_INDICATOR_NOOP (WM_USER + 0x100)
// Closes the indicator.
#define WM_INDICATOR_CLOSE (WM_USER + 0x102)

static_assert(WM_INDICATOR_NOOP != WM_INDICATOR_CLOSE && WM_INDICATOR_NOOP != WM_HOOK_KEY &&
                  WM_INDICATOR_CLOSE != WM_HOOK_KEY,
              "every message of the indicator has a number of its own");
