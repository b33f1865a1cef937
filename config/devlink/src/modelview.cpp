/*
 * Finds a button in a model view by its default function. It scans the mouse or key pairs in order
 * and caps the stored count at the array's capacity, so a bad count never reads past the array.
 */
#include <devlink/modelview.h>

namespace {

int FindPairByType(const QxButtonPair* list, UINT count, UINT capacity, BYTE code) {
    UINT n = CapCount(count, capacity);
    for (UINT i = 0; i < n; ++i)
        if (list[i].type == code) return static_cast<int>(i);
    return -1;
}

}  // namespace

int FindMouseByType(const QxModelView& view, BYTE code) {
    return FindPairByType(view.mouse, view.mouseCount, MAX_MOUSE_BUTTONS, code);
}

int FindKeyByType(const QxModelView& view, BYTE code) {
    return FindPairByType(view.keys, view.keyCount, MAX_KEYS, code);
}
