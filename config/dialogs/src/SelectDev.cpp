/*
 * Modal dialog that lists each layout of g_DeviceUiArray by name in a combo box and keeps its
 * DeviceId as item data. On confirmation the chosen id is put into m_nDeviceId. With nothing
 * selected the dialog is cancelled instead. OnOK takes the same path as the OK button.
 */
#include <dialogs/SelectDev.h>

#include <settings/language.h>
#include <settings/stores.h>

IMPLEMENT_DYNAMIC(CSelectDev, CDialog)

BEGIN_MESSAGE_MAP(CSelectDev, CDialog)
    ON_BN_CLICKED(IDC_SELECT_OK, &CSelectDev::OnSelectOk)
END_MESSAGE_MAP()

CSelectDev::CSelectDev() : CDialog(IDD, nullptr) {}

BOOL CSelectDev::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(g_LanguageTexts.Get(L"tc_select_dev_title"));
    SetDlgItemText(-1, g_LanguageTexts.Get(L"tc_select_dev_tips1"));
    SendDlgItemMessage(IDC_DEVICE_COMBO, CB_RESETCONTENT);
    for (int i = 0; i < g_DeviceUiArray.GetSize(); ++i) {
        const tagTEVRA24G_UI_INFORMATION& layout = g_DeviceUiArray[i];
        WCHAR name[UI_TEXT_CHARS + 1] = {};
        // wcsncpy writes no terminator when Name fills all UI_TEXT_CHARS characters, so the zeroed
        // buffer one character longer keeps the name terminated.
        wcsncpy(name, layout.Name, UI_TEXT_CHARS);
        LRESULT index = SendDlgItemMessage(IDC_DEVICE_COMBO, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        if (index < 0) continue;  // CB_ERR, CB_ERRSPACE: the model is not listed
        SendDlgItemMessage(IDC_DEVICE_COMBO, CB_SETITEMDATA, static_cast<WPARAM>(index), layout.DeviceId);
    }
    return TRUE;
}

void CSelectDev::OnSelectOk() {
    LRESULT sel = SendDlgItemMessage(IDC_DEVICE_COMBO, CB_GETCURSEL);
    if (sel < 0) {
        OnCancel();
        return;
    }
    // The item data is the DeviceId stored beside the name when the list was filled.
    m_nDeviceId = static_cast<UINT>(SendDlgItemMessage(IDC_DEVICE_COMBO, CB_GETITEMDATA, static_cast<WPARAM>(sel)));
    CDialog::OnOK();
}

void CSelectDev::OnOK() { OnSelectOk(); }
