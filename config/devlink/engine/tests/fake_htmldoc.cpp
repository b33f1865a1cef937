// The fake document and window, written against the C form of the
// interfaces so that only the methods the scroller calls need bodies.
#define CINTERFACE
#define COBJMACROS
#include "fake_htmldoc.h"

#include <mshtml.h>

namespace {

// The interface is the first member, so the struct's address is the interface's address. Every
// reinterpret_cast below relies on this. ref is the object's count, and log is shared with the
// test.
struct FakeWindow {
    IHTMLWindow2 iface;
    LONG ref;
    FakeHtmlLog* log;
};

// Laid out like FakeWindow, with the interface first for the same casts.
struct FakeDocument {
    IHTMLDocument2 iface;
    LONG ref;
    FakeHtmlLog* log;
};

// The three interfaces all return this same pointer, with an added reference. Anything else gets a
// null pointer and E_NOINTERFACE.
HRESULT STDMETHODCALLTYPE WinQueryInterface(IHTMLWindow2* This, REFIID riid, void** ppv) {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
        IsEqualIID(riid, IID_IHTMLWindow2)) {
        *ppv = This;
        This->lpVtbl->AddRef(This);
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}
ULONG STDMETHODCALLTYPE WinAddRef(IHTMLWindow2* This) {
    return InterlockedIncrement(&reinterpret_cast<FakeWindow*>(This)->ref);
}
// On the last release the object takes itself off the log's live count and frees itself. A live
// count back at its start shows that every object was released.
ULONG STDMETHODCALLTYPE WinRelease(IHTMLWindow2* This) {
    FakeWindow* w = reinterpret_cast<FakeWindow*>(This);
    LONG r = InterlockedDecrement(&w->ref);
    if (r == 0) {
        InterlockedDecrement(&w->log->liveObjects);
        delete w;
    }
    return r;
}
// Records the call and its arguments, then returns whatever result the test put in the log.
HRESULT STDMETHODCALLTYPE WinScrollBy(IHTMLWindow2* This, LONG x, LONG y) {
    FakeHtmlLog* log = reinterpret_cast<FakeWindow*>(This)->log;
    ++log->scrollCalls;
    log->lastX = x;
    log->lastY = y;
    return log->scrollResult;
}

// Value-initialised, so every slot except these four stays null.
IHTMLWindow2Vtbl MakeWindowVtbl() {
    IHTMLWindow2Vtbl v = {};
    v.QueryInterface = WinQueryInterface;
    v.AddRef = WinAddRef;
    v.Release = WinRelease;
    v.scrollBy = WinScrollBy;
    return v;
}
// Built once before main and shared by every fake window.
IHTMLWindow2Vtbl g_WindowVtbl = MakeWindowVtbl();

// The document also answers IHTMLDocument, with the same pointer.
HRESULT STDMETHODCALLTYPE DocQueryInterface(IHTMLDocument2* This, REFIID riid, void** ppv) {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
        IsEqualIID(riid, IID_IHTMLDocument) || IsEqualIID(riid, IID_IHTMLDocument2)) {
        *ppv = This;
        This->lpVtbl->AddRef(This);
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}
ULONG STDMETHODCALLTYPE DocAddRef(IHTMLDocument2* This) {
    return InterlockedIncrement(&reinterpret_cast<FakeDocument*>(This)->ref);
}
ULONG STDMETHODCALLTYPE DocRelease(IHTMLDocument2* This) {
    FakeDocument* d = reinterpret_cast<FakeDocument*>(This);
    LONG r = InterlockedDecrement(&d->ref);
    if (r == 0) {
        InterlockedDecrement(&d->log->liveObjects);
        delete d;
    }
    return r;
}
// Each call makes a new window with one reference, which the caller owns, and adds it to the live
// count. It is handed out as IDispatch because IHTMLWindow2's table starts with IDispatch's.
HRESULT STDMETHODCALLTYPE DocGetScript(IHTMLDocument2* This, IDispatch** p) {
    FakeDocument* d = reinterpret_cast<FakeDocument*>(This);
    FakeWindow* w = new FakeWindow{{&g_WindowVtbl}, 1, d->log};
    InterlockedIncrement(&d->log->liveObjects);
    *p = reinterpret_cast<IDispatch*>(&w->iface);
    return S_OK;
}

IHTMLDocument2Vtbl MakeDocumentVtbl() {
    IHTMLDocument2Vtbl v = {};
    v.QueryInterface = DocQueryInterface;
    v.AddRef = DocAddRef;
    v.Release = DocRelease;
    v.get_Script = DocGetScript;
    return v;
}
IHTMLDocument2Vtbl g_DocumentVtbl = MakeDocumentVtbl();

}  // namespace

// The caller owns the one reference. The live count returns to its old value once the document and
// every window it handed out are released.
IUnknown* CreateFakeHtmlDocument(FakeHtmlLog* log) {
    FakeDocument* d = new FakeDocument{{&g_DocumentVtbl}, 1, log};
    InterlockedIncrement(&log->liveObjects);
    return reinterpret_cast<IUnknown*>(&d->iface);
}
