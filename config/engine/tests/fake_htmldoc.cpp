// The fake document and window, written against the C form of the
// interfaces so that only the methods the scroller calls need bodies.
#define CINTERFACE
#define COBJMACROS
#include "fake_htmldoc.h"

#include <mshtml.h>

namespace {

// Both fakes: the interface, a reference count and the log they report to.
template <class Iface>
struct FakeObject {
    // First member, so a pointer to iface is also a pointer to the whole FakeObject; the
    // reinterpret_casts in AddRef, Release and the methods depend on this order.
    Iface iface;
    // Starts at 1 for the creator's reference.
    LONG ref;
    FakeHtmlLog* log;
};
using FakeWindow = FakeObject<IHTMLWindow2>;
using FakeDocument = FakeObject<IHTMLDocument2>;

// A new fake with one reference, counted among the live objects.
template <class Iface, class Vtbl>
Iface* NewFake(Vtbl* vtbl, FakeHtmlLog* log) {
    // Only the vtable pointer of iface is set; liveObjects counts the object until its last
    // Release.
    FakeObject<Iface>* o = new FakeObject<Iface>{{vtbl}, 1, log};
    InterlockedIncrement(&log->liveObjects);
    return &o->iface;
}

// QueryInterface's answer: the object itself for an interface it has.
template <class Iface>
HRESULT Answer(Iface* This, bool known, void** ppv) {
    // On success the caller gets the object with a reference added, as QueryInterface requires; on
    // failure *ppv is cleared.
    if (known) {
        *ppv = This;
        This->lpVtbl->AddRef(This);
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

template <class Iface>
ULONG STDMETHODCALLTYPE FakeAddRef(Iface* This) {
    return InterlockedIncrement(&reinterpret_cast<FakeObject<Iface>*>(This)->ref);
}

template <class Iface>
ULONG STDMETHODCALLTYPE FakeRelease(Iface* This) {
    FakeObject<Iface>* o = reinterpret_cast<FakeObject<Iface>*>(This);
    LONG r = InterlockedDecrement(&o->ref);
    // At zero the object leaves the live count before it is freed, so a test can check that
    // liveObjects is back to 0.
    if (r == 0) {
        InterlockedDecrement(&o->log->liveObjects);
        delete o;
    }
    return r;
}

HRESULT STDMETHODCALLTYPE WinQueryInterface(IHTMLWindow2* This, REFIID riid, void** ppv) {
    return Answer(This,
                  IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
                      IsEqualIID(riid, IID_IHTMLWindow2),
                  ppv);
}
// Records the request and answers with the log's scrollResult, which lets a test make the script
// scroll fail.
HRESULT STDMETHODCALLTYPE WinScrollBy(IHTMLWindow2* This, LONG x, LONG y) {
    FakeHtmlLog* log = reinterpret_cast<FakeWindow*>(This)->log;
    ++log->scrollCalls;
    log->lastX = x;
    log->lastY = y;
    return log->scrollResult;
}

IHTMLWindow2Vtbl MakeWindowVtbl() {
    // Zero-filled, so every method not set below is a null pointer; only the methods the scroller
    // calls get bodies.
    IHTMLWindow2Vtbl v = {};
    v.QueryInterface = WinQueryInterface;
    v.AddRef = FakeAddRef<IHTMLWindow2>;
    v.Release = FakeRelease<IHTMLWindow2>;
    v.scrollBy = WinScrollBy;
    return v;
}
// Built once at static initialization and shared by every fake window, which stores a pointer to
// it.
IHTMLWindow2Vtbl g_WindowVtbl = MakeWindowVtbl();

HRESULT STDMETHODCALLTYPE DocQueryInterface(IHTMLDocument2* This, REFIID riid, void** ppv) {
    // IHTMLDocument is answered too because IHTMLDocument2 extends it.
    return Answer(This,
                  IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
                      IsEqualIID(riid, IID_IHTMLDocument) || IsEqualIID(riid, IID_IHTMLDocument2),
                  ppv);
}
HRESULT STDMETHODCALLTYPE DocGetScript(IHTMLDocument2* This, IDispatch** p) {
    FakeHtmlLog* log = reinterpret_cast<FakeDocument*>(This)->log;
    *p = reinterpret_cast<IDispatch*>(NewFake<IHTMLWindow2>(&g_WindowVtbl, log));
    return S_OK;
}

IHTMLDocument2Vtbl MakeDocumentVtbl() {
    IHTMLDocument2Vtbl v = {};
    v.QueryInterface = DocQueryInterface;
    v.AddRef = FakeAddRef<IHTMLDocument2>;
    v.Release = FakeRelease<IHTMLDocument2>;
    v.get_Script = DocGetScript;
    return v;
}
IHTMLDocument2Vtbl g_DocumentVtbl = MakeDocumentVtbl();

}  // namespace

IUnknown* CreateFakeHtmlDocument(FakeHtmlLog* log) {
    // The caller owns the single reference returned.
    return reinterpret_cast<IUnknown*>(NewFake<IHTMLDocument2>(&g_DocumentVtbl, log));
}
