// The application event listener: the COM sink, the hidden window and its messages, the debounce of
// calculate events and the automatic re-solve.
#include "modelformat/event_listener.h"

#include <cstring>
#include <memory>

#include "hostbridge/addin_hooks.h"
#include "hostbridge/addin_module.h"
#include "hostbridge/scope_guards.h"
#include "hostbridge/solve_activity.h"
#include "modelformat/interpreter_guard.h"
#include "modelformat/model_format.h"
#include "modelformat/name_reads.h"

#ifndef WS_POPUPWINDOW
// Bit for bit the SDK value of WS_POPUP | WS_BORDER | WS_SYSMENU, supplied for headers that leave
// it out. WS_VISIBLE is not in it, so the window stays hidden.
#define WS_POPUPWINDOW 0x80880000u
#endif

namespace Excel {
namespace {

// Calculate messages handled within this many milliseconds of the last handled event do not start
// a solve.
constexpr DWORD kDebounceMs = 100;

// solver_vol: a model that follows its sheet.
const wchar_t* VolatileName() {
  // The string is static so that the pointer returned by c_str() stays valid after the call.
  static const std::wstring name = ModelFormat::Name(kOptVol);
  return name.c_str();
}

// The event's dispatch argument (VT_DISPATCH, or by reference); null for anything else.
IDispatch* DispatchArg(const VARIANT& v) {
  // The pointer is borrowed from the event's arguments: no reference is added, so a caller that
  // keeps it past the event must add its own.
  if (v.vt == VT_DISPATCH) return v.pdispVal;
  if (v.vt == (VT_DISPATCH | VT_BYREF) && v.ppdispVal) return *v.ppdispVal;
  return nullptr;
}

// The worksheet of a sibling's record, after checking its size; an unowned view.
IDispatch* SheetOf(const SiblingSheetRecord* record) {
  // The record is packed, which puts the sheet pointer at offset 2, unaligned; both fields are
  // therefore copied out with memcpy. The size must be at least 10 in a 64-bit build (2 + 8) or 6
  // in a 32-bit one. A larger size is accepted, so a sender may append fields.
  if (!record) return nullptr;
  uint16_t size = 0;
  std::memcpy(&size, &record->size, sizeof size);
  if (size < sizeof(SiblingSheetRecord)) return nullptr;
  IDispatch* sheet = nullptr;
  std::memcpy(&sheet, reinterpret_cast<const char*>(record) + offsetof(SiblingSheetRecord, sheet), sizeof sheet);
  return sheet;
}

// Control requests that carry a pointer are taken only from this very thread (and so process).
bool FromOwnThread(HWND window) {
  // InSendMessage is true while the message being handled was sent by another thread, whose
  // pointer may belong to another address space.
  if (InSendMessage()) return false;
  DWORD process = 0;
  const DWORD thread = GetWindowThreadProcessId(window, &process);
  return thread == GetCurrentThreadId() && process == GetCurrentProcessId();
}

// True only while this module's own registration stands, so UnregisterEventHookClass leaves alone
// a class it did not register.
bool g_hookClassRegistered = false;

bool RegisterHookClass() {
  bool& registered = g_hookClassRegistered;
  if (registered) return true;
  WNDCLASSW wc{};
  wc.lpfnWndProc = &EventHookWindowProc;
  wc.hInstance = Ambrel::GetAddinModule();
  wc.lpszClassName = kEventHookClassName;
  // A failed registration leaves the flag false, so the next Connect tries again.
  registered = RegisterClassW(&wc) != 0;
  return registered;
}

}  // namespace

// Destroy every window of the class before calling this: Windows refuses to unregister a class
// that still has one.
void UnregisterEventHookClass() {
  if (!g_hookClassRegistered) return;
  UnregisterClassW(kEventHookClassName, Ambrel::GetAddinModule());
  g_hookClassRegistered = false;
}

CExcelAppEventListener::CExcelAppEventListener() = default;

CExcelAppEventListener::~CExcelAppEventListener() {
  // Disconnect already destroys the window and drops held events, so the second DestroyHookWindow
  // finds nothing to do. The solve-ended list holds a raw pointer to this object and must not
  // outlive it.
  Disconnect();
  DestroyHookWindow();
  Ambrel::RemoveSolveEndedListener(this);
}

HRESULT CExcelAppEventListener::Connect(IDispatch* application) {
  if (!application) return E_POINTER;
  // A second Connect keeps the existing connection and returns S_OK, even when given another
  // application object.
  if (m_connectionPoint) return S_OK;
  IConnectionPointContainer* container = nullptr;
  HRESULT hr = application->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container));
  if (FAILED(hr) || !container) return FAILED(hr) ? hr : E_NOINTERFACE;
  IConnectionPoint* point = nullptr;
  hr = container->FindConnectionPoint(DIID_AppEvents, &point);
  container->Release();
  if (FAILED(hr) || !point) return FAILED(hr) ? hr : E_NOINTERFACE;
  // The window must exist before Advise, because events can arrive as soon as the sink is
  // registered and the handlers drop them without a window.
  if (!CreateHookWindow()) {
    point->Release();
    return E_FAIL;
  }
  hr = point->Advise(static_cast<IDispatch*>(this), &m_cookie);
  if (FAILED(hr)) {
    point->Release();
    DestroyHookWindow();
    return hr;
  }
  // Set only after every step has succeeded: a non-null pointer means there is an Advise to undo,
  // and it keeps the reference FindConnectionPoint returned.
  m_connectionPoint = point;
  return hr;
}

