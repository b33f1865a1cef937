/*
 * Defines the module handles and function pointers for three dynamically loaded libraries, each
 * starting out null.
 */
#include <settings/libslots.h>

HMODULE g_hPerilink = nullptr;
PFN_OpenHidDevice g_pfnOpenHidDevice = nullptr;
PFN_GetInputReport g_pfnGetInputReport = nullptr;
HMODULE g_hSwap = nullptr;
PFN_InitEnumWindow g_pfnInitEnumWindow = nullptr;
PFN_ShowSwapWindow g_pfnShowSwapWindow = nullptr;
HMODULE g_hPopfold = nullptr;
PFN_CreatePopfold g_pfnCreatePopfold = nullptr;
PFN_DestroyPopfold g_pfnDestroyPopfold = nullptr;
