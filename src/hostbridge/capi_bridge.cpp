// Finding the C API entry of the host and carrying a call along the road found: the host's
// MdCallBack12, the library's Excel12v, or the library's Excel4v with record translation.
#include "hostbridge/capi_bridge.h"

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

#include "hostbridge/xloper_convert.h"

namespace {

constexpr int kMaxArgs = 255;

// Process-wide, set on first use and kept: nothing of the host is ever unloaded.
struct EntryState {
  MDCALLBACK12_PROC hostEntry = nullptr;
  HMODULE library = nullptr;
  EXCEL4V_PROC excel4v = nullptr;
  EXCEL12V_PROC excel12v = nullptr;
  bool fixed = false;      // the call target below is final
  // CallExcel4v resolves its own handle and entry.
  HMODULE plainLibrary = nullptr;
  EXCEL4V_PROC plainExcel4v = nullptr;
};

EntryState& State() {
  static EntryState state;
  return state;
}

// The host executable's folder joined with "XLCall32.dll" (cut at the last separator of either kind).
std::wstring LibraryPath() {
  wchar_t path[MAX_PATH + 1] = {};
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring full(path, n < MAX_PATH ? n : MAX_PATH);
  const auto cut = full.find_last_of(L"\\/");
  full.erase(cut == std::wstring::npos ? 0 : cut + 1);
  return full + L"XLCall32.dll";
}

HMODULE LoadXLCall() { return LoadLibraryW(LibraryPath().c_str()); }

MDCALLBACK12_PROC FindHostEntry() {
  return reinterpret_cast<MDCALLBACK12_PROC>(GetProcAddress(GetModuleHandleW(nullptr), "MdCallBack12"));
}

// Steps 1 to 3 of choosing the entry; false when no target can be fixed yet.
bool ResolveTarget() {
  EntryState& s = State();
  if (s.fixed) return true;
  if (!s.hostEntry) s.hostEntry = FindHostEntry();
  if (!s.hostEntry && !s.library) {
    s.library = LoadXLCall();
    if (!s.library) return false;
  }
  if (s.library && !s.excel4v) {
    s.excel4v = reinterpret_cast<EXCEL4V_PROC>(GetProcAddress(s.library, "Excel4v"));
    if (!s.excel4v) return false;
  }
  if (!s.hostEntry && s.library) s.excel12v = reinterpret_cast<EXCEL12V_PROC>(GetProcAddress(s.library, "Excel12v"));
  s.fixed = true;
  return true;
}

// Owns the Excel 4 copies of one call's arguments.
class Excel4Arguments {
 public:
  ~Excel4Arguments() {
    for (XLOPER& oper : copies_) FreeXLOperCopy(&oper);
  }
  int Convert(std::span<LPXLOPER12 const> args) {
    copies_.resize(args.size());
    pointers_.resize(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
      copies_[i].xltype = xltypeNil;
      pointers_[i] = &copies_[i];
    }
    for (size_t i = 0; i < args.size(); ++i) {
      const int rc = ConvertXLOper12ToXLOper(args[i], &copies_[i]);
      if (rc != xlretSuccess) return rc;
    }
    return xlretSuccess;
  }
  LPXLOPER* Pointers() { return pointers_.empty() ? nullptr : pointers_.data(); }

