// CWnd: the handle maps, subclassing, the window procedure of subclassed windows and the routing
// of messages through message maps, with reflection of control notifications to the control.
#include <algorithm>
#include <cstdio>
#include <deque>
#include <utility>
#include <vector>

#include "afxwin.h"
#include "win32/testing.h"

// Binds window handles to CWnd objects and carries messages from the Win32 window procedure to
// handlers in message maps. AfxWndProc finds the object in the permanent map, puts the message on
// a per-thread stack and calls WindowProc, which tries OnWndMsg and falls back to DefWindowProc
// and the procedure that subclassing replaced. Commands, notifications, control colors and
// owner-draw requests are offered to the child control before the window's own map. The handle
// maps serve the whole process, while the message stack, the color type and the object being
// created belong to a thread. An object gets messages only between Attach and Detach.
IMPLEMENT_DYNAMIC(CWnd, CObject)

namespace {

// The permanent map points to attached objects without owning them; the temporary map owns the
// wrappers that FromHandle makes. Messages are routed through the permanent map alone, so a
// wrapper never handles any.
struct HandleMaps {
  std::map<HWND, CWnd*> permanent;
  std::map<HWND, std::unique_ptr<CWnd>> temporary;
};

HandleMaps& Maps() {
  static HandleMaps* maps = new HandleMaps;  // outlives every static CWnd of the module
  return *maps;
}

struct ThreadState {
  std::vector<MSG> messages;  // the messages being handled, innermost last
  UINT ctlColorType = CTLCOLOR_STATIC;
  // Set by CreateEx around CreateWindowExW, so that AfxWndProc can bind the object at the window's
  // first message, before the handle has been returned.
  CWnd* creating = nullptr;
  bool handlerFailed = false;
};

ThreadState& State() {
  static thread_local ThreadState state;
  return state;
}

wchar_t g_decimalSeparator = L'.';

// Searches the derived map first and then its bases; an entry with a null pfn ends each list. The
// id range includes both ends, so an entry for 100 to 105 matches 105 but not 106, and anyId skips
// that test.
const AFX_MSGMAP_ENTRY* Find(const AFX_MSGMAP* map, UINT message, UINT code, UINT id, bool anyId) {
  for (; map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e && e->pfn; ++e)
      if (e->nMessage == message && e->nCode == code && (anyId || (id >= e->nID && id <= e->nLastID))) return e;
  return nullptr;
}

// Calls the handlers for a message in map order (derived first); an _EX handler that answers
// false passes the message on to the next matching entry.
bool Dispatch(CWnd* target, const AFX_MSGMAP* map, UINT message, UINT code, UINT id, bool anyId, WPARAM wParam,
              LPARAM lParam, LRESULT* result) {
  // False means that no entry matched or that each match declined; callers treat both as
  // unhandled. A declining handler may already have written to *result, which is why OnWndMsg
  // passes a local answer and copies it out only on success.
  for (; map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e && e->pfn; ++e)
      if (e->nMessage == message && e->nCode == code && (anyId || (id >= e->nID && id <= e->nLastID)))
        if (e->pfn(target, wParam, lParam, result)) return true;
  return false;
}

// Keeps the message on the stack for exactly one scope, also when a handler throws. Messages sent
// from inside a handler nest, so the last element is the one that Default and GetCurrentMessage
// need.
struct CurrentMessage {
  explicit CurrentMessage(const MSG& m) { State().messages.push_back(m); }
  ~CurrentMessage() { State().messages.pop_back(); }
  CurrentMessage(const CurrentMessage&) = delete;
  CurrentMessage& operator=(const CurrentMessage&) = delete;
};

}  // namespace

const AFX_MSGMAP_ENTRY* AfxFindMessageEntry(const AFX_MSGMAP* map, UINT message, UINT code, UINT id) {
  return Find(map, message, code, id, false);
}

void AFXAPI AfxSetDecimalSeparator(wchar_t separator) { g_decimalSeparator = separator ? separator : L'.'; }
wchar_t AFXAPI AfxGetDecimalSeparator() { return g_decimalSeparator; }

// ---- the window procedure ----------------------------------------------------------------------------

