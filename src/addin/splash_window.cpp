// The splash window (see splash_window.h): its own timer 1996 ends it, as do the Tools menu click
// and shutting down. There is no screen to paint on, so erasing the background only reports it
// erased; the picture stays loaded for the window's life.
#include "addin/splash_window.h"

#include <cstring>
#include <memory>

#include "hostbridge/addin_module.h"

namespace {

constexpr UINT kEraseBackground = 0x0014;  // WM_ERASEBKGND
constexpr UINT_PTR kSplashTimer = 1996;
constexpr UINT kSplashMilliseconds = 2000;
constexpr const wchar_t* kClassName = L"Ambrel32SplashWindow";
struct PictureSize {
  int width;
  int height;
};
// The size of the empty dialog template 101, for a module without its picture.
constexpr PictureSize kTemplateSize{388, 202};

struct CSplashWnd {
  HBITMAP picture = nullptr;
  UINT_PTR timerId = 0;
  HWND window = nullptr;
};

std::unique_ptr<CSplashWnd> g_splashWindow;

// Width and height of the bitmap resource, read from its info header; the template's size when
// the resource is missing or its header is not one of a bitmap.
PictureSize SizeOfPicture(HMODULE module) {
  HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(kSplashBitmapId), RT_BITMAP);
  if (resource == nullptr) return kTemplateSize;
  const DWORD size = SizeofResource(module, resource);
  const void* data = LockResource(LoadResource(module, resource));
  int32_t header[3] = {};
  if (data == nullptr || size < sizeof header) return kTemplateSize;
  std::memcpy(header, data, sizeof header);
  const int32_t width = header[1];
  const int32_t height = header[2] < 0 ? -header[2] : header[2];
  if (header[0] < 12 || width <= 0 || height <= 0 || width > 4096 || height > 4096) return kTemplateSize;
  return PictureSize{width, height};
}

LRESULT CALLBACK SplashWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      const LRESULT created = DefWindowProcW(window, message, wParam, lParam);
      if (created == -1) return -1;
      auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      auto* splash = create ? static_cast<CSplashWnd*>(create->lpCreateParams) : nullptr;
      if (splash != nullptr) {
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(splash->picture));
        splash->timerId = SetTimer(window, kSplashTimer, kSplashMilliseconds, nullptr);
      }
      return created;
    }
    case kEraseBackground:
      return 1;
    case WM_TIMER:
      HideSplashWindow();
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

bool RegisterSplashClass(HMODULE module) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = &SplashWindowProc;
  wc.hInstance = module;
  wc.lpszClassName = kClassName;
  return RegisterClassW(&wc) != 0 || GetLastError() == static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS);
}

}  // namespace

bool ShowSplashWindow() {
  if (g_splashWindow != nullptr) return g_splashWindow->window != nullptr;
  HMODULE module = Ambrel::GetAddinModule();
  g_splashWindow = std::make_unique<CSplashWnd>();
  CSplashWnd& splash = *g_splashWindow;
  splash.picture = LoadBitmapW(module, MAKEINTRESOURCEW(kSplashBitmapId));
  if (!RegisterSplashClass(module)) return false;
  const PictureSize size = SizeOfPicture(module);
  splash.window =
      CreateWindowExW(0, kClassName, L"", WS_POPUP, 0, 0, size.width, size.height, nullptr, nullptr, module, &splash);
  if (splash.window == nullptr) return false;
  ShowWindow(splash.window, SW_SHOW);
  UpdateWindow(splash.window);
  return true;
}

void HideSplashWindow() {
  if (g_splashWindow == nullptr) return;
  const std::unique_ptr<CSplashWnd> splash = std::move(g_splashWindow);
  if (splash->window != nullptr) {
    if (splash->timerId != 0) KillTimer(splash->window, splash->timerId);
    DestroyWindow(splash->window);
  }
  // The class names a procedure of this module: it goes with the window, so that a module loaded
  // again registers its own.
  UnregisterClassW(kClassName, Ambrel::GetAddinModule());
  if (splash->picture != nullptr) DeleteObject(reinterpret_cast<HGDIOBJ>(splash->picture));
}

HWND GetSplashWindow() {
  return g_splashWindow ? g_splashWindow->window : nullptr;
}