 private:
  std::vector<XLOPER> copies_;
  std::vector<LPXLOPER> pointers_;
};

int CallThroughExcel4(EXCEL4V_PROC excel4v, int xlfn, LPXLOPER12 result, std::span<LPXLOPER12 const> args) {
  if (xlfn == xlFree) {
    // What the caller frees on this road are the bridge's own copies of earlier results.
    for (LPXLOPER12 oper : args) FreeXLOper12Copy(oper);
    if (result) {
      std::memset(result, 0, sizeof *result);
      result->xltype = xltypeErr;
      result->val.err = 0;
    }
    return xlretSuccess;
  }
  Excel4Arguments converted;
  if (const int rc = converted.Convert(args); rc != xlretSuccess) return rc;
  XLOPER temp{};
  temp.xltype = xltypeErr;  // an unwritten result is never read as something it is not
  temp.val.err = xlerrNA;
  const int rc = excel4v(xlfn, result ? &temp : nullptr, static_cast<int>(args.size()), converted.Pointers());
  if (result) {
    if (rc == xlretSuccess) {
      const int crc = ConvertXLOperToXLOper12(&temp, result);
      LPXLOPER freeArg[1] = {&temp};
      excel4v(xlFree, nullptr, 1, freeArg);
      if (crc != xlretSuccess) return crc;
    } else {
      std::memset(result, 0, sizeof *result);
      result->xltype = xltypeErr;
      result->val.err = xlerrNA;
    }
  }
  return rc;
}

}  // namespace

int CallMdCallBack12(int xlfn, LPXLOPER12 result, int count, LPXLOPER12* opers) {
  EntryState& s = State();
  if (!s.hostEntry) s.hostEntry = FindHostEntry();
  if (!s.hostEntry) return xlretFailed;
  return s.hostEntry(xlfn, count, opers, result);
}

int CallExcel12v(int xlfn, LPXLOPER12 result, std::span<LPXLOPER12 const> args) {
  try {
    if (args.size() > kMaxArgs) return xlretInvCount;
    if (!ResolveTarget()) return xlretFailed;
    EntryState& s = State();
    auto* opers = const_cast<LPXLOPER12*>(args.empty() ? nullptr : args.data());
    const int count = static_cast<int>(args.size());
    if (s.hostEntry) return CallMdCallBack12(xlfn, result, count, opers);
    if (s.excel12v) return s.excel12v(xlfn, result, count, opers);
    return CallThroughExcel4(s.excel4v, xlfn, result, args);
  } catch (...) {
    return xlretFailed;
  }
}

int CallExcel12(int xlfn, LPXLOPER12 result, int count, ...) {
  if (count < 0 || count > kMaxArgs) return xlretInvCount;
  LPXLOPER12 args[kMaxArgs];
  va_list list;
  va_start(list, count);
  for (int i = 0; i < count; ++i) args[i] = va_arg(list, LPXLOPER12);
  va_end(list);
  return CallExcel12v(xlfn, result, std::span<LPXLOPER12 const>(args, static_cast<size_t>(count)));
}

int CallExcel4v(int xlfn, LPXLOPER result, int count, ...) {
  if (count < 0 || count > kMaxArgs) return xlretInvCount;
  EntryState& s = State();
  if (!s.plainLibrary) s.plainLibrary = LoadXLCall();
  if (!s.plainLibrary) return xlretFailed;
  if (!s.plainExcel4v) s.plainExcel4v = reinterpret_cast<EXCEL4V_PROC>(GetProcAddress(s.plainLibrary, "Excel4v"));
  if (!s.plainExcel4v) return xlretFailed;
  EXCEL4V_PROC excel4v = s.plainExcel4v;
  LPXLOPER args[kMaxArgs];
  va_list list;
  va_start(list, count);
  for (int i = 0; i < count; ++i) args[i] = va_arg(list, LPXLOPER);
  va_end(list);
  return excel4v(xlfn, result, count, count ? args : nullptr);
}

int CallXLCallVer() {
  HMODULE library = LoadXLCall();  // counted once per call, as the library stays loaded anyway
  if (library) {
    auto ver = reinterpret_cast<XLCALLVER_PROC>(GetProcAddress(library, "XLCallVer"));
    const int answer = ver ? ver() : -1;
    FreeLibrary(library);
    if (answer >= 0) return answer;
  }
  return FindHostEntry() ? 0x0C00 : 0;
}

namespace Ambrel::CApi {

Road CurrentRoad() {
  const EntryState& s = State();
  if (!s.fixed) return Road::none;
  if (s.hostEntry) return Road::host;
  if (s.excel12v) return Road::excel12v;
  return Road::excel4v;
}

void ResetForTesting() { State() = EntryState{}; }

}  // namespace Ambrel::CApi