HRESULT CExcelAppEventListener::Disconnect() {
  if (m_connectionPoint) {
    // Unadvise comes before the window goes, so no new event is posted while the queue is being
    // emptied. Calling Disconnect again is harmless.
    m_connectionPoint->Unadvise(m_cookie);
    m_connectionPoint->Release();
    m_connectionPoint = nullptr;
    m_cookie = 0;
  }
  DestroyHookWindow();
  return S_OK;
}

bool CExcelAppEventListener::CreateHookWindow() {
  if (m_window) return true;
  if (!RegisterHookClass()) return false;
  // `this` travels as the creation parameter, and the window procedure stores it in the window's
  // user data at WM_CREATE.
  m_window = CreateWindowExW(0, kEventHookClassName, nullptr, WS_POPUPWINDOW, 0, 0, 10, 10, nullptr, nullptr,
                             Ambrel::GetAddinModule(), this);
  return m_window != nullptr;
}

void CExcelAppEventListener::DestroyHookWindow() {
  // Held events go even when there is no window, which also takes this object off the solve-ended
  // list.
  DropHeldEvents();
  if (!m_window) return;
  FlushPending();  // queued records die with the window's queue: free them first
  DestroyWindow(m_window);
  m_window = nullptr;
}

STDMETHODIMP CExcelAppEventListener::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IDispatch || riid == DIID_AppEvents) {
    *object = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

// The count is kept for COM's sake only and does not govern the object's life; Release stops at 0.
STDMETHODIMP_(ULONG) CExcelAppEventListener::AddRef() { return static_cast<ULONG>(++m_refCount); }
STDMETHODIMP_(ULONG) CExcelAppEventListener::Release() {
  if (m_refCount > 0) --m_refCount;
  return static_cast<ULONG>(m_refCount);
}
STDMETHODIMP CExcelAppEventListener::GetTypeInfoCount(UINT* count) {
  if (count) *count = 0;
  return S_OK;
}
STDMETHODIMP CExcelAppEventListener::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }
STDMETHODIMP CExcelAppEventListener::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }

