// The skinned buttons' look rules and hover transitions.
#include "controls/buttonmodel.h"

namespace skinbtn {

Look BitmapBtnLook(const LookState& s) {
    // The order sets priority. A checked button always shows the disabled picture with the pressed
    // caption, even when pressed or under the pointer.
    if (s.checked) return {Picture::Disabled, Caption::Pressed};
    if (s.selected) return {Picture::Pressed, Caption::Pressed};
    if (s.hover) return {Picture::Hover, Caption::Hover};
    if (s.disabled) return {Picture::Disabled, Caption::Normal};
    return {Picture::Normal, Caption::Normal};
}

Look GdiBitmapBtnLook(const LookState& s) {
    // Highlight and selected give the same pressed look.
    if (s.highlight) return {Picture::Pressed, Caption::Pressed};
    if (s.selected) return {Picture::Pressed, Caption::Pressed};
    if (s.hover) return {Picture::Hover, Caption::Hover};
    if (s.disabled) return {Picture::Disabled, Caption::Normal};
    return {Picture::Normal, Caption::Normal};
}

Look GdiBitmapBtnExLook(const LookState& s) {
    // Here checked ranks lowest, so a checked button under the pointer shows its hover look.
    if (s.selected) return {Picture::Pressed, Caption::Pressed};
    if (s.hover) return {Picture::Hover, Caption::Hover};
    if (s.disabled) return {Picture::Disabled, Caption::Normal};
    if (s.checked) return {Picture::Checked, Caption::Normal};
    return {Picture::Normal, Caption::Normal};
}

unsigned OnMouseMove(bool& hover, const MoveInput& in, bool bRepaintEveryMove) {
    // A move with the left button held and no hover (a press that began elsewhere) is ignored.
    if (in.leftHeld && !hover) return kNothing;
    // The first move without capture takes capture, so the button sees the pointer leave. For
    // example, leaving with the button up clears hover, repaints and releases capture; leaving
    // while the button is held keeps capture.
    if (!in.holdsCapture && in.appActive && in.ownerExists) {
        hover = true;
        return kTakeCapture | kRepaint;
    }
    unsigned actions = bRepaintEveryMove ? kRepaint : kNothing;
    if (!in.pointerOverSelf) {
        if (hover) {
            hover = false;
            actions |= kRepaint;
        }
        if (!in.leftHeld && in.holdsCapture) actions |= kReleaseCapture;
    }
    return actions;
}

unsigned OnKillFocus(bool& hover) {
    hover = false;
    return kRepaint;
}

unsigned OnCaptureChanged(bool& hover, bool newOwnerIsSelf, bool pointerOverSelf) {
    // The base handling and the repaint run only when capture went to some other window.
    if (newOwnerIsSelf) return kNothing;
    unsigned actions = kRunDefault;
    if (hover) {
        if (!pointerOverSelf) hover = false;
        actions |= kRepaint;
    }
    return actions;
}

unsigned OnStateButtonUp(bool hover, bool holdsCapture) {
    unsigned actions = kRepaint;
    // Repaints always, and releases capture only when the pointer has already left.
    if (holdsCapture && !hover) actions |= kReleaseCapture;
    return actions;
}

}  // namespace skinbtn
