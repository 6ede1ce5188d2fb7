// The Tools menu item "Ambre&lite..." and CButtonHandler, the sink of its Click event, which
// checks the active document and opens the Solver Parameters dialog.
#pragma once

#include <atomic>

#include "ole2.h"

class CMyAddin;

class CButtonHandler final : public IDispatch {
 public:
  CButtonHandler() = default;
  CButtonHandler(const CButtonHandler&) = delete;
  CButtonHandler& operator=(const CButtonHandler&) = delete;

  STDMETHOD(QueryInterface)(REFIID riid, void** object) override;
  STDMETHOD_(ULONG, AddRef)() override;
  STDMETHOD_(ULONG, Release)() override;
  STDMETHOD(GetTypeInfoCount)(UINT* count) override;
  STDMETHOD(GetTypeInfo)(UINT index, LCID lcid, ITypeInfo** info) override;
  STDMETHOD(GetIDsOfNames)(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
  STDMETHOD(Invoke)(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                    EXCEPINFO* exception, UINT* argError) override;

  void Advise(IDispatch* control);
  void Unadvise();

 private:
  ~CButtonHandler() = default;
  std::atomic<ULONG> m_refs{0};
  IConnectionPoint* m_connectionPoint = nullptr;
  DWORD m_cookie = 0;
};

// Adds the item at the end of the Tools menu (removing ones left by earlier runs) and connects
// a new sink to it; failures are told in a message box.
void AddToolsMenuItem(CMyAddin& addin);
// The click: document check, recalculation mode, host check, then the main dialog.
void RunToolsMenuClick(CMyAddin& addin);

// What the click opens: the Solver Parameters dialog; tests may put another runner in its place.
using MainDialogRunner = void (*)(CMyAddin& addin);
MainDialogRunner SetMainDialogRunner(MainDialogRunner runner);
