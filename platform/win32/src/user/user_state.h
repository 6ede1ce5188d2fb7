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

namespace win32::detail {

struct WindowClass {
  std::wstring name;
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  int wndExtra = 0;
};

struct Window {
  uintptr_t handle = 0;
  std::shared_ptr<WindowClass> cls;
  WNDPROC proc = nullptr;
  std::wstring title;
  DWORD style = 0, exStyle = 0;
  HWND parent = nullptr;  // HWND_MESSAGE for a message-only window
  HMENU menu = nullptr;   // a child's id
  HINSTANCE instance = nullptr;
  LONG_PTR userData = 0;
  std::vector<BYTE> extra;
  DWORD thread = 0;
  bool visible = false;
  bool destroying = false;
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
};

UserState& User();

// Calls the window's procedure (unlocked); 0 and ERROR_INVALID_WINDOW_HANDLE for a dead window.
LRESULT CallWindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Drops what a destroyed window leaves behind: its posted messages and its timers (state locked).
void ForgetWindowMessages(UserState& s, HWND hwnd);

}  // namespace win32::detail
