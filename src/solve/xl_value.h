// Value records of the solve core: XLOPER12 records whose payload the core owns (never Excel's),
// their copies and release, and the holder of an answer of Excel that frees it with xlFree.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "xlcall.h"

// Deep copy by type (number, boolean, error, flow, missing, nil, single reference and integer byte
// for byte; text, reference and array with their own payload). False for a type that cannot be
// copied or a failed allocation; `dest` then owns nothing.
bool CopyXlValue(XLOPER12& dest, const XLOPER12& source);
// Releases the payload and leaves a nil record; null allowed.
void FreeXlValueContents(XLOPER12* value);
void FreeXlValue(XLOPER12* value);

struct XlValueDeleter {
  void operator()(XLOPER12* value) const { FreeXlValue(value); }
};
using XlValuePtr = std::unique_ptr<XLOPER12, XlValueDeleter>;

XlValuePtr NewXlValueCopy(const XLOPER12* source);  // null for null or an uncopyable source
XlValuePtr NewXlZero();
XlValuePtr NewXlMissing();
XlValuePtr NewXlNumber(double value);
XlValuePtr NewXlBool(bool value);
XlValuePtr NewXlInt(int32_t value);
XlValuePtr NewXlText(std::wstring_view text);  // at most 32767 characters
XlValuePtr NewXlRef(IDSHEET sheet, std::span<const XLREF12> areas);
XlValuePtr NewXlArray(int32_t rows, int32_t columns);  // nil elements

// A text record's characters (empty for another type).
std::wstring_view XlText(const XLOPER12& value);
uint32_t XlBaseType(const XLOPER12& value);
// The areas of a reference record (xltypeRef or xltypeSRef; empty otherwise).
std::span<const XLREF12> XlAreas(const XLOPER12& value);
std::span<XLOPER12> XlElements(const XLOPER12& array);
// Where the first value of `type` lies in a coerced area: 0 for a single value of that type, the
// row-major index of the first such element of an array, -1 where there is none.
int32_t XlFirstOfType(const XLOPER12& value, uint32_t type);

// One call of the C API whose answer is freed with xlFree when the holder goes.
class ExcelAnswer {
 public:
  ExcelAnswer() { value_.xltype = xltypeNil; }
  ~ExcelAnswer() { Release(); }
  ExcelAnswer(const ExcelAnswer&) = delete;
  ExcelAnswer& operator=(const ExcelAnswer&) = delete;

  // Calls function `xlfn` with the given arguments; true on xlretSuccess.
  bool Call(int xlfn, std::span<XLOPER12* const> args);
  template <typename... Args>
  bool operator()(int xlfn, Args*... args) {
    XLOPER12* list[] = {args..., nullptr};
    return Call(xlfn, std::span<XLOPER12* const>(list, sizeof...(Args)));
  }
  bool ok() const { return rc_ == xlretSuccess; }
  int code() const { return rc_; }
  const XLOPER12& value() const { return value_; }
  uint32_t type() const { return value_.xltype & ~static_cast<uint32_t>(xlbitXLFree | xlbitDLLFree); }
  bool IsNumber() const { return ok() && type() == xltypeNum; }
  bool IsTrue() const { return ok() && type() == xltypeBool && value_.val.xbool != 0; }
  void Release();

 private:
  XLOPER12 value_{};
  int rc_ = xlretFailed;
};
