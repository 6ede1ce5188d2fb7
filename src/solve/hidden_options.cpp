// Hidden-name reads by option code through EVALUATE, GET.NAME, VALUE and xlCoerce, and the one
// write (DEFINE.NAME) the solve core makes: scenario values at the end of a problem.
#include "solve/hidden_options.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "modelformat/model_format.h"
#include "solve/option_checks.h"

namespace {

std::wstring Widen(const char* text) {
  std::wstring out;
  // The cast keeps bytes above 127 in the range 128 to 255 where char is signed.
  for (const char* p = text; *p; ++p) out.push_back(static_cast<unsigned char>(*p));
  return out;
}

// An option's hidden name ("!solver_lhs3" with the bang), built in place: every read of an option
// makes one.
class NameText {
 public:
  NameText(int32_t code, uint32_t instance, bool leadingBang) {
    if (leadingBang) Put(L'!');
    Append(OptionPrefix(code));
    Put(L'_');
    Append(OptionSuffix(code));
    if (instance != 0) {
      // Ten digits are enough for the largest 32-bit instance, 4294967295.
      wchar_t digits[10];
      size_t n = 0;
      // Digits come out lowest first, so they are stored and then put in reverse: 12 is stored as
      // 2, 1 and written as "12". Instance 0 adds no digits.
      for (; instance != 0; instance /= 10) digits[n++] = static_cast<wchar_t>(L'0' + instance % 10);
      while (n > 0) Put(digits[--n]);
    }
  }
  // Empty when the name would not fit.
  std::wstring_view View() const { return overflow_ ? std::wstring_view{} : std::wstring_view(text_, size_); }

 private:
  void Put(wchar_t c) {
    // One character too many marks the whole name as overflowed, and View then answers empty, so a
    // cut-off name cannot reach the spreadsheet as a different one.
    if (size_ < kCapacity) text_[size_++] = c;
    else overflow_ = true;
  }
  void Append(const char* text) {
    for (const char* p = text; p && *p; ++p) Put(static_cast<unsigned char>(*p));
  }
  static constexpr size_t kCapacity = 256;
  wchar_t text_[kCapacity];
  size_t size_ = 0;
  bool overflow_ = false;
};

bool IsErrorOrNothing(const ExcelAnswer& answer) {
  return !answer.ok() || answer.type() == xltypeErr;
}

}  // namespace

// The 127-character limit includes the bang and is tighter than the buffer. A null key makes
// ReadOptionValue answer null, which the typed getters turn into the default.
XlValuePtr BuildOptionKey(int32_t code, uint32_t instance) {
  const NameText name(code, instance, true);
  const std::wstring_view text = name.View();
  if (text.empty() || text.size() > 127) return nullptr;
  return NewXlText(text);
}

XlValuePtr EvaluateOptionName(const XLOPER12& key) {
  ExcelAnswer answer;
  XLOPER12 arg = key;
  if (!answer(xlfEvaluate, &arg) || IsErrorOrNothing(answer)) return nullptr;
  return NewXlValueCopy(&answer.value());
}

// Tries three forms in order. A name that refers to a cell gives the reference. A definition "=5"
// is stripped to "5", which VALUE turns into the number 5. A definition such as "=A1*2" is no
// number to VALUE, so the key comes back as text.
XlValuePtr ReadRhsName(const XLOPER12& key) {
  XLOPER12 arg = key;
  {
    ExcelAnswer evaluated;
    // Only a reference is taken here. A number from EVALUATE may be the present result of a
    // formula, and keeping it would freeze the right side, so the definition text decides instead.
    if (evaluated(xlfEvaluate, &arg) && evaluated.type() == xltypeRef) return NewXlValueCopy(&evaluated.value());
  }
  ExcelAnswer definition;
  if (!definition(xlfGetName, &arg) || definition.type() != xltypeStr) return nullptr;
  std::wstring_view text = XlText(definition.value());
  if (text.empty() || text.front() != L'=') return nullptr;
  XlValuePtr body = NewXlText(text.substr(1));  // the whole definition, however long
  if (!body) return nullptr;
  ExcelAnswer number;
  if (number(xlfValue, body.get()) && number.type() == xltypeNum) return NewXlNumber(number.value().val.num);
  return NewXlValueCopy(&key);
}

XlValuePtr ReadOptionValue(int32_t code, uint32_t instance) {
  XlValuePtr key = BuildOptionKey(code, instance);
  if (!key) return nullptr;
  return code == kOptRhs ? ReadRhsName(*key) : EvaluateOptionName(*key);
}

