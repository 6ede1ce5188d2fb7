// Cell and formula values of the stand-in spreadsheet: blank, number, text, boolean, error and
// array, with the spreadsheet's coercion and comparison rules.
#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sheet {

// Error values carry the C API's error numbers, everywhere in the library.
enum class ErrorCode : int32_t { Null = 0, Div0 = 7, Value = 15, Ref = 23, Name = 29, Num = 36, NA = 42 };

// "#DIV/0!" and so on; empty for a number that is not an error code.
std::wstring_view ErrorText(ErrorCode code);
// The error whose English text this is (case-insensitive), if any.
std::optional<ErrorCode> ErrorFromText(std::wstring_view text);
bool IsErrorCode(int32_t code);

struct ValueArray;

class Value {
 public:
  enum class Type : uint8_t { Blank, Number, Text, Boolean, Error, Array };

  Value() = default;
  static Value Num(double v) { Value r; r.type_ = Type::Number; r.num_ = v; return r; }
  static Value Str(std::wstring v) { Value r; r.type_ = Type::Text; r.text_ = std::move(v); return r; }
  static Value Bool(bool v) { Value r; r.type_ = Type::Boolean; r.num_ = v ? 1 : 0; return r; }
  static Value Err(ErrorCode e) { Value r; r.type_ = Type::Error; r.num_ = double(int32_t(e)); return r; }
  static Value Arr(std::shared_ptr<const ValueArray> a);

  Type type() const { return type_; }
  bool IsBlank() const { return type_ == Type::Blank; }
  bool IsNumber() const { return type_ == Type::Number; }
  bool IsText() const { return type_ == Type::Text; }
  bool IsBoolean() const { return type_ == Type::Boolean; }
  bool IsError() const { return type_ == Type::Error; }
  bool IsArray() const { return type_ == Type::Array; }

  double number() const { return num_; }
  bool boolean() const { return num_ != 0; }
  ErrorCode error() const { return ErrorCode(int32_t(num_)); }
  const std::wstring& text() const { return text_; }
  const ValueArray& array() const { return *array_; }
  const std::shared_ptr<const ValueArray>& arrayPtr() const { return array_; }

  // Same type and content (text compared exactly); for tests and change detection.
  friend bool operator==(const Value& a, const Value& b);

 private:
  Type type_ = Type::Blank;
  double num_ = 0;
  std::wstring text_;
  std::shared_ptr<const ValueArray> array_;
};

// A rectangular array of scalar values, row by row.
//
// Inside a formula's evaluation an array computed over whole columns may keep its rows below the
// used cells as one row (`tailRow`, the last row of `items`) that stands for every row from there
// on, and one over whole rows its columns right of the used cells as one column (`tailCol`, the
// last column of each row of `items`) that stands for every column from there on: the same
// values, computed once. `at` reads either form; `items` alone holds every element only of a full
// array, which is the only form that leaves the evaluator.
struct ValueArray {
  static constexpr int32_t kNoTail = INT32_MAX;

  int32_t rows = 0;
  int32_t cols = 0;
  std::vector<Value> items;
  int32_t tailRow = kNoTail;
  int32_t tailCol = kNoTail;

  ValueArray() = default;
  ValueArray(int32_t r, int32_t c) : rows(r), cols(c), items(size_t(r) * size_t(c)) {}
  // An array of r rows and c columns of which rows `tailRow` and after are all the row stored at
  // `tailRow`, and columns `tailCol` and after all the column stored at `tailCol`.
  static std::shared_ptr<ValueArray> WithTail(int32_t r, int32_t c, int32_t tailRow, int32_t tailCol = kNoTail);
  bool HasTail() const { return tailRow < rows - 1 || tailCol < cols - 1; }
  // The rows and columns `items` holds, each tail once.
  int32_t StoredRows() const { return tailRow < rows ? tailRow + 1 : rows; }
  int32_t StoredCols() const { return tailCol < cols ? tailCol + 1 : cols; }
  // How many elements of the array the stored element (r, c) stands for.
  int64_t Repeats(int32_t r, int32_t c) const {
    return int64_t(r == tailRow ? rows - tailRow : 1) * (c == tailCol ? cols - tailCol : 1);
  }
  // Every element stored (the array itself when it has no tail).
  static std::shared_ptr<const ValueArray> Full(std::shared_ptr<const ValueArray> a);

  const Value& at(int32_t r, int32_t c) const { return items[Index(r, c)]; }
  Value& at(int32_t r, int32_t c) { return items[Index(r, c)]; }

 private:
  size_t Index(int32_t r, int32_t c) const {
    return size_t(std::min(r, tailRow)) * size_t(StoredCols()) + size_t(std::min(c, tailCol));
  }
};

// The spreadsheet's reading of a text as a number: blanks around, sign, digits with thousands
// groups, decimal point, exponent, a trailing percent, parentheses for negatives, a leading "$".
// The decimal and thousands characters are those of the caller's settings.
std::optional<double> ParseNumberText(std::wstring_view text, wchar_t decimal = L'.', wchar_t thousands = L',');

// A number as the spreadsheet turns it into text (15 significant digits, exponent form for very
// large or small magnitudes), with "." as the decimal separator unless told otherwise.
std::wstring NumberToText(double value, wchar_t decimal = L'.');

// Coercions for operators and scalar function arguments. Blank is 0, "" and FALSE.
// They return false with the error to give when the value cannot be coerced.
bool CoerceToNumber(const Value& v, double& out, ErrorCode& err);
bool CoerceToText(const Value& v, std::wstring& out, ErrorCode& err);
bool CoerceToBoolean(const Value& v, bool& out, ErrorCode& err);

// The display text of a scalar (number as NumberToText, TRUE/FALSE, error texts).
std::wstring ValueToText(const Value& v);

// Ordering used by comparison operators and lookups: numbers < texts < booleans; text compared
// without regard to case; blank compares as 0, "" or FALSE against the other side. Errors are
// not ordered here (callers propagate them). Returns <0, 0 or >0.
int CompareValues(const Value& a, const Value& b);

// Case-insensitive comparison of texts as the spreadsheet does it (letters folded by the locale
// tables' FoldCase).
int CompareTextNoCase(std::wstring_view a, std::wstring_view b);
std::wstring UpperCase(std::wstring_view text);

}  // namespace sheet
