// Shared pieces of the window tests of the key-combination, macro and
// program-choice dialogs: a script of steps that a thread timer runs while
// a dialog is modal (found by its window text), real input, the sample
// language texts, and screenshots into build/screenshots/.
#pragma once

#include <windows.h>

#include <classlib/classlib.h>
#include <classlib/gdiplus.h>
#include <gtest/gtest.h>
#include <qxtest/qxtest.h>
#include <settings/language.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace choicetest {

// The sample language file of the source tree.
inline void LoadSampleTexts() {
    g_LanguageTexts.Clear();
    LoadLanguageTexts(QX_SAMPLE_LANGUAGE_WLIT);
}

// A script for a modal dialog: each step runs on a tick of a thread timer
// inside the dialog's own message loop, so the dialog sees every message
// exactly as it would from the user. A wait step runs again on the next
// tick until it holds (or fails the test after its time-out, and the
// dialog is closed with WM_CLOSE).
class Script {
public:
    typedef std::function<void(HWND)> Action;
    typedef std::function<bool(HWND)> Condition;

    Script& Do(Action a) {
        steps_.push_back({[a](HWND h) { a(h); return true; }, 0, "do"});
        return *this;
    }
    Script& Until(Condition c, const char* what, DWORD timeoutMs = 4000) {
        steps_.push_back({c, timeoutMs, what});
        return *this;
    }
    Script& Wait(DWORD ms) {
        auto start = std::make_shared<std::pair<bool, DWORD>>(false, 0);
        steps_.push_back({[start, ms](HWND) {
                              if (!start->first) *start = {true, GetTickCount()};
                              return GetTickCount() - start->second >= ms;
                          },
                          ms + 2000, "wait"});
        return *this;
    }

    // Runs the dialog modally while the steps run; the dialog's result.
    INT_PTR Run(CDialog& dlg, const wchar_t* title) {
        current_ = this;
        title_ = title;
        started_ = GetTickCount();
        UINT_PTR timer = SetTimer(nullptr, 0, 25, &Script::Tick);
        INT_PTR result = dlg.DoModal();
        KillTimer(nullptr, timer);
        current_ = nullptr;
        EXPECT_TRUE(found_) << "no window titled " << qxtest::Narrow(title);
        EXPECT_EQ(next_, steps_.size()) << "the dialog ended before step " << next_ << " (" << Failure() << ")";
        for (const std::string& f : failures_) ADD_FAILURE() << f;
        return result;
    }
    HWND window() const { return hwnd_; }

private:
    struct Step {
        Condition run;
        DWORD timeoutMs;
        const char* what;
    };
    std::string Failure() const { return next_ < steps_.size() ? steps_[next_].what : "all done"; }

    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        Script* s = current_;
        if (s == nullptr || s->busy_) return;
        s->busy_ = true;
        s->TickOnce();
        s->busy_ = false;
    }
    void TickOnce() {
        if (hwnd_ == nullptr || !IsWindow(hwnd_)) {
            hwnd_ = qxtest::FindOwnWindow(title_);
            if (hwnd_ == nullptr || !IsWindowVisible(hwnd_)) {
                hwnd_ = nullptr;
                if (GetTickCount() - started_ > 8000) Abort("the dialog never showed");
                return;
            }
            found_ = true;
            stepStart_ = GetTickCount();
        }
        while (next_ < steps_.size()) {
            Step& st = steps_[next_];
            if (!st.run(hwnd_)) {
                if (st.timeoutMs && GetTickCount() - stepStart_ > st.timeoutMs)
                    Abort(std::string("timed out waiting for: ") + st.what);
                return;
            }
            ++next_;
            stepStart_ = GetTickCount();
            if (st.timeoutMs) return;  // let the dialog run after each wait
        }
    }
    void Abort(const std::string& why) {
        failures_.push_back(why);
        next_ = steps_.size() + 1;  // never matches: the run is reported as failed
        HWND h = hwnd_ ? hwnd_ : qxtest::FindOwnWindow(title_);
        if (h) PostMessageW(h, WM_CLOSE, 0, 0);
    }

    static inline Script* current_ = nullptr;
    std::vector<Step> steps_;
    size_t next_ = 0;
    const wchar_t* title_ = nullptr;
    HWND hwnd_ = nullptr;
    bool found_ = false;
    bool busy_ = false;
    DWORD started_ = 0, stepStart_ = 0;
    std::vector<std::string> failures_;
};

// Real input through SendInput.
using qxtest::SendMouse;
inline POINT CentreOf(HWND h) {
    RECT r;
    GetWindowRect(h, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}
inline void MoveTo(POINT p) { SendMouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, p.x, p.y); }
// A press and release at a screen point (the moves first).
inline void ClickAt(POINT p) {
    MoveTo(p);
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    SendMouse(MOUSEEVENTF_LEFTUP);
}
inline void Click(HWND h) { ClickAt(CentreOf(h)); }
inline void KeyEvent(WORD vk, bool up) { qxtest::SendKeyEvent(vk, up); }
inline void Tap(WORD vk) {
    KeyEvent(vk, false);
    KeyEvent(vk, true);
}
inline void TypeText(const char* text) {
    for (const char* p = text; *p; ++p) Tap(static_cast<WORD>(*p >= 'a' && *p <= 'z' ? *p - 'a' + 'A' : *p));
}

// Puts a dialog in front so that real keys go to it.
inline void Activate(HWND h) {
    SetForegroundWindow(h);
    SetActiveWindow(h);
}

// Writes the window's pixels as they are on the screen to
// build/screenshots/<name>.png (the 64-bit build adds "_x64").
inline bool Screenshot(HWND h, const wchar_t* name) {
    RECT r;
    GetWindowRect(h, &r);
    int w = r.right - r.left, ht = r.bottom - r.top;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP shot = CreateCompatibleBitmap(screen, w, ht);
    HGDIOBJ old = SelectObject(mem, shot);
    BitBlt(mem, 0, 0, w, ht, screen, r.left, r.top, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    std::wstring path = std::wstring(QX_SCREENSHOT_DIR_WLIT) + L"\\" + name;
#ifdef _WIN64
    path += L"_x64";
#endif
    path += L".png";
    CreateDirectoryW(QX_SCREENSHOT_DIR_WLIT, nullptr);
    bool ok = false;
    {
        Gdiplus::Bitmap picture(shot, nullptr);
        CLSID png;
        ok = AfxGetImageEncoderClsid(L"image/png", &png) && picture.Save(path.c_str(), &png, nullptr) == Gdiplus::Ok;
    }
    DeleteObject(shot);
    return ok;
}

// The modal boxes the dialogs show (message boxes), answered at once and
// kept for the test.
struct Boxes {
    struct Box {
        std::wstring text, caption;
        UINT type;
    };
    static std::vector<Box>& Shown() {
        static std::vector<Box> shown;
        return shown;
    }
    static int Answer(AfxModalBox& box) {
        if (box.kind != AfxModalBox::kMessageBox) return IDCANCEL;
        Shown().push_back({box.lpszText ? box.lpszText : L"", box.lpszCaption ? box.lpszCaption : L"", box.nType});
        return IDOK;
    }
    Boxes() {
        Shown().clear();
        old_ = AfxSetModalBoxHandler(&Boxes::Answer);
    }
    ~Boxes() { AfxSetModalBoxHandler(old_); }
    AfxModalBoxHandler old_;
};

}  // namespace choicetest
