// The shell's notification area with every call a window makes recorded
// (on the window's thread); the first failAdds adds are refused without
// reaching it. Header only: for tests of windows that reach the tray
// through classlib's CTrayPort (they link the class library).
#pragma once

#include <windows.h>

#include <classlib/trayport.h>

#include <string>
#include <vector>

namespace qxtest {

class RecordingTray : public CTrayPort {
public:
    struct Call {
        DWORD message;
        UINT id;
        BOOL result;
        std::wstring tip;
    };
    BOOL Notify(DWORD message, NOTIFYICONDATAW* data) override {
        BOOL result;
        if (message == NIM_ADD && failAdds > 0) {
            --failAdds;
            result = FALSE;
        } else {
            result = CTrayPort::Notify(message, data);
        }
        calls.push_back({message, data->uID, result, data->szTip});
        return result;
    }
    // Calls of the message, of any icon, that succeeded (or failed).
    int Count(DWORD message, BOOL result) const {
        int n = 0;
        for (const Call& c : calls) n += c.message == message && (c.result != FALSE) == (result != FALSE);
        return n;
    }
    // Adds of the icon that succeeded (succeeded true) or failed.
    int Adds(UINT id, bool succeeded) const {
        int n = 0;
        for (const Call& c : calls) n += c.message == NIM_ADD && c.id == id && (c.result != FALSE) == succeeded;
        return n;
    }
    int failAdds = 0;
    std::vector<Call> calls;
};

}  // namespace qxtest
