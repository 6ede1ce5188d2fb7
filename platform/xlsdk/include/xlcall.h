// The spreadsheet's C API as an add-in sees it: the value records (XLOPER for the Excel 4 form,
// XLOPER12 for the Excel 2007 form), their type, error and return codes, the entry points an add-in
// finds in the host, and the published function numbers (in xlcall_functions.h).
//
// Records are native structs: pointers are pointer-sized and the fields keep the documented order.
// Texts are counted: an XLOPER text's first byte holds its length in bytes (at most 255) and the
// bytes are in the ANSI code page, which is UTF-8 here; an XLOPER12 text's first XCHAR holds its
// length in XCHARs (at most 32767). XCHAR is wchar_t. Neither is terminated by a zero.
#pragma once

#include "win32/types.h"

using XCHAR = wchar_t;
using RW = INT32;         // row number of the Excel 2007 form (0-based)
using COL = INT32;        // column number of the Excel 2007 form (0-based)
using IDSHEET = DWORD_PTR;  // the spreadsheet's id of a sheet, as it hands it out

// ---- references ----------------------------------------------------------------------------------
// One rectangular area: first and last row and column, 0-based and inclusive.
struct XLREF {
  WORD rwFirst;
  WORD rwLast;
  BYTE colFirst;
  BYTE colLast;
};
using LPXLREF = XLREF*;

// A list of areas: `count` areas follow in place (the block is allocated for all of them).
struct XLMREF {
  WORD count;
  XLREF reftbl[1];
};
using LPXLMREF = XLMREF*;

struct XLREF12 {
  RW rwFirst;
  RW rwLast;
  COL colFirst;
  COL colLast;
};
using LPXLREF12 = XLREF12*;

struct XLMREF12 {
  WORD count;
  XLREF12 reftbl[1];
};
using LPXLMREF12 = XLMREF12*;

// ---- arrays of doubles (type letters K and K%) ---------------------------------------------------
// `rows` × `columns` doubles follow in place, row after row.
struct FP {
  unsigned short rows;
  unsigned short columns;
  double array[1];
};

struct FP12 {
  INT32 rows;
  INT32 columns;
  double array[1];
};

// ---- value records -------------------------------------------------------------------------------
struct XLOPER {
  union {
    double num;   // xltypeNum
    LPSTR str;    // xltypeStr: counted byte text
    WORD xbool;   // xltypeBool
    WORD err;     // xltypeErr: one of the xlerr* codes
    short w;      // xltypeInt
    struct {
      WORD count;  // always 1
      XLREF ref;
    } sref;        // xltypeSRef: one area of the current sheet
    struct {
      XLMREF* lpmref;
      IDSHEET idSheet;
    } mref;        // xltypeRef
    struct {
      XLOPER* lparray;  // rows × columns records, row after row
      WORD rows;
      WORD columns;
    } array;       // xltypeMulti
    struct {
      union {
        short level;       // xlflowRestart
        short tbctrl;      // xlflowPause
        IDSHEET idSheet;   // xlflowGoto
      } valflow;
      WORD rw;
      BYTE col;
      BYTE xlflow;
    } flow;        // xltypeFlow
    struct {
      union {
        BYTE* lpbData;
        HANDLE hdata;
      } h;
      INT32 cbData;
    } bigdata;     // xltypeBigData
  } val;
  WORD xltype;
};
using LPXLOPER = XLOPER*;

struct XLOPER12 {
  union {
    double num;   // xltypeNum
    XCHAR* str;   // xltypeStr: counted wide text
    BOOL xbool;   // xltypeBool
    int err;      // xltypeErr: one of the xlerr* codes
    int w;        // xltypeInt
    struct {
      WORD count;  // always 1
      XLREF12 ref;
    } sref;        // xltypeSRef
    struct {
      XLMREF12* lpmref;
      IDSHEET idSheet;
    } mref;        // xltypeRef
    struct {
      XLOPER12* lparray;  // rows × columns records, row after row
      RW rows;
      COL columns;
    } array;       // xltypeMulti
    struct {
      union {
        int level;
        int tbctrl;
        IDSHEET idSheet;
      } valflow;
      RW rw;
      COL col;
      BYTE xlflow;
    } flow;        // xltypeFlow
    struct {
      union {
        BYTE* lpbData;
        HANDLE hdata;
      } h;
      INT32 cbData;
    } bigdata;     // xltypeBigData
  } val;
  DWORD xltype;
};
using LPXLOPER12 = XLOPER12*;

// ---- type codes (the xltype word) ------------------------------------------------------------------
#define xltypeNum 0x0001
#define xltypeStr 0x0002
#define xltypeBool 0x0004
#define xltypeRef 0x0008
#define xltypeErr 0x0010
#define xltypeFlow 0x0020
#define xltypeMulti 0x0040
#define xltypeMissing 0x0080
#define xltypeNil 0x0100
#define xltypeSRef 0x0400
#define xltypeInt 0x0800
#define xltypeBigData (xltypeStr | xltypeInt)

// Ownership bits an add-in sets on a record it returns: xlbitXLFree asks the host to xlFree the
// record (it came from the host), xlbitDLLFree asks the host to hand it back through xlAutoFree.
#define xlbitXLFree 0x1000
#define xlbitDLLFree 0x4000

// ---- error codes (val.err) -----------------------------------------------------------------------
#define xlerrNull 0
#define xlerrDiv0 7
#define xlerrValue 15
#define xlerrRef 23
#define xlerrName 29
#define xlerrNum 36
#define xlerrNA 42
#define xlerrGettingData 43

// ---- flow kinds (val.flow.xlflow) ----------------------------------------------------------------
#define xlflowHalt 1
#define xlflowGoto 2
#define xlflowRestart 8
#define xlflowPause 16
#define xlflowResume 64

// ---- return codes of a C API call ----------------------------------------------------------------
#define xlretSuccess 0
#define xlretAbort 1
#define xlretInvXlfn 2
#define xlretInvCount 4
#define xlretInvXloper 8
#define xlretStackOvfl 16
#define xlretFailed 32
#define xlretUncalced 64
#define xlretNotThreadSafe 128
#define xlretInvAsynchronousContext 256
#define xlretNotClusterSafe 512

// ---- entry points ----------------------------------------------------------------------------------
// The library "XLCall32.dll" in the host's folder exports Excel4v, XLCallVer and (on hosts of the
// Excel 2007 form) Excel12v; a host of the Excel 2007 form exports MdCallBack12 from its own
// executable. At most 255 arguments per call. XLCallVer answers the C API version: its high byte is
// the major version (12 and above for the Excel 2007 form).
using EXCEL4V_PROC = int (*)(int xlfn, LPXLOPER operRes, int count, LPXLOPER opers[]);
using EXCEL12V_PROC = int (*)(int xlfn, LPXLOPER12 operRes, int count, LPXLOPER12 opers[]);
using XLCALLVER_PROC = int (*)();
using MDCALLBACK12_PROC = int (*)(int xlfn, int count, LPXLOPER12* opers, LPXLOPER12 result);

// What an add-in may export for the host to call (by these names).
using XLAUTOFREE_PROC = void (*)(LPXLOPER oper);
using XLAUTOFREE12_PROC = void (*)(LPXLOPER12 oper);

#include "xlcall_functions.h"
