// The lock-key indicator's application object.
#pragma once

#include <classlib/classlib.h>

// Created by InitInstance; ExitInstance deletes it and clears m_pMainWnd.
class CGlimra;

// The single-instance mutex; ExitInstance releases and closes it.
class CGlimraAppApp : public CWinAppEx {
public:
    CGlimraAppApp();

    BOOL InitInstance() override;
    int ExitInstance() override;

    CGlimra* m_pIndicatorWnd = nullptr;
    HANDLE m_hMutex = nullptr;
};

extern CGlimraAppApp theApp;
