// Windows kinds: the running Windows version as a small integer. GetOsKind
// (the function engine) gives them; the filter builder and the windows
// compare them numerically.
#pragma once

enum {
    OS_KIND_OTHER = 0,
    OS_KIND_WIN9X = 1,
    OS_KIND_WINME = 2,
    OS_KIND_WIN2000 = 3,
    OS_KIND_WINXP = 4,
    OS_KIND_VISTA = 5,
    OS_KIND_WIN7 = 6,
    OS_KIND_WIN8 = 7,
};
