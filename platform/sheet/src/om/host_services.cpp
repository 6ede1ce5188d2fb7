// Forwarding to sheet/xlm.h and sheet/xll.h when they are part of the build.
#include "om/host_services.h"

#if __has_include("sheet/xlm.h")
#include "sheet/xlm.h"
// Whether the header is on the include path decides, at compile time, which of two bodies the
// macro function below gets, so callers need no conditionals of their own.
#define OM_HAVE_XLM 1
#endif
#if __has_include("sheet/xll.h")
#include "sheet/xll.h"
#define OM_HAVE_XLL 1
#endif

#include "sheet/workbook.h"

namespace sheet::om {

bool HostHasMacroSheetSupport() {
#ifdef OM_HAVE_XLM
  return true;
#else
  return false;
#endif
}

Value RunExcel4Macro(Application& app, std::wstring_view macroText) {
#ifdef OM_HAVE_XLM
  return ExecuteExcel4Macro(app, macroText);
#else
  (void)app;
  (void)macroText;
  return Value::Err(ErrorCode::Value);
#endif
}

bool HostLoadXll(Application& app, const std::wstring& path, std::wstring* error) {
#ifdef OM_HAVE_XLL
  return LoadXll(app, path, error);
#else
  (void)app;
  // The error text is optional, so the pointer is tested before the write; the path is appended so
  // that the message tells which XLL was asked for.
  if (error) *error = L"XLL loading is not available: " + path;
  return false;
#endif
}

bool HostUnloadXll(Application& app, const std::wstring& path) {
#ifdef OM_HAVE_XLL
  return UnloadXll(app, path);
#else
  (void)app;
  (void)path;
  return false;
#endif
}

std::vector<std::wstring> HostLoadedXlls(const Application& app) {
#ifdef OM_HAVE_XLL
  return LoadedXlls(app);
#else
  (void)app;
  return {};
#endif
}

std::optional<std::wstring> HostXllTitle(Application& app, const std::wstring& path) {
#ifdef OM_HAVE_XLL
  return XllDisplayName(app, path);
#else
  (void)app;
  (void)path;
  // An empty optional means that no title is given, which a caller can tell apart from a title
  // that is an empty text.
  return std::nullopt;
#endif
}

}  // namespace sheet::om

#undef OM_HAVE_XLM
#undef OM_HAVE_XLL
