// The window tree and the window states: parents and owners, creation order, enabled and visible
// states, focus, activation, foreground, capture, the keyboard state, window text and geometry.
// A child's rectangle is kept in its parent's client coordinates; windows have no frames, so a
// client rectangle is the window's size.
#include <algorithm>
#include <cstring>
#include <cwchar>

#include "common/guard.h"
#include "text/utf.h"
#include "user/user_state.h"

using namespace win32::detail;

namespace win32::detail {

// WS_CHILD alone isn't enough: the parent must be set and not be HWND_MESSAGE. The parent field
// does double duty, naming the parent of a child and the owner of any other window, so the walks
// below ask this first to avoid climbing from a popup into its owner.
bool IsChildStyle(const Window& w) { return (w.style & WS_CHILD) != 0 && w.parent && w.parent != HWND_MESSAGE; }

// Direct children only, in the order of the window table, found by a scan of the whole table.
// Owned popups and children already being destroyed are left out. The result is a copy of the
// handles, so it can outlive the lock, but a handle in it may then go dead.
std::vector<HWND> ChildrenOf(UserState& s, HWND parent) {
  std::vector<HWND> out;
  for (const auto& [value, w] : s.windows.All())
    if (w->parent == parent && IsChildStyle(*w) && !w->destroying) out.push_back(ToHandle<HWND>(value));
  return out;
}

// Retrieve calls this only when it removes a message, so a peek without PM_REMOVE changes no key,
// and a key counts as down only once its message has been taken.
void TrackKeyState(UserState& s, const MSG& msg) {
  auto set = [&](WPARAM key, bool down) {
    // The mask keeps the index inside the 256 entries: 0x141 lands on entry 0x41. Only bit 0x80 is
    // changed, so the other bits of the entry survive.
    BYTE& k = s.keys[key & 0xFF];
    k = down ? static_cast<BYTE>(k | 0x80) : static_cast<BYTE>(k & ~0x80);
  };
  switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: set(msg.wParam, true); break;
    case WM_KEYUP:
    case WM_SYSKEYUP: set(msg.wParam, false); break;
    case WM_LBUTTONDOWN: set(VK_LBUTTON, true); break;
    case WM_LBUTTONUP: set(VK_LBUTTON, false); break;
    case WM_RBUTTONDOWN: set(VK_RBUTTON, true); break;
    case WM_RBUTTONUP: set(VK_RBUTTON, false); break;
    default: break;
  }
}

}  // namespace win32::detail

namespace {

// A fixed handle value, answered by GetDesktopWindow and by GetAncestor as the parent of a window
// that is no child.
const HWND kDesktop = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x00010010));

// The window's origin in screen coordinates (state locked).
POINT Origin(UserState& s, HWND hwnd) {
  POINT p{0, 0};
  // Adds up the offsets from the window to its top-level window, whose rectangle is already in
  // screen coordinates. A child at (10, 20) in a panel at (5, 5) in a window at (100, 200) gives
  // (115, 225). An owner's position must not be added, so the walk ends at the first window that
  // is no child. An unknown handle gives (0, 0).
  for (auto w = s.windows.Find(hwnd); w; w = IsChildStyle(*w) ? s.windows.Find(w->parent) : nullptr) {
    p.x += w->rect.left;
    p.y += w->rect.top;
    if (!IsChildStyle(*w)) break;
  }
  return p;
}

// The common frame of the calls that need one live window: lock, look up, fail with onError for a
// dead handle. The body runs with the state locked, so it must not send messages. Callers that
// have to notify a window record what changed and send after this returns.
template <class R, class F>
R WithWindow(HWND hwnd, R onError, F&& body) {
  return Guarded<R>(onError, [&]() -> R {
    UserState& s = User();
    std::lock_guard lock(s.mutex);
    auto w = s.windows.Find(hwnd);
    if (!w) return Fail<R>(ERROR_INVALID_WINDOW_HANDLE, onError);
    return body(s, *w);
  });
}