// Null input gives null, so callers can chain a failed read straight into this without a check of
// their own.
XlValuePtr CoerceXlValue(const XLOPER12* value, uint32_t type) {
  if (!value || type == 0) return nullptr;
  XLOPER12 source = *value;
  XLOPER12 wanted{};
  wanted.xltype = xltypeInt;
  wanted.val.w = static_cast<int>(type);
  ExcelAnswer answer;
  if (!answer(xlCoerce, &source, &wanted) || answer.type() != type) return nullptr;
  return NewXlValueCopy(&answer.value());
}

int32_t GetOptionIntAt(int32_t code, uint32_t instance, int32_t defaultValue) {
  // An undefined name, an error value and a failed coercion all end in a null result and so in the
  // default.
  XlValuePtr value = ReadOptionValue(code, instance);
  XlValuePtr coerced = CoerceXlValue(value.get(), xltypeInt);
  return coerced ? coerced->val.w : defaultValue;
}
int32_t GetOptionInt(int32_t code, int32_t defaultValue) { return GetOptionIntAt(code, 0, defaultValue); }

double GetOptionDoubleAt(int32_t code, uint32_t instance, double defaultValue) {
  XlValuePtr value = ReadOptionValue(code, instance);
  XlValuePtr coerced = CoerceXlValue(value.get(), xltypeNum);
  return coerced ? coerced->val.num : defaultValue;
}
double GetOptionDouble(int32_t code, double defaultValue) { return GetOptionDoubleAt(code, 0, defaultValue); }

// 2.9 gives 2, -2.9 gives -2 and 1e30 gives 2147483647.
int32_t GetOptionLimit(int32_t code, double defaultValue) {
  const double value = std::trunc(GetOptionDouble(code, defaultValue));
  // Only NaN differs from itself. It gives 0 here, because no range test below would catch it and
  // casting it to an integer is undefined.
  if (!(value == value)) return 0;
  // The range tests must come before the cast, which is undefined for a double outside the 32-bit
  // range.
  if (value >= 2147483647.0) return 2147483647;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}

bool DefineHiddenOption(int32_t code, uint32_t instance, const XLOPER12& value) {
  // The name is built without the bang that the reading keys carry.
  const NameText text(code, instance, false);
  if (text.View().empty()) return false;
  XlValuePtr name = NewXlText(text.View());
  // The two missing arguments hold the places of the macro type and the shortcut text, so that the
  // true value lands on the fifth argument, hidden.
  XlValuePtr missing1 = NewXlMissing();
  XlValuePtr missing2 = NewXlMissing();
  XlValuePtr hidden = NewXlBool(true);
  if (!name || !missing1 || !missing2 || !hidden) return false;
  XLOPER12 definition = value;
  ExcelAnswer answer;
  return answer(xlcDefineName, name.get(), &definition, missing1.get(), missing2.get(), hidden.get());
}

namespace {
XlValuePtr EvaluateNarrowName(const char* name) {
  if (!name) return nullptr;
  std::wstring text = L"!" + Widen(name);
  XlValuePtr key = NewXlText(text);
  return key ? EvaluateOptionName(*key) : nullptr;
}
}  // namespace

// `out` is written only on success; after a false answer it keeps the caller's value.
bool ReadNamedInt(const char* name, int32_t& out) {
  XlValuePtr value = EvaluateNarrowName(name);
  XlValuePtr coerced = CoerceXlValue(value.get(), xltypeInt);
  if (!coerced) return false;
  out = coerced->val.w;
  return true;
}

bool ReadNamedDouble(const char* name, double& out) {
  XlValuePtr value = EvaluateNarrowName(name);
  XlValuePtr coerced = CoerceXlValue(value.get(), xltypeNum);
  if (!coerced) return false;
  out = coerced->val.num;
  return true;
}

// With solver_adj and solver_adj1 defined and solver_adj2 not, the list holds two blocks in that
// order. `failedBlock` is written only when the answer is false.
bool ReadVariableBlocks(std::vector<XlValuePtr>& blocks, uint32_t* failedBlock) {
  blocks.clear();
  XlValuePtr first = ReadOptionValue(kOptAdj, 0);
  if (!first || XlBaseType(*first) != xltypeRef) {
    if (failedBlock) *failedBlock = 0;
    return false;
  }
  blocks.push_back(std::move(first));
  // The 16-bit counter wraps to 0 after 65535, which ends the loop even if no undefined name was
  // met.
  for (uint16_t n = 1; n != 0; ++n) {
    XlValuePtr block = ReadOptionValue(kOptAdj, n);
    // The blocks end at the first name that is not defined; one that is defined but holds no
    // reference (an error value, say) is a fault, not the end.
    if (!block && !OptionNameDefined(kOptAdj, n)) break;
    if (!block || XlBaseType(*block) != xltypeRef) {
      // The blocks already read are dropped, so a caller never works with part of the variables.
      blocks.clear();
      if (failedBlock) *failedBlock = n;
      return false;
    }
    blocks.push_back(std::move(block));
  }
  return true;
}