LRESULT CALLBACK AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
  if (!wnd) {
    ThreadState& ts = State();
    // An unknown window is taken for the one being created only while that object has no handle.
    // After that, messages of other unknown windows go to the system's default procedure.
    if (ts.creating && !ts.creating->m_hWnd) {
      wnd = ts.creating;
      wnd->Attach(hwnd);
      // The window's class already has AfxWndProc as its procedure, so there is no earlier one to
      // chain to.
      wnd->m_pfnSuper = ::DefWindowProcW;
    } else {
      return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
  }
  MSG current{hwnd, message, wParam, lParam, 0, {0, 0}};
  LRESULT result = 0;
  {
    // The inner block takes the message off the stack before the cleanup below, so PostNcDestroy
    // runs when it is no longer current.
    CurrentMessage scope(current);
    try {
      result = wnd->WindowProc(message, wParam, lParam);
    } catch (CException* e) {
      // A handler's failure ends that message only, as the framework does; the window lives on.
      e->Delete();
      result = 0;
      State().handlerFailed = true;
    } catch (...) {
      result = 0;
      State().handlerFailed = true;
    }
  }
  // A handler may have deleted the object, so wnd is only compared here, not dereferenced. The
  // destructor removes the map entry, and the test then fails.
  if (message == WM_NCDESTROY && CWnd::FromHandlePermanent(hwnd) == wnd) {
    wnd->Detach();
    wnd->m_pfnSuper = nullptr;
    // Comes last because an override may delete the object; nothing touches wnd afterwards.
    wnd->PostNcDestroy();
  }
  return result;
}

// Reads and clears the flag in one step, so a failure is reported once.
bool AfxTakeHandlerFailure() { return std::exchange(State().handlerFailed, false); }

BOOL AfxPreTranslateMessage(MSG* msg, HWND stop) {
  // Climbs from the message's target to its ancestors and still asks `stop` itself before ending.
  // Windows without an attached object are passed over, and the first TRUE ends the walk.
  for (HWND h = msg->hwnd; h; h = ::GetParent(h)) {
    CWnd* wnd = CWnd::FromHandlePermanent(h);
    if (wnd && wnd->PreTranslateMessage(msg)) return TRUE;
    if (h == stop) break;
  }
  return FALSE;
}

LPCWSTR AFXAPI AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon) {
  return CWnd::RegisterClassName(classStyle, cursor, background, icon);
}

CWnd* AFXAPI AfxGetMainWnd() {
  CWinApp* app = AfxGetApp();
  return app ? app->m_pMainWnd : nullptr;
}

// ---- CWnd --------------------------------------------------------------------------------------------

CWnd::~CWnd() {
  // A temporary wrapper has a handle but no entry in the permanent map, so destroying it leaves
  // the window alone.
  if (m_hWnd && FromHandlePermanent(m_hWnd) == this) {
    HWND hwnd = m_hWnd;
    if (::IsWindow(hwnd)) {
      // An object that dies before its window takes the window with it; its procedure must no
      // longer reach this object.
      if (reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(hwnd, GWLP_WNDPROC)) == AfxWndProc && m_pfnSuper &&
          m_pfnSuper != ::DefWindowProcW)
        ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
      // Detaching first keeps the messages sent during destruction from reaching a half-destroyed
      // object. The procedure restored above lets a subclassed control still do its own cleanup.
      Detach();
      ::DestroyWindow(hwnd);
    } else {
      Detach();
    }
  }
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
  if (!hwnd) return nullptr;
  auto& maps = Maps();
  auto it = maps.permanent.find(hwnd);
  return it == maps.permanent.end() ? nullptr : it->second;
}

CWnd* CWnd::FromHandle(HWND hwnd) {
  if (!hwnd) return nullptr;
  if (CWnd* wnd = FromHandlePermanent(hwnd)) return wnd;
  auto& temps = Maps().temporary;
  // Each lookup that finds no permanent object also sweeps out the wrappers of dead windows. A
  // pointer from FromHandle should therefore not be kept beyond the life of its window.
  for (auto it = temps.begin(); it != temps.end();) {
    if (!::IsWindow(it->first)) {
      it->second->m_hWnd = nullptr;
      it = temps.erase(it);
    } else {
      ++it;
    }
  }
  // The wrapper stays in the map, so repeated calls for a live window give the same object.
  auto& slot = temps[hwnd];
  if (!slot) {
    slot = std::make_unique<CWnd>();
    slot->m_hWnd = hwnd;
  }
  return slot.get();
}

