// The standard controls: static text, buttons (push, default, check, radio, group box,
// owner-drawn), single-line edits, list boxes (sorted, multiple selection, item data), combo boxes
// (drop-down and drop-down list) and the tab control. Each answers its messages as the platform's
// does and notifies its parent through WM_COMMAND or WM_NOTIFY; mouse positions use fixed metrics
// (list rows 16 pixels high, tabs as wide as their text plus 12 pixels and 20 high).
#include <algorithm>
#include <cwchar>
#include <memory>
#include <mutex>
#include <optional>
#include <cwctype>

#include "common/guard.h"
#include "gdi/drawing.h"
#include "text/utf.h"
#include "user/user_state.h"
#include "win32/testing.h"

using namespace win32::detail;

namespace {

constexpr int kListRowHeight = 16;
constexpr int kTabHeight = 20;

// The shared pointer keeps the window, and through it the control state, alive while a handler
// destroys the window. When the handle is unknown both members are null, so callers test window
// before they use state.
struct Snapshot {
  std::shared_ptr<Window> window;
  ControlState* state = nullptr;
};

// The window and its control state (created on first use).
Snapshot Get(HWND hwnd) {
  // The lock covers only the lookup and the creation of the state. The procedures below then work
  // on the state without it, which leaves them free to send messages.
  UserState& s = User();
  std::lock_guard lock(s.mutex);
  auto w = s.windows.Find(hwnd);
  if (!w) return {};
  if (!w->control) w->control = std::make_shared<ControlState>();
  return {w, w->control.get()};
}

// Returns a copy, so the text stays usable after the lock is gone; an unknown handle reads as
// empty.
std::wstring Title(HWND hwnd) {
  auto snap = Get(hwnd);
  return snap.window ? snap.window->title : std::wstring();
}

// Stores the text directly, without WM_SETTEXT, so no change notification reaches the parent.
void SetTitle(HWND hwnd, std::wstring text) {
  UserState& s = User();
  std::lock_guard lock(s.mutex);
  if (auto w = s.windows.Find(hwnd)) w->title = std::move(text);
}

// The parent's handler runs before this returns and may change or destroy the control, so code
// that goes on afterwards should look the window up again. The id travels in the low word and the
// code in the high word: id 5 with EN_CHANGE (0x0300) gives 0x03000005.
void Notify(HWND hwnd, WORD code) {
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  int id = GetDlgCtrlID(hwnd);
  SendMessageW(parent, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(hwnd));
}

DWORD Style(const Snapshot& snap) { return snap.window ? snap.window->style : 0; }

// The message carries no buffer size: the caller must provide room for the text and its
// terminator, that is the LB_GETTEXTLEN result plus one. The returned length leaves the terminator
// out.
LRESULT CopyText(const std::wstring& text, LPARAM buffer) {
  auto* out = reinterpret_cast<LPWSTR>(buffer);
  if (!out) return -1;
  std::wmemcpy(out, text.c_str(), text.size() + 1);
  return static_cast<LRESULT>(text.size());
}

// ---- static ----------------------------------------------------------------------------------------

LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_GETDLGCODE: return DLGC_STATIC;
    // A click on static text ends here: it takes no focus and the parent is not told.
    case WM_LBUTTONDOWN: return 0;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// ---- buttons ---------------------------------------------------------------------------------------

UINT ButtonType(DWORD style) { return style & BS_TYPEMASK; }

// Only the automatic types change their own check. For the other types the parent gets BN_CLICKED
// and decides what to do.
void Click(HWND hwnd) {
  auto snap = Get(hwnd);
  if (!snap.window) return;
  UINT type = ButtonType(Style(snap));
  if (type == BS_AUTOCHECKBOX) snap.state->check = snap.state->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
  // Cycles unchecked (0), checked (1), indeterminate (2) and back to 0.
  if (type == BS_AUTO3STATE) snap.state->check = (snap.state->check + 1) % 3;
  if (type == BS_AUTORADIOBUTTON) {
    // Checks this one and clears the other automatic radio buttons of its group.
    HWND parent = GetParent(hwnd);
    HWND first = hwnd;
    // Goes back to the nearest sibling with WS_GROUP, which may be this button itself, or else to
    // the first sibling. With A (group), B, C and D (group), a click on C finds A, and the loop
    // below then visits A, B and C.
    for (HWND h = hwnd; h; h = GetWindow(h, GW_HWNDPREV)) {
      first = h;
      if (GetWindowLongPtrW(h, GWL_STYLE) & WS_GROUP) break;
    }
    for (HWND h = first; h; h = GetWindow(h, GW_HWNDNEXT)) {
      // The first button carries the WS_GROUP that opens the group, so only a later one ends it.
      if (h != first && (GetWindowLongPtrW(h, GWL_STYLE) & WS_GROUP)) break;
      if (h != hwnd && GetParent(h) == parent && ButtonType(static_cast<DWORD>(GetWindowLongPtrW(h, GWL_STYLE))) == BS_AUTORADIOBUTTON)
        SendMessageW(h, BM_SETCHECK, BST_UNCHECKED, 0);
    }
    snap.state->check = BST_CHECKED;
  }
  // Sent after the check has changed, so a parent that asks with BM_GETCHECK in its handler reads
  // the new state.
  Notify(hwnd, BN_CLICKED);
}

void PaintButton(HWND hwnd, const Snapshot& snap) {
  if (ButtonType(Style(snap)) != BS_OWNERDRAW) {
    // Nothing is drawn for these types, but the area must be marked valid, or WM_PAINT would keep
    // coming back.
    ValidateRect(hwnd, nullptr);
    return;
  }
  HWND parent = GetParent(hwnd);
  PAINTSTRUCT ps;
  // BeginPaint also validates the area, so the pair runs even when there is no parent to do the
  // drawing.
  HDC dc = BeginPaint(hwnd, &ps);
  DRAWITEMSTRUCT di{};
  di.CtlType = ODT_BUTTON;
  di.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
  di.itemAction = ODA_DRAWENTIRE;
  di.itemState = (snap.state->pushed ? ODS_SELECTED : 0) | (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED) |
                 (GetFocus() == hwnd ? ODS_FOCUS : 0);
  di.hwndItem = hwnd;
  di.hDC = dc;
  GetClientRect(hwnd, &di.rcItem);
  // The structure is on this stack frame, so the parent may use the pointer and the device context
  // only while it handles the message.
  if (parent) SendMessageW(parent, WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
  EndPaint(hwnd, &ps);
}

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto snap = Get(hwnd);
  if (!snap.window) return 0;
  UINT type = ButtonType(Style(snap));
  switch (msg) {
    case WM_GETDLGCODE:
      // The dialog code tells default push buttons from ordinary ones and marks radio buttons; a
      // group box answers like static text because it takes no input.
      switch (type) {
        case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_PUSHBUTTON:
        case BS_OWNERDRAW: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case BS_GROUPBOX: return DLGC_STATIC;
        default: return DLGC_BUTTON;
      }
    case BM_GETCHECK: return snap.state->check;
    // Sets the state and asks for a repaint without notifying the parent. Click relies on this
    // when it clears the rest of a radio group.
    case BM_SETCHECK: snap.state->check = static_cast<int>(wParam); InvalidateRect(hwnd, nullptr, TRUE); return 0;
    // The check value takes the low two bits, with the pushed and focus flags above it: checked,
    // pushed and focused gives 1 + 4 + 8 = 13.
    case BM_GETSTATE: return snap.state->check | (snap.state->pushed ? 0x0004 : 0) | (GetFocus() == hwnd ? 0x0008 : 0);
    case BM_SETSTATE: snap.state->pushed = wParam != 0; InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case BM_SETSTYLE: {
      UserState& s = User();
      std::lock_guard lock(s.mutex);
      // Replaces only the low 16 bits, which hold the button's own styles. The general styles
      // above them, such as WS_VISIBLE and WS_GROUP, are kept.
      snap.window->style = (snap.window->style & ~0xFFFFu) | (static_cast<DWORD>(wParam) & 0xFFFFu);
      return 0;
    }
    case BM_CLICK:
      if (!IsWindowEnabled(hwnd)) return 0;
      // Uses the mouse path, so focus, capture, repaint and notification happen as for a real
      // click.
      SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, 0);
      SendMessageW(hwnd, WM_LBUTTONUP, 0, 0);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (type == BS_GROUPBOX) return 0;
      SetFocus(hwnd);
      SetCapture(hwnd);
      // Remembers that the press began on this button; WM_LBUTTONUP clicks only if this is set.
      snap.state->pushed = true;
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_LBUTTONUP: {
      // Read before it is cleared. A release without a press does nothing, and the window is
      // tested again because the calls before Click can run other handlers that destroy it.
      bool wasPushed = snap.state->pushed;
      snap.state->pushed = false;
      if (GetCapture() == hwnd) ReleaseCapture();
      InvalidateRect(hwnd, nullptr, TRUE);
      if (wasPushed && IsWindow(hwnd)) Click(hwnd);
      return 0;
    }
    case WM_KEYUP:
      // The space bar acts when the key is released and goes straight to Click, without passing
      // through the pushed state.
      if (wParam == VK_SPACE && type != BS_GROUPBOX) Click(hwnd);
      return 0;
    case WM_PAINT: PaintButton(hwnd, snap); return 0;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// ---- edit ------------------------------------------------------------------------------------------

// The text is changed where it is kept: a key typed at the end costs the key, not a copy of the
// whole text.
void ReplaceSelection(HWND hwnd, ControlState& st, std::wstring_view with, bool notify) {
  {
    // The block ends before the notifications go out: a parent commonly reads the text back in its
    // handler, and that needs this lock again.
    UserState& s = User();
    std::lock_guard lock(s.mutex);
    auto w = s.windows.Find(hwnd);
    if (!w) return;
    std::wstring& text = w->title;
    int len = static_cast<int>(text.size());
    // The caret end may lie before the anchor, and the text may have become shorter since the
    // selection was set. Ordering and clamping give 0 <= a <= b <= len, which the replace below
    // relies on.
    int a = std::clamp(std::min(st.selStart, st.selEnd), 0, len);
    int b = std::clamp(std::max(st.selStart, st.selEnd), 0, len);
    std::wstring_view inserted = with;
    if (st.limit > 0) {
      // The selected part is about to go, so its space counts as free. With limit 5, text "abcd"
      // and selection 1 to 3, room is 5 - (4 - 2) = 3: "wxyz" is cut to "wxy" and the text becomes
      // "awxyd".
      int room = st.limit - (len - (b - a));
      // Room is negative when the text is already over the limit. Nothing is then inserted, but
      // the selection is still removed.
      if (room < static_cast<int>(inserted.size())) inserted = inserted.substr(0, static_cast<size_t>(std::max(room, 0)));
    }
    text.replace(static_cast<size_t>(a), static_cast<size_t>(b - a), inserted);
    // The selection collapses to a caret behind the inserted text: 1 + 3 = 4 in the example.
    st.selStart = st.selEnd = a + static_cast<int>(inserted.size());
  }
  st.modified = true;
  if (notify) {
    // EN_UPDATE goes before EN_CHANGE. The text, caret and modified flag are already final when
    // the parent hears of either.
    Notify(hwnd, EN_UPDATE);
    Notify(hwnd, EN_CHANGE);
  }
}

LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto snap = Get(hwnd);
  if (!snap.window) return 0;
  // In the selection, selStart is the fixed end and selEnd the caret, so selStart may be the
  // larger of the two.
  ControlState& st = *snap.state;
  int len = static_cast<int>(snap.window->title.size());
  bool readOnly = (Style(snap) & ES_READONLY) != 0;
  switch (msg) {
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case WM_SETTEXT:
      DefWindowProcW(hwnd, msg, wParam, lParam);
      // Text set by the program counts as unmodified and puts the caret at the start, but the
      // parent is notified as for typing.
      st.selStart = st.selEnd = 0;
      st.modified = false;
      Notify(hwnd, EN_UPDATE);
      Notify(hwnd, EN_CHANGE);
      return TRUE;
    case EM_GETSEL: {
      int a = std::min(st.selStart, st.selEnd), b = std::max(st.selStart, st.selEnd);
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(a);
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(b);
      // The packed result has only 16 bits for each position. The two pointers, either of which
      // may be null, receive the full values.
      return MAKELONG(a, b);
    }
    case EM_SETSEL: {
      int a = static_cast<int>(static_cast<INT_PTR>(wParam)), b = static_cast<int>(lParam);
      if (a == -1) {
        st.selStart = st.selEnd = std::clamp(st.selEnd, 0, len);  // deselect, caret kept
        return 0;
      }
      // A negative end means the end of the text, so 0 and -1 select everything. Start and end are
      // not swapped if reversed; the readers put them in order.
      if (b < 0 || b > len) b = len;
      st.selStart = std::clamp(a, 0, len);
      st.selEnd = b;
      return 0;
    }
    case EM_REPLACESEL:
      // A null pointer counts as empty text and so deletes the selection. The read-only style does
      // not stop this message; it is checked only for typed characters and the Delete key.
      ReplaceSelection(hwnd, st, std::wstring_view(reinterpret_cast<LPCWSTR>(lParam) ? reinterpret_cast<LPCWSTR>(lParam) : L""), true);
      return 0;
    case EM_GETMODIFY: return st.modified ? TRUE : FALSE;
    case EM_SETMODIFY: st.modified = wParam != 0; return 0;
    // Takes effect in ReplaceSelection on later insertions and does not cut text already present.
    // Zero means no limit.
    case EM_LIMITTEXT: st.limit = static_cast<int>(wParam); return 0;
    case EM_SCROLLCARET: return TRUE;
    case EM_SETREADONLY: {
      UserState& s = User();
      std::lock_guard lock(s.mutex);
      // The style is read afresh for each message, so the change applies from the next key on.
      snap.window->style = wParam ? (snap.window->style | ES_READONLY) : (snap.window->style & ~ES_READONLY);
      return TRUE;
    }
    case WM_CHAR: {
      if (readOnly) return 0;
      wchar_t c = static_cast<wchar_t>(wParam);
      if (c == L'\b') {
        // With nothing selected, Backspace first selects the character before the caret and then
        // deletes it like any selection. At position 0 it returns without notifying.
        if (st.selStart == st.selEnd) {
          if (st.selEnd == 0) return 0;
          st.selStart = st.selEnd - 1;
        }
        ReplaceSelection(hwnd, st, L"", true);
        return 0;
      }
      // This test must follow the one for Backspace, whose code 0x08 is also below 0x20.
      if (c < 0x20 || c == 0x7F) return 0;  // other control characters do nothing here
      // Filters typed characters only; text from WM_SETTEXT or EM_REPLACESEL may hold anything.
      if ((Style(snap) & ES_NUMBER) && (c < L'0' || c > L'9')) return 0;
      std::wstring one(1, (Style(snap) & ES_UPPERCASE) ? static_cast<wchar_t>(std::towupper(c)) : c);
      ReplaceSelection(hwnd, st, one, true);
      return 0;
    }
    case WM_KEYDOWN: {
      bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
      int caret = st.selEnd;
      switch (wParam) {
        case VK_LEFT: caret = std::max(caret - 1, 0); break;
        case VK_RIGHT: caret = std::min(caret + 1, len); break;
        case VK_HOME: caret = 0; break;
        case VK_END: caret = len; break;
        case VK_DELETE:
          if (readOnly) return 0;
          // With nothing selected, takes in the character after the caret, if there is one.
          if (st.selStart == st.selEnd) st.selEnd = std::min(st.selEnd + 1, len);
          ReplaceSelection(hwnd, st, L"", true);
          return 0;
        default: return 0;
      }
      // Shift moves the caret and leaves the other end in place: from 3, Shift+Left twice gives
      // selStart 3 and selEnd 1, which EM_GETSEL reports as 1 and 3. Without Shift both ends meet
      // at the caret.
      st.selEnd = caret;
      if (!shift) st.selStart = caret;
      return 0;
    }
    case WM_LBUTTONDOWN:
      SetFocus(hwnd);
      return 0;
    case WM_SETFOCUS: Notify(hwnd, EN_SETFOCUS); return 0;
    case WM_KILLFOCUS: Notify(hwnd, EN_KILLFOCUS); return 0;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// ---- list boxes and combo boxes share their item list ------------------------------------------------

int InsertItem(ControlState& st, int index, std::wstring text, bool sorted) {
  int count = static_cast<int>(st.items.size());
  if (sorted) {
    // A sorted list ignores the given index. The scan passes equal texts, so a new item lands
    // behind its equals: "B" added to "a", "b" gets index 2.
    index = 0;
    while (index < count && CompareNoCase(st.items[static_cast<size_t>(index)].text, text) <= 0) ++index;
  } else if (index < 0 || index > count) {
    // Only -1 means append; an index equal to count is valid and appends too. Other values outside
    // the range insert nothing.
    if (index != -1) return LB_ERR;
    index = count;
  }
  st.items.insert(st.items.begin() + index, ListItem{std::move(text)});
  // Keeps the selection on the same item: with current 2, an insertion at 1 makes it 3. No
  // selection (-1) stays -1, since index is at least 0 here.
  if (st.current >= index) ++st.current;
  return index;
}

int FindItem(const ControlState& st, WPARAM start, LPCWSTR text, bool exact) {
  if (!text) return LB_ERR;
  int count = static_cast<int>(st.items.size());
  int from = static_cast<int>(static_cast<INT_PTR>(start));
  std::wstring_view wanted(text);
  for (int k = 1; k <= count; ++k) {
    // The search begins after the start item and wraps round, testing the start item last: with 4
    // items and start 1 the order is 2, 3, 0, 1. A start outside the list, such as -1, gives 0, 1,
    // 2, 3.
    int i = from < 0 || from >= count ? k - 1 : (from + k) % count;
    const std::wstring& t = st.items[static_cast<size_t>(i)].text;
    // Without exact, the wanted text only has to be the beginning of the item, so an empty one
    // matches the first item tried.
    bool match = exact ? EqualsNoCase(t, wanted)
                       : t.size() >= wanted.size() && EqualsNoCase(std::wstring_view(t).substr(0, wanted.size()), wanted);
    if (match) return i;
  }
  return LB_ERR;
}

// The item messages common to both kinds, given as list-box numbers; nullopt when not one of them.
std::optional<LRESULT> ItemMessage(HWND hwnd, ControlState& st, UINT msg, WPARAM wParam, LPARAM lParam, bool sorted) {
  int count = static_cast<int>(st.items.size());
  int index = static_cast<int>(static_cast<INT_PTR>(wParam));
  auto valid = [&](int i) { return i >= 0 && i < count; };
  switch (msg) {
    case LB_ADDSTRING:
      return InsertItem(st, -1, std::wstring(View(reinterpret_cast<LPCWSTR>(lParam))), sorted);
    case LB_INSERTSTRING:
      // An explicit position wins over the sort style, so this message can leave a sorted list out
      // of order.
      return InsertItem(st, index, std::wstring(View(reinterpret_cast<LPCWSTR>(lParam))), false);
    case LB_DELETESTRING:
      if (!valid(index)) return LB_ERR;
      st.items.erase(st.items.begin() + index);
      // Deleting the selected item leaves no selection; deleting an earlier one moves the index
      // down with its item.
      if (st.current == index) st.current = -1;
      else if (st.current > index) --st.current;
      return static_cast<LRESULT>(st.items.size());
    case LB_RESETCONTENT:
      st.items.clear();
      st.current = -1;
      st.top = 0;
      return 0;
    case LB_GETCOUNT: return count;
    case LB_GETTEXT: return valid(index) ? CopyText(st.items[static_cast<size_t>(index)].text, lParam) : LB_ERR;
    case LB_GETTEXTLEN: return valid(index) ? static_cast<LRESULT>(st.items[static_cast<size_t>(index)].text.size()) : LB_ERR;
    // An item may itself hold -1 as data, which reads the same as LB_ERR, so check the index first
    // where that matters.
    case LB_GETITEMDATA: return valid(index) ? st.items[static_cast<size_t>(index)].data : LB_ERR;
    case LB_SETITEMDATA:
      if (!valid(index)) return LB_ERR;
      st.items[static_cast<size_t>(index)].data = lParam;
      return 0;
    case LB_FINDSTRING: return FindItem(st, wParam, reinterpret_cast<LPCWSTR>(lParam), false);
    case LB_FINDSTRINGEXACT: return FindItem(st, wParam, reinterpret_cast<LPCWSTR>(lParam), true);
    default: (void)hwnd; return std::nullopt;
  }
}

// LB_ERR and CB_ERR are both -1, so results need no translation back. Zero means the message is
// not a shared one. CB_SELECTSTRING is left out because it must also update the text shown.
UINT ComboToList(UINT msg) {
  switch (msg) {
    case CB_ADDSTRING: return LB_ADDSTRING;
    case CB_INSERTSTRING: return LB_INSERTSTRING;
    case CB_DELETESTRING: return LB_DELETESTRING;
    case CB_RESETCONTENT: return LB_RESETCONTENT;
    case CB_GETCOUNT: return LB_GETCOUNT;
    case CB_GETLBTEXT: return LB_GETTEXT;
    case CB_GETLBTEXTLEN: return LB_GETTEXTLEN;
    case CB_GETITEMDATA: return LB_GETITEMDATA;
    case CB_SETITEMDATA: return LB_SETITEMDATA;
    case CB_FINDSTRING: return LB_FINDSTRING;
    case CB_FINDSTRINGEXACT: return LB_FINDSTRINGEXACT;
    default: return 0;
  }
}

// ---- list box --------------------------------------------------------------------------------------

bool MultiSelect(DWORD style) { return (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }

// The path for mouse and arrow keys. It notifies the parent if LBS_NOTIFY is set, whereas
// LB_SETCURSEL and LB_SETSEL change the selection silently.
void ListSelectByUser(HWND hwnd, const Snapshot& snap, int index, bool toggle) {
  ControlState& st = *snap.state;
  if (index < 0 || index >= static_cast<int>(st.items.size())) return;
  if (MultiSelect(Style(snap))) {
    auto& item = st.items[static_cast<size_t>(index)];
    // A click flips the item, while an arrow key only ever selects it. Single-selection lists
    // leave this flag alone and use current instead.
    item.selected = toggle ? !item.selected : true;
  }
  st.current = index;
  if (Style(snap) & LBS_NOTIFY) Notify(hwnd, LBN_SELCHANGE);
}

LRESULT CALLBACK ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto snap = Get(hwnd);
  if (!snap.window) return 0;
  ControlState& st = *snap.state;
  DWORD style = Style(snap);
  bool multi = MultiSelect(style);
  int count = static_cast<int>(st.items.size());
  int index = static_cast<int>(static_cast<INT_PTR>(wParam));
  // Item messages are answered first. The count and index read above stay valid for the rest
  // because a message handled here returns at once.
  if (auto r = ItemMessage(hwnd, st, msg, wParam, lParam, (style & LBS_SORT) != 0)) return *r;
  switch (msg) {
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case LB_SETCURSEL:
      if (multi) return LB_ERR;
      if (index < 0 || index >= count) {
        st.current = -1;
        return index == -1 ? 0 : LB_ERR;
      }
      st.current = index;
      return index;
    case LB_GETCURSEL:
      if (multi) return st.current;  // the caret item
      return st.current;
    case LB_SETSEL: {
      if (!multi) return LB_ERR;
      // This message has the index in lParam and the new state in wParam, the reverse of its
      // neighbours. An index of -1 addresses every item.
      int at = static_cast<int>(lParam);
      if (at == -1) {
        for (auto& item : st.items) item.selected = wParam != 0;
        return 0;
      }
      if (at < 0 || at >= count) return LB_ERR;
      st.items[static_cast<size_t>(at)].selected = wParam != 0;
      return 0;
    }
    case LB_GETSEL:
      if (index < 0 || index >= count) return LB_ERR;
      return multi ? (st.items[static_cast<size_t>(index)].selected ? 1 : 0) : (st.current == index ? 1 : 0);
    case LB_GETSELCOUNT: {
      if (!multi) return LB_ERR;
      return std::count_if(st.items.begin(), st.items.end(), [](const ListItem& i) { return i.selected; });
    }
    case LB_GETSELITEMS: {
      if (!multi) return LB_ERR;
      auto* out = reinterpret_cast<int*>(lParam);
      int n = 0;
      // Here wParam is the capacity of the array, not an item. With items 1, 3 and 4 selected and
      // room for 2, it writes 1 and 3 and returns 2.
      for (int i = 0; i < count && n < index; ++i)
        if (st.items[static_cast<size_t>(i)].selected) {
          if (out) out[n] = i;
          ++n;
        }
      return n;
    }
    case LB_SELECTSTRING: {
      int found = FindItem(st, wParam, reinterpret_cast<LPCWSTR>(lParam), false);
      // In a multiple-selection list the match is only reported; the selection does not change.
      if (found != LB_ERR && !multi) st.current = found;
      return found;
    }
    case LB_GETTOPINDEX: return st.top;
    case LB_SETTOPINDEX:
      // The max lets an empty list accept 0, its only possible top index.
      if (index < 0 || index >= std::max(count, 1)) return LB_ERR;
      st.top = index;
      return 0;
    case WM_LBUTTONDOWN: {
      SetFocus(hwnd);
      // With top 3, a click at y 40 hits row 3 + 40 / 16 = 5. ListSelectByUser refuses a row past
      // the last item.
      int row = st.top + GET_Y_LPARAM(lParam) / kListRowHeight;
      ListSelectByUser(hwnd, snap, row, true);
      return 0;
    }
    case WM_LBUTTONDBLCLK: {
      int row = st.top + GET_Y_LPARAM(lParam) / kListRowHeight;
      if (row < count && (style & LBS_NOTIFY)) Notify(hwnd, LBN_DBLCLK);
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == VK_DOWN || wParam == VK_UP) {
        // Without a current item either arrow starts at the first one. At both ends the key does
        // nothing: there is no wrap and no notification.
        int next = st.current < 0 ? 0 : st.current + (wParam == VK_DOWN ? 1 : -1);
        if (next >= 0 && next < count) ListSelectByUser(hwnd, snap, next, false);
      }
      return 0;
    case WM_SETFOCUS: if (style & LBS_NOTIFY) Notify(hwnd, LBN_SETFOCUS); return 0;
    case WM_KILLFOCUS: if (style & LBS_NOTIFY) Notify(hwnd, LBN_KILLFOCUS); return 0;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// ---- combo box -------------------------------------------------------------------------------------

bool Editable(DWORD style) { return (style & 0x3u) != CBS_DROPDOWNLIST; }

void ComboShowItem(HWND hwnd, ControlState& st) {
  // The window title doubles as the text of the combo box. Without a valid current item it becomes
  // empty.
  SetTitle(hwnd, st.current >= 0 && st.current < static_cast<int>(st.items.size())
                     ? st.items[static_cast<size_t>(st.current)].text
                     : std::wstring());
  int len = static_cast<int>(Title(hwnd).size());
  // Selects the whole text, so that the next typed character replaces it.
  st.selStart = 0;
  st.selEnd = len;
}

LRESULT CALLBACK ComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto snap = Get(hwnd);
  if (!snap.window) return 0;
  ControlState& st = *snap.state;
  DWORD style = Style(snap);
  int count = static_cast<int>(st.items.size());
  int index = static_cast<int>(static_cast<INT_PTR>(wParam));
  // Messages for the item list are handled by the code shared with list boxes; zero falls through
  // to the combo box's own messages.
  if (UINT listMsg = ComboToList(msg)) {
    if (auto r = ItemMessage(hwnd, st, listMsg, wParam, lParam, (style & CBS_SORT) != 0)) {
      if (msg == CB_RESETCONTENT && !Editable(style)) SetTitle(hwnd, L"");
      if (msg == CB_RESETCONTENT && Editable(style)) SetTitle(hwnd, L"");
      return *r;
    }
  }
  switch (msg) {
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS | (Editable(style) ? DLGC_HASSETSEL : 0);
    case CB_SETCURSEL:
      // Any index outside the list, -1 included, clears both selection and text. CB_ERR is
      // returned even when clearing was the intention.
      if (index < 0 || index >= count) {
        st.current = -1;
        ComboShowItem(hwnd, st);
        return CB_ERR;
      }
      st.current = index;
      ComboShowItem(hwnd, st);
      return index;
    case CB_GETCURSEL: return st.current;
    case CB_SELECTSTRING: {
      int found = FindItem(st, wParam, reinterpret_cast<LPCWSTR>(lParam), false);
      if (found != CB_ERR) {
        st.current = found;
        ComboShowItem(hwnd, st);
      }
      return found;
    }
    case CB_SHOWDROPDOWN:
      // Testing the present state keeps a repeated request from notifying twice. The flag changes
      // first, so a handler that asks CB_GETDROPPEDSTATE gets the new answer.
      if (wParam && !st.dropped) {
        st.dropped = true;
        Notify(hwnd, CBN_DROPDOWN);
      } else if (!wParam && st.dropped) {
        st.dropped = false;
        Notify(hwnd, CBN_CLOSEUP);
      }
      return TRUE;
    case CB_GETDROPPEDSTATE: return st.dropped ? TRUE : FALSE;
    // Applied by ReplaceSelection when typed characters are passed on to EditProc.
    case CB_LIMITTEXT: st.limit = static_cast<int>(wParam); return TRUE;
    case CB_GETEDITSEL: {
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(st.selStart);
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(st.selEnd);
      return MAKELONG(st.selStart, st.selEnd);
    }
    case CB_SETEDITSEL:
      if (!Editable(style)) return CB_ERR;
      st.selStart = static_cast<SHORT>(LOWORD(lParam));
      st.selEnd = static_cast<SHORT>(HIWORD(lParam));
      return TRUE;
    case WM_LBUTTONDOWN:
      // A click opens the list; a click while it is open closes it without a choice.
      SetFocus(hwnd);
      if (!st.dropped) {
        st.dropped = true;
        Notify(hwnd, CBN_DROPDOWN);
      } else {
        st.dropped = false;
        // The parent learns whether the choice stands (SELENDOK or SELENDCANCEL) before it learns
        // that the list has closed. The other closing paths keep this order.
        Notify(hwnd, CBN_SELENDCANCEL);
        Notify(hwnd, CBN_CLOSEUP);
      }
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_DOWN || wParam == VK_UP) {
        int next = st.current < 0 ? 0 : st.current + (wParam == VK_DOWN ? 1 : -1);
        if (next >= 0 && next < count && next != st.current) {
          st.current = next;
          ComboShowItem(hwnd, st);
          Notify(hwnd, CBN_SELCHANGE);
          // With the list closed the new item is final at once. With it open, acceptance waits for
          // Enter.
          if (!st.dropped) Notify(hwnd, CBN_SELENDOK);
        }
      } else if (wParam == VK_RETURN && st.dropped) {
        st.dropped = false;
        Notify(hwnd, CBN_SELENDOK);
        Notify(hwnd, CBN_CLOSEUP);
      } else if (wParam == VK_ESCAPE && st.dropped) {
        st.dropped = false;
        Notify(hwnd, CBN_SELENDCANCEL);
        Notify(hwnd, CBN_CLOSEUP);
      }
      return 0;
    case WM_CHAR:
      if (!Editable(style)) return 0;
      // The edit procedure can work on a combo box because both keep their text in the window
      // title and their selection and limit in ControlState.
      return EditProc(hwnd, msg, wParam, lParam);
    case WM_SETTEXT:
      DefWindowProcW(hwnd, msg, wParam, lParam);
      return TRUE;
    case WM_SETFOCUS: Notify(hwnd, CBN_SETFOCUS); return 0;
    case WM_KILLFOCUS:
      // Losing the focus closes an open list as a cancelled choice, before CBN_KILLFOCUS is sent.
      if (st.dropped) {
        st.dropped = false;
        Notify(hwnd, CBN_SELENDCANCEL);
        Notify(hwnd, CBN_CLOSEUP);
      }
      Notify(hwnd, CBN_KILLFOCUS);
      return 0;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// ---- tab control -----------------------------------------------------------------------------------

RECT TabRect(const ControlState& st, int index) {
  // Tabs lie side by side from x = 2. If the texts are 30 and 40 pixels wide, tab 0 covers 2 to 44
  // and tab 1 covers 44 to 96, all from y 2 to 22. The index must be valid; it is not checked
  // here.
  LONG x = 2;
  for (int i = 0; i < index; ++i) x += MeasureText(13, st.items[static_cast<size_t>(i)].text).cx + 12;
  LONG width = MeasureText(13, st.items[static_cast<size_t>(index)].text).cx + 12;
  return {x, 2, x + width, 2 + kTabHeight};
}

// Passes the parent's answer back; without a parent the answer is 0, which TabSelectByUser takes
// as consent. The header exists only during the call.
LRESULT NotifyParent(HWND hwnd, UINT code) {
  HWND parent = GetParent(hwnd);
  if (!parent) return 0;
  NMHDR header{hwnd, static_cast<UINT_PTR>(GetDlgCtrlID(hwnd)), code};
  return SendMessageW(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
}

void TabSelectByUser(HWND hwnd, ControlState& st, int index) {
  // Choosing the current tab again sends nothing, and indexes past either end are refused here, so
  // callers may pass current - 1 or current + 1 unchecked.
  if (index == st.current || index < 0 || index >= static_cast<int>(st.items.size())) return;
  if (NotifyParent(hwnd, TCN_SELCHANGING)) return;  // the parent refused the change
  // The parent's handler has just run and may have destroyed the window, so it is looked up again.
  auto snap = Get(hwnd);
  if (!snap.window) return;
  // Changed between the two notifications: in TCN_SELCHANGING the parent still reads the old tab
  // with TCM_GETCURSEL, in TCN_SELCHANGE the new one.
  snap.state->current = index;
  NotifyParent(hwnd, TCN_SELCHANGE);
}

LRESULT CALLBACK TabProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto snap = Get(hwnd);
  if (!snap.window) return 0;
  ControlState& st = *snap.state;
  int count = static_cast<int>(st.items.size());
  int index = static_cast<int>(static_cast<INT_PTR>(wParam));
  switch (msg) {
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case TCM_GETITEMCOUNT: return count;
    case TCM_INSERTITEMW: {
      auto* item = reinterpret_cast<const TCITEMW*>(lParam);
      if (!item || index < 0) return -1;
      // An index past the end appends the tab, and the position really used is returned.
      index = std::min(index, count);
      ListItem li;
      // Only members named in the mask are read; the others may be uninitialised in the caller's
      // structure.
      if (item->mask & TCIF_TEXT) li.text = std::wstring(View(item->pszText));
      if (item->mask & TCIF_IMAGE) li.image = item->iImage;
      if (item->mask & TCIF_PARAM) li.data = item->lParam;
      st.items.insert(st.items.begin() + index, std::move(li));
      // The selected tab stays selected when one is inserted at or before its place.
      if (st.current >= index) ++st.current;
      return index;
    }
    case TCM_SETITEMW:
    case TCM_GETITEMW: {
      auto* item = reinterpret_cast<TCITEMW*>(lParam);
      if (!item || index < 0 || index >= count) return FALSE;
      ListItem& li = st.items[static_cast<size_t>(index)];
      if (msg == TCM_SETITEMW) {
        if (item->mask & TCIF_TEXT) li.text = std::wstring(View(item->pszText));
        if (item->mask & TCIF_IMAGE) li.image = item->iImage;
        if (item->mask & TCIF_PARAM) li.data = item->lParam;
        return TRUE;
      }
      if ((item->mask & TCIF_TEXT) && item->pszText && item->cchTextMax > 0) {
        // The size given by the caller includes the terminator: with cchTextMax 4, "Tools" comes
        // back as "Too".
        size_t n = std::min(li.text.size(), static_cast<size_t>(item->cchTextMax - 1));
        std::wmemcpy(item->pszText, li.text.data(), n);
        item->pszText[n] = L'\0';
      }
      if (item->mask & TCIF_IMAGE) item->iImage = li.image;
      if (item->mask & TCIF_PARAM) item->lParam = li.data;
      return TRUE;
    }
    case TCM_DELETEITEM:
      if (index < 0 || index >= count) return FALSE;
      st.items.erase(st.items.begin() + index);
      if (st.current == index) st.current = -1;
      else if (st.current > index) --st.current;
      return TRUE;
    case TCM_DELETEALLITEMS: st.items.clear(); st.current = -1; return TRUE;
    case TCM_GETCURSEL: return st.current;
    case TCM_SETCURSEL: {
      // Answers with the tab selected before. Neither notification is sent, so the caller must
      // switch its pages itself.
      int previous = st.current;
      if (index < 0 || index >= count) return -1;
      st.current = index;
      return previous;
    }
    // Unlike TCM_SETCURSEL, this takes the user's path: the parent is notified and may refuse.
    case TCM_SETCURFOCUS: TabSelectByUser(hwnd, st, index); return 0;
    case TCM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!r || index < 0 || index >= count) return FALSE;
      *r = TabRect(st, index);
      return TRUE;
    }
    case TCM_ADJUSTRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!r) return 0;
      // Converts between the window and the display area inside it. For FALSE, 0, 0, 200, 100
      // becomes 4, 26, 196, 96, the top leaving room for the 20-pixel tabs plus 6; TRUE reverses
      // each step.
      int d = wParam ? -1 : 1;  // TRUE: display area to window rectangle
      r->left += 4 * d;
      r->right -= 4 * d;
      r->top += (kTabHeight + 6) * d;
      r->bottom -= 4 * d;
      return 0;
    }
    case WM_LBUTTONDOWN: {
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      for (int i = 0; i < count; ++i) {
        RECT r = TabRect(st, i);
        // Right and bottom edges are excluded, so the edge shared by two tabs belongs to the
        // right-hand one only.
        if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) {
          SetFocus(hwnd);
          // The loop must stop after this call: the parent's handlers may have changed the tabs,
          // and count would be out of date.
          TabSelectByUser(hwnd, st, i);
          break;
        }
      }
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == VK_LEFT) TabSelectByUser(hwnd, st, st.current - 1);
      if (wParam == VK_RIGHT) TabSelectByUser(hwnd, st, st.current + 1);
      return 0;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// Has no behaviour of its own; it lets windows of the ScrollBar class be created.
LRESULT CALLBACK ScrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

namespace win32 {
// Plays a user's choice from the list with the full run of notifications: drop-down, selection
// change, acceptance, close. False means that the window is no combo box, the index is out of
// range, or the window went away while opening.
bool ChooseComboItem(HWND combo, int index) {
  auto snap = Get(combo);
  if (!snap.window || !EqualsNoCase(snap.window->cls->name, L"ComboBox")) return false;
  if (index < 0 || index >= static_cast<int>(snap.state->items.size())) return false;
  if (!snap.state->dropped) SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
  // Opening the list ran the parent's CBN_DROPDOWN handler, so the window is looked up again
  // before the selection is set.
  snap = Get(combo);
  if (!snap.window) return false;
  snap.state->current = index;
  ComboShowItem(combo, *snap.state);
  Notify(combo, CBN_SELCHANGE);
  // The CBN_SELCHANGE handler may destroy the combo box. The choice has been made by then, so the
  // result is true either way.
  if ((snap = Get(combo)).window) {
    snap.state->dropped = false;
    Notify(combo, CBN_SELENDOK);
    Notify(combo, CBN_CLOSEUP);
  }
  return true;
}
}  // namespace win32

namespace win32::detail {

LRESULT CALLBACK DialogClassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

void EnsureSystemClasses() {
  static std::once_flag once;
  // A concurrent caller waits until all classes are registered; later calls return at once.
  std::call_once(once, [] {
    struct Entry {
      LPCWSTR name;
      WNDPROC proc;
      int extra;
    };
    // The controls ask for no extra window bytes because their state hangs on the window object,
    // where Get creates it.
    const Entry entries[] = {{L"Static", StaticProc, 0},       {L"Button", ButtonProc, 0},
                             {L"Edit", EditProc, 0},           {L"ListBox", ListBoxProc, 0},
                             {L"ComboBox", ComboBoxProc, 0},   {L"SysTabControl32", TabProc, 0},
                             {L"ScrollBar", ScrollBarProc, 0}, {L"#32770", DialogClassProc, 24}};
    for (const Entry& e : entries) {
      WNDCLASSW wc{};
      wc.lpfnWndProc = e.proc;
      wc.lpszClassName = e.name;
      wc.cbWndExtra = e.extra;
      RegisterClassW(&wc);
    }
  });
}

}  // namespace win32::detail
