// The receiver search over the application object.
#include <devlink/receiver.h>

#include <app/Tevra24G_Config.h>

DWORD OpenDeviceByIdList(const DWORD* ids) {
    return SearchReceiverList(ids, g_pfnOpenHidDevice, &theApp.m_hHidDevice);
}
