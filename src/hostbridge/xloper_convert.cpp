// The two record converters and their freers. Payloads of copies come from the C heap (calloc/free),
// never from the spreadsheet, so only these freers may release them.
#include "hostbridge/xloper_convert.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include <windows.h>

namespace {

// Highest zero-based row and column an XLREF can hold, so 65,536 rows by 256 columns, and the
// longest text whose length fits the one length byte.
constexpr WORD kMaxRow4 = 0xFFFF;
constexpr BYTE kMaxCol4 = 0xFF;
constexpr int kMaxText4 = 255;

// Error record that owns nothing: what a refused copy reads as.
void SetErr(XLOPER& oper) {
  std::memset(&oper, 0, sizeof oper);
  oper.xltype = xltypeErr;
  oper.val.err = xlerrValue;
}
void SetErr(XLOPER12& oper) {
  std::memset(&oper, 0, sizeof oper);
  oper.xltype = xltypeErr;
  oper.val.err = xlerrValue;
}

bool FitsShort(long long v) { return v >= std::numeric_limits<short>::min() && v <= std::numeric_limits<short>::max(); }
bool FitsWord(long long v) { return v >= 0 && v <= 0xFFFF; }

// Both ends of the area are checked before the first store, because the casts would wrap silently:
// row 65,536 would become 0. `to` is left untouched when the result is false.
bool ConvertArea(const XLREF12& from, XLREF& to) {
  if (from.rwFirst < 0 || from.rwLast < 0 || from.colFirst < 0 || from.colLast < 0) return false;
  if (from.rwFirst > kMaxRow4 || from.rwLast > kMaxRow4 || from.colFirst > kMaxCol4 || from.colLast > kMaxCol4)
    return false;
  to.rwFirst = static_cast<WORD>(from.rwFirst);
  to.rwLast = static_cast<WORD>(from.rwLast);
  to.colFirst = static_cast<BYTE>(from.colFirst);
  to.colLast = static_cast<BYTE>(from.colLast);
  return true;
}

XLREF12 WidenArea(const XLREF& from) {
  return XLREF12{static_cast<RW>(from.rwFirst), static_cast<RW>(from.rwLast), static_cast<COL>(from.colFirst),
                 static_cast<COL>(from.colLast)};
}

// Counted UTF-8 text of a counted wide text, sized by the conversion itself. Null when the text does
// not fit in 255 bytes or memory runs out.
char* NarrowCounted(const XCHAR* text, bool& refused) {
  // A null result has two causes, and `refused` tells them apart: true for a text that cannot be
  // converted or is too long, false when calloc failed. The caller turns them into different
  // return codes.
  refused = false;
  const int n = static_cast<int>(text[0]);
  int bytes = 0;
  if (n > 0) {
    // This call only measures. The limit applies to the converted bytes, not to the characters:
    // 200 characters that convert to 260 bytes are refused.
    bytes = WideCharToMultiByte(CP_ACP, 0, text + 1, n, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0 || bytes > kMaxText4) {
      refused = true;
      return nullptr;
    }
  }
  // Two bytes more than the text: the length in front and a zero behind, which the length does not
  // count and calloc supplies.
  auto* out = static_cast<char*>(std::calloc(static_cast<size_t>(bytes) + 2, 1));
  if (!out) return nullptr;
  if (n > 0) WideCharToMultiByte(CP_ACP, 0, text + 1, n, out + 1, bytes, nullptr, nullptr);
  out[0] = static_cast<char>(static_cast<unsigned char>(bytes));
  return out;
}

XCHAR* WidenCounted(const char* text) {
  // Read as unsigned, since where char is signed a length byte of 200 would read as -56 and the
  // text would pass as empty.
  const int n = static_cast<unsigned char>(text[0]);
  int units = 0;
  if (n > 0) units = MultiByteToWideChar(CP_ACP, 0, text + 1, n, nullptr, 0);
  if (units < 0) units = 0;
  auto* out = static_cast<XCHAR*>(std::calloc(static_cast<size_t>(units) + 2, sizeof(XCHAR)));
  if (!out) return nullptr;
  if (units > 0) MultiByteToWideChar(CP_ACP, 0, text + 1, n, out + 1, units);
  out[0] = static_cast<XCHAR>(units);
  out[units + 1] = 0;
  return out;
}

}  // namespace

