// The dialog manager: dialog templates read from their text, the dialog window class and its
// default procedure, modeless and modal dialogs, and the keyboard interface (Tab and Shift+Tab
// through the tab stops, Enter to the default button, Escape to IDCANCEL, arrows within a group).
//
// A template is text, one item a line ('#' starts a comment line):
//   DIALOG x y width height "Caption" [CAPTION] [SYSMENU] [MODALFRAME] [CHILD] [VISIBLE] [THICKFRAME]
//   <KIND> id "text" x y width height [FLAG ...]
// with positions in dialog units (a unit is 6/4 pixels across and 13/8 pixels down). Kinds:
// LTEXT CTEXT RTEXT (Static), EDITTEXT (Edit), PUSHBUTTON DEFPUSHBUTTON OWNERBUTTON CHECKBOX
// RADIOBUTTON GROUPBOX (Button), COMBOBOX (a drop-down list), LISTBOX, TABCONTROL, and
// CONTROL:<class> for any registered class. Flags: TABSTOP NOTABSTOP GROUP DISABLED HIDDEN
// READONLY SORT MULTI EXTENDED NOTIFY DROPDOWN OWNERDRAW NUMBER CENTER RIGHT, or a number that is
// or'ed into the style. Interactive kinds are tab stops unless NOTABSTOP.
#include <algorithm>
#include <cerrno>
#include <cwchar>
#include <cwctype>
#include <optional>
#include <utility>

#include "common/guard.h"
#include "text/utf.h"
#include "user/user_state.h"
#include "win32/testing.h"

using namespace win32::detail;