STDMETHODIMP CExcelAppEventListener::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                            UINT*) {
  // With null params the count is 0, so the argument checks below return before the lambda can
  // touch params. For a sheet change with two arguments, arg(0), the sheet, is rgvarg[1] and
  // arg(1) is rgvarg[0].
  const UINT count = params ? params->cArgs : 0;
  // The event's first parameter is the last element of the array.
  auto arg = [&](UINT parameter) { return DispatchArg(params->rgvarg[count - 1 - parameter]); };
  try {
    switch (id) {
      case DISPID_APPEVENTS_SHEETSELECTIONCHANGE:
        if (count < 2) return E_INVALIDARG;
        // The selection callback runs inside the event call, unlike the calculate and change
        // events, which are only posted.
        if (m_selectionCallback) m_selectionCallback(m_selectionContext, arg(0), arg(1));
        break;
      case DISPID_APPEVENTS_SHEETCALCULATE:
        if (count < 1) return E_INVALIDARG;
        OnSheetCalculate(arg(0));
        break;
      case DISPID_APPEVENTS_SHEETCHANGE:
        if (count < 2) return E_INVALIDARG;
        OnSheetChange(arg(0));
        break;
      default:
        break;
    }
  } catch (...) {
    // Nothing may leave the spreadsheet's event call.
  }
  return S_OK;
}

void CExcelAppEventListener::OnSheetCalculate(IDispatch* sheet) {
  // Recalculations and changes made while a solve runs are the solve's own (trial values, the
  // perturbation test, the final point): they are no reason to solve again.
  if (!sheet || !m_window || Ambrel::IsSolveRunning()) return;
  // The event only lends the sheet, so a reference is added for the wrapper, which is built as an
  // owning one (TRUE).
  if (sheet) sheet->AddRef();
  CExcelWorksheet wrapped(sheet, TRUE);
  CExcelApplication application(wrapped.GetApplication(), TRUE);
  auto record = std::make_unique<CWorksheetCalculate>(application, wrapped);
  // Ownership passes to the message only when the post succeeds; otherwise the unique_ptr frees
  // the record here and the event is dropped.
  if (PostMessageW(m_window, kMsgDeferredCalculate, 0, reinterpret_cast<LPARAM>(record.get()))) record.release();
}

void CExcelAppEventListener::OnSheetChange(IDispatch* sheet) {
  if (!sheet || !m_window || Ambrel::IsSolveRunning()) return;
  sheet->AddRef();
  CExcelWorksheet wrapped(sheet, TRUE);
  CExcelApplication application(wrapped.GetApplication(), TRUE);
  auto record = std::make_unique<CWorksheetChange>(application, wrapped);
  if (PostMessageW(m_window, kMsgDeferredChange, 0, reinterpret_cast<LPARAM>(record.get()))) record.release();
}

// Suspensions nest: two calls need two Resume calls. Events are still posted meanwhile; the count
// is tested when their message is handled, so one still queued at the last Resume is acted on.
void CExcelAppEventListener::Suspend() { ++m_suspendCount; }

void CExcelAppEventListener::Resume() {
  if (m_suspendCount > 0) --m_suspendCount;
}

LRESULT CExcelAppEventListener::IsSheetVolatile(const SiblingSheetRecord* record) {
  IDispatch* sheet = SheetOf(record);
  // A suspended listener answers 0 for any sheet, whatever its solver_vol holds.
  if (!sheet || m_suspendCount > 0) return 0;
  CExcelWorksheet wrapped(sheet, FALSE);
  return GetNameNumber(VolatileName(), wrapped, 0) != 0 ? 1 : 0;
}

void CExcelAppEventListener::FlushPending() {
  DropHeldEvents();
  if (!m_window) return;
  MSG msg{};
  // Change records are deleted through the base type, which is correct because its destructor is
  // virtual.
  while (PeekMessageW(&msg, m_window, kMsgDeferredCalculate, kMsgControl, PM_REMOVE)) {
    // Only the event records are ours; a control request's record belongs to its sender.
    if (msg.message == kMsgDeferredCalculate || msg.message == kMsgDeferredChange)
      delete reinterpret_cast<CWorksheetCalculate*>(msg.lParam);
  }
}

LRESULT CExcelAppEventListener::ResolveSheetNow(const SiblingSheetRecord* record) {
  IDispatch* sheet = SheetOf(record);
  if (!sheet) return 0;
  ResolveOnChange(CExcelWorksheet(sheet, FALSE));
  // 1 means that the record was usable, not that a solve ran: ResolveOnChange may still decline,
  // for instance while the main dialog is open.
  return 1;
}

