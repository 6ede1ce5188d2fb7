// Window classes and windows: creation with WM_NCCREATE/WM_CREATE, destruction with
// WM_DESTROY/WM_NCDESTROY, window data, lookup by class and title. No screen: a window is its state.
#include <algorithm>
#include <cstring>
#include <cwchar>

#include "common/guard.h"
#include "gdi/drawing.h"
#include "text/utf.h"
#include "user/user_state.h"

using namespace win32::detail;

namespace win32::detail {

// Keeps window classes and windows as plain records in one shared state behind one mutex, and runs
// their lives through window procedures. Registration stores a class under its folded name.
// Creation copies the class's procedure into a new window, enters it in the handle table and then
// sends WM_NCCREATE and WM_CREATE. Destruction sends WM_DESTROY, destroys the children, sends
// WM_NCDESTROY and only then removes the record. Lookups and field changes happen under the lock,
// while creation and destruction release it before they call a window procedure, because that
// procedure may call back into these functions.
UserState& User() {
  static UserState state;
  return state;
}

// Copies the procedure under the lock and calls it after the inner scope has released the lock.
// The pointer is read afresh for each message, so a procedure replaced through GWLP_WNDPROC takes
// effect from the next one. An unknown handle gives 0 with ERROR_INVALID_WINDOW_HANDLE, and a
// procedure may also return 0 itself.
LRESULT CallWindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC proc = nullptr;
  {
    UserState& s = User();
    std::lock_guard lock(s.mutex);
    auto w = s.windows.Find(hwnd);
    if (!w) return Fail<LRESULT>(ERROR_INVALID_WINDOW_HANDLE, 0);
    proc = w->proc;
  }
  if (!proc) return 0;
  // The destructor lowers the count on every way out, including an exception thrown by the
  // procedure. A procedure that sends a message to another window takes the depth from 1 to 2 and
  // back to 1.
  struct Depth {
    Depth() { ++WindowProcedureDepth(); }
    ~Depth() { --WindowProcedureDepth(); }
  } depth;
  return proc(hwnd, message, wParam, lParam);
}

int& WindowProcedureDepth() {
  // One counter per thread, so a procedure running on one thread does not make InWindowProcedure
  // true on another.
  static thread_local int depth = 0;
  return depth;
}

}  // namespace win32::detail

namespace win32 {
bool InWindowProcedure() { return detail::WindowProcedureDepth() > 0; }
}  // namespace win32

namespace {

constexpr int kParentIndex = -8;  // GWLP_HWNDPARENT

// The caller must hold s.mutex. Names are found through the map's folded key; atoms need a scan,
// since the map is not keyed by them. Null means no such class, and setting an error is left to
// the caller.
std::shared_ptr<WindowClass> FindClass(UserState& s, LPCWSTR name) {
  if (!name) return nullptr;
  if (IS_INTRESOURCE(name)) {
    // Here the pointer is itself the number and must not be read as text: a class name passed as
    // pointer value 5 asks for atom 5.
    auto atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
    for (auto& [folded, cls] : s.classes)
      if (cls->atom == atom) return cls;
    return nullptr;
  }
  auto it = s.classes.find(Folded(name));
  return it == s.classes.end() ? nullptr : it->second;
}

// Takes the lock itself, so callers must not hold it. The atom passed in is ignored and replaced
// by the next free number.
ATOM Register(const WindowClass& wc) {
  UserState& s = User();
  std::lock_guard lock(s.mutex);
  if (wc.name.empty() || !wc.proc || wc.wndExtra < 0) return Fail<ATOM>(ERROR_INVALID_PARAMETER, 0);
  // Indexing adds an empty slot for a new name, so a filled slot means the folded name is taken;
  // the existing class is then left as it was.
  auto& slot = s.classes[Folded(wc.name)];
  if (slot) return Fail<ATOM>(ERROR_CLASS_ALREADY_EXISTS, 0);
  slot = std::make_shared<WindowClass>(wc);
  slot->atom = s.nextAtom++;
  return slot->atom;
}

// A null or atom name becomes an empty string, which Register refuses with
// ERROR_INVALID_PARAMETER.
std::wstring ClassName(LPCWSTR name) { return name && !IS_INTRESOURCE(name) ? std::wstring(name) : std::wstring(); }

// Owned popups are top-level windows too; message-only windows are not.
bool IsTopLevel(const Window& w) { return w.parent != HWND_MESSAGE && !(w.style & WS_CHILD); }

}  // namespace