// Parents come before their own children: if A holds B and C, and B holds D, the order is B, D, C.
// ChildrenOf hands over a finished list, so the recursion doesn't disturb the loop.
void Descendants(UserState& s, HWND parent, std::vector<HWND>& out) {
  for (HWND child : ChildrenOf(s, parent)) {
    out.push_back(child);
    Descendants(s, child, out);
  }
}

}  // namespace

// ---- the tree --------------------------------------------------------------------------------------

WIN32_API HWND GetParent(HWND hwnd) {
  return WithWindow<HWND>(hwnd, nullptr, [](UserState&, Window& w) -> HWND {
    // A null result is also a valid answer, for a window without a parent. The cleared error code
    // lets the caller tell it from a failure.
    SetLastError(0);
    return w.parent == HWND_MESSAGE ? nullptr : w.parent;
  });
}

WIN32_API HWND SetParent(HWND hwnd, HWND parent) {
  return Guarded<HWND>(nullptr, [&]() -> HWND {
    UserState& s = User();
    std::lock_guard lock(s.mutex);
    auto w = s.windows.Find(hwnd);
    if (!w || (parent && !s.windows.Find(parent))) return Fail<HWND>(ERROR_INVALID_WINDOW_HANDLE, nullptr);
    // Climbs from the new parent through parents and owners alike, starting with the new parent
    // itself, so a window can't become its own parent either. A cycle would keep upward walks such
    // as Origin from ending.
    for (HWND p = parent; p; p = s.windows.Find(p) ? s.windows.Find(p)->parent : nullptr)
      if (p == hwnd) return Fail<HWND>(ERROR_INVALID_PARAMETER, nullptr);  // no cycles
    HWND previous = w->parent;
    // Only the link changes. The style still decides whether the new parent acts as a parent or an
    // owner, and a child's rectangle keeps its numbers, which now count from the new parent's
    // origin.
    w->parent = parent;
    return previous;
  });
}

WIN32_API HWND GetWindow(HWND hwnd, UINT relation) {
  return WithWindow<HWND>(hwnd, nullptr, [&](UserState& s, Window& w) -> HWND {
    switch (relation) {
      // For a window that is no child, the parent field holds its owner.
      case GW_OWNER: return IsChildStyle(w) || w.parent == HWND_MESSAGE ? nullptr : w.parent;
      case GW_CHILD: {
        auto children = ChildrenOf(s, hwnd);
        return children.empty() ? nullptr : children.front();
      }
      case GW_HWNDFIRST:
      case GW_HWNDLAST:
      case GW_HWNDNEXT:
      case GW_HWNDPREV: {
        // Siblings are the parent's children, or for a window that is no child, the other such
        // windows, without message-only ones. The order is that of the table and doesn't follow
        // activation.
        std::vector<HWND> siblings;
        if (IsChildStyle(w)) {
          siblings = ChildrenOf(s, w.parent);
        } else {
          for (const auto& [value, other] : s.windows.All())
            if (!IsChildStyle(*other) && other->parent != HWND_MESSAGE && !other->destroying)
              siblings.push_back(ToHandle<HWND>(value));
        }
        auto it = std::find(siblings.begin(), siblings.end(), hwnd);
        // A window that is being destroyed or is message-only isn't in its own sibling list, so it
        // has no neighbours to report.
        if (siblings.empty() || it == siblings.end()) return nullptr;
        if (relation == GW_HWNDFIRST) return siblings.front();
        if (relation == GW_HWNDLAST) return siblings.back();
        // Past either end the answer is null, with no error set. With siblings A, B, C, the next
        // after B is C and the next after C is null.
        if (relation == GW_HWNDNEXT) return it + 1 == siblings.end() ? nullptr : *(it + 1);
        return it == siblings.begin() ? nullptr : *(it - 1);
      }
      default: return Fail<HWND>(ERROR_INVALID_PARAMETER, nullptr);
    }
  });
}