int ConvertXLOper12ToXLOper(const XLOPER12* source, XLOPER* dest) {
  if (!dest) return xlretInvXloper;
  if (!source) {
    SetErr(*dest);
    return xlretInvXloper;
  }
  // Zeroing first means that a Str, Ref or Multi whose source pointer is null returns with a null
  // payload, which FreeXLOperCopy accepts.
  std::memset(dest, 0, sizeof *dest);
  const DWORD type = source->xltype;
  dest->xltype = static_cast<WORD>(type & 0xFFFF);
  // In this switch a return ends a finished copy, while break means refusal and runs into the Err
  // record and xlretInvXloper at the end. A new case that ended in break would be refused.
  switch (type) {
    case xltypeNum:
      dest->val.num = source->val.num;
      return xlretSuccess;
    case xltypeStr: {
      if (!source->val.str) return xlretSuccess;
      bool refused = false;
      dest->val.str = NarrowCounted(source->val.str, refused);
      if (!dest->val.str) {
        SetErr(*dest);
        return refused ? xlretInvXloper : xlretFailed;
      }
      return xlretSuccess;
    }
    case xltypeBool:
      dest->val.xbool = source->val.xbool ? 1 : 0;
      return xlretSuccess;
    case xltypeErr:
      if (!FitsWord(source->val.err)) break;
      dest->val.err = static_cast<WORD>(source->val.err);
      return xlretSuccess;
    case xltypeInt:
      if (!FitsShort(source->val.w)) break;
      dest->val.w = static_cast<short>(source->val.w);
      return xlretSuccess;
    case xltypeRef: {
      dest->val.mref.idSheet = source->val.mref.idSheet;
      const XLMREF12* from = source->val.mref.lpmref;
      if (!from) return xlretSuccess;
      const size_t count = from->count;
      // XLMREF already contains one XLREF, so only count - 1 more are added: three areas take
      // sizeof(XLMREF) plus two XLREF. The test for 0 keeps the subtraction from wrapping.
      auto* block = static_cast<XLMREF*>(std::calloc(1, sizeof(XLMREF) + sizeof(XLREF) * (count ? count - 1 : 0)));
      if (!block) {
        SetErr(*dest);
        return xlretFailed;
      }
      block->count = from->count;
      for (size_t i = 0; i < count; ++i) {
        if (!ConvertArea(from->reftbl[i], block->reftbl[i])) {
          // The block is not yet attached to `dest`, so it has to be freed here; one area out of
          // range refuses the whole reference.
          std::free(block);
          SetErr(*dest);
          return xlretInvXloper;
        }
      }
      dest->val.mref.lpmref = block;
      return xlretSuccess;
    }
    case xltypeFlow: {
      const auto& f = source->val.flow;
      if (f.rw < 0 || f.rw > kMaxRow4 || f.col < 0 || f.col > kMaxCol4) break;
      dest->val.flow.xlflow = f.xlflow;
      dest->val.flow.rw = static_cast<WORD>(f.rw);
      dest->val.flow.col = static_cast<BYTE>(f.col);
      if (f.xlflow == xlflowGoto) {
        dest->val.flow.valflow.idSheet = f.valflow.idSheet;
      } else if (f.xlflow == xlflowRestart || f.xlflow == xlflowPause) {
        if (!FitsShort(f.valflow.level)) break;
        dest->val.flow.valflow.level = static_cast<short>(f.valflow.level);
      }
      return xlretSuccess;
    }
    case xltypeMulti: {
      const RW rows = source->val.array.rows;
      const COL columns = source->val.array.columns;
      // Dimensions are held to 16 bits, not to the row and column limits of an area: 300 columns
      // pass here, 70,000 rows do not.
      if (!FitsWord(rows) || !FitsWord(columns)) break;
      dest->val.array.rows = static_cast<WORD>(rows);
      dest->val.array.columns = static_cast<WORD>(columns);
      const size_t count = static_cast<size_t>(rows) * static_cast<size_t>(columns);
      if (count == 0 || !source->val.array.lparray) return xlretSuccess;
      auto* items = static_cast<XLOPER*>(std::calloc(count, sizeof(XLOPER)));
      if (!items) {
        SetErr(*dest);
        return xlretFailed;
      }
      for (size_t i = 0; i < count; ++i) items[i].xltype = xltypeNil;
      // Attached before the elements are converted, so that FreeXLOperCopy can reach the finished
      // ones if a later element fails.
      dest->val.array.lparray = items;
      for (size_t i = 0; i < count; ++i) {
        // One bad element refuses the whole array. If the third of four is a text of 300 bytes,
        // this call leaves it an Err record that owns nothing; the freer then releases the first
        // two, passes over the fourth, still Nil, and frees the block.
        const int rc = ConvertXLOper12ToXLOper(&source->val.array.lparray[i], &items[i]);
        if (rc != xlretSuccess) {
          FreeXLOperCopy(dest);
          SetErr(*dest);
          return rc;
        }
      }
      return xlretSuccess;
    }
    case xltypeSRef:
      dest->val.sref.count = 1;
      if (!ConvertArea(source->val.sref.ref, dest->val.sref.ref)) break;
      return xlretSuccess;
    default:
      return xlretSuccess;  // nothing but the type word
  }
  SetErr(*dest);
  return xlretInvXloper;
}