namespace {
bool SameSheet(const CExcelWorksheet& a, const CExcelWorksheet& b) {
  // Two different pointers can still stand for one sheet, so the names are compared next. The
  // workbook's name is part of the test because Sheet1 may exist in two open workbooks. A failed
  // read counts as different, which keeps both events.
  if (a.GetIDispatch() == b.GetIDispatch()) return true;
  try {
    CExcelWorksheet first(a), second(b);
    return first.GetName() == second.GetName() &&
           CExcelWorkbook(first.GetParent(), TRUE).GetName() == CExcelWorkbook(second.GetParent(), TRUE).GetName();
  } catch (...) {
    return false;
  }
}

void OnOutermostSolveEnded(void* owner) { static_cast<CExcelAppEventListener*>(owner)->PostHeldEventsNow(); }
}  // namespace

void CExcelAppEventListener::HoldUntilSolveEnds(std::unique_ptr<CWorksheetCalculate> record, bool change) {
  for (HeldEvent& held : m_held) {
    if (!SameSheet(held.record->m_sheet, record->m_sheet)) continue;
    // A change replaces a held calculation because its handler skips the 100 ms test. Calculate
    // then change leaves one change; change then calculate leaves the change as it was.
    if (change && !held.change) {
      held.record = std::move(record);
      held.change = true;
    }
    return;  // one solve after the outer one covers both
  }
  m_held.push_back(HeldEvent{std::move(record), change});
  Ambrel::AddSolveEndedListener(this, &OnOutermostSolveEnded);
}

void CExcelAppEventListener::PostHeldEventsNow() { PostHeldEvents(); }

void CExcelAppEventListener::PostHeldEvents() {
  Ambrel::RemoveSolveEndedListener(this);
  // The list is moved out first, so an event held again later starts a fresh list. Events are
  // posted rather than handled here, so that the ending solve's call can return before another
  // begins. A record that cannot be posted is freed with `held`.
  std::vector<HeldEvent> held = std::move(m_held);
  m_held.clear();
  for (HeldEvent& h : held) {
    const UINT message = h.change ? kMsgDeferredChange : kMsgDeferredCalculate;
    if (m_window && PostMessageW(m_window, message, 0, reinterpret_cast<LPARAM>(h.record.get()))) h.record.release();
  }
}

void CExcelAppEventListener::DropHeldEvents() {
  Ambrel::RemoveSolveEndedListener(this);
  m_held.clear();
}

void CExcelAppEventListener::OnDeferredCalculate(CWorksheetCalculate* recordRaw) {
  // Takes the record over at once, so each early return frees it. An event handled during a
  // suspension is dropped, not kept for later.
  std::unique_ptr<CWorksheetCalculate> record(recordRaw);
  if (!record || m_suspendCount > 0) return;
  if (Ambrel::IsSolveRunning()) {
    // Queued before the solve began and dispatched by an idle pass inside it: after the solve.
    HoldUntilSolveEnds(std::move(record), false);
    return;
  }
  const DWORD now = GetTickCount();
  // With a last tick of 5000, 5100 is too soon and 5101 is due. Unsigned subtraction keeps this
  // right when the tick count wraps past zero.
  const bool due = !m_handledBefore || now - m_lastTick > kDebounceMs;
  struct MarkHandled {
    CExcelAppEventListener* self;
    // Runs on every way out, an exception included, and reads the clock after the solve, so its
    // length does not use up the pause. Skipped events restart the pause too: of events at 0, 80
    // and 160 ms only the first solves, if it is quick.
    ~MarkHandled() {
      self->m_lastTick = GetTickCount();
      self->m_handledBefore = true;
    }
  } mark{this};
  if (due) ResolveOnChange(record->m_sheet);
}

