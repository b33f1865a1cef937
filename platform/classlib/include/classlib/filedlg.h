// CFileDialog: the system's open and save dialogs (GetOpenFileNameW and
// GetSaveFileNameW), shown through AfxShowModalBox.
#pragma once

#include <windows.h>
#include <commdlg.h>

#include "classlib/cstring.h"
#include "classlib/wnd.h"

class CFileDialog : public CCmdTarget {
    DECLARE_DYNAMIC(CFileDialog)
public:
    // lpszFilter: pairs of "text|pattern|" as usual ("exe(*.exe)|*.exe|").
    explicit CFileDialog(BOOL bOpenFileDialog, LPCWSTR lpszDefExt = nullptr, LPCWSTR lpszFileName = nullptr,
                         DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCWSTR lpszFilter = nullptr,
                         CWnd* pParentWnd = nullptr, DWORD dwSize = 0, BOOL bVistaStyle = TRUE);

    // IDOK when a file was chosen, IDCANCEL otherwise.
    virtual INT_PTR DoModal();

    CString GetPathName() const { return CString(m_szFileName); }
    CString GetFileName() const;
    CString GetFileExt() const;
    CString GetFileTitle() const;

    OPENFILENAMEW m_ofn;

protected:
    BOOL m_bOpenFileDialog;
    CWnd* m_pParentWnd;
    CString m_strFilter;
    CString m_strDefExt;
    WCHAR m_szFileName[MAX_PATH * 4];
    WCHAR m_szFileTitle[MAX_PATH];
};
