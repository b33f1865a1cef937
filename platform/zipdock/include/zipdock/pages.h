// The page of the social network's site that each Zipdock entry point opens.
#pragma once

#include <windows.h>

// The site's base address, a setting of the build; https, ending with "/".
#ifndef QX_SOCIAL_BASE_URL
#error "QX_SOCIAL_BASE_URL comes from the build (cmake/QxCommon.cmake)"
#endif

// Address opened by the entry point of that name; nullptr for another name.
LPCWSTR ZipdockPageFor(const char* entryPoint);

// The seven entry-point names, in the order of the program's function codes.
extern const char* const g_ZipdockEntryPoints[7];
