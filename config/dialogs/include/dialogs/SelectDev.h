// The device picker: the small plain dialog in which the user picks the
// current device model when none is stored yet.
#pragma once

#include <classlib/classlib.h>
#include <resource.h>

class CSelectDev : public CDialog {
    DECLARE_DYNAMIC(CSelectDev)
public:
    enum { IDD = IDD_SELECT_DEV };

    CSelectDev();

    // The chosen model id; the caller sets it to 0 and reads it after
    // DoModal returned IDOK.
    UINT m_nDeviceId = 0;

    BOOL OnInitDialog() override;
    // Enter (the dialog's default command) acts as the OK button does, so
    // that IDOK always comes with a listed model id.
    void OnOK() override;

protected:
    afx_msg void OnSelectOk();
    DECLARE_MESSAGE_MAP()
};