// Keeps handles and objects one to one: it refuses a null handle, an object that already has a
// window and a handle that another object holds.
BOOL CWnd::Attach(HWND hwnd) {
  if (!hwnd || m_hWnd) return FALSE;
  auto& maps = Maps();
  if (maps.permanent.count(hwnd)) return FALSE;
  maps.permanent[hwnd] = this;
  m_hWnd = hwnd;
  return TRUE;
}

HWND CWnd::Detach() {
  HWND hwnd = m_hWnd;
  if (hwnd) {
    auto& maps = Maps();
    auto it = maps.permanent.find(hwnd);
    // The entry is erased only if it is this object's own, since a temporary wrapper can carry a
    // handle that is attached to another object.
    if (it != maps.permanent.end() && it->second == this) maps.permanent.erase(it);
  }
  m_hWnd = nullptr;
  return hwnd;
}

BOOL CWnd::SubclassWindow(HWND hwnd) {
  if (!::IsWindow(hwnd) || !Attach(hwnd)) return FALSE;
  // Runs with m_hWnd set but before the procedure is switched. Attach has to come before the
  // switch, or AfxWndProc would find no object for the first message it gets.
  PreSubclassWindow();
  auto previous = reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AfxWndProc)));
  // If AfxWndProc was already installed, storing it as the super procedure would make
  // DefWindowProc call back into AfxWndProc without end.
  if (previous != AfxWndProc) m_pfnSuper = previous;
  if (!m_pfnSuper) m_pfnSuper = ::DefWindowProcW;
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  if (!parent) return FALSE;
  HWND control = ::GetDlgItem(parent->m_hWnd, static_cast<int>(id));
  return control ? SubclassWindow(control) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
  if (!m_hWnd) return nullptr;
  // Only the last subclasser can step out of the chain without cutting off the ones after it.
  if (reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(m_hWnd, GWLP_WNDPROC)) != AfxWndProc) return nullptr;
  if (m_pfnSuper) ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
  m_pfnSuper = nullptr;
  return Detach();
}

// Turns the rectangle's edges into a size: left 10 and right 110 give a width of 100. WS_CHILD is
// always added, and the control id travels in the menu parameter, as Win32 expects for child
// windows.
BOOL CWnd::Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateEx(0, className, windowName, style | WS_CHILD, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr,
                  reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)));
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU idOrMenu, LPVOID param) {
  if (m_hWnd) return FALSE;
  ThreadState& ts = State();
  // A handler that runs during creation may create windows of its own, so the outer object is put
  // back afterwards.
  CWnd* outer = ts.creating;
  ts.creating = this;
  HWND hwnd = ::CreateWindowExW(exStyle, className, windowName, style, x, y, width, height, parent, idOrMenu,
                                AfxGetInstanceHandle(), param);
  ts.creating = outer;
  if (!hwnd) {
    // Creation can fail after AfxWndProc has bound the object; detaching makes it usable for
    // another attempt.
    if (m_hWnd) Detach();
    return FALSE;
  }
  // A class whose procedure is AfxWndProc has bound the object by now. Other classes, such as the
  // system's controls, are subclassed here, so their creation messages did not pass through the
  // object.
  if (FromHandlePermanent(hwnd) != this && !SubclassWindow(hwnd)) return FALSE;
  return TRUE;
}

BOOL CWnd::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  return ::DestroyWindow(m_hWnd);
}

// These lookups go through FromHandle: no window gives null, and a window without an attached
// object gives a temporary plain CWnd, which must not be cast to a derived class.
CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
CWnd* CWnd::GetOwner() const { return FromHandle(::GetWindow(m_hWnd, GW_OWNER)); }
CWnd* CWnd::GetTopLevelParent() const { return FromHandle(::GetAncestor(m_hWnd, GA_ROOT)); }
CWnd* CWnd::GetWindow(UINT relation) const { return FromHandle(::GetWindow(m_hWnd, relation)); }
CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
CWnd* CWnd::GetNextDlgTabItem(CWnd* control, BOOL previous) const {
  return FromHandle(::GetNextDlgTabItem(m_hWnd, control ? control->m_hWnd : nullptr, previous));
}

