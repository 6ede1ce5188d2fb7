// The roads by which an add-in reaches the spreadsheet's C API, as a host offers them:
//   host      the program's own export MdCallBack12 (Excel 2007 form), found through
//             GetModuleHandle(NULL) + GetProcAddress;
//   excel12v  "XLCall32.dll" in the program's folder with Excel12v (and Excel4v);
//   excel4v   "XLCall32.dll" with Excel4v only: every record is converted to the Excel 4 form
//             and back, and the library's XLCallVer answers a version below 12.
// Every road ends in CallEntry12, and from there in the installed Dispatcher.
#pragma once

#include <span>
#include <string_view>

#include "win32/module.h"
#include "xlcall.h"

namespace sheet::capi {

enum class EntryRoad { host, excel12v, excel4v };

inline constexpr int kCApiVersion4 = 0x0500;   // what XLCallVer answers on the Excel 4 road
inline constexpr int kCApiVersion12 = 0x0C00;  // and on the Excel 2007 roads

// Registers the program's own module (`programPath` is the program's file; its folder is where
// "XLCall32.dll" is found) with `programExports` and, on the host road, MdCallBack12; then
// registers "XLCall32.dll" with Excel4v, XLCallVer and, on the excel12v road, Excel12v. Calling it
// again switches roads. The export names must outlive the registration.
void InstallEntryRoad(EntryRoad road, std::wstring_view programPath,
                      std::span<const WIN32_EXPORT> programExports = {});
// Removes "XLCall32.dll" (the program's module stays registered, without MdCallBack12 afterwards
// only when InstallEntryRoad registers it again).
void UninstallEntryRoad();
EntryRoad CurrentEntryRoad();
int CApiVersion(EntryRoad road);

// The road-independent call: checks the count and the argument pointers, carries out xlFree
// through the ownership tracker, refuses commands outside a macro context (xlretFailed), calls
// the installed dispatcher and tracks the host-built result it returns. Never throws.
int CallEntry12(int xlfn, int count, XLOPER12* const* args, XLOPER12* result);

// A test's forced failure: the `nth` call (1-based) of function number `xlfn` that reaches the
// dispatcher answers `code` instead, as the spreadsheet does when it refuses a call. One plan at a
// time; it fires once and then disarms. Process-wide, for tests only.
struct CallFault {
  int xlfn = 0;
  int nth = 1;
  int code = xlretFailed;
};
void ArmCallFault(const CallFault& fault);
void DisarmCallFault();
// Whether the armed plan has fired since it was armed.
bool CallFaultFired();

// The entries as the export tables publish them.
int EntryMdCallBack12(int xlfn, int count, LPXLOPER12* opers, LPXLOPER12 result);
int EntryExcel12v(int xlfn, LPXLOPER12 result, int count, LPXLOPER12 opers[]);
int EntryExcel4v(int xlfn, LPXLOPER result, int count, LPXLOPER opers[]);
int EntryXLCallVer();

}  // namespace sheet::capi
