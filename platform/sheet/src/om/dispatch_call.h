// One IDispatch call as a member sees it: its arguments by parameter position (named arguments
// placed at their position), read with the spreadsheet's coercions, and its result. VT_NULL, a
// missing argument (VT_ERROR with DISP_E_PARAMNOTFOUND) and an absent one all mean "use the default";
// by-reference values are read through their reference.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ole2.h"
#include "om/om_errors.h"

namespace sheet::om {

class Call {
 public:
  // `paramIds` maps named arguments' DISPIDs to positions (the position itself here).
  Call(DISPPARAMS* params, VARIANT* result, WORD flags);
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;

  bool IsPut() const { return (flags_ & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0; }
  // Number of parameter positions given (the last present one + 1).
  size_t Count() const { return slots_.size(); }

  // The argument at `position`, dereferenced; nullptr when absent, missing or VT_NULL.
  const VARIANT* Arg(size_t position) const;
  bool Has(size_t position) const { return Arg(position) != nullptr; }

  // Required forms throw ArgError(DISP_E_PARAMNOTOPTIONAL) when absent and
  // ArgError(DISP_E_TYPEMISMATCH) when the value does not convert.
  std::wstring Text(size_t position) const;
  std::optional<std::wstring> OptText(size_t position) const;
  int32_t Long(size_t position) const;
  int32_t Long(size_t position, int32_t fallback) const;
  double Double(size_t position) const;
  double Double(size_t position, double fallback) const;
  bool Bool(size_t position) const;
  bool Bool(size_t position, bool fallback) const;
  // An object argument (no reference added); nullptr when absent. Non-objects are refused.
  IDispatch* Object(size_t position) const;
  // True when the argument is an object (VT_DISPATCH / VT_UNKNOWN answering IDispatch).
  bool IsObject(size_t position) const;
  bool IsText(size_t position) const;

  // The value of a property put (its DISPID_PROPERTYPUT argument), dereferenced.
  const VARIANT& PutValue() const;
  // The put value's index in the argument array, for errors (reported as position Count()).
  size_t PutPosition() const { return slots_.size(); }

  // Converts any argument value with a check: the argument index of a failure is `position`.
  static HRESULT Convert(const VARIANT& from, VARTYPE vt, VARIANT& to);

  // Results. Each replaces what was set before; no-ops when the caller asked for no result.
  void SetVariant(VARIANT&& value);  // takes ownership
  void SetText(const std::wstring& text);
  void SetLong(int32_t value);
  void SetDouble(double value);
  void SetBool(bool value);
  void SetObject(IDispatch* object);  // adds a reference; null gives VT_DISPATCH null (Nothing)
  void SetEmpty();
  void SetNull();
  // Ends the member with the error Fail would raise, without an exception: for answers such as
  // "no such item" that callers ask about often. Nothing may be set after it.
  void Refuse(std::wstring description) {
    refusal_ = std::move(description);
    refused_ = true;
  }
  // The same for an argument that names nothing (the ArgError it stands for: DISP_E_BADINDEX, say).
  void RefuseArgument(HRESULT code, size_t position) {
    refusedCode_ = code;
    refusedPosition_ = position;
    refused_ = true;
  }
  bool refused() const { return refused_; }
  const std::wstring& refusal() const { return refusal_; }
  // The code and position of RefuseArgument; S_OK after Refuse.
  HRESULT refusedCode() const { return refusedCode_; }
  size_t refusedPosition() const { return refusedPosition_; }

  // Index in the caller's argument array of the parameter at `position` (for puArgErr).
  UINT ArgIndex(size_t position) const;
  // Writes a number back into a by-reference argument (VT_BYREF with VT_I4, VT_I2, VT_R8 or
  // VT_VARIANT); false, nothing written, when the argument was passed by value or is absent.
  bool SetByRef(size_t position, int32_t value);

 private:
  DISPPARAMS* params_;
  VARIANT* result_;
  WORD flags_;
  std::vector<int> slots_;  // index in rgvarg per position, -1 when absent
  int putSlot_ = -1;
  bool refused_ = false;
  std::wstring refusal_;
  HRESULT refusedCode_ = S_OK;
  size_t refusedPosition_ = 0;
};

// RAII VARIANT for members.
struct Var : VARIANT {
  Var() { VariantInit(this); }
  ~Var() { VariantClear(this); }
  Var(const Var&) = delete;
  Var& operator=(const Var&) = delete;
  VARIANT Detach() {
    VARIANT v = *this;
    VariantInit(this);
    return v;
  }
};

}  // namespace sheet::om
