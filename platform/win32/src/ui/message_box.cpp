// Message boxes and beeps without a screen: through a hook that tests script; by default the text
// goes to stderr and the default button answers.
#include <iostream>
#include <mutex>

#include "common/guard.h"
#include "text/utf.h"
#include "win32/testing.h"

using namespace win32::detail;

namespace {

// The buttons of each MB_ type, in order, so MB_DEFBUTTONn picks the n-th.
struct ButtonSet {
  UINT type;
  int buttons[3];
  int count;
};
constexpr ButtonSet kButtonSets[] = {
    {MB_OK, {IDOK}, 1},
    {MB_OKCANCEL, {IDOK, IDCANCEL}, 2},
    {MB_ABORTRETRYIGNORE, {IDABORT, IDRETRY, IDIGNORE}, 3},
    {MB_YESNOCANCEL, {IDYES, IDNO, IDCANCEL}, 3},
    {MB_YESNO, {IDYES, IDNO}, 2},
    {MB_RETRYCANCEL, {IDRETRY, IDCANCEL}, 2},
    {MB_CANCELTRYCONTINUE, {IDCANCEL, IDTRYAGAIN, IDCONTINUE}, 3},
};

struct Hooks {
  std::mutex mutex;
  win32::MessageBoxHook messageBox;
  win32::MessageBeepHook beep;
};

Hooks& H() {
  static Hooks hooks;
  return hooks;
}

int Show(const win32::MessageBoxRequest& request) {
  win32::MessageBoxHook hook;
  {
    std::lock_guard lock(H().mutex);
    hook = H().messageBox;
  }
  if (hook) return hook(request);
  std::cerr << WideToUtf8(request.caption) << ": " << WideToUtf8(request.text) << std::endl;
  return win32::DefaultMessageBoxButton(request.type);
}

}  // namespace

namespace win32 {

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook) {
  std::lock_guard lock(::H().mutex);
  std::swap(::H().messageBox, hook);
  return hook;
}

MessageBeepHook SetMessageBeepHook(MessageBeepHook hook) {
  std::lock_guard lock(::H().mutex);
  std::swap(::H().beep, hook);
  return hook;
}

int DefaultMessageBoxButton(UINT type) {
  for (const auto& set : kButtonSets)
    if (set.type == (type & MB_TYPEMASK)) {
      int index = static_cast<int>((type & MB_DEFMASK) >> 8);
      return set.buttons[index < set.count ? index : 0];  // an absent default button means the first
    }
  return IDOK;
}

}  // namespace win32

WIN32_API int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  return Guarded(0, [&] {
    // The platform's caption for a null one.
    return Show({owner, std::wstring(View(text)), caption ? std::wstring(caption) : std::wstring(L"Error"), type});
  });
}

WIN32_API int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  return Guarded(0, [&] {
    return Show({owner, Utf8ToWide(View(text)), caption ? Utf8ToWide(caption) : std::wstring(L"Error"), type});
  });
}

WIN32_API BOOL MessageBeep(UINT type) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    win32::MessageBeepHook hook;
    {
      std::lock_guard lock(H().mutex);
      hook = H().beep;
    }
    if (hook) hook(type);
    return TRUE;
  });
}
