// Excel::CExcelAppEventListener: the sink of the spreadsheet's application events. It does no work
// inside the event call: each sheet-calculate or sheet-change event is posted to a hidden window and
// handled when its message arrives, re-solving a sheet whose solver_vol is set. The same window
// answers control requests (message 1027) of a sibling product in the same process.
#pragma once

#include <memory>
#include <vector>

#include <ole2.h>

#include <cstdint>

#include "hostbridge/excel_application.h"

namespace Excel {

inline constexpr UINT kMsgDeferredCalculate = 1025;
inline constexpr UINT kMsgDeferredChange = 1026;
inline constexpr UINT kMsgControl = 1027;
inline constexpr wchar_t kEventHookClassName[] = L"Ambrel32EventHook10";

// The record a sibling sends with control requests 3 and 5: its size, then the worksheet (packed).
#pragma pack(push, 1)
struct SiblingSheetRecord {
  uint16_t size;
  IDispatch* sheet;
};
#pragma pack(pop)

class CExcelAppEventListener : public IDispatch {
 public:
  using SelectionCallback = void (*)(void* context, IDispatch* sheet, IDispatch* target);

  // A deferred sheet-calculate event: the sheet and its application.
  class CWorksheetCalculate {
   public:
    CWorksheetCalculate(const CExcelApplication& application, const CExcelWorksheet& sheet)
        : m_application(application), m_sheet(sheet) {}
    virtual ~CWorksheetCalculate() = default;
    CExcelApplication m_application;
    CExcelWorksheet m_sheet;
  };
  class CWorksheetChange : public CWorksheetCalculate {
   public:
    using CWorksheetCalculate::CWorksheetCalculate;
  };

  CExcelAppEventListener();
  CExcelAppEventListener(const CExcelAppEventListener&) = delete;
  CExcelAppEventListener& operator=(const CExcelAppEventListener&) = delete;

  HRESULT Connect(IDispatch* application);
  HRESULT Disconnect();

  STDMETHOD(QueryInterface)(REFIID riid, void** object) override;
  STDMETHOD_(ULONG, AddRef)() override;
  STDMETHOD_(ULONG, Release)() override;  // never deletes: the owner does
  STDMETHOD(GetTypeInfoCount)(UINT* count) override;
  STDMETHOD(GetTypeInfo)(UINT index, LCID lcid, ITypeInfo** info) override;
  STDMETHOD(GetIDsOfNames)(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
  STDMETHOD(Invoke)(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                    EXCEPINFO* excepInfo, UINT* argErr) override;
  virtual ~CExcelAppEventListener();

  // The handlers of the window's messages (the record is deleted here).
  virtual void OnDeferredCalculate(CWorksheetCalculate* record);
  virtual void OnDeferredChange(CWorksheetChange* record);
  virtual void Resume();
  virtual void Suspend();
  virtual LRESULT IsSheetVolatile(const SiblingSheetRecord* record);
  virtual void FlushPending();
  virtual LRESULT ResolveSheetNow(const SiblingSheetRecord* record);

  void SetSelectionCallback(SelectionCallback callback, void* context) {
    m_selectionCallback = callback;
    m_selectionContext = context;
  }
  HWND GetWindow() const { return m_window; }
  int GetSuspendCount() const { return m_suspendCount; }
  bool IsConnected() const { return m_connectionPoint != nullptr; }
  // Called when the outermost running solve has ended: the events held back go to the window.
  void PostHeldEventsNow();

 protected:
  void OnSheetCalculate(IDispatch* sheet);
  void OnSheetChange(IDispatch* sheet);
  void ResolveOnChange(const CExcelWorksheet& sheet);
  bool CreateHookWindow();
  void DestroyHookWindow();
  // An event handled while a solve runs waits for the solve's end (one per sheet, a change before a
  // calculation); then it is posted again.
  void HoldUntilSolveEnds(std::unique_ptr<CWorksheetCalculate> record, bool change);
  void PostHeldEvents();
  void DropHeldEvents();

 private:
  friend LRESULT EventHookWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The hidden window's class is registered once per process by the module that connects first; the
// module takes it away again when it is unloaded (a class left behind would name a procedure of a
// module that is gone, and keep a later copy of the module from registering its own).
void UnregisterEventHookClass();

  LONG m_refCount = 0;
  IConnectionPoint* m_connectionPoint = nullptr;
  DWORD m_cookie = 0;
  DWORD m_lastTick = 0;
  bool m_handledBefore = false;
  HWND m_window = nullptr;
  SelectionCallback m_selectionCallback = nullptr;
  void* m_selectionContext = nullptr;
  int m_suspendCount = 0;
  struct HeldEvent {
    std::unique_ptr<CWorksheetCalculate> record;
    bool change;
  };
  std::vector<HeldEvent> m_held;
};

LRESULT EventHookWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The hidden window's class is registered once per process by the module that connects first; the
// module takes it away again when it is unloaded (a class left behind would name a procedure of a
// module that is gone, and keep a later copy of the module from registering its own).
void UnregisterEventHookClass();

}  // namespace Excel
