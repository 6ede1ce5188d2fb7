// Window classes, windows, per-thread message queues and timers: the state behind windows and
// messages. Window procedures are always called with this state unlocked.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/handles.h"
#include "win32/api.h"
#include "win32/user.h"

namespace win32::detail {

struct WindowClass {
  std::wstring name;
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  int wndExtra = 0;
};

// One item of a list box, combo box or tab control.
struct ListItem {
  std::wstring text;
  LPARAM data = 0;
  bool selected = false;  // multiple-selection list boxes
  int image = -1;         // tab controls
};

// The state a standard control or a dialog keeps beside its window text.
struct ControlState {
  // edit controls: the selection (start may exceed end: the caret is at `end`)
  int selStart = 0, selEnd = 0;
  bool modified = false;
  int limit = 0;  // 0: no limit
  // buttons
  int check = BST_UNCHECKED;
  bool pushed = false;
  // list boxes, combo boxes, tab controls
  std::vector<ListItem> items;
  int current = -1;
  int top = 0;
  bool dropped = false;
  // dialogs
  DLGPROC dialogProc = nullptr;
  LRESULT messageResult = 0;
  LONG_PTR user = 0;
  int defaultId = IDOK;
  bool ended = false;
  INT_PTR result = 0;
  HWND lastFocus = nullptr;
  HFONT font = nullptr;
};

struct Window {
  uintptr_t handle = 0;
  std::shared_ptr<WindowClass> cls;
  WNDPROC proc = nullptr;
  std::wstring title;
  HFONT font = nullptr;  // WM_SETFONT's font, answered by WM_GETFONT
  DWORD style = 0, exStyle = 0;
  HWND parent = nullptr;  // HWND_MESSAGE for a message-only window
  HMENU menu = nullptr;   // a child's id
  HINSTANCE instance = nullptr;
  LONG_PTR userData = 0;
  std::vector<BYTE> extra;
  DWORD thread = 0;
  bool visible = false;
  bool destroying = false;
  bool enabled = true;
  RECT rect{0, 0, 0, 0};  // a child's in its parent's client coordinates, else screen coordinates
  bool needsPaint = false;
  std::shared_ptr<struct ControlState> control;  // state of a standard control or a dialog
};

struct PostedMessage {
  MSG msg;
  uint64_t sequence;
};

struct ThreadQueue {
  std::deque<PostedMessage> posted;
  bool quit = false;
  int quitCode = 0;
};

struct Timer {
  HWND hwnd;
  UINT_PTR id;
  UINT elapse;
  TIMERPROC proc;
  ULONGLONG due;
  DWORD thread;
  uint64_t order;  // creation order breaks ties between timers due at the same time
};

struct UserState {
  std::recursive_mutex mutex;
  std::map<std::wstring, std::shared_ptr<WindowClass>> classes;  // by folded name
  HandleTable<Window> windows{HandleKind::Window};
  std::map<DWORD, ThreadQueue> queues;
  std::vector<Timer> timers;
  uint64_t nextSequence = 1;
  UINT_PTR nextTimerId = 0;
  ATOM nextAtom = 0xC000;
  HWND focus = nullptr, active = nullptr, foreground = nullptr, capture = nullptr;
  POINT cursor{0, 0};
  BYTE keys[256] = {};  // bit 0x80: down, as of the last input message taken from a queue
};

UserState& User();

// Calls the window's procedure (unlocked); 0 and ERROR_INVALID_WINDOW_HANDLE for a dead window.
LRESULT CallWindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// How many window procedures this thread is inside.
int& WindowProcedureDepth();
// Drops what a destroyed window leaves behind: its posted messages and its timers (state locked).
void ForgetWindowMessages(UserState& s, HWND hwnd);
// Registers the standard control classes and the dialog class once (state unlocked).
void EnsureSystemClasses();
// Follows the keyboard state for an input message taken from a queue (state locked).
void TrackKeyState(UserState& s, const MSG& msg);
// Locked helpers of the window tree.
bool IsChildStyle(const Window& w);
std::vector<HWND> ChildrenOf(UserState& s, HWND parent);

}  // namespace win32::detail