// Works case by case like the narrowing direction but without range checks: once both pointers are
// given, failure comes only from lack of memory, as xlretFailed.
int ConvertXLOperToXLOper12(const XLOPER* source, XLOPER12* dest) {
  if (!dest) return xlretInvXloper;
  if (!source) {
    SetErr(*dest);
    return xlretInvXloper;
  }
  std::memset(dest, 0, sizeof *dest);
  const WORD type = source->xltype;
  dest->xltype = type;
  // Here break is the way to success, the reverse of the switch in ConvertXLOper12ToXLOper;
  // failures return from inside their case.
  switch (type) {
    case xltypeNum:
      dest->val.num = source->val.num;
      break;
    case xltypeStr:
      if (source->val.str) {
        dest->val.str = WidenCounted(source->val.str);
        if (!dest->val.str) {
          SetErr(*dest);
          return xlretFailed;
        }
      }
      break;
    case xltypeBool:
      dest->val.xbool = source->val.xbool;
      break;
    case xltypeErr:
      dest->val.err = source->val.err;
      break;
    case xltypeInt:
      dest->val.w = source->val.w;
      break;
    case xltypeRef: {
      dest->val.mref.idSheet = source->val.mref.idSheet;
      const XLMREF* from = source->val.mref.lpmref;
      if (!from) break;
      const size_t count = from->count;
      auto* block =
          static_cast<XLMREF12*>(std::calloc(1, sizeof(XLMREF12) + sizeof(XLREF12) * (count ? count - 1 : 0)));
      if (!block) {
        SetErr(*dest);
        return xlretFailed;
      }
      block->count = from->count;
      for (size_t i = 0; i < count; ++i) block->reftbl[i] = WidenArea(from->reftbl[i]);
      dest->val.mref.lpmref = block;
      break;
    }
    case xltypeFlow: {
      const auto& f = source->val.flow;
      dest->val.flow.xlflow = f.xlflow;
      dest->val.flow.rw = f.rw;
      dest->val.flow.col = f.col;
      if (f.xlflow == xlflowGoto)
        dest->val.flow.valflow.idSheet = f.valflow.idSheet;
      else if (f.xlflow == xlflowRestart || f.xlflow == xlflowPause)
        dest->val.flow.valflow.level = f.valflow.level;
      break;
    }
    case xltypeMulti: {
      dest->val.array.rows = source->val.array.rows;
      dest->val.array.columns = source->val.array.columns;
      const size_t count = static_cast<size_t>(source->val.array.rows) * source->val.array.columns;
      if (count == 0 || !source->val.array.lparray) break;
      auto* items = static_cast<XLOPER12*>(std::calloc(count, sizeof(XLOPER12)));
      if (!items) {
        SetErr(*dest);
        return xlretFailed;
      }
      for (size_t i = 0; i < count; ++i) items[i].xltype = xltypeNil;
      dest->val.array.lparray = items;
      for (size_t i = 0; i < count; ++i) {
        const int rc = ConvertXLOperToXLOper12(&source->val.array.lparray[i], &items[i]);
        if (rc != xlretSuccess) {
          // Must run before SetErr, which overwrites the pointer and dimensions through which the
          // finished elements are found.
          FreeXLOper12Copy(dest);
          SetErr(*dest);
          return rc;
        }
      }
      break;
    }
    case xltypeSRef:
      dest->val.sref.count = 1;
      dest->val.sref.ref = WidenArea(source->val.sref.ref);
      break;
    default:
      break;
  }
  return xlretSuccess;
}

// Frees from the inside out: array elements first, by recursion, then the block that holds them. A
// second call on the same record finds Nil and does nothing.
void FreeXLOper12Copy(XLOPER12* oper) {
  if (!oper) return;
  switch (oper->xltype) {
    case xltypeStr:
      std::free(oper->val.str);
      break;
    case xltypeRef:
      std::free(oper->val.mref.lpmref);
      break;
    case xltypeMulti:
      if (oper->val.array.lparray) {
        // The element count is recomputed from the record, so rows and columns must still be those
        // the converter wrote.
        const size_t count = static_cast<size_t>(oper->val.array.rows) * static_cast<size_t>(oper->val.array.columns);
        for (size_t i = 0; i < count; ++i) FreeXLOper12Copy(&oper->val.array.lparray[i]);
        std::free(oper->val.array.lparray);
      }
      break;
    default:
      return;
  }
  std::memset(&oper->val, 0, sizeof oper->val);
  oper->xltype = xltypeNil;
}

// The same walk over the Excel 4 form. ConvertXLOper12ToXLOper also calls it on a half-filled
// array, which works because Err and Nil elements fall to the default case.
void FreeXLOperCopy(XLOPER* oper) {
  if (!oper) return;
  switch (oper->xltype) {
    case xltypeStr:
      std::free(oper->val.str);
      break;
    case xltypeRef:
      std::free(oper->val.mref.lpmref);
      break;
    case xltypeMulti:
      if (oper->val.array.lparray) {
        const size_t count = static_cast<size_t>(oper->val.array.rows) * oper->val.array.columns;
        for (size_t i = 0; i < count; ++i) FreeXLOperCopy(&oper->val.array.lparray[i]);
        std::free(oper->val.array.lparray);
      }
      break;
    default:
      return;
  }
  std::memset(&oper->val, 0, sizeof oper->val);
  oper->xltype = xltypeNil;
}