// A change is solved without the 100 ms test, but it sets the tick, so a calculate message handled
// just after it is skipped.
void CExcelAppEventListener::OnDeferredChange(CWorksheetChange* recordRaw) {
  std::unique_ptr<CWorksheetCalculate> record(recordRaw);
  if (!record || m_suspendCount > 0) return;
  if (Ambrel::IsSolveRunning()) {
    HoldUntilSolveEnds(std::move(record), true);
    return;
  }
  struct MarkHandled {
    CExcelAppEventListener* self;
    ~MarkHandled() {
      self->m_lastTick = GetTickCount();
      self->m_handledBefore = true;
    }
  } mark{this};
  ResolveOnChange(record->m_sheet);
}

void CExcelAppEventListener::ResolveOnChange(const CExcelWorksheet& sheetGiven) {
  if (Ambrel::IsSolveRunning()) return;  // never a solve inside a running one
  Ambrel::CAddinHooks* hooks = Ambrel::GetAddinHooks();
  if (hooks && hooks->IsMainDialogOpen()) return;
  CExcelWorksheet sheet(sheetGiven);
  // Both deferred handlers return while suspended, so only a sibling's direct request gets here in
  // that state. It is then solved without looking at solver_vol.
  const bool suspended = m_suspendCount > 0;
  if (!suspended && GetNameNumber(VolatileName(), sheet, 0) == 0) return;
  if (!hooks) throw CComException(E_NOTIMPL);  // no solve road installed

  // The guards unwind in reverse order: the former sheet is made active and solver_int written
  // back while events are still off, and screen updating returns last.
  CExcelDisableScreenUpdating screen(&g_excelApp);
  CExcelDisableEvents events(&g_excelApp);
  CDisableZYMInterpreter interpreter(sheet);
  // The begin and end pair serves only to learn whether a sibling is present.
  const bool siblingPresent = hooks->NotifySiblingBegin();
  hooks->NotifySiblingEnd();
  if (siblingPresent || suspended) interpreter.Disable();
  hooks->EnsureEngineList();
  // The active sheet must be taken before Activate changes it. RunInExcel is given no sheet, hence
  // the activation.
  CRestoreActiveWorksheet restore(g_excelApp.GetActiveSheet().DetachDispatch());
  sheet.Activate();
  hooks->RunInExcel(0);
}

LRESULT EventHookWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  try {
    // Null before WM_CREATE and after WM_DESTROY; a record that arrives then is deleted here,
    // since no listener will take it.
    auto* listener = reinterpret_cast<CExcelAppEventListener*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
      case WM_CREATE: {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create ? create->lpCreateParams : nullptr));
        return 0;
      }
      case WM_DESTROY:
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        return 0;
      case kMsgDeferredCalculate: {
        auto* record = reinterpret_cast<CExcelAppEventListener::CWorksheetCalculate*>(lParam);
        if (listener) listener->OnDeferredCalculate(record);
        else delete record;
        return 0;
      }
      case kMsgDeferredChange: {
        auto* record = reinterpret_cast<CExcelAppEventListener::CWorksheetChange*>(lParam);
        if (listener) listener->OnDeferredChange(record);
        else delete record;
        return 0;
      }
      case kMsgControl:
        if (!listener) return 0;
        // Request 0 only asks whether a listener is there. Requests 3 and 5 read lParam as a
        // pointer and need the thread check; 1, 2 and 4 ignore it.
        switch (wParam) {
          case 0: return 1;
          case 1: listener->Resume(); return 1;
          case 2: listener->Suspend(); return 1;
          case 3:
            if (!FromOwnThread(window)) return 0;
            return listener->IsSheetVolatile(reinterpret_cast<const SiblingSheetRecord*>(lParam));
          case 4: listener->FlushPending(); return 1;
          case 5:
            if (!FromOwnThread(window)) return 0;
            return listener->ResolveSheetNow(reinterpret_cast<const SiblingSheetRecord*>(lParam));
          default: return 0;
        }
      default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
  } catch (...) {
    return 0;  // the spreadsheet's state is put back by the guards; nothing leaves the procedure
  }
}

}  // namespace Excel
