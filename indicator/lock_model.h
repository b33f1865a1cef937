// The indicator's decisions about its three lock icons, without a window:
// which icons an event adds, what an add leaves, and when the retry timer
// runs. The window (CGlimra) reads the lock states, makes the tray calls and
// hands their results back here.
#pragma once

namespace lockicons {

enum Lock { kCaps, kNum, kScroll, kLockCount };

enum class Event {
    Create,          // the window starts
    TaskbarCreated,  // a new notification area, which holds none of the icons of before
    RetryTick,       // the retry timer's tick
};

struct State {
    bool on[kLockCount] = {};     // the lock is on, as last read
    bool shown[kLockCount] = {};  // its icon is in the notification area
};

// The locks whose icons the event adds, one bit (1 << lock) each: at creation
// and for a new notification area every lock that is on; on a retry tick the
// locks that are on and whose icon is missing.
unsigned IconsToAdd(Event event, const State& state);

// What an add of the lock's icon leaves: shown when it was added, or when it
// was refused because the icon is there already (present).
void AfterAdd(State& state, Lock lock, bool added, bool present);

// A lock's new state from its key: true when its icon is to be added, false
// when it is to be removed (the removal leaves it not shown).
bool TakeKey(State& state, Lock lock, bool on);

// The retry timer runs while a lock is on and its icon is missing.
bool NeedsRetry(const State& state);

}  // namespace lockicons