namespace {
// Changes the style kept at `index`; with flags, the frame is told of it as SetWindowPos does.
BOOL ModifyStyleAt(HWND hwnd, int index, DWORD remove, DWORD add, UINT flags) {
  auto style = static_cast<DWORD>(::GetWindowLongPtrW(hwnd, index));
  // Bits are removed before others are added, so a bit in both masks ends up set: style 5 with
  // remove 1 and add 3 becomes 7. FALSE tells the caller that nothing changed.
  DWORD next = (style & ~remove) | add;
  if (style == next) return FALSE;
  ::SetWindowLongPtrW(hwnd, index, static_cast<LONG_PTR>(next));
  if (flags) ::SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, flags | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  return TRUE;
}
}  // namespace

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags) { return ModifyStyleAt(m_hWnd, GWL_STYLE, remove, add, flags); }

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT flags) {
  return ModifyStyleAt(m_hWnd, GWL_EXSTYLE, remove, add, flags);
}

void CWnd::GetWindowText(CString& text) const {
  int length = ::GetWindowTextLengthW(m_hWnd);
  // One extra character leaves room for the terminator, so a text of length 5 gets a buffer of 6,
  // and an empty one still gets a valid buffer.
  std::wstring buffer(static_cast<size_t>(std::max(length, 0)) + 1, L'\0');
  int copied = ::GetWindowTextW(m_hWnd, buffer.data(), static_cast<int>(buffer.size()));
  text = CString(buffer.c_str(), std::max(copied, 0));
}

int CWnd::GetDlgItemText(int id, CString& text) const {
  text.Empty();
  HWND control = ::GetDlgItem(m_hWnd, id);
  if (!control) return 0;
  FromHandle(control)->GetWindowText(text);
  return text.GetLength();
}

// Both ends of the id range are tested, and 0 means that no button is checked.
int CWnd::GetCheckedRadioButton(int first, int last) const {
  for (int id = first; id <= last; ++id)
    if (::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED) return id;
  return 0;
}

void CWnd::SetFont(CFont* font, BOOL redraw) {
  SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font ? font->m_hObject : nullptr), redraw);
}

CFont* CWnd::GetFont() const { return nullptr; }

void CWnd::MoveWindow(LPCRECT rect, BOOL repaint) {
  if (rect) ::MoveWindow(m_hWnd, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
}

BOOL CWnd::SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags) {
  return ::SetWindowPos(m_hWnd, after ? after->m_hWnd : nullptr, x, y, cx, cy, flags);
}

void CWnd::ClientToScreen(LPRECT rect) const {
  ::ClientToScreen(m_hWnd, reinterpret_cast<POINT*>(&rect->left));
  ::ClientToScreen(m_hWnd, reinterpret_cast<POINT*>(&rect->right));
}

void CWnd::ScreenToClient(LPRECT rect) const {
  ::ScreenToClient(m_hWnd, reinterpret_cast<POINT*>(&rect->left));
  ::ScreenToClient(m_hWnd, reinterpret_cast<POINT*>(&rect->right));
}

// A RECT is handed over as two points, left/top and right/bottom, hence the count of 2. A null
// target maps to screen coordinates.
void CWnd::MapWindowPoints(CWnd* to, LPRECT rect) const {
  ::MapWindowPoints(m_hWnd, to ? to->m_hWnd : nullptr, reinterpret_cast<POINT*>(rect), 2);
}

