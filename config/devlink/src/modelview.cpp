#include <devlink/modelview.h>

int FindPairByType(const QxButtonPair* list, UINT count, UINT capacity, BYTE code) {
    UINT n = count < capacity ? count : capacity;
    for (UINT i = 0; i < n; ++i)
        if (list[i].type == code) return static_cast<int>(i);
    return -1;
}