WIN32_API ATOM RegisterClassW(const WNDCLASSW* wc) {
  return Guarded<ATOM>(0, [&]() -> ATOM {
    if (!wc) return Fail<ATOM>(ERROR_INVALID_PARAMETER, 0);
    // The 0 stands in the atom's place until Register assigns one. Icon, cursor, background and
    // menu name are not carried over.
    return Register({ClassName(wc->lpszClassName), 0, wc->style, wc->lpfnWndProc, wc->hInstance, wc->cbWndExtra});
  });
}

WIN32_API ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
  return Guarded<ATOM>(0, [&]() -> ATOM {
    // The size must match exactly; it is how the caller shows which structure layout it filled in.
    if (!wc || wc->cbSize != sizeof(WNDCLASSEXW)) return Fail<ATOM>(ERROR_INVALID_PARAMETER, 0);
    return Register({ClassName(wc->lpszClassName), 0, wc->style, wc->lpfnWndProc, wc->hInstance, wc->cbWndExtra});
  });
}

WIN32_API BOOL UnregisterClassW(LPCWSTR className, HINSTANCE /*instance*/) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    UserState& s = User();
    std::lock_guard lock(s.mutex);
    auto cls = FindClass(s, className);
    if (!cls) return Fail<BOOL>(ERROR_CLASS_DOES_NOT_EXIST, FALSE);
    // Windows share ownership of their class object, so comparing pointers finds the users of
    // exactly this class.
    for (const auto& [value, w] : s.windows.All())
      if (w->cls == cls) return Fail<BOOL>(ERROR_CLASS_HAS_WINDOWS, FALSE);
    // Erases by the stored name, because className may have been an atom.
    s.classes.erase(Folded(cls->name));
    return TRUE;
  });
}

WIN32_API HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                               int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  return Guarded<HWND>(nullptr, [&]() -> HWND {
    EnsureSystemClasses();
    HWND hwnd;
    {
      UserState& s = User();
      std::lock_guard lock(s.mutex);
      auto cls = FindClass(s, className);
      if (!cls) return Fail<HWND>(ERROR_CANNOT_FIND_WND_CLASS, nullptr);
      // HWND_MESSAGE is a marker and not a window in the table, so it is exempt from the lookup.
      if (parent && parent != HWND_MESSAGE && !s.windows.Find(parent))
        return Fail<HWND>(ERROR_INVALID_WINDOW_HANDLE, nullptr);
      auto w = std::make_shared<Window>();
      w->cls = cls;
      // Each window has its own copy, so replacing one window's procedure leaves the class and its
      // other windows alone.
      w->proc = cls->proc;
      w->title = std::wstring(View(windowName));
      w->style = style;
      w->exStyle = exStyle;
      w->parent = parent;
      w->menu = menu;
      w->instance = instance;
      w->extra.assign(static_cast<size_t>(cls->wndExtra), 0);
      w->thread = GetCurrentThreadId();
      w->visible = (style & WS_VISIBLE) != 0;
      w->enabled = (style & WS_DISABLED) == 0;
      // CW_USEDEFAULT counts as 0 for position and size alike. With x = 10 and width = 200 the
      // sides are 10 and 210; with a default x they are 0 and 200.
      w->rect = {x == CW_USEDEFAULT ? 0 : x, y == CW_USEDEFAULT ? 0 : y, 0, 0};
      w->rect.right = w->rect.left + (width == CW_USEDEFAULT ? 0 : width);
      w->rect.bottom = w->rect.top + (height == CW_USEDEFAULT ? 0 : height);
      // Taken before the pointer is moved into the table, since w is empty afterwards. The window
      // must be in the table before the first message, or CallWindowProcedure would not find it.
      Window& ref = *w;
      ref.handle = s.windows.Add(std::move(w));
      hwnd = ToHandle<HWND>(ref.handle);
    }
    // The structure lists height before width and y before x. It carries the caller's raw values,
    // CW_USEDEFAULT included, and lives on this stack frame, so a procedure may use the pointer
    // only during the two creation messages.
    CREATESTRUCTW cs{param, instance, menu, parent, height, width, y, x, static_cast<LONG>(style),
                     windowName, className, exStyle};
    auto lp = reinterpret_cast<LPARAM>(&cs);
    if (!CallWindowProcedure(hwnd, WM_NCCREATE, 0, lp)) {
      // Refused before it existed: only WM_NCDESTROY follows, as on the platform.
      CallWindowProcedure(hwnd, WM_NCDESTROY, 0, 0);
      UserState& s = User();
      std::lock_guard lock(s.mutex);
      ForgetWindowMessages(s, hwnd);
      s.windows.Remove(hwnd);
      return nullptr;
    }
    // Unlike a refused WM_NCCREATE, a -1 here goes through the full destruction, WM_DESTROY
    // included.
    if (CallWindowProcedure(hwnd, WM_CREATE, 0, lp) == -1) {
      DestroyWindow(hwnd);
      return nullptr;
    }
    // The procedure may have destroyed the window during WM_CREATE, so the handle is checked again
    // before it is given out.
    return IsWindow(hwnd) ? hwnd : nullptr;
  });
}

