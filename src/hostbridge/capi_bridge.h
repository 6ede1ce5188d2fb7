// The one road of every C API call of the add-in. Calls are written in the Excel 2007 form
// (XLOPER12, CallExcel12) and reach the host through its own MdCallBack12, through Excel12v of
// "XLCall32.dll", or, in a host whose library has only Excel4v, through a translation of every
// record into the Excel 4 form and back.
#pragma once

#include <span>

#include "xlcall.h"

// Calls C API function `xlfn` with `count` pointers to XLOPER12 arguments. Returns the C API's
// return code: xlretSuccess, xlretFailed (32) when no entry can be found, xlretInvXloper (8) when
// an argument cannot travel on the Excel 4 road, otherwise the host's code. Read `result` only on
// xlretSuccess, and free it with CallExcel12(xlFree, nullptr, 1, result).
int CallExcel12(int xlfn, LPXLOPER12 result, int count, ...);
// The same with the argument pointers in an array (the form the variadic call ends in).
int CallExcel12v(int xlfn, LPXLOPER12 result, std::span<LPXLOPER12 const> args);

// The plain Excel 4 call, straight to the library's Excel4v; xlretFailed when it cannot be found.
int CallExcel4v(int xlfn, LPXLOPER result, int count, ...);

// The host's C API version (XLCallVer of the library). Without the library or its XLCallVer: 0x0C00
// when the host offers MdCallBack12 (an Excel 2007 host), else 0.
int CallXLCallVer();

// The host's MdCallBack12 with this system's order of parameters; xlretFailed when the host has none.
int CallMdCallBack12(int xlfn, LPXLOPER12 result, int count, LPXLOPER12* opers);

namespace Ambrel::CApi {

enum class Road { none, host, excel12v, excel4v };
// Which road CallExcel12 has fixed (none before the first successful lookup).
Road CurrentRoad();
// Forgets every cached entry and handle so that the next call looks them up again. For tests that
// switch the host's roads within one process; the add-in never calls it.
void ResetForTesting();

}  // namespace Ambrel::CApi