WIN32_API HWND GetAncestor(HWND hwnd, UINT flags) {
  return WithWindow<HWND>(hwnd, nullptr, [&](UserState& s, Window& w) -> HWND {
    if (flags == GA_PARENT) return IsChildStyle(w) ? w.parent : kDesktop;
    HWND current = hwnd;
    // GA_ROOT climbs parents only. For a button in a dialog owned by a main window, it gives the
    // dialog.
    for (auto cw = s.windows.Find(current); cw && IsChildStyle(*cw); cw = s.windows.Find(current)) current = cw->parent;
    if (flags == GA_ROOT) return current;
    if (flags != GA_ROOTOWNER) return Fail<HWND>(ERROR_INVALID_PARAMETER, nullptr);
    // GA_ROOTOWNER goes on from there through owners, so the same button gives the main window. An
    // owner that is no longer in the table ends the climb at the last live window, and the counter
    // bounds the number of steps.
    for (int guard = 0; guard < 1000; ++guard) {
      auto cw = s.windows.Find(current);
      if (!cw || !cw->parent || cw->parent == HWND_MESSAGE || !s.windows.Find(cw->parent)) break;
      current = cw->parent;
    }
    return current;
  });
}

WIN32_API HWND GetTopWindow(HWND hwnd) { return hwnd ? GetWindow(hwnd, GW_CHILD) : nullptr; }

WIN32_API BOOL IsChild(HWND parent, HWND hwnd) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    UserState& s = User();
    std::lock_guard lock(s.mutex);
    // Matches a parent at any depth, but a window is not its own child, and ownership doesn't
    // count because the climb ends at the first window that is no child.
    for (auto w = s.windows.Find(hwnd); w && IsChildStyle(*w); w = s.windows.Find(w->parent))
      if (w->parent == parent) return TRUE;
    return FALSE;
  });
}

WIN32_API HWND GetDesktopWindow() { return kDesktop; }

WIN32_API BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    if (!proc) return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    // The handles are gathered under the lock and the callback runs after it is released, so it
    // may freely call back into these functions. Windows created meanwhile are not visited.
    std::vector<HWND> all;
    {
      UserState& s = User();
      std::lock_guard lock(s.mutex);
      if (parent && !s.windows.Find(parent)) return Fail<BOOL>(ERROR_INVALID_WINDOW_HANDLE, FALSE);
      Descendants(s, parent, all);
    }
    // An earlier callback may have destroyed a later window, hence the test before each call. A
    // callback that returns FALSE ends the walk, yet the result is still TRUE.
    for (HWND child : all)
      if (IsWindow(child) && !proc(child, lParam)) break;
    return TRUE;
  });
}

WIN32_API int GetClassNameW(HWND hwnd, LPWSTR buffer, int size) {
  return WithWindow<int>(hwnd, 0, [&](UserState&, Window& w) -> int {
    if (!buffer || size <= 0) return Fail<int>(ERROR_INSUFFICIENT_BUFFER, 0);
    // One place is kept for the terminator: a size of 5 turns "Button" into "Butt" and returns 4.
    // The count returned leaves the terminator out.
    size_t n = std::min<size_t>(w.cls->name.size(), static_cast<size_t>(size - 1));
    std::wmemcpy(buffer, w.cls->name.data(), n);
    buffer[n] = L'\0';
    return static_cast<int>(n);
  });
}

WIN32_API LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!proc) return 0;
  return proc(hwnd, msg, wParam, lParam);
}

// ---- states ----------------------------------------------------------------------------------------

