// The splash window (see splash_window.h): a captionless pop-up whose own timer 1996 ends it.
#include "addin/splash_window.h"

#include "hostbridge/addin_module.h"

namespace {

constexpr UINT_PTR kSplashTimer = 1996;
constexpr UINT kSplashMilliseconds = 2000;
constexpr const wchar_t* kClassName = L"Ambrel32SplashWindow";

HWND g_splashWindow = nullptr;
UINT_PTR g_splashTimer = 0;

LRESULT CALLBACK SplashWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER) {
    HideSplashWindow();
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

bool RegisterSplashClass() {
  static bool registered = false;
  if (registered) return true;
  WNDCLASSW wc{};
  wc.lpfnWndProc = &SplashWindowProc;
  wc.hInstance = Ambrel::GetAddinModule();
  wc.lpszClassName = kClassName;
  registered = RegisterClassW(&wc) != 0;
  return registered;
}

}  // namespace

bool ShowSplashWindow() {
  if (g_splashWindow != nullptr) return true;
  if (!RegisterSplashClass()) return false;
  g_splashWindow = CreateWindowExW(0, kClassName, L"", WS_POPUP, 0, 0, 388, 202, nullptr, nullptr,
                                   Ambrel::GetAddinModule(), nullptr);
  if (g_splashWindow == nullptr) return false;
  g_splashTimer = SetTimer(g_splashWindow, kSplashTimer, kSplashMilliseconds, nullptr);
  ShowWindow(g_splashWindow, SW_SHOW);
  return true;
}

void HideSplashWindow() {
  if (g_splashWindow == nullptr) return;
  HWND window = g_splashWindow;
  g_splashWindow = nullptr;
  if (g_splashTimer != 0) KillTimer(window, g_splashTimer);
  g_splashTimer = 0;
  DestroyWindow(window);
}

HWND GetSplashWindow() { return g_splashWindow; }