namespace {

struct ItemTemplate {
  std::wstring className;
  std::wstring text;
  int id = 0;
  RECT units{};
  DWORD style = 0;
  DWORD exStyle = 0;
};

struct DialogTemplate {
  std::wstring caption;
  RECT units{};
  DWORD style = WS_POPUP;
  DWORD exStyle = 0;
  bool child = false;
  std::vector<ItemTemplate> items;
};

// Splits a line into words and quoted texts ("" inside quotes is one quote).
std::optional<std::vector<std::pair<bool, std::wstring>>> Tokens(std::wstring_view line) {
  std::vector<std::pair<bool, std::wstring>> out;
  size_t i = 0;
  while (i < line.size()) {
    if (std::iswspace(line[i])) {
      ++i;
      continue;
    }
    if (line[i] == L'"') {
      std::wstring text;
      ++i;
      for (;;) {
        if (i >= line.size()) return std::nullopt;
        if (line[i] == L'"') {
          if (i + 1 < line.size() && line[i + 1] == L'"') {
            text += L'"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        text += line[i++];
      }
      out.emplace_back(true, std::move(text));
    } else {
      size_t start = i;
      while (i < line.size() && !std::iswspace(line[i])) ++i;
      out.emplace_back(false, std::wstring(line.substr(start, i - start)));
    }
  }
  return out;
}

std::optional<LONG> Number(const std::wstring& word) {
  if (word.empty()) return std::nullopt;
  wchar_t* end = nullptr;
  errno = 0;
  long long v = std::wcstoll(word.c_str(), &end, 0);
  if (*end || errno || v < -0x7FFFFFFFLL - 1 || v > 0xFFFFFFFFLL) return std::nullopt;
  return static_cast<LONG>(static_cast<uint32_t>(v));
}

struct Kind {
  const wchar_t* name;
  const wchar_t* className;
  DWORD style;
  bool tabStop;
};
const Kind kKinds[] = {
    {L"LTEXT", L"Static", SS_LEFT, false},
    {L"CTEXT", L"Static", SS_CENTER, false},
    {L"RTEXT", L"Static", SS_RIGHT, false},
    {L"EDITTEXT", L"Edit", ES_LEFT | ES_AUTOHSCROLL | WS_BORDER, true},
    {L"PUSHBUTTON", L"Button", BS_PUSHBUTTON, true},
    {L"DEFPUSHBUTTON", L"Button", BS_DEFPUSHBUTTON, true},
    {L"OWNERBUTTON", L"Button", BS_OWNERDRAW, true},
    {L"CHECKBOX", L"Button", BS_AUTOCHECKBOX, true},
    {L"RADIOBUTTON", L"Button", BS_AUTORADIOBUTTON, true},
    {L"GROUPBOX", L"Button", BS_GROUPBOX, false},
    {L"COMBOBOX", L"ComboBox", CBS_DROPDOWNLIST | WS_VSCROLL, true},
    {L"LISTBOX", L"ListBox", LBS_NOTIFY | WS_BORDER | WS_VSCROLL, true},
    {L"TABCONTROL", L"SysTabControl32", 0, true},
};

bool ApplyFlag(const std::wstring& word, DWORD& style, const std::wstring& cls) {
  bool isList = EqualsNoCase(cls, L"ListBox"), isCombo = EqualsNoCase(cls, L"ComboBox");
  if (word == L"TABSTOP") style |= WS_TABSTOP;
  else if (word == L"NOTABSTOP") style &= ~WS_TABSTOP;
  else if (word == L"GROUP") style |= WS_GROUP;
  else if (word == L"DISABLED") style |= WS_DISABLED;
  else if (word == L"HIDDEN") style &= ~WS_VISIBLE;
  else if (word == L"READONLY") style |= ES_READONLY;
  else if (word == L"NUMBER") style |= ES_NUMBER;
  else if (word == L"SORT") style |= isCombo ? CBS_SORT : LBS_SORT;
  else if (word == L"MULTI" && isList) style |= LBS_MULTIPLESEL;
  else if (word == L"EXTENDED" && isList) style |= LBS_EXTENDEDSEL;
  else if (word == L"NOTIFY") style |= isList ? LBS_NOTIFY : SS_NOTIFY;
  else if (word == L"DROPDOWN" && isCombo) style = (style & ~0x3u) | CBS_DROPDOWN;
  else if (word == L"OWNERDRAW") style |= isList ? LBS_OWNERDRAWFIXED : BS_OWNERDRAW;
  else if (word == L"CENTER") style |= SS_CENTER;
  else if (word == L"RIGHT") style |= SS_RIGHT;
  else if (auto n = Number(word)) style |= static_cast<DWORD>(*n);
  else return false;
  return true;
}

std::optional<DialogTemplate> Parse(std::wstring_view text) {
  DialogTemplate t;
  bool haveDialog = false;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find(L'\n', pos);
    if (end == std::wstring_view::npos) end = text.size();
    std::wstring_view line = text.substr(pos, end - pos);
    pos = end + 1;
    auto tokens = Tokens(line);
    if (!tokens) return std::nullopt;
    if (tokens->empty() || (!tokens->front().first && tokens->front().second[0] == L'#')) continue;
    auto& tk = *tokens;
    if (tk.size() < 6 || tk[0].first) return std::nullopt;
    const std::wstring& head = tk[0].second;
    if (head == L"DIALOG") {
      if (haveDialog) return std::nullopt;
      haveDialog = true;
      LONG v[4];
      for (int k = 0; k < 4; ++k) {
        auto n = tk[static_cast<size_t>(1 + k)].first ? std::nullopt : Number(tk[static_cast<size_t>(1 + k)].second);
        if (!n) return std::nullopt;
        v[k] = *n;
      }
      if (!tk[5].first) return std::nullopt;
      t.units = {v[0], v[1], v[0] + v[2], v[1] + v[3]};
      t.caption = tk[5].second;
      for (size_t k = 6; k < tk.size(); ++k) {
        const std::wstring& w = tk[k].second;
        if (w == L"CAPTION") t.style |= WS_CAPTION;
        else if (w == L"SYSMENU") t.style |= WS_SYSMENU;
        else if (w == L"MODALFRAME") t.style |= DS_MODALFRAME;
        else if (w == L"THICKFRAME") t.style |= WS_THICKFRAME;
        else if (w == L"VISIBLE") t.style |= WS_VISIBLE;
        else if (w == L"CHILD") {
          t.child = true;
          t.style = (t.style & ~WS_POPUP) | WS_CHILD | DS_CONTROL;
          t.exStyle |= WS_EX_CONTROLPARENT;
        } else return std::nullopt;
      }
      continue;
    }
    if (!haveDialog || tk.size() < 7) return std::nullopt;
    ItemTemplate item;
    const Kind* kind = nullptr;
    for (const Kind& k : kKinds)
      if (head == k.name) kind = &k;
    if (kind) {
      item.className = kind->className;
      item.style = kind->style | (kind->tabStop ? WS_TABSTOP : 0);
    } else if (head.rfind(L"CONTROL:", 0) == 0 && head.size() > 8) {
      item.className = head.substr(8);
    } else {
      return std::nullopt;
    }
    item.style |= WS_CHILD | WS_VISIBLE;
    auto id = tk[1].first ? std::nullopt : Number(tk[1].second);
    if (!id || !tk[2].first) return std::nullopt;
    item.id = static_cast<int>(*id);
    item.text = tk[2].second;
    LONG v[4];
    for (int k = 0; k < 4; ++k) {
      auto n = tk[static_cast<size_t>(3 + k)].first ? std::nullopt : Number(tk[static_cast<size_t>(3 + k)].second);
      if (!n) return std::nullopt;
      v[k] = *n;
    }
    item.units = {v[0], v[1], v[0] + v[2], v[1] + v[3]};
    for (size_t k = 7; k < tk.size(); ++k)
      if (tk[k].first || !ApplyFlag(tk[k].second, item.style, item.className)) return std::nullopt;
    t.items.push_back(std::move(item));
  }
  if (!haveDialog) return std::nullopt;
  return t;
}

RECT ToPixels(const RECT& u) { return {u.left * 6 / 4, u.top * 13 / 8, u.right * 6 / 4, u.bottom * 13 / 8}; }

std::shared_ptr<ControlState> DialogState(HWND hwnd) {
  UserState& s = User();
  std::lock_guard lock(s.mutex);
  auto w = s.windows.Find(hwnd);
  if (!w) return nullptr;
  if (!w->control) w->control = std::make_shared<ControlState>();
  return w->control;
}

bool ReturnsDirectly(UINT msg) {
  return (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC) || msg == WM_INITDIALOG;
}

LONG_PTR Style(HWND hwnd) { return GetWindowLongPtrW(hwnd, GWL_STYLE); }

bool IsTabStop(HWND hwnd) {
  LONG_PTR st = Style(hwnd);
  return (st & WS_TABSTOP) && (st & WS_VISIBLE) && !(st & WS_DISABLED);
}

// The dialog's controls in tab order, looking into child dialogs that are control parents.
void TabOrder(HWND parent, std::vector<HWND>& out, bool groups) {
  for (HWND h = GetWindow(parent, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
    LONG_PTR st = Style(h);
    if ((GetWindowLongPtrW(h, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) && (st & WS_VISIBLE)) {
      TabOrder(h, out, groups);
      continue;
    }
    if (groups || IsTabStop(h)) out.push_back(h);
    // Pages shown inside a control (a tab control's child dialogs) follow the control.
    if (!groups && (st & WS_VISIBLE))
      for (HWND inner = GetWindow(h, GW_CHILD); inner; inner = GetWindow(inner, GW_HWNDNEXT))
        if ((GetWindowLongPtrW(inner, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) && (Style(inner) & WS_VISIBLE))
          TabOrder(inner, out, groups);
  }
}

// The dialog whose tab order a control of a child dialog follows.
HWND NavigationRoot(HWND dialog) {
  HWND root = dialog;
  while ((Style(root) & WS_CHILD) && (GetWindowLongPtrW(root, GWL_EXSTYLE) & WS_EX_CONTROLPARENT)) {
    HWND parent = GetParent(root);
    if (!parent) break;
    root = parent;
  }
  return root;
}

void FocusControl(HWND control) {
  if (!control) return;
  SetFocus(control);
  if (SendMessageW(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageW(control, EM_SETSEL, 0, -1);
}

win32::DialogWatcher& Watcher() {
  static win32::DialogWatcher watcher;
  return watcher;
}

void Watch(HWND dialog, bool opening) {
  if (win32::DialogWatcher watcher = Watcher()) watcher(dialog, opening);
}

}  // namespace

namespace win32 {
DialogWatcher SetDialogWatcher(DialogWatcher watcher) { return std::exchange(Watcher(), std::move(watcher)); }

bool DialogEnded(HWND dialog, INT_PTR* result) {
  auto st = DialogState(dialog);
  if (!st || !st->ended) return false;
  if (result) *result = st->result;
  return true;
}
}  // namespace win32

namespace win32::detail {

LRESULT CALLBACK DialogClassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefDlgProcW(hwnd, msg, wParam, lParam);
}

}  // namespace win32::detail

WIN32_API LRESULT DefDlgProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return Guarded<LRESULT>(0, [&]() -> LRESULT {
    auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrW(hwnd, DWLP_DLGPROC));
    if (proc) {
      SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, 0);
      INT_PTR handled = proc(hwnd, msg, wParam, lParam);
      if (handled) return ReturnsDirectly(msg) ? handled : GetWindowLongPtrW(hwnd, DWLP_MSGRESULT);
    }
    auto st = DialogState(hwnd);
    switch (msg) {
      case WM_CLOSE: {
        HWND cancel = GetDlgItem(hwnd, IDCANCEL);
        if (!cancel || IsWindowEnabled(cancel))
          SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
        return 0;
      }
      case DM_GETDEFID: return st ? MAKELONG(st->defaultId, DC_HASDEFID) : 0;
      case DM_SETDEFID:
        if (st) {
          HWND old = GetDlgItem(hwnd, st->defaultId);
          if (old && (Style(old) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) SendMessageW(old, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
          st->defaultId = static_cast<int>(wParam);
          HWND now = GetDlgItem(hwnd, st->defaultId);
          if (now && (Style(now) & BS_TYPEMASK) == BS_PUSHBUTTON) SendMessageW(now, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
        }
        return TRUE;
      case WM_SETFOCUS: {
        HWND target = st && st->lastFocus && IsChild(hwnd, st->lastFocus) ? st->lastFocus : GetNextDlgTabItem(hwnd, nullptr, FALSE);
        if (target) FocusControl(target);
        return 0;
      }
      case WM_CTLCOLOREDIT:
      case WM_CTLCOLORLISTBOX: return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
      case WM_CTLCOLORMSGBOX:
      case WM_CTLCOLORBTN:
      case WM_CTLCOLORDLG:
      case WM_CTLCOLORSCROLLBAR:
      case WM_CTLCOLORSTATIC: return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
      case WM_ERASEBKGND: {
        RECT r;
        GetClientRect(hwnd, &r);
        FillRect(reinterpret_cast<HDC>(wParam), &r, GetSysColorBrush(COLOR_BTNFACE));
        return TRUE;
      }
      default: return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
  });
}

WIN32_API HWND CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW templateText, HWND parent, DLGPROC proc,
                                          LPARAM param) {
  return Guarded<HWND>(nullptr, [&]() -> HWND {
    if (!templateText) return Fail<HWND>(ERROR_INVALID_PARAMETER, nullptr);
    auto t = Parse(templateText);
    if (!t) return Fail<HWND>(ERROR_INVALID_DATA, nullptr);
    if (parent && !IsWindow(parent)) return Fail<HWND>(ERROR_INVALID_WINDOW_HANDLE, nullptr);
    // A popup dialog is owned by the top-level window of the parent it was given.
    HWND owner = parent;
    if (!t->child && owner) owner = GetAncestor(owner, GA_ROOT);
    RECT r = ToPixels(t->units);
    HWND dialog = CreateWindowExW(t->exStyle, L"#32770", t->caption.c_str(), t->style & ~WS_VISIBLE, r.left, r.top,
                                  r.right - r.left, r.bottom - r.top, owner, nullptr, instance, nullptr);
    if (!dialog) return nullptr;
    SetWindowLongPtrW(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
    HFONT font = reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    for (const ItemTemplate& item : t->items) {
      RECT ir = ToPixels(item.units);
      HWND control = CreateWindowExW(item.exStyle, item.className.c_str(), item.text.c_str(), item.style, ir.left, ir.top,
                                     ir.right - ir.left, ir.bottom - ir.top, dialog,
                                     reinterpret_cast<HMENU>(static_cast<intptr_t>(item.id)), instance, nullptr);
      if (!control) {
        DWORD error = GetLastError();
        DestroyWindow(dialog);
        return Fail<HWND>(error ? error : ERROR_CANNOT_FIND_WND_CLASS, nullptr);
      }
      SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
      if (item.className == L"Button" && (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
        if (auto st = DialogState(dialog)) st->defaultId = item.id;
    }
    HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
    if (SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param) && IsWindow(dialog)) {
      if (!t->child) FocusControl(GetNextDlgTabItem(dialog, nullptr, FALSE));
    }
    if (!IsWindow(dialog)) return nullptr;
    if (t->style & WS_VISIBLE) ShowWindow(dialog, SW_SHOW);
    if (!t->child) Watch(dialog, true);
    return dialog;
  });
}

WIN32_API HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc, LPARAM param) {
  return Guarded<HWND>(nullptr, [&]() -> HWND {
    HRSRC found = FindResourceW(instance, templateName, RT_DIALOG);
    if (!found) return nullptr;
    HGLOBAL data = LoadResource(instance, found);
    const auto* text = static_cast<const wchar_t*>(LockResource(data));
    if (!text) return nullptr;
    std::wstring owned(text, SizeofResource(instance, found) / sizeof(wchar_t));
    return CreateDialogIndirectParamW(instance, owned.c_str(), parent, proc, param);
  });
}

WIN32_API INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc, LPARAM param) {
  return Guarded<INT_PTR>(-1, [&]() -> INT_PTR {
    HWND dialog = CreateDialogParamW(instance, templateName, parent, proc, param);
    if (!dialog) return -1;
    HWND owner = GetWindow(dialog, GW_OWNER);
    bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    if (owner) EnableWindow(owner, FALSE);
    ShowWindow(dialog, SW_SHOW);
    auto st = DialogState(dialog);
    while (IsWindow(dialog) && st && !st->ended) {
      MSG m;
      if (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) {
          PostQuitMessage(static_cast<int>(m.wParam));
          break;
        }
        if (!IsDialogMessageW(dialog, &m)) DispatchMessageW(&m);
        continue;
      }
      if (!win32::WaitForInput()) EndDialog(dialog, IDCANCEL);
    }
    if (owner && ownerWasEnabled) EnableWindow(owner, TRUE);
    INT_PTR result = st ? st->result : -1;
    if (IsWindow(dialog)) DestroyWindow(dialog);
    return result;
  });
}

WIN32_API BOOL EndDialog(HWND dialog, INT_PTR result) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    auto st = DialogState(dialog);
    if (!st) return Fail<BOOL>(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    bool first = !st->ended;
    st->ended = true;
    st->result = result;
    if (first && !(Style(dialog) & WS_CHILD)) Watch(dialog, false);
    return TRUE;
  });
}

WIN32_API BOOL IsDialogMessageW(HWND dialog, MSG* msg) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    if (!msg || !IsWindow(dialog)) return FALSE;
    if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
    if (msg->message == WM_KEYDOWN) {
      UINT code = static_cast<UINT>(SendMessageW(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg)));
      if (!(code & DLGC_WANTALLKEYS)) {
        switch (msg->wParam) {
          case VK_TAB: {
            if (code & DLGC_WANTTAB) break;
            bool back = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
            FocusControl(GetNextDlgTabItem(NavigationRoot(dialog), GetFocus(), back ? TRUE : FALSE));
            return TRUE;
          }
          case VK_RETURN: {
            HWND focus = GetFocus();
            UINT focusCode = focus ? static_cast<UINT>(SendMessageW(focus, WM_GETDLGCODE, 0, 0)) : 0;
            int id;
            HWND control;
            if ((focusCode & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) && IsWindowEnabled(focus) && IsChild(dialog, focus)) {
              control = focus;
              id = GetDlgCtrlID(focus);
            } else {
              LRESULT def = SendMessageW(dialog, DM_GETDEFID, 0, 0);
              id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
              control = GetDlgItem(dialog, id);
              if (control && !IsWindowEnabled(control)) return TRUE;
            }
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
            return TRUE;
          }
          case VK_ESCAPE: {
            HWND control = GetDlgItem(dialog, IDCANCEL);
            if (control && !IsWindowEnabled(control)) return TRUE;
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(control));
            return TRUE;
          }
          case VK_LEFT:
          case VK_UP:
          case VK_RIGHT:
          case VK_DOWN: {
            if (code & DLGC_WANTARROWS) break;
            bool back = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
            HWND next = GetNextDlgGroupItem(dialog, GetFocus(), back ? TRUE : FALSE);
            if (next) {
              FocusControl(next);
              if (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) SendMessageW(next, BM_CLICK, 0, 0);
            }
            return TRUE;
          }
          default: break;
        }
      }
    }
    if (msg->message == WM_CHAR && (msg->wParam == L'\t' || msg->wParam == L'\r' || msg->wParam == 0x1B)) {
      UINT code = static_cast<UINT>(SendMessageW(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg)));
      if (!(code & DLGC_WANTALLKEYS)) return TRUE;
    }
    DispatchMessageW(msg);
    return TRUE;
  });
}

