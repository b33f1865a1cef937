/*
 * Plain functions over lockicons::State that pick the icons to add, record add results and key
 * changes, and report when retries are still due.
 */
#include "lock_model.h"

namespace lockicons {

unsigned IconsToAdd(Event event, const State& state) {
    unsigned bits = 0;
    for (int l = 0; l < kLockCount; ++l) {
        if (!state.on[l]) continue;
        // E.g. on {1,0,1}, shown {1,0,0}: a tick yields 0b100, the other events 0b101.
        if (event == Event::RetryTick && state.shown[l]) continue;
        bits |= 1u << l;
    }
    return bits;
}

void AfterAdd(State& state, Lock lock, bool added, bool present) { state.shown[lock] = added || present; }

bool TakeKey(State& state, Lock lock, bool on) {
    state.on[lock] = on;
    if (!on) state.shown[lock] = false;
    return on;
}

bool NeedsRetry(const State& state) {
    for (int l = 0; l < kLockCount; ++l)
        if (state.on[l] && !state.shown[l]) return true;
    return false;
}

}  // namespace lockicons
