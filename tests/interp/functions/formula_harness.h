// A harness that calls the function library the way a formula would: a small reader of formula
// texts made of function calls, literals, array constants and references to the sheet Data of a
// stand-in workbook, which is also where the stand-in spreadsheet computes the same formula.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "interp/functions/core/function_library.h"
#include "interp/values/interpreter_context.h"
#include "sheet/value.h"
#include "sheet/workbook.h"
#include "stand_in_converter.h"
#include "win32/text.h"

namespace interp_test {

// The stand-in answers ROMAN and the formula texts of the sheet Data.
class StandInHost : public interp::FunctionHost {
 public:
  explicit StandInHost(sheet::Sheet*& scratch, sheet::Sheet*& data) : scratch_(scratch), data_(data) {}
  bool VbaProjectAccessible() override { return projectAccessible; }
  bool ReadFormulas(const interp::CellRange& range, std::vector<std::wstring>& texts) override;
  bool CallWorksheetFunction(std::wstring_view name, std::span<const interp::SheetArgument> arguments,
                             interp::TypedValue& result) override;
  bool projectAccessible = true;
  int32_t worksheetCalls = 0;

 private:
  sheet::Sheet*& scratch_;
  sheet::Sheet*& data_;
};

// INDIRECT and OFFSET of the harness: texts and ranges on the sheet Data, read as the harness
// reads references; anything else names no cell.
class DataReferences : public interp::ReferenceResolver {
 public:
  explicit DataReferences(std::function<bool(std::wstring_view, interp::TypedValue&)> read) : read_(std::move(read)) {}
  Outcome ResolveText(std::wstring_view text, interp::TypedValue& value) override;
  Outcome ResolveRange(const interp::CellRange& range, interp::TypedValue& value) override;

 private:
  std::function<bool(std::wstring_view, interp::TypedValue&)> read_;
};

class FormulaHarness : public ::testing::Test {
 protected:
  FormulaHarness();

  // Puts a fixture cell on Data ("=..." is a formula) and keeps its value for the interpreter.
  void SetCell(const std::string& address, const std::string& literal);
  // The value of a formula text (without "=") computed by the function library, into out.
  void Evaluate(const std::wstring& formula, interp::TypedValue& out);
  // Whether Evaluate gives SUMIF and AVERAGEIF a sum range of Data in the criteria range's shape,
  // from its first cell, as the front end reads such a formula (the library alone walks the
  // smaller shape of the two).
  bool shapeSumRanges = false;
  // The rows of a case table (tab-separated, "#" lines left out) with their line numbers; its
  // "cell<TAB>address<TAB>value" lines fill the sheet Data instead.
  std::vector<std::pair<int, std::vector<std::string>>> ReadCaseTable(const std::string& path);
  // The value the stand-in spreadsheet computes for the formula.
  sheet::Value StandIn(const std::wstring& formula);
  // Every row of a table with oracles (formula, expected value, relative tolerance, oracle name
  // and, for hand rows, why): the library's value agrees with the oracle's within the tolerance.
  void ExpectOracleTable(const std::string& path);

  interp::TypedValue& Make();

  interp::InterpreterContext context;
  StandInConverter converter;
  interp::FunctionLibrary library{&context};
  sheet::Application app;
  sheet::Workbook* book = nullptr;
  sheet::Sheet* cases = nullptr;
  sheet::Sheet* data = nullptr;
  StandInHost host{cases, data};
  DataReferences references{[this](std::wstring_view text, interp::TypedValue& out) { return ReadData(text, out); }};
  std::vector<std::unique_ptr<interp::TypedValue>> keep;

 private:
  void Parse(std::wstring_view text, interp::TypedValue& out);
  void Reference(std::wstring_view text, interp::TypedValue& out);
  bool ReadData(std::wstring_view text, interp::TypedValue& out);
  void Call(std::wstring_view name, const std::vector<std::wstring_view>& arguments, interp::TypedValue& out);
};

inline std::wstring Wide(const std::string& s) {
  return win32::Utf8ToWide(s);
}
inline std::string Narrow(const std::wstring& s) {
  return win32::WideToUtf8(s);
}

// A literal of the case tables: a number, "text", TRUE/FALSE or an error.
sheet::Value Literal(const std::wstring& text);
// Whether an interpreter value equals a spreadsheet value (numbers to 1e-12 relative; a Boolean,
// Integer or Real result counts by its number when the other side is a number).
bool SameValue(const interp::TypedValue& got, const sheet::Value& want, double tolerance = 1e-12);
std::string ShowValue(const interp::TypedValue& v);
std::string ShowValue(const sheet::Value& v);

}  // namespace interp_test
