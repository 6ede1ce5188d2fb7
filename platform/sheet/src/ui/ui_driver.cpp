// The dialog driver: finding controls, user actions as posted input, and a dialog's text form.
#include "sheet/ui_driver.h"

#include <algorithm>
#include <cwctype>

#include "sheet/reference.h"
#include "win32/testing.h"

namespace sheet {

namespace {

// Finds dialogs and their controls, checks that a user could reach them, and drives them with
// posted mouse and keyboard messages. A caller takes a dialog from OpenDialogs or ActiveDialog and
// a control from FindControl, then hands it to Click, Type or Select, which go through Reachable
// first and pass its error text on. Posted input is only queued when a call returns true, so its
// effect shows after the message loop has run; a combo box choice goes through
// win32::ChooseComboItem instead. Render reads the same window tree back as indented text.
std::wstring ClassOf(HWND h) {
  wchar_t name[64] = {};
  ::GetClassNameW(h, name, 64);
  return name;
}

// Compares captions as a user reads them: case is ignored and every '&' is dropped, so "&Open"
// equals "open". Both strings are taken by value because the cleaning edits them.
bool SameText(std::wstring a, std::wstring b) {
  auto clean = [](std::wstring s) {
    s.erase(std::remove(s.begin(), s.end(), L'&'), s.end());
    for (auto& c : s) c = static_cast<wchar_t>(std::towlower(c));
    return s;
  };
  return clean(std::move(a)) == clean(std::move(b));
}

std::wstring TextOf(HWND h) {
  int length = ::GetWindowTextLengthW(h);
  // One extra character leaves room for the terminator that GetWindowTextW writes: a length of 5
  // needs a buffer of 6. The final resize goes by the count really copied, since the reported
  // length may be larger than the text.
  std::wstring text(static_cast<size_t>(std::max(length, 0)) + 1, L'\0');
  int n = ::GetWindowTextW(h, text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<size_t>(std::max(n, 0)));
  return text;
}

LONG_PTR StyleOf(HWND h) { return ::GetWindowLongPtrW(h, GWL_STYLE); }

// Depth first, with a window listed ahead of its own children. FindControl returns the first
// visible match in this order, so the order decides between controls with equal captions.
void Descendants(HWND parent, std::vector<HWND>& out) {
  for (HWND h = ::GetWindow(parent, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
    out.push_back(h);
    Descendants(h, out);
  }
}

// Tells whether a user could act on the control now, and writes the reason to error when not. The
// error pointer must be valid, as it is written without a test.
bool Reachable(HWND control, std::wstring* error) {
  if (!::IsWindow(control)) {
    *error = L"the control is gone";
    return false;
  }
  if (!::IsWindowVisible(control)) {
    *error = L"the control is hidden";
    return false;
  }
  // A disabled ancestor blocks input as well, so the walk climbs from the control through its
  // parents. It ends after the first window without WS_CHILD, because GetParent on a top-level
  // window would give its owner.
  for (HWND h = control; h; h = (StyleOf(h) & WS_CHILD) ? ::GetParent(h) : nullptr)
    if (!::IsWindowEnabled(h)) {
      *error = h == control ? L"the control is disabled" : L"the window is disabled";
      return false;
    }
  return true;
}

// Takes p in client coordinates of the target, as the mouse messages carry them; only the cursor
// needs the screen position. The cursor is moved at once, while the three messages wait in the
// queue in this order.
void PostClickAt(HWND target, POINT p) {
  POINT screen = p;
  ::ClientToScreen(target, &screen);
  ::SetCursorPos(screen.x, screen.y);
  ::PostMessageW(target, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
  ::PostMessageW(target, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
  ::PostMessageW(target, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
}

// A client rectangle starts at 0,0, so half its size is its middle: 80 by 20 gives (40, 10).
POINT Centre(HWND h) {
  RECT r{};
  ::GetClientRect(h, &r);
  return {(r.right - r.left) / 2, (r.bottom - r.top) / 2};
}

struct Key {
  const wchar_t* name;
  UINT vk;
  bool shift;
};
// Names that PressKey accepts, compared with SameText and so in any case. Shift+Tab shares its key
// code with Tab and differs only in the shift flag.
constexpr Key kKeys[] = {
    {L"Enter", VK_RETURN, false}, {L"Escape", VK_ESCAPE, false}, {L"Tab", VK_TAB, false},
    {L"Shift+Tab", VK_TAB, true}, {L"Space", VK_SPACE, false},   {L"Backspace", VK_BACK, false},
    {L"Delete", VK_DELETE, false}, {L"Up", VK_UP, false},        {L"Down", VK_DOWN, false},
    {L"Left", VK_LEFT, false},    {L"Right", VK_RIGHT, false},   {L"Home", VK_HOME, false},
    {L"End", VK_END, false},      {L"F1", VK_F1, false},
};

// Escapes quotes and backslashes and writes a line feed as \n, so a caption with line feeds
// doesn't break the one-line-per-control form. The text a"b becomes "a\"b".
std::wstring Quoted(const std::wstring& text) {
  std::wstring out = L"\"";
  for (wchar_t c : text) {
    if (c == L'"' || c == L'\\') out += L'\\';
    if (c == L'\n') {
      out += L"\\n";
      continue;
    }
    out += c;
  }
  return out + L"\"";
}

// List boxes and combo boxes answer the same two questions under different message numbers, so the
// caller passes a matching pair. A negative length is the control's error answer, for instance for
// a bad index, and gives an empty string.
std::wstring ItemText(HWND h, UINT lengthMessage, UINT textMessage, int index) {
  LRESULT length = ::SendMessageW(h, lengthMessage, static_cast<WPARAM>(index), 0);
  if (length < 0) return {};
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  ::SendMessageW(h, textMessage, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(length));
  return text;
}

// Reads at most 127 characters and the terminator; a longer caption is cut.
std::wstring TabText(HWND tab, int index) {
  wchar_t buffer[128] = {};
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = buffer;
  item.cchTextMax = 128;
  ::SendMessageW(tab, TCM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
  return buffer;
}

// Writes one line for each child window and then its children one level deeper. At depth 1 a
// ticked box with id 12 and caption Bold gives two spaces and then: check 12 "Bold" checked.
void RenderControls(HWND parent, int depth, std::wstring& out) {
  for (HWND h = ::GetWindow(parent, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
    std::wstring cls = ClassOf(h);
    LONG_PTR style = StyleOf(h);
    std::wstring line(static_cast<size_t>(depth * 2), L' ');
    std::wstring value;
    std::wstring kind;
    // A nested dialog is a page of a larger one. It is written without an id, and its controls
    // follow through the recursion below.
    if (cls == L"#32770") {
      line += L"page " + Quoted(TextOf(h));
    } else {
      int id = ::GetDlgCtrlID(h);
      if (cls == L"Static") {
        kind = L"static";
        value = Quoted(TextOf(h));
      } else if (cls == L"Button") {
        // The button type is a number in the low style bits, not a set of flags, so it is masked
        // and compared whole.
        switch (style & BS_TYPEMASK) {
          case BS_DEFPUSHBUTTON: kind = L"button"; value = Quoted(TextOf(h)) + L" default"; break;
          case BS_CHECKBOX:
          case BS_AUTOCHECKBOX:
          case BS_3STATE:
          case BS_AUTO3STATE: kind = L"check"; break;
          case BS_RADIOBUTTON:
          case BS_AUTORADIOBUTTON: kind = L"radio"; break;
          case BS_GROUPBOX: kind = L"group"; value = Quoted(TextOf(h)); break;
          case BS_OWNERDRAW: kind = L"owner button"; value = Quoted(TextOf(h)); break;
          default: kind = L"button"; value = Quoted(TextOf(h)); break;
        }
        if (kind == L"check" || kind == L"radio") {
          LRESULT check = ::SendMessageW(h, BM_GETCHECK, 0, 0);
          value = Quoted(TextOf(h)) + (check == BST_CHECKED ? L" checked" : check == BST_INDETERMINATE ? L" indeterminate" : L"");
        }
      } else if (cls == L"Edit") {
        kind = (style & ES_READONLY) ? L"edit read-only" : L"edit";
        value = Quoted(TextOf(h));
      } else if (cls == L"ComboBox" || cls == L"ListBox") {
        bool combo = cls == L"ComboBox";
        kind = combo ? L"combo" : L"list";
        int count = static_cast<int>(::SendMessageW(h, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0));
        int current = static_cast<int>(::SendMessageW(h, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0));
        // A list with multiple selection has no single current item, so each item is asked for its
        // own state with LB_GETSEL; elsewhere the index from GETCURSEL decides. A chosen item gets
        // a star after its quoted text.
        bool multi = !combo && (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL));
        if (combo) value = Quoted(TextOf(h)) + L" items";
        else value = L"items";
        for (int i = 0; i < count; ++i) {
          std::wstring text = combo ? ItemText(h, CB_GETLBTEXTLEN, CB_GETLBTEXT, i) : ItemText(h, LB_GETTEXTLEN, LB_GETTEXT, i);
          bool selected = multi ? ::SendMessageW(h, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0 : i == current;
          value += L" " + Quoted(text) + (selected ? L"*" : L"");
        }
      } else if (cls == L"SysTabControl32") {
        kind = L"tab";
        int count = static_cast<int>(::SendMessageW(h, TCM_GETITEMCOUNT, 0, 0));
        int current = static_cast<int>(::SendMessageW(h, TCM_GETCURSEL, 0, 0));
        for (int i = 0; i < count; ++i) value += (i ? L" " : L"") + Quoted(TabText(h, i)) + (i == current ? L"*" : L"");
      } else {
        kind = cls;
        value = Quoted(TextOf(h));
      }
      // Quoted text has at least its two quotes, so the value is empty only for a tab control
      // without tabs.
      line += kind + L" " + std::to_wstring(id) + (value.empty() ? L"" : L" " + value);
    }
    // Tests the window's own style bit, unlike IsWindowVisible, which also looks at the parents.
    // Controls on a hidden page are therefore not marked themselves; the mark stands on the page's
    // line.
    if (!(style & WS_VISIBLE)) line += L" hidden";
    if (style & WS_DISABLED) line += L" disabled";
    if (::GetFocus() == h) line += L" focus";
    out += line + L"\n";
    RenderControls(h, depth + 1, out);
  }
}

// Reads an A1 cell with optional dollar signs into zero-based positions, and writes to cell only
// on success. For $AB$12 the letters give 1 * 26 + 2 = 28 and the digits 12, so the result is
// column 27, row 11.
bool ParseCell(std::wstring_view text, CellPos* cell) {
  size_t i = 0;
  int col = 0;
  while (i < text.size() && text[i] == L'$') ++i;
  size_t letters = i;
  while (i < text.size() && std::iswalpha(text[i])) col = col * 26 + (std::towupper(text[i++]) - L'A' + 1);
  if (i == letters || i - letters > 3) return false;
  if (i < text.size() && text[i] == L'$') ++i;
  size_t digits = i;
  long row = 0;
  while (i < text.size() && std::iswdigit(text[i]) && row < 10'000'000) row = row * 10 + (text[i++] - L'0');
  // Rejects a missing row number, trailing characters and row 0, which would become -1.
  if (i == digits || i != text.size() || row < 1) return false;
  cell->col = col - 1;
  cell->row = static_cast<int32_t>(row - 1);
  return true;
}

}  // namespace

// FindWindowW only supplies an entry into the chain of top-level windows; the walk then restarts
// from the first sibling. Pages share the dialog class and are kept out by WS_CHILD, and dialogs
// that have ended but still exist are kept out by DialogEnded.
std::vector<HWND> UiDriver::OpenDialogs() {
  std::vector<HWND> out;
  HWND first = ::FindWindowW(L"#32770", nullptr);
  if (!first) return out;
  for (HWND h = ::GetWindow(first, GW_HWNDFIRST); h; h = ::GetWindow(h, GW_HWNDNEXT))
    if (ClassOf(h) == L"#32770" && !(StyleOf(h) & WS_CHILD) && !win32::DialogEnded(h, nullptr)) out.push_back(h);
  return out;
}

// Prefers the last visible dialog in the order of OpenDialogs. With none visible it still returns
// the last hidden one, and null only when no dialog is open.
HWND UiDriver::ActiveDialog() {
  auto dialogs = OpenDialogs();
  for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it)
    if (::IsWindowVisible(*it)) return *it;
  return dialogs.empty() ? nullptr : dialogs.back();
}

namespace {

// A label's caption names it with or without its closing colon ("Cell &Reference:").
bool LabelText(const std::wstring& caption, const std::wstring& what) {
  if (SameText(caption, what)) return true;
  return !caption.empty() && caption.back() == L':' && SameText(caption.substr(0, caption.size() - 1), what);
}

// The input a label stands before, as a user reads a dialog: the next sibling that takes text or
// a choice; the label itself when there is none.
HWND InputAfterLabel(HWND label) {
  for (HWND h = ::GetWindow(label, GW_HWNDNEXT); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
    const std::wstring cls = ClassOf(h);
    if (cls == L"Edit" || cls == L"ComboBox" || cls == L"ListBox") return h;
    // The next label ends the search, so a label without an input doesn't claim the input of the
    // label after it. Other classes, such as buttons, are passed over.
    if (cls == L"Static") break;
  }
  return label;
}

}  // namespace

// Accepts a control id, a label's caption or the control's own text. A label found by caption
// leads to the input after it, while a label found by id is returned itself.
HWND UiDriver::FindControl(HWND dialog, const std::wstring& what) {
  if (!dialog || what.empty()) return nullptr;
  std::vector<HWND> all;
  Descendants(dialog, all);
  // At most nine digits count as an id, which keeps std::stoi within the range of int. Longer
  // digit strings are compared as text.
  bool numeric = what.size() <= 9 && std::all_of(what.begin(), what.end(), [](wchar_t c) { return std::iswdigit(c); });
  HWND hiddenMatch = nullptr;
  for (HWND h : all) {
    if (ClassOf(h) == L"#32770") continue;
    bool label = !numeric && ClassOf(h) == L"Static";
    bool match = numeric ? ::GetDlgCtrlID(h) == std::stoi(what) : label ? LabelText(TextOf(h), what) : SameText(TextOf(h), what);
    if (!match) continue;
    HWND found = label ? InputAfterLabel(h) : h;
    if (::IsWindowVisible(found)) return found;
    // The first hidden match is kept as a fallback, so that a later Click or Select can report it
    // as hidden rather than the caller finding nothing.
    if (!hiddenMatch) hiddenMatch = found;
  }
  return hiddenMatch;
}

bool UiDriver::Click(HWND control, std::wstring* error) const {
  if (!Reachable(control, error)) return false;
  PostClickAt(control, Centre(control));
  return true;
}

// The click comes first to give the control the focus, then selecting everything makes the first
// character replace the old text. All of it is posted and so handled in that order. An empty text
// selects the old content but doesn't delete it.
bool UiDriver::Type(HWND control, const std::wstring& text, std::wstring* error) const {
  if (!Click(control, error)) return false;
  ::PostMessageW(control, EM_SETSEL, 0, -1);
  for (wchar_t c : text) ::PostMessageW(control, WM_CHAR, c, 1);
  return true;
}

bool UiDriver::Select(HWND control, const std::wstring& item, std::wstring* error) const {
  if (!Reachable(control, error)) return false;
  std::wstring cls = ClassOf(control);
  bool combo = cls == L"ComboBox";
  if (!combo && cls != L"ListBox") {
    *error = L"the control has no items";
    return false;
  }
  int count = static_cast<int>(::SendMessageW(control, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0));
  int index = -1;
  for (int i = 0; i < count && index < 0; ++i) {
    std::wstring text = combo ? ItemText(control, CB_GETLBTEXTLEN, CB_GETLBTEXT, i) : ItemText(control, LB_GETTEXTLEN, LB_GETTEXT, i);
    if (SameText(text, item)) index = i;
  }
  // The item's text wins over its position: "3" picks an item that reads 3 if there is one, and
  // only otherwise the item at zero-based index 3.
  if (index < 0 && !item.empty() && std::all_of(item.begin(), item.end(), [](wchar_t c) { return std::iswdigit(c); })) {
    index = std::stoi(item);
    if (index >= count) index = -1;
  }
  if (index < 0) {
    *error = L"no item \"" + item + L"\"";
    return false;
  }
  if (combo) {
    ::SetFocus(control);
    return win32::ChooseComboItem(control, index) || (*error = L"the item cannot be chosen", false);
  }
  int top = static_cast<int>(::SendMessageW(control, LB_GETTOPINDEX, 0, 0));
  // An item above the visible part is scrolled to the top first, as the click needs a row inside
  // the window. The scroll is sent, not posted, so it is done before the click is queued.
  if (index < top) ::SendMessageW(control, LB_SETTOPINDEX, static_cast<WPARAM>(index), 0), top = index;
  // Aims at the middle of a row taken as 16 pixels high: index 5 with top 3 gives y = 2 * 16 + 8 =
  // 40.
  PostClickAt(control, {4, (index - top) * 16 + 8});
  return true;
}

// Takes a tab by caption or zero-based index and searches visible tab controls only. The first tab
// that fits either way is clicked in the middle of its rectangle.
bool UiDriver::SwitchTab(HWND dialog, const std::wstring& tab, std::wstring* error) const {
  std::vector<HWND> all;
  Descendants(dialog, all);
  for (HWND h : all) {
    if (ClassOf(h) != L"SysTabControl32" || !::IsWindowVisible(h)) continue;
    int count = static_cast<int>(::SendMessageW(h, TCM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i)
      if (SameText(TabText(h, i), tab) || tab == std::to_wstring(i)) {
        if (!Reachable(h, error)) return false;
        RECT r{};
        ::SendMessageW(h, TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
        PostClickAt(h, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        return true;
      }
  }
  *error = L"no tab \"" + tab + L"\"";
  return false;
}

bool UiDriver::PressKey(const std::wstring& key, std::wstring* error) {
  HWND target = ::GetFocus();
  // Without a focused window the key goes to the active dialog itself.
  if (!target) target = ActiveDialog();
  if (!target) {
    *error = L"no window has the focus";
    return false;
  }
  for (const Key& k : kKeys)
    if (SameText(k.name, key)) {
      if (k.shift) ::PostMessageW(target, WM_KEYDOWN, VK_SHIFT, 1);
      ::PostMessageW(target, WM_KEYDOWN, k.vk, 1);
      ::PostMessageW(target, WM_KEYUP, k.vk, 1);
      if (k.shift) ::PostMessageW(target, WM_KEYUP, VK_SHIFT, 1);
      return true;
    }
  // Named keys are tried first; any other single character is posted as typed text, with its case
  // kept.
  if (key.size() == 1) {
    ::PostMessageW(target, WM_CHAR, key[0], 1);
    return true;
  }
  *error = L"no key \"" + key + L"\"";
  return false;
}

// Selects cells in the active workbook as a user would, by clicking the sheet's tab if needed and
// dragging from the first cell to the last. A single cell is a drag that ends where it began.
bool UiDriver::PickRange(const std::wstring& range, std::wstring* error) const {
  if (!host_) {
    *error = L"there is no spreadsheet window";
    return false;
  }
  host_->Sync();
  HWND window = host_->ActiveWorkbookWindow();
  Workbook* book = window ? host_->BookOf(window) : nullptr;
  if (!book) {
    *error = L"no workbook is open";
    return false;
  }
  std::wstring cells = range;
  std::wstring sheetName;
  // Splits at the last '!', because a quoted sheet name may contain one while the cell part can't.
  size_t bang = range.rfind(L'!');
  if (bang != std::wstring::npos) {
    sheetName = range.substr(0, bang);
    cells = range.substr(bang + 1);
    if (sheetName.size() >= 2 && sheetName.front() == L'\'' && sheetName.back() == L'\'')
      sheetName = sheetName.substr(1, sheetName.size() - 2);
  }
  size_t colon = cells.find(L':');
  CellPos first, last;
  // Without a colon, substr with npos takes the whole text, and the same cell serves as both ends.
  if (!ParseCell(cells.substr(0, colon), &first) ||
      !ParseCell(colon == std::wstring::npos ? cells : cells.substr(colon + 1), &last)) {
    *error = L"\"" + range + L"\" is not a range of cells";
    return false;
  }
  if (!Reachable(window, error)) return false;
  if (!sheetName.empty()) {
    Sheet* sheet = book->FindSheet(sheetName);
    if (!sheet) {
      *error = L"no sheet \"" + sheetName + L"\"";
      return false;
    }
    // The tab is clicked only when the sheet isn't active yet. The loop recovers the sheet's
    // position, which SheetTabPoint needs, and the click is queued ahead of the drag below.
    if (sheet != book->activeSheet())
      for (size_t i = 0; i < book->SheetCount(); ++i)
        if (&book->sheet(i) == sheet) {
          HWND tabs = host_->TabStripWindow(*book);
          if (!Reachable(tabs, error)) return false;
          PostClickAt(tabs, HostWindows::SheetTabPoint(i));
        }
  }
  POINT a = HostWindows::CellPoint(first.row, first.col);
  POINT b = HostWindows::CellPoint(last.row, last.col);
  POINT screen = a;
  ::ClientToScreen(window, &screen);
  ::SetCursorPos(screen.x, screen.y);
  ::PostMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(a.x, a.y));
  ::PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(a.x, a.y));
  ::PostMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(b.x, b.y));
  ::PostMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(b.x, b.y));
  return true;
}

std::wstring UiDriver::Render(HWND dialog) {
  if (!::IsWindow(dialog)) return L"(no dialog)\n";
  std::wstring out = L"dialog " + Quoted(TextOf(dialog)) + L"\n";
  RenderControls(dialog, 1, out);
  return out;
}

}  // namespace sheet
