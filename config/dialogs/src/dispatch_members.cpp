// The main window's driver-event handler and its two dispatchers.
#include <dialogs/Tevra24G_ConfigDlg.h>

#include <devlink/dispatch.h>
#include <settings/stores.h>

// wParam carries the driver's event word; the device type decides whether the keyboard dispatcher,
// the mouse dispatcher, or both see it.
LRESULT CTevra24G_ConfigDlg::OnDriverEvent(WPARAM wParam, LPARAM) {
    DWORD word = static_cast<DWORD>(wParam);
    if (DispatchesKeyboard(m_nDeviceType)) DispatchKeyboardEvent(word);
    if (DispatchesMouse(m_nDeviceType)) DispatchMouseEvent(word);
    return 0;
}

void CTevra24G_ConfigDlg::DispatchMouseEvent(DWORD dwEvent) {
    // The state is copied in from globals and members, updated by DecideMouseEvent, and written
    // back, so the next event sees the previous buttons, the hold-off flag and the last Win-key
    // ticks.
    QxDispatchState state;
    state.prevMouseButtons = g_PrevMouseButtons;
    state.wheelHoldOff = g_bWheelHoldOff;
    state.lastWinMinusTick = m_dwLastWinMinusTick;
    state.lastWinPlusTick = m_dwLastWinPlusTick;
    QxDispatchResult result;
    DecideMouseEvent(dwEvent, m_nCurDeviceId, CurrentModelView(), state, GetTickCount(), result);
    g_PrevMouseButtons = state.prevMouseButtons;
    g_bWheelHoldOff = state.wheelHoldOff;
    m_dwLastWinMinusTick = state.lastWinMinusTick;
    m_dwLastWinPlusTick = state.lastWinPlusTick;
    // The timer's handler in OnTimer later clears g_bWheelHoldOff.
    if (result.startHoldOffTimer) SetTimer(QX_TIMER_WHEEL_HOLDOFF, QX_WHEEL_HOLDOFF_MS);
    // Each run's index selects a mouse-button setting, and the settings are executed in the order
    // the result lists them.
    for (int i = 0; i < result.count; ++i) ExecuteButtonFunction(g_CurDeviceData.MouseButtons[result.runs[i].index]);
}

void CTevra24G_ConfigDlg::DispatchKeyboardEvent(DWORD dwEvent) {
    QxDispatchResult result;
    DecideKeyboardEvent(dwEvent, CurrentModelView(), result);
    // Keyboard events keep no state between calls; each run's index selects an entry of the Keys
    // array.
    for (int i = 0; i < result.count; ++i) ExecuteButtonFunction(g_CurDeviceData.Keys[result.runs[i].index]);
}