WIN32_API HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  return Guarded<HWND>(nullptr, [&]() -> HWND {
    if (!IsWindow(dialog)) return Fail<HWND>(ERROR_INVALID_WINDOW_HANDLE, nullptr);
    std::vector<HWND> order;
    TabOrder(dialog, order, false);
    if (order.empty()) return nullptr;
    auto it = std::find(order.begin(), order.end(), control);
    if (it == order.end()) return previous ? order.back() : order.front();
    if (previous) return it == order.begin() ? order.back() : *(it - 1);
    return it + 1 == order.end() ? order.front() : *(it + 1);
  });
}

WIN32_API HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  return Guarded<HWND>(nullptr, [&]() -> HWND {
    if (!IsWindow(dialog) || !IsWindow(control)) return Fail<HWND>(ERROR_INVALID_WINDOW_HANDLE, nullptr);
    HWND parent = GetParent(control);
    std::vector<HWND> siblings;
    for (HWND h = GetWindow(parent, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) siblings.push_back(h);
    auto at = std::find(siblings.begin(), siblings.end(), control);
    if (at == siblings.end()) return nullptr;
    auto start = at;
    while (start != siblings.begin() && !(Style(*start) & WS_GROUP)) --start;
    auto stop = at + 1;
    while (stop != siblings.end() && !(Style(*stop) & WS_GROUP)) ++stop;
    std::vector<HWND> group;
    for (auto it = start; it != stop; ++it)
      if ((Style(*it) & WS_VISIBLE) && !(Style(*it) & WS_DISABLED)) group.push_back(*it);
    auto it = std::find(group.begin(), group.end(), control);
    if (group.empty() || it == group.end()) return control;
    if (previous) return it == group.begin() ? group.back() : *(it - 1);
    return it + 1 == group.end() ? group.front() : *(it + 1);
  });
}