WIN32_API HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                               int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  return Guarded<HWND>(nullptr, [&]() -> HWND {
    std::wstring cls = className && !IS_INTRESOURCE(className) ? Utf8ToWide(className) : std::wstring();
    // An atom passes through unconverted. Otherwise this points into cls, which must outlive the
    // call below.
    LPCWSTR clsArg = className && IS_INTRESOURCE(className) ? reinterpret_cast<LPCWSTR>(className) : cls.c_str();
    std::wstring name = Utf8ToWide(View(windowName));
    return CreateWindowExW(exStyle, className ? clsArg : nullptr, windowName ? name.c_str() : nullptr, style, x, y,
                           width, height, parent, menu, instance, param);
  });
}

WIN32_API BOOL DestroyWindow(HWND hwnd) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    std::vector<HWND> children;
    {
      UserState& s = User();
      std::lock_guard lock(s.mutex);
      auto w = s.windows.Find(hwnd);
      if (!w) return Fail<BOOL>(ERROR_INVALID_WINDOW_HANDLE, FALSE);
      // A procedure that calls DestroyWindow again while handling WM_DESTROY gets TRUE and starts
      // no second round of messages.
      if (w->destroying) return TRUE;
      w->destroying = true;
    }
    CallWindowProcedure(hwnd, WM_DESTROY, 0, 0);
    {
      UserState& s = User();
      std::lock_guard lock(s.mutex);
      // Gathered after WM_DESTROY, so children the procedure created or destroyed there are
      // accounted for. Handles are copied out because destroying a child changes the table being
      // walked. The match is on parent alone, so owned popups go too.
      for (const auto& [value, w] : s.windows.All())
        if (w->parent == hwnd && !w->destroying) children.push_back(ToHandle<HWND>(value));
    }
    // For a parent P with a child C the order is WM_DESTROY to P, WM_DESTROY and WM_NCDESTROY to
    // C, then WM_NCDESTROY to P.
    for (HWND child : children) DestroyWindow(child);
    CallWindowProcedure(hwnd, WM_NCDESTROY, 0, 0);
    UserState& s = User();
    std::lock_guard lock(s.mutex);
    // Must follow WM_NCDESTROY, which still needs the handle to resolve.
    ForgetWindowMessages(s, hwnd);
    s.windows.Remove(hwnd);
    if (s.focus == hwnd) s.focus = nullptr;
    if (s.active == hwnd) s.active = nullptr;
    if (s.foreground == hwnd) s.foreground = nullptr;
    if (s.capture == hwnd) s.capture = nullptr;
    ForgetWindowDrawing(hwnd);
    return TRUE;
  });
}

WIN32_API BOOL IsWindow(HWND hwnd) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    UserState& s = User();
    std::lock_guard lock(s.mutex);
    return s.windows.Find(hwnd) ? TRUE : FALSE;
  });
}