WIN32_API BOOL EnableWindow(HWND hwnd, BOOL enable) {
  bool wasDisabled = false, changed = false;
  bool ok = WithWindow<bool>(hwnd, false, [&](UserState& s, Window& w) {
    wasDisabled = !w.enabled;
    // Both comparisons must read the old state before the next line overwrites it.
    changed = w.enabled != (enable != FALSE);
    w.enabled = enable != FALSE;
    // The enabled flag and WS_DISABLED say the same thing and have to change together.
    w.style = w.enabled ? (w.style & ~WS_DISABLED) : (w.style | WS_DISABLED);
    if (!w.enabled && s.capture == hwnd) s.capture = nullptr;
    return true;
  });
  if (!ok) return FALSE;
  // Sent after the lock is gone, and only for a real change, so enabling an enabled window is
  // silent.
  if (changed) SendMessageW(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  // Reports the former state, not success: disabling an enabled window returns FALSE, as does a
  // dead handle.
  return wasDisabled ? TRUE : FALSE;
}

WIN32_API BOOL IsWindowEnabled(HWND hwnd) {
  return WithWindow<BOOL>(hwnd, FALSE, [](UserState&, Window& w) -> BOOL { return w.enabled ? TRUE : FALSE; });
}

WIN32_API BOOL IsWindowVisible(HWND hwnd) {
  return WithWindow<BOOL>(hwnd, FALSE, [&](UserState& s, Window&) -> BOOL {
    // A window counts as visible only if its parents up to the top-level window are too. A hidden
    // owner makes no difference.
    for (auto w = s.windows.Find(hwnd); w; w = IsChildStyle(*w) ? s.windows.Find(w->parent) : nullptr) {
      if (!w->visible) return FALSE;
      if (!IsChildStyle(*w)) break;
    }
    return TRUE;
  });
}

WIN32_API HWND SetFocus(HWND hwnd) {
  return Guarded<HWND>(nullptr, [&]() -> HWND {
    HWND previous;
    HWND root = nullptr;
    {
      UserState& s = User();
      std::lock_guard lock(s.mutex);
      if (hwnd && !s.windows.Find(hwnd)) return Fail<HWND>(ERROR_INVALID_WINDOW_HANDLE, nullptr);
      previous = s.focus;
      // Setting the focus where it already is sends nothing.
      if (previous == hwnd) return previous;
      // The new focus is already current while the old one hears WM_KILLFOCUS, so that a window
      // losing the focus can tell where it went.
      s.focus = hwnd;
      // The top-level window around the focus becomes active, without WM_ACTIVATE. Clearing the
      // focus leaves the active window as it was.
      if (hwnd) {
        root = hwnd;
        for (auto w = s.windows.Find(root); w && IsChildStyle(*w); w = s.windows.Find(root)) root = w->parent;
        s.active = root;
      }
    }
    if (previous && IsWindow(previous)) SendMessageW(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    // The WM_KILLFOCUS handler may have destroyed the new window or moved the focus on. If A loses
    // the focus to B but its handler picks C, the nested call has already told C, and B must not
    // hear WM_SETFOCUS now.
    if (hwnd && IsWindow(hwnd) && GetFocus() == hwnd)
      SendMessageW(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    SetLastError(0);
    return previous;
  });
}

WIN32_API HWND GetFocus() {
  return Guarded<HWND>(nullptr, [] {
    UserState& s = User();
    std::lock_guard lock(s.mutex);
    return s.focus;
  });
}

WIN32_API HWND SetActiveWindow(HWND hwnd) {
  return Guarded<HWND>(nullptr, [&]() -> HWND {
    HWND previous;
    {
      UserState& s = User();
      std::lock_guard lock(s.mutex);
      if (hwnd && !s.windows.Find(hwnd)) return Fail<HWND>(ERROR_INVALID_WINDOW_HANDLE, nullptr);
      previous = s.active;
      s.active = hwnd;
    }
    // The state is already switched when the messages go out, the old window hearing first. Focus
    // and foreground are not touched.
    if (previous != hwnd) {
      if (previous && IsWindow(previous)) SendMessageW(previous, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(hwnd));
      if (hwnd) SendMessageW(hwnd, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(previous));
    }
    return previous;
  });
}

WIN32_API HWND GetActiveWindow() {
  return Guarded<HWND>(nullptr, [] {
    UserState& s = User();
    std::lock_guard lock(s.mutex);
    return s.active;
  });
}

WIN32_API BOOL SetForegroundWindow(HWND hwnd) {
  return WithWindow<BOOL>(hwnd, FALSE, [&](UserState& s, Window&) -> BOOL {
    // A child can't be in the foreground itself, so its top-level window is used. It also becomes
    // active, and no message is sent.
    HWND root = hwnd;
    for (auto w = s.windows.Find(root); w && IsChildStyle(*w); w = s.windows.Find(root)) root = w->parent;
    s.foreground = root;
    s.active = root;
    return TRUE;
  });
}

WIN32_API HWND GetForegroundWindow() {
  return Guarded<HWND>(nullptr, [] {
    UserState& s = User();
    std::lock_guard lock(s.mutex);
    return s.foreground;
  });
}

WIN32_API HWND SetCapture(HWND hwnd) {
  return Guarded<HWND>(nullptr, [&]() -> HWND {
    HWND previous;
    {
      UserState& s = User();
      std::lock_guard lock(s.mutex);
      if (hwnd && !s.windows.Find(hwnd)) return Fail<HWND>(ERROR_INVALID_WINDOW_HANDLE, nullptr);
      previous = s.capture;
      s.capture = hwnd;
    }
    // Only the window that loses the capture is told, and not when it captures again.
    if (previous && previous != hwnd && IsWindow(previous))
      SendMessageW(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return previous;
  });
}

WIN32_API BOOL ReleaseCapture() {
  return Guarded<BOOL>(FALSE, [] {
    HWND previous;
    {
      UserState& s = User();
      std::lock_guard lock(s.mutex);
      previous = s.capture;
      s.capture = nullptr;
    }
    if (previous && IsWindow(previous)) SendMessageW(previous, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
  });
}

WIN32_API HWND GetCapture() {
  return Guarded<HWND>(nullptr, [] {
    UserState& s = User();
    std::lock_guard lock(s.mutex);
    return s.capture;
  });
}

WIN32_API SHORT GetKeyState(int virtualKey) {
  return Guarded<SHORT>(0, [&]() -> SHORT {
    UserState& s = User();
    std::lock_guard lock(s.mutex);
    // Down is the sign bit, so callers may test for a negative value. The low bit is never set.
    return (s.keys[virtualKey & 0xFF] & 0x80) ? static_cast<SHORT>(0x8000) : 0;
  });
}

// Gives the same answer as GetKeyState, so here too a key press shows only after its message was
// taken from a queue.
WIN32_API SHORT GetAsyncKeyState(int virtualKey) { return GetKeyState(virtualKey); }

WIN32_API BOOL GetCursorPos(POINT* point) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    if (!point) return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    UserState& s = User();
    std::lock_guard lock(s.mutex);
    *point = s.cursor;
    return TRUE;
  });
}

WIN32_API BOOL SetCursorPos(int x, int y) {
  return Guarded<BOOL>(FALSE, [&] {
    UserState& s = User();
    std::lock_guard lock(s.mutex);
    // Just stores the position for GetCursorPos; no mouse message is posted.
    s.cursor = {x, y};
    return TRUE;
  });
}

// ---- text ------------------------------------------------------------------------------------------

WIN32_API BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
  if (!IsWindow(hwnd)) return Fail<BOOL>(ERROR_INVALID_WINDOW_HANDLE, FALSE);
  // The text goes through the window procedure, so a control or subclass can handle it. A null
  // text is sent as an empty string.
  return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : L"")) ? TRUE : FALSE;
}

