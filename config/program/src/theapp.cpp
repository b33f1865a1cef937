// The program's one application object. Only QXConfig.exe links this file:
// building theApp is what brings the class library's wWinMain in.
#include <app/Tevra24G_Config.h>

CTevra24G_ConfigApp theApp;