// Returns whether the window was visible before, so FALSE is also the normal answer when a hidden
// window is shown. Every command except SW_HIDE counts as showing, and the flag and WS_VISIBLE are
// changed together.
WIN32_API BOOL ShowWindow(HWND hwnd, int cmdShow) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    UserState& s = User();
    std::lock_guard lock(s.mutex);
    auto w = s.windows.Find(hwnd);
    if (!w) return Fail<BOOL>(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    BOOL wasVisible = w->visible ? TRUE : FALSE;
    w->visible = cmdShow != SW_HIDE;
    w->style = w->visible ? (w->style | WS_VISIBLE) : (w->style & ~WS_VISIBLE);
    return wasVisible;
  });
}

// Only checks the handle; no WM_PAINT is sent from here.
WIN32_API BOOL UpdateWindow(HWND hwnd) { return IsWindow(hwnd) ? TRUE : Fail<BOOL>(ERROR_INVALID_WINDOW_HANDLE, FALSE); }

WIN32_API LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return Guarded<LRESULT>(0, [&]() -> LRESULT {
    switch (msg) {
      // Creation goes on only after a nonzero answer, so the default of 0 would refuse every
      // window that relies on this procedure.
      case WM_NCCREATE: return TRUE;
      case WM_CLOSE: DestroyWindow(hwnd); return 0;
      case WM_SETTEXT: {
        UserState& s = User();
        std::lock_guard lock(s.mutex);
        auto w = s.windows.Find(hwnd);
        if (!w) return Fail<LRESULT>(ERROR_INVALID_WINDOW_HANDLE, 0);
        w->title = std::wstring(View(reinterpret_cast<LPCWSTR>(lParam)));
        return TRUE;
      }
      case WM_GETTEXT: {
        UserState& s = User();
        std::lock_guard lock(s.mutex);
        auto w = s.windows.Find(hwnd);
        auto* buffer = reinterpret_cast<LPWSTR>(lParam);
        // A zero-size or missing buffer gets nothing written, not even a terminator.
        if (!w || !buffer || wParam == 0) return 0;
        // wParam counts the terminator too. For the title "Hello" and wParam 4, n is min(5, 3) =
        // 3: "Hel" and a terminator are written and 3 is returned.
        size_t n = std::min<size_t>(w->title.size(), wParam - 1);
        std::wmemcpy(buffer, w->title.data(), n);
        buffer[n] = L'\0';
        return static_cast<LRESULT>(n);
      }
      case WM_SETFONT:
      case WM_GETFONT: {
        // Controls keep the font they are given, as the system's controls do.
        UserState& s = User();
        std::lock_guard lock(s.mutex);
        auto w = s.windows.Find(hwnd);
        if (!w) return 0;
        if (msg == WM_SETFONT) w->font = reinterpret_cast<HFONT>(wParam);
        return msg == WM_GETFONT ? reinterpret_cast<LRESULT>(w->font) : 0;
      }
      // The length leaves out the terminator, so a buffer for WM_GETTEXT needs one character more.
      case WM_GETTEXTLENGTH: {
        UserState& s = User();
        std::lock_guard lock(s.mutex);
        auto w = s.windows.Find(hwnd);
        return w ? static_cast<LRESULT>(w->title.size()) : 0;
      }
      // Validating the whole window clears its pending update, which would otherwise keep asking
      // for WM_PAINT.
      case WM_PAINT: ValidateRect(hwnd, nullptr); return 0;
      case WM_ERASEBKGND: return 1;
      default: return 0;
    }
  });
}

// The named negative indexes read fields of the window; other indexes are byte offsets into the
// extra bytes the class asked for.
WIN32_API LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
  return Guarded<LONG_PTR>(0, [&]() -> LONG_PTR {
    UserState& s = User();
    std::lock_guard lock(s.mutex);
    auto w = s.windows.Find(hwnd);
    if (!w) return Fail<LONG_PTR>(ERROR_INVALID_WINDOW_HANDLE, 0);
    switch (index) {
      case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
      case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
      case GWLP_ID: return reinterpret_cast<LONG_PTR>(w->menu);
      case GWLP_USERDATA: return w->userData;
      case GWL_STYLE: return static_cast<LONG_PTR>(w->style);
      case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->exStyle);
      case kParentIndex: return reinterpret_cast<LONG_PTR>(w->parent);
    }
    // The whole value must fit. With 16 extra bytes and an 8-byte LONG_PTR, index 8 passes (8 + 8
    // = 16) and 9 fails. The sign is tested first because the cast would turn a negative index
    // into a huge one.
    if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > w->extra.size())
      return Fail<LONG_PTR>(ERROR_INVALID_INDEX, 0);
    LONG_PTR value;
    // Copied bytewise because any offset is allowed, aligned or not.
    std::memcpy(&value, w->extra.data() + index, sizeof value);
    return value;
  });
}

