// The functions of module_side.cpp: Probe* in the DLL, Local* in the test.
#pragma once

#include "classlib/cstring.h"

// The operations SIDE(Edit) applies to a string. Both modules compile this header, so each value
// means the same operation on either side.
enum { kAssign, kAppend, kEmpty, kFormat, kDestroy };

#if defined(CLASSLIB_PROBE_DLL)
#define SIDE_API extern "C" __declspec(dllexport)
#define SIDE(name) Probe##name
#elif defined(CLASSLIB_PROBE_LOCAL)
#define SIDE_API extern "C"
#define SIDE(name) Local##name
#endif

// Declares the four functions of one side under a prefix. The test program declares both the Probe
// and Local sets, and the DLL build declares neither here.
#define SIDE_DECLARE(api, prefix)                      \
    api void prefix##MakeEmpty(void* where);            \
    api void prefix##Edit(CString& s, int op);          \
    api void prefix##Watch(const void* p);              \
    api int prefix##BadFrees();

#if !defined(CLASSLIB_PROBE_DLL)
SIDE_DECLARE(extern "C" __declspec(dllimport), Probe)
SIDE_DECLARE(extern "C", Local)
#endif