// Centers on the alternate owner if given, else on the parent of a child window or the owner of
// another one, and on the screen if there is none.
void CWnd::CenterWindow(CWnd* alternateOwner) {
  HWND center = alternateOwner ? alternateOwner->m_hWnd : nullptr;
  if (!center) center = (GetStyle() & WS_CHILD) ? ::GetParent(m_hWnd) : ::GetWindow(m_hWnd, GW_OWNER);
  CRect area(0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
  CRect around = area;
  if (center && ::IsWindow(center)) ::GetWindowRect(center, &around);
  // A child is positioned in its parent's client coordinates, so the screen rectangle is converted
  // first.
  if (GetStyle() & WS_CHILD) {
    ::ScreenToClient(::GetParent(m_hWnd), reinterpret_cast<POINT*>(&around.left));
    ::ScreenToClient(::GetParent(m_hWnd), reinterpret_cast<POINT*>(&around.right));
  }
  CRect mine;
  GetWindowRect(&mine);
  // Half the window's own width is taken off the center: an area from 100 to 500 and a width of
  // 200 give 300 - 100 = 200.
  int x = around.CenterPoint().x - mine.Width() / 2;
  int y = around.CenterPoint().y - mine.Height() / 2;
  if (!(GetStyle() & WS_CHILD)) {
    // Keeps the window on the screen.
    x = std::max(0, std::min(x, static_cast<int>(area.right) - mine.Width()));
    // The outer max wins for a window larger than the screen: with a height of 700 on 600 the
    // inner min is at most -100, so y becomes 0 and the top edge stays visible.
    y = std::max(0, std::min(y, static_cast<int>(area.bottom) - mine.Height()));
  }
  ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

CDC* CWnd::GetDC() { return CDC::FromHandle(::GetDC(m_hWnd)); }

int CWnd::ReleaseDC(CDC* dc) { return dc ? ::ReleaseDC(m_hWnd, dc->m_hDC) : 0; }

// Runs DoDataExchange in the direction that the flag gives. A CUserException thrown there means
// that the exchange was refused and becomes FALSE; other exceptions pass through. Without a window
// there is nothing to exchange, which counts as success.
BOOL CWnd::UpdateData(BOOL saveAndValidate) {
  if (!m_hWnd) return TRUE;
  CDataExchange dx(this, saveAndValidate);
  try {
    DoDataExchange(&dx);
  } catch (CUserException* e) {
    e->Delete();
    return FALSE;
  }
  return TRUE;
}

void CWnd::DoDataExchange(CDataExchange*) {}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_pfnSuper) return ::CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
  return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

// FALSE makes WindowProc go on to default processing, and *result counts only with TRUE.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  LRESULT answer = 0;
  const AFX_MSGMAP* map = GetMessageMap();
  if (message == WM_COMMAND) {
    if (!OnCommand(wParam, lParam)) return FALSE;
    *result = 0;
    return TRUE;
  }
  if (message == WM_NOTIFY) {
    if (!OnNotify(wParam, lParam, &answer)) return FALSE;
    *result = answer;
    return TRUE;
  }
  // The whole range of color messages is folded into one WM_CTLCOLOR entry, with the kind kept in
  // the thread state: WM_CTLCOLORSTATIC less WM_CTLCOLORMSGBOX is 6, which is CTLCOLOR_STATIC.
  if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
    CWnd* child = FromHandlePermanent(reinterpret_cast<HWND>(lParam));
    if (child && child != this && child->OnChildNotify(message, wParam, lParam, result)) return TRUE;
    UINT saved = State().ctlColorType;
    State().ctlColorType = message - WM_CTLCOLORMSGBOX;
    bool handled = Dispatch(this, map, WM_CTLCOLOR, 0, 0, true, wParam, lParam, &answer);
    State().ctlColorType = saved;
    if (!handled) return FALSE;
    *result = answer;
    return TRUE;
  }
  if (message == WM_DRAWITEM || message == WM_MEASUREITEM) {
    // WM_DRAWITEM names the control by handle, WM_MEASUREITEM only by id. ReflectChildNotify
    // answers FALSE for both, so a control handles them by overriding OnChildNotify; otherwise the
    // parent's map is tried below.
    HWND item = nullptr;
    if (message == WM_DRAWITEM && lParam) item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam)->hwndItem;
    if (message == WM_MEASUREITEM && lParam)
      item = ::GetDlgItem(m_hWnd, static_cast<int>(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->CtlID));
    CWnd* child = FromHandlePermanent(item);
    if (child && child != this && child->OnChildNotify(message, wParam, lParam, result)) return TRUE;
  }
  if (!Dispatch(this, map, message, 0, 0, true, wParam, lParam, &answer)) return FALSE;
  *result = answer;
  return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  auto control = reinterpret_cast<HWND>(lParam);
  // The low word is the id and the high word the notification code: 0x00010064 is id 100 with code
  // 1. Menu commands carry no control handle and skip the reflection.
  UINT id = LOWORD(wParam), code = HIWORD(wParam);
  if (control) {
    CWnd* child = FromHandlePermanent(control);
    LRESULT ignored = 0;
    if (child && child != this && child->OnChildNotify(WM_COMMAND, wParam, lParam, &ignored)) return TRUE;
  }
  LRESULT ignored = 0;
  return Dispatch(this, GetMessageMap(), WM_COMMAND, code, id, false, wParam, lParam, &ignored) ? TRUE : FALSE;
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  if (!header) return FALSE;
  CWnd* child = FromHandlePermanent(header->hwndFrom);
  // The control gets the first chance; the parent's entries are searched only if it declines.
  if (child && child != this && child->OnChildNotify(WM_NOTIFY, wParam, lParam, result)) return TRUE;
  return Dispatch(this, GetMessageMap(), WM_NOTIFY, header->code, static_cast<UINT>(header->idFrom), false, wParam,
                  lParam, result)
             ? TRUE
             : FALSE;
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  return ReflectChildNotify(message, wParam, lParam, result);
}

