// The state of the skinned buttons, apart from any window: which picture
// and caption colour each button class shows for its states, and how the
// hover state follows the mouse, the capture and the focus. The button
// classes translate messages into these calls and carry out the actions.
#pragma once

namespace skinbtn {

// The state pictures of a button (Checked only in CGDIBitmapBtnEx; the
// fourth picture of CBitmapBtn serves Disabled and checked alike).
enum class Picture { Normal, Hover, Pressed, Disabled, Checked };
// The three caption colours.
enum class Caption { Normal, Hover, Pressed };

struct Look {
    Picture picture;
    Caption caption;
    bool operator==(const Look& o) const { return picture == o.picture && caption == o.caption; }
};

struct LookState {
    bool checked = false;    // owner-set checked state (CBitmapBtn, CGDIBitmapBtnEx)
    bool selected = false;   // ODS_SELECTED: the left button is held on it
    bool hover = false;      // hover flag
    bool disabled = false;   // ODS_DISABLED
    bool highlight = false;  // owner-set highlight (CGDIBitmapBtn)
};

// First rule that applies wins:
// CBitmapBtn: checked, pressed, hover, disabled, normal.
Look BitmapBtnLook(const LookState& s);
// CGDIBitmapBtn: highlight, pressed, hover, disabled, normal.
Look GdiBitmapBtnLook(const LookState& s);
// CGDIBitmapBtnEx: pressed, hover, disabled, checked, normal.
Look GdiBitmapBtnExLook(const LookState& s);

// A state picture that is missing is replaced by the normal one.
inline Picture PresentPicture(Picture wanted, bool wantedPresent) {
    return wantedPresent ? wanted : Picture::Normal;
}

// What a button does after a message, as flags.
enum Action : unsigned {
    kNothing = 0,
    kTakeCapture = 1u << 0,
    kReleaseCapture = 1u << 1,
    kRepaint = 1u << 2,
    kRunDefault = 1u << 3,  // let the button class handle the message as well
};

struct MoveInput {
    bool leftHeld = false;          // MK_LBUTTON in the move's flags
    bool holdsCapture = false;      // the button holds the mouse capture
    bool appActive = false;         // the thread has an active window
    bool ownerExists = false;       // the owner (or parent) window exists
    bool pointerOverSelf = false;   // the window under the pointer is the button
};

// WM_MOUSEMOVE (after the default handling). Hover starts with the first
// move over the button while the program is active and the button holds no
// capture; it ends with a move, reaching the button through its capture,
// while the pointer is over another window. The capture is released then
// unless the left button is held, and only when the button holds it.
// bRepaintEveryMove: the state-bitmap buttons repaint on every move that
// does not start hover; CBitmapBtn only when hover ends.
unsigned OnMouseMove(bool& hover, const MoveInput& in, bool bRepaintEveryMove);

// WM_KILLFOCUS (after the default handling): hover ends.
unsigned OnKillFocus(bool& hover);

// WM_CAPTURECHANGED. A capture taken by the button itself (the button
// class's own press while hover holds it) is no change and is ignored
// altogether. Lost to another window or to none: a lit button repaints,
// staying lit only while the pointer is still over it (the next move takes
// the capture again); the button class's default handling runs.
unsigned OnCaptureChanged(bool& hover, bool newOwnerIsSelf, bool pointerOverSelf);

// The release of the left button on a state-bitmap button, which skips the
// button class's own release handling: repaint, the command (sent by the
// caller), the pushed state cleared, and the capture of the press given
// back unless hover keeps it.
unsigned OnStateButtonUp(bool hover, bool holdsCapture);

}  // namespace skinbtn
