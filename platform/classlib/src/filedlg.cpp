// CFileDialog over the system's open and save dialogs.
#include <windows.h>
#include <commdlg.h>

#include "classlib/classlib.h"

IMPLEMENT_DYNAMIC(CFileDialog, CCmdTarget)

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCWSTR lpszDefExt, LPCWSTR lpszFileName, DWORD dwFlags,
                         LPCWSTR lpszFilter, CWnd* pParentWnd, DWORD dwSize, BOOL /*bVistaStyle*/)
    : m_bOpenFileDialog(bOpenFileDialog), m_pParentWnd(pParentWnd) {
    ZeroMemory(&m_ofn, sizeof(m_ofn));
    m_szFileName[0] = L'\0';
    m_szFileTitle[0] = L'\0';
    // A caller-given structure size is used only when it is nonzero and no larger than the member;
    // for example, 0 becomes sizeof(m_ofn).
    m_ofn.lStructSize = (dwSize != 0 && dwSize <= sizeof(m_ofn)) ? dwSize : sizeof(m_ofn);
    m_ofn.lpstrFile = m_szFileName;
    // Sizes are counted in characters, not bytes, as the common dialog expects.
    m_ofn.nMaxFile = sizeof(m_szFileName) / sizeof(m_szFileName[0]);
    m_ofn.lpstrFileTitle = m_szFileTitle;
    m_ofn.nMaxFileTitle = sizeof(m_szFileTitle) / sizeof(m_szFileTitle[0]);
    // Explorer style and resizing are always added to the caller's flags.
    m_ofn.Flags = dwFlags | OFN_EXPLORER | OFN_ENABLESIZING;
    m_ofn.hInstance = AfxGetResourceHandle();
    if (lpszDefExt != nullptr) {
        // The system wants the extension without its dot.
        m_strDefExt = lpszDefExt[0] == L'.' ? lpszDefExt + 1 : lpszDefExt;
        // lpstrDefExt points into m_strDefExt, so that string must stay unchanged while the dialog
        // can run.
        m_ofn.lpstrDefExt = m_strDefExt;
    }
    // lstrcpynW cuts an over-long initial name to nMaxFile - 1 characters and terminates it.
    if (lpszFileName != nullptr) lstrcpynW(m_szFileName, lpszFileName, static_cast<int>(m_ofn.nMaxFile));
    if (lpszFilter != nullptr && *lpszFilter) {
        // "text|pattern|text|pattern|" becomes NUL-separated, double-NUL ended.
        m_strFilter = lpszFilter;
        if (m_strFilter.Right(1) != L"|") m_strFilter += L'|';
        int n = m_strFilter.GetLength();
        // Example: "Text|*.txt" gains a trailing bar, then both bars become NULs; the string's own
        // terminator after them supplies the second NUL. lpstrFilter points into m_strFilter from
        // then on.
        LPWSTR p = m_strFilter.GetBuffer(n);
        for (int i = 0; i < n; ++i)
            if (p[i] == L'|') p[i] = L'\0';
        m_strFilter.ReleaseBuffer(n);
        m_ofn.lpstrFilter = m_strFilter;
    }
}

INT_PTR CFileDialog::DoModal() {
    m_ofn.hwndOwner = AfxGetSafeOwner(m_pParentWnd);
    AfxModalBox box = {m_bOpenFileDialog ? AfxModalBox::kOpenFile : AfxModalBox::kSaveFile, m_ofn.hwndOwner, nullptr,
                       nullptr, 0, &m_ofn};
    m_szFileName[sizeof(m_szFileName) / sizeof(m_szFileName[0]) - 1] = L'\0';
    // Any result other than IDOK, including a failure, is reported as IDCANCEL.
    return AfxShowModalBox(box) == IDOK ? IDOK : IDCANCEL;
}

CString CFileDialog::GetFileName() const {
    CString path(m_szFileName);
    int slash = path.ReverseFind(L'\\');
    // Splits only at backslashes: C:\docs\a.txt gives a.txt, and a path with no backslash is
    // returned whole.
    return slash >= 0 ? path.Mid(slash + 1) : path;
}

CString CFileDialog::GetFileExt() const {
    CString name = GetFileName();
    int dot = name.ReverseFind(L'.');
    // Taken from the name part, so a dot in a folder name is ignored: b.tar.gz gives gz, and
    // README gives an empty string.
    return dot >= 0 ? name.Mid(dot + 1) : CString();
}

CString CFileDialog::GetFileTitle() const {
    CString name = GetFileName();
    int dot = name.ReverseFind(L'.');
    // b.tar.gz gives b.tar; a name without a dot is returned whole.
    return dot >= 0 ? name.Left(dot) : name;
}
