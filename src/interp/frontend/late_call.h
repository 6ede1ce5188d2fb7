// The workbook reader's late-bound call: a member looked up by name and invoked with arguments
// from an array of 32 slots that the call owns (texts, arrays and the buffers of by-reference
// arguments), appended last parameter first. A call with more arguments than slots is refused
// before anything reaches the spreadsheet.
#pragma once
#include <ole2.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "ole/atl/ptr.h"

namespace interp {

class LateCall {
 public:
  static constexpr int32_t kSlots = 32;

  LateCall();
  ~LateCall();
  LateCall(const LateCall&) = delete;
  LateCall& operator=(const LateCall&) = delete;

  // Each Add* appends one positional argument; false when the slots are full or memory runs out
  // (the call is then refused). By reference: the callee may update the value (GetArgumentAsLong).
  bool AddEmpty();
  bool AddMissing();
  bool AddBool(bool value);
  bool AddLong(int32_t value, bool byReference = false);
  bool AddDouble(double value);
  bool AddString(std::wstring_view text);
  bool AddDispatch(IDispatch* object);  // borrowed
  bool AddArray(SAFEARRAY* array);      // owned from then on (destroyed also when refused)
  // Replaces the last argument appended (the first parameter) by a text.
  bool ReplaceLastWithString(std::wstring_view text);
  void Clear();
  int32_t count() const { return count_; }

  // Invokes the member (DISPATCH_METHOD, DISPATCH_PROPERTYGET, ...) with the arguments; the
  // result (may be null) is cleared first. False when refused or when the call fails.
  bool Invoke(IDispatch* object, const wchar_t* member, WORD flags, VARIANT* result);
  // Parameter `position` (0 the first in source order) of the last call, as a 32-bit integer.
  bool GetArgumentAsLong(int32_t position, int32_t& value) const;

 private:
  VARIANT* Next();
  std::array<VARIANT, kSlots> slots_;
  std::array<int32_t, kSlots> byRef_{};  // the buffers of by-reference longs
  int32_t count_ = 0;
  bool refused_ = false;
};

// Calls through `call` (its arguments, appended beforehand, are cleared after): a member that gives
// an object, a number as a 32-bit integer, a text; Item(index) of a collection. False when the call
// fails or gives another type.
bool GetObject(IDispatch* object, const wchar_t* member, CComPtr<IDispatch>& out, LateCall& call);
bool GetLong(IDispatch* object, const wchar_t* member, int32_t& out, LateCall& call);
bool GetText(IDispatch* object, const wchar_t* member, std::wstring& out, LateCall& call);
bool GetItem(IDispatch* collection, int32_t index, CComPtr<IDispatch>& out, LateCall& call);

}  // namespace interp