WIN32_API int GetWindowTextW(HWND hwnd, LPWSTR buffer, int size) {
  if (!IsWindow(hwnd)) return Fail<int>(ERROR_INVALID_WINDOW_HANDLE, 0);
  // Has to come before the cast below, which would turn a negative size into a huge one.
  if (!buffer || size <= 0) return 0;
  return static_cast<int>(SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

WIN32_API int GetWindowTextLengthW(HWND hwnd) {
  if (!IsWindow(hwnd)) return Fail<int>(ERROR_INVALID_WINDOW_HANDLE, 0);
  return static_cast<int>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

// ---- geometry --------------------------------------------------------------------------------------

WIN32_API BOOL SetWindowPos(HWND hwnd, HWND /*after*/, int x, int y, int cx, int cy, UINT flags) {
  bool moved = false, sized = false;
  RECT now{};
  BOOL ok = WithWindow<BOOL>(hwnd, FALSE, [&](UserState&, Window& w) -> BOOL {
    RECT r = w.rect;
    if (!(flags & SWP_NOMOVE)) {
      moved = r.left != x || r.top != y;
      // The far edges shift by the same distance, which keeps the size: moving left from 10 to 30
      // takes right from 110 to 130. They must be shifted before left and top are overwritten.
      r.right += x - r.left;
      r.bottom += y - r.top;
      r.left = x;
      r.top = y;
    }
    if (!(flags & SWP_NOSIZE)) {
      sized = r.right - r.left != cx || r.bottom - r.top != cy;
      // Measured from the position after any move. Negative sizes become 0, so the rectangle is
      // never inverted by this step.
      r.right = r.left + std::max(cx, 0);
      r.bottom = r.top + std::max(cy, 0);
    }
    w.rect = r;
    now = r;
    if (flags & SWP_SHOWWINDOW) w.visible = true;
    // Tested last, so hiding wins if both flags are given. WS_VISIBLE is then brought in line with
    // the result.
    if (flags & SWP_HIDEWINDOW) w.visible = false;
    w.style = w.visible ? (w.style | WS_VISIBLE) : (w.style & ~WS_VISIBLE);
    if (!(flags & SWP_NOREDRAW)) w.needsPaint = true;
    return TRUE;
  });
  if (!ok) return FALSE;
  // Sent unlocked, move before size. The values come from the copy, so WM_SIZE reports this call's
  // size even if the WM_MOVE handler changed the window again.
  if (moved) SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(now.left, now.top));
  if (sized) SendMessageW(hwnd, WM_SIZE, 0, MAKELPARAM(now.right - now.left, now.bottom - now.top));
  return TRUE;
}

WIN32_API BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  // Without repaint, needsPaint keeps its earlier value; it is not cleared.
  return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

WIN32_API BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  return WithWindow<BOOL>(hwnd, FALSE, [&](UserState& s, Window& w) -> BOOL {
    if (!rect) return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    POINT o = Origin(s, hwnd);
    *rect = {o.x, o.y, o.x + (w.rect.right - w.rect.left), o.y + (w.rect.bottom - w.rect.top)};
    return TRUE;
  });
}

WIN32_API BOOL GetClientRect(HWND hwnd, RECT* rect) {
  return WithWindow<BOOL>(hwnd, FALSE, [&](UserState&, Window& w) -> BOOL {
    if (!rect) return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    *rect = {0, 0, w.rect.right - w.rect.left, w.rect.bottom - w.rect.top};
    return TRUE;
  });
}

WIN32_API BOOL ClientToScreen(HWND hwnd, POINT* point) {
  return WithWindow<BOOL>(hwnd, FALSE, [&](UserState& s, Window&) -> BOOL {
    if (!point) return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    POINT o = Origin(s, hwnd);
    point->x += o.x;
    point->y += o.y;
    return TRUE;
  });
}

WIN32_API BOOL ScreenToClient(HWND hwnd, POINT* point) {
  return WithWindow<BOOL>(hwnd, FALSE, [&](UserState& s, Window&) -> BOOL {
    if (!point) return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    POINT o = Origin(s, hwnd);
    point->x -= o.x;
    point->y -= o.y;
    return TRUE;
  });
}

WIN32_API int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  return Guarded<int>(0, [&]() -> int {
    UserState& s = User();
    std::lock_guard lock(s.mutex);
    if ((from && !s.windows.Find(from)) || (to && !s.windows.Find(to)))
      return Fail<int>(ERROR_INVALID_WINDOW_HANDLE, 0);
    // A null window stands for the screen, with origin (0, 0). From a window at (100, 50) to one
    // at (30, 20) the shift is (70, 30), so the point (5, 5) becomes (75, 35).
    POINT a = from ? Origin(s, from) : POINT{0, 0};
    POINT b = to ? Origin(s, to) : POINT{0, 0};
    for (UINT i = 0; points && i < count; ++i) {
      points[i].x += a.x - b.x;
      points[i].y += a.y - b.y;
    }
    // The shift returned can rightly be 0, so the error code is cleared to set that apart from a
    // failure.
    SetLastError(0);
    return MAKELONG(a.x - b.x, a.y - b.y);
  });
}

