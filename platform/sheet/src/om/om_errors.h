// Failures inside object-model members. A member throws; the dispatcher turns the throw into the
// HRESULT the spreadsheet gives: a refused argument as DISP_E_TYPEMISMATCH (or the code given) with
// the argument's index, a failure of the spreadsheet as DISP_E_EXCEPTION with an EXCEPINFO.
#pragma once
#include <stdexcept>
#include <string>

#include "ole2.h"

namespace sheet::om {

// The spreadsheet's own run-time error: scode 0x800A03EC ("1004"), wCode 0, and a description.
inline constexpr HRESULT kSheetErrorCode = static_cast<HRESULT>(0x800A03ECu);
// The macro language's "Overflow" (error 6), as a member raises it.
inline constexpr HRESULT kOverflowError = static_cast<HRESULT>(0x800A0006u);

// A macro language error that passes through a member unchanged keeps its own code (0x800A0000 + its
// number, as "Out of stack space" is 0x800A001C).
class SheetError : public std::runtime_error {
 public:
  explicit SheetError(std::wstring description, HRESULT code = kSheetErrorCode)
      : std::runtime_error("sheet error"), description_(std::move(description)), code_(code) {}
  const std::wstring& description() const { return description_; }
  HRESULT code() const { return code_; }

 private:
  std::wstring description_;
  HRESULT code_;
};

// An argument that cannot be used: `position` is the 0-based parameter position.
class ArgError : public std::runtime_error {
 public:
  ArgError(HRESULT code, size_t position) : std::runtime_error("argument error"), code_(code), position_(position) {}
  HRESULT code() const { return code_; }
  size_t position() const { return position_; }

 private:
  HRESULT code_;
  size_t position_;
};

// A member asked for that this object does not answer in the requested form.
class MemberNotFound : public std::runtime_error {
 public:
  MemberNotFound() : std::runtime_error("member not found") {}
};

}  // namespace sheet::om
