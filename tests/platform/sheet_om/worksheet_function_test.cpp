// The worksheet functions the interpreter asks the spreadsheet for, called by name through
// Application.WorksheetFunction as the interpreter's host calls them. Expected values by hand:
// serial 45000 is Wednesday 15 March 2023; 31 January to 31 March 2023 is 60 days on the 30/360
// count; 1999 is MCMXCIX in Roman numerals; the stand-in writes currency as "$" with two decimals.
#include "om_support.h"

using namespace omtest;

namespace {

class WorksheetFunctionCalls : public OmTest {};

TEST_F(WorksheetFunctionCalls, TextAndDateFunctionsByName) {
  CComPtr<IDispatch> wf = GetObj(App(), 0x5A0);
  struct Case {
    const wchar_t* name;
    std::vector<Var> arguments;
    const wchar_t* text;  // null: the number
    double number;
  };
  const std::wstring bell = std::wstring(L"a") + wchar_t(7) + L"b" + wchar_t(31);
  const Case cases[] = {
      {L"Clean", {Var::Text(bell)}, L"ab", 0},
      {L"Dollar", {Var::Double(1234.567)}, L"$1,234.57", 0},
      {L"Dollar", {Var::Double(-1234.567), Var::Double(-2)}, L"($1,200)", 0},
      {L"Fixed", {Var::Double(1234.567), Var::Double(1)}, L"1,234.6", 0},
      {L"Fixed", {Var::Double(1234.5), Var::Missing(), Var::Bool(true)}, L"1234.50", 0},
      {L"Roman", {Var::Double(1999)}, L"MCMXCIX", 0},
      {L"Days360", {Var::Double(44957), Var::Double(45016)}, nullptr, 60},
      {L"Weekday", {Var::Double(45000)}, nullptr, 4},
      {L"Weekday", {Var::Double(45000), Var::Double(2)}, nullptr, 3},
      {L"Trim", {Var::Text(L"  a  b ")}, L"a b", 0},
      {L"Proper", {Var::Text(L"hello wORLD")}, L"Hello World", 0},
      {L"Find", {Var::Text(L"b"), Var::Text(L"abcb"), Var::Double(3)}, nullptr, 4},
      {L"Search", {Var::Text(L"B"), Var::Text(L"abcb")}, nullptr, 2},
      {L"Substitute", {Var::Text(L"aaa"), Var::Text(L"a"), Var::Text(L"b"), Var::Double(2)}, L"aba", 0},
      {L"Rept", {Var::Text(L"ab"), Var::Double(3)}, L"ababab", 0},
      {L"Text", {Var::Double(1234567.891), Var::Text(L"#,##0.000")}, L"1,234,567.891", 0},
  };
  for (const Case& c : cases) {
    const Var r = Call(wf, IdOf(wf, c.name), c.arguments);
    if (c.text) EXPECT_EQ(r.AsText(), c.text) << c.arguments.size() << " arguments of " << std::wstring(c.name);
    else EXPECT_EQ(r.AsDouble(), c.number) << c.arguments.size() << " arguments of " << std::wstring(c.name);
  }
  // An error value of the function is the call's failure.
  EXPECT_EQ(Invoke(wf, IdOf(wf, L"Weekday"), DISPATCH_METHOD, {Var::Double(45000), Var::Double(4)}).hr, DISP_E_EXCEPTION);
  EXPECT_EQ(Invoke(wf, IdOf(wf, L"Find"), DISPATCH_METHOD, {Var::Text(L"z"), Var::Text(L"abc")}).hr, DISP_E_EXCEPTION);
}

}  // namespace
