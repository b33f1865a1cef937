// A fake web-page document for the "Internet Explorer_Server" test window:
// it answers the document, script and window interfaces the scroller uses
// and records scrollBy.
#pragma once

#include <windows.h>
#include <unknwn.h>

struct FakeHtmlLog {
    int scrollCalls = 0;
    long lastX = 0, lastY = 0;
    HRESULT scrollResult = S_OK;  // what scrollBy answers
    LONG liveObjects = 0;         // document and window objects not yet released
};

// A new document (one reference) that writes into log.
IUnknown* CreateFakeHtmlDocument(FakeHtmlLog* log);