WIN32_API HWND GetDlgItem(HWND dialog, int id) {
  return Guarded<HWND>(nullptr, [&]() -> HWND {
    if (!IsWindow(dialog)) return Fail<HWND>(ERROR_INVALID_WINDOW_HANDLE, nullptr);
    for (HWND h = GetWindow(dialog, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
      if (GetDlgCtrlID(h) == id) return h;
    return Fail<HWND>(ERROR_CONTROL_ID_NOT_FOUND, nullptr);
  });
}

WIN32_API int GetDlgCtrlID(HWND hwnd) { return static_cast<int>(GetWindowLongPtrW(hwnd, GWLP_ID)); }

WIN32_API LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND control = GetDlgItem(dialog, id);
  return control ? SendMessageW(control, msg, wParam, lParam) : 0;
}

WIN32_API BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
  HWND control = GetDlgItem(dialog, id);
  return control ? SetWindowTextW(control, text) : FALSE;
}

WIN32_API UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int size) {
  HWND control = GetDlgItem(dialog, id);
  if (!control) {
    if (buffer && size > 0) buffer[0] = L'\0';
    return 0;
  }
  return static_cast<UINT>(GetWindowTextW(control, buffer, size));
}

WIN32_API BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND control = GetDlgItem(dialog, id);
  if (!control) return FALSE;
  SendMessageW(control, BM_SETCHECK, check, 0);
  return TRUE;
}

WIN32_API UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  return control ? static_cast<UINT>(SendMessageW(control, BM_GETCHECK, 0, 0)) : 0;
}

WIN32_API BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
  if (!IsWindow(dialog)) return Fail<BOOL>(ERROR_INVALID_WINDOW_HANDLE, FALSE);
  for (int id = first; id <= last; ++id)
    if (HWND control = GetDlgItem(dialog, id)) SendMessageW(control, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  return TRUE;
}

WIN32_API BOOL MapDialogRect(HWND dialog, RECT* rect) {
  if (!IsWindow(dialog)) return Fail<BOOL>(ERROR_INVALID_WINDOW_HANDLE, FALSE);
  if (!rect) return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
  *rect = ToPixels(*rect);
  return TRUE;
}

WIN32_API LONG GetDialogBaseUnits() { return MAKELONG(6, 13); }
