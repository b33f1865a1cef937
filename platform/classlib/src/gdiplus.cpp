// GDI+ session and encoder look-up.
#include "classlib/gdiplus.h"

#include <cwchar>
#include <vector>

CGdiplusSession::CGdiplusSession() {
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    // m_token stays zero if startup fails, and the destructor then skips the shutdown.
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok) m_token = token;
}

CGdiplusSession::~CGdiplusSession() {
    if (m_token != 0) Gdiplus::GdiplusShutdown(m_token);
}

BOOL AfxGetImageEncoderClsid(LPCWSTR lpszMimeType, CLSID* pClsid) {
    if (lpszMimeType == nullptr || pClsid == nullptr) return FALSE;
    UINT count = 0, size = 0;
    // The first call only reports how many encoders there are and how many bytes their
    // descriptions take.
    if (Gdiplus::GetImageEncodersSize(&count, &size) != Gdiplus::Ok || count == 0 || size == 0) return FALSE;
    // The byte buffer holds the ImageCodecInfo array and the strings its entries point to, so it
    // must live through the search.
    std::vector<BYTE> buffer(size);
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    if (Gdiplus::GetImageEncoders(count, size, codecs) != Gdiplus::Ok) return FALSE;
    for (UINT i = 0; i < count; ++i) {
        // Compared case-insensitively, so "image/PNG" matches "image/png"; the first match wins.
        if (codecs[i].MimeType != nullptr && _wcsicmp(codecs[i].MimeType, lpszMimeType) == 0) {
            *pClsid = codecs[i].Clsid;
            return TRUE;
        }
    }
    return FALSE;
}