// Looks in the control's own map under numbers shifted by WM_REFLECT_BASE, so its entries for
// messages from its own children are not mistaken for reflected ones. The id is not tested, as the
// control is itself the sender.
BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const AFX_MSGMAP* map = GetMessageMap();
  LRESULT answer = 0;
  switch (message) {
    case WM_COMMAND:
      return Dispatch(this, map, WM_REFLECT_BASE + WM_COMMAND, HIWORD(wParam), 0, true, wParam, lParam, &answer) ? TRUE : FALSE;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      if (!Dispatch(this, map, WM_REFLECT_BASE + WM_NOTIFY, header->code, 0, true, wParam, lParam, &answer)) return FALSE;
      if (result) *result = answer;
      return TRUE;
    }
    default:
      if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
        // The reflected handler gets the color type in lParam in place of the control's handle.
        LPARAM type = static_cast<LPARAM>(message - WM_CTLCOLORMSGBOX);
        if (!Dispatch(this, map, WM_REFLECT_BASE + WM_CTLCOLOR, 0, 0, true, wParam, type, &answer)) return FALSE;
        if (result) *result = answer;
        return TRUE;
      }
      return FALSE;
  }
}

// The root of the map chain: the null base getter ends the walk through the maps, and the single
// null entry ends the list.
const AFX_MSGMAP* CWnd::GetThisMessageMap() {
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
  static const AFX_MSGMAP map = {nullptr, &entries[0]};
  return &map;
}

const AFX_MSGMAP* CWnd::GetMessageMap() const { return GetThisMessageMap(); }

// Passes the innermost message on with the parameters it arrived with, whatever the handler did to
// its own copies. Outside a message it returns 0.
LRESULT CWnd::Default() {
  const auto& messages = State().messages;
  if (messages.empty()) return 0;
  const MSG m = messages.back();
  return DefWindowProc(m.message, m.wParam, m.lParam);
}

// The pointer leads into the thread's message vector, so it holds only until another message is
// pushed or this one ends.
const MSG* CWnd::GetCurrentMessage() const {
  const auto& messages = State().messages;
  return messages.empty() ? nullptr : &messages.back();
}

UINT CWnd::CurrentCtlColorType() { return State().ctlColorType; }

void CWnd::OnNcDestroy() { Default(); }

// The name is built from all the arguments, so equal arguments share one registration. The names
// are kept on the heap and never freed, which keeps the returned pointer valid.
LPCWSTR CWnd::RegisterClassName(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon) {
  static std::map<std::wstring, std::unique_ptr<std::wstring>>* names = new std::map<std::wstring, std::unique_ptr<std::wstring>>;
  wchar_t buffer[128];
  std::swprintf(buffer, 128, L"Afx:%p:%x:%p:%p:%p", static_cast<void*>(AfxGetInstanceHandle()), classStyle,
                static_cast<void*>(cursor), static_cast<void*>(background), static_cast<void*>(icon));
  auto& slot = (*names)[buffer];
  if (!slot) {
    slot = std::make_unique<std::wstring>(buffer);
    WNDCLASSW wc{};
    wc.style = classStyle;
    // With this as the class procedure, AfxWndProc sees the window's first message and can bind
    // the object being created.
    wc.lpfnWndProc = AfxWndProc;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hCursor = cursor;
    wc.hbrBackground = background;
    wc.hIcon = icon;
    wc.lpszClassName = slot->c_str();
    ::RegisterClassW(&wc);
  }
  return slot->c_str();
}
