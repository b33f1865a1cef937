// A do-nothing program that tests copy under the names of media players, so
// that the process search finds "players". It ends by itself after a minute
// in case a test could not end it.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    Sleep(60000);
    return 0;
}