WIN32_API HWND WindowFromPoint(POINT point) {
  return Guarded<HWND>(nullptr, [&]() -> HWND {
    UserState& s = User();
    std::lock_guard lock(s.mutex);
    HWND found = nullptr;
    // The last created visible window under the point wins among top-level windows, then the
    // deepest visible child under it.
    auto contains = [&](HWND h, const Window& w) {
      POINT o = Origin(s, h);
      // The right and bottom edges lie outside: a window at 0 with width 100 holds 99 but not 100.
      // Neighbours that touch therefore never share a point.
      return w.visible && point.x >= o.x && point.y >= o.y && point.x < o.x + (w.rect.right - w.rect.left) &&
             point.y < o.y + (w.rect.bottom - w.rect.top);
    };
    for (const auto& [value, w] : s.windows.All())
      if (!IsChildStyle(*w) && w->parent != HWND_MESSAGE && contains(ToHandle<HWND>(value), *w))
        found = ToHandle<HWND>(value);
    // Each pass goes one level down, where the last matching child wins, and the search ends when
    // no child matches. The child list is made once per pass, so changing the found window inside
    // the loop is harmless. A hidden child also keeps its own children from being found.
    for (bool deeper = found != nullptr; deeper;) {
      deeper = false;
      for (HWND child : ChildrenOf(s, found))
        if (contains(child, *s.windows.Find(child))) {
          found = child;
          deeper = true;
        }
    }
    return found;
  });
}

WIN32_API BOOL InvalidateRect(HWND hwnd, const RECT* /*rect*/, BOOL /*erase*/) {
  return WithWindow<BOOL>(hwnd, FALSE, [](UserState&, Window& w) -> BOOL {
    // One flag covers the whole window, whatever rectangle is given, and nothing is queued here.
    w.needsPaint = true;
    return TRUE;
  });
}

WIN32_API BOOL ValidateRect(HWND hwnd, const RECT* /*rect*/) {
  return WithWindow<BOOL>(hwnd, FALSE, [](UserState&, Window& w) -> BOOL {
    w.needsPaint = false;
    return TRUE;
  });
}

WIN32_API BOOL RedrawWindow(HWND hwnd, const RECT* rect, void* /*region*/, UINT /*flags*/) {
  // Marks the window and rejects a dead handle before the paint message is sent. The message is
  // handled before this function returns, and the flag is not cleared here.
  if (!InvalidateRect(hwnd, rect, TRUE)) return FALSE;
  SendMessageW(hwnd, WM_PAINT, 0, 0);
  return TRUE;
}

WIN32_API int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN: return 1280;
    case SM_CYSCREEN: return 1024;
    default: return 0;
  }
}