// Returns the previous value, so 0 can mean either a failure or a field that held 0.
WIN32_API LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  return Guarded<LONG_PTR>(0, [&]() -> LONG_PTR {
    UserState& s = User();
    std::lock_guard lock(s.mutex);
    auto w = s.windows.Find(hwnd);
    if (!w) return Fail<LONG_PTR>(ERROR_INVALID_WINDOW_HANDLE, 0);
    // The C-style cast lets one helper serve both pointer and integer fields.
    auto swap = [&](auto& field, auto next) {
      LONG_PTR previous = (LONG_PTR)(field);
      field = next;
      return previous;
    };
    switch (index) {
      case GWLP_WNDPROC:
        if (!value) return Fail<LONG_PTR>(ERROR_INVALID_PARAMETER, 0);
        return swap(w->proc, reinterpret_cast<WNDPROC>(value));
      case GWLP_HINSTANCE: return swap(w->instance, reinterpret_cast<HINSTANCE>(value));
      case GWLP_ID: return swap(w->menu, reinterpret_cast<HMENU>(value));
      case GWLP_USERDATA: return swap(w->userData, value);
      case GWL_STYLE: return swap(w->style, static_cast<DWORD>(value));
      case GWL_EXSTYLE: return swap(w->exStyle, static_cast<DWORD>(value));
    }
    if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > w->extra.size())
      return Fail<LONG_PTR>(ERROR_INVALID_INDEX, 0);
    LONG_PTR previous;
    std::memcpy(&previous, w->extra.data() + index, sizeof previous);
    std::memcpy(w->extra.data() + index, &value, sizeof value);
    return previous;
  });
}

// A null class or title matches anything, and titles compare without regard to case. The first
// match in table order wins; a miss, even for an unknown class, returns null without setting an
// error here.
WIN32_API HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
  return Guarded<HWND>(nullptr, [&]() -> HWND {
    UserState& s = User();
    std::lock_guard lock(s.mutex);
    std::shared_ptr<WindowClass> cls;
    if (className) {
      cls = FindClass(s, className);
      if (!cls) return nullptr;
    }
    // Top-level windows only: message-only and child windows are not found, as on the platform.
    for (const auto& [value, w] : s.windows.All())
      if (IsTopLevel(*w) && !w->destroying && (!cls || w->cls == cls) &&
          (!windowName || EqualsNoCase(w->title, windowName)))
        return ToHandle<HWND>(value);
    return nullptr;
  });
}

WIN32_API HWND FindWindowA(LPCSTR className, LPCSTR windowName) {
  return Guarded<HWND>(nullptr, [&]() -> HWND {
    std::wstring cls = className && !IS_INTRESOURCE(className) ? Utf8ToWide(className) : std::wstring();
    // As in CreateWindowExA, atoms pass through and names are converted from UTF-8.
    LPCWSTR clsArg = className && IS_INTRESOURCE(className) ? reinterpret_cast<LPCWSTR>(className) : cls.c_str();
    std::wstring name = Utf8ToWide(View(windowName));
    return FindWindowW(className ? clsArg : nullptr, windowName ? name.c_str() : nullptr);
  });
}

WIN32_API DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
  return Guarded<DWORD>(0, [&]() -> DWORD {
    UserState& s = User();
    std::lock_guard lock(s.mutex);
    auto w = s.windows.Find(hwnd);
    if (!w) return Fail<DWORD>(ERROR_INVALID_WINDOW_HANDLE, 0);
    // Every window in the table belongs to this process, so its id is the answer. On a bad handle
    // the caller's variable stays untouched.
    if (processId) *processId = GetCurrentProcessId();
    return w->thread;
  });
}
