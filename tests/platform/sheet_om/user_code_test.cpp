// The workbooks' own code: module sections of a macro module file, user-defined functions in
// formulas, Application.Run by plain and qualified names, and the project objects with the trust
// setting and CodeModule.Find.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "om_support.h"
#include "sheet/module_code.h"

using namespace omtest;

namespace {

// One module text feeds these tests: it is parsed into code modules, searched for procedures, and
// handed to the object model's runner, after which formulas, Run and the project objects all work
// on the same procedures. The fixture adds the parsed text to Book1 before each of its tests,
// while the loading test goes through a file instead. Line and column numbers expected by the Find
// cases count from the line after "module Module1", so an edit to this text moves them. The
// functions differ on purpose in visibility, volatility, kind and failure.
const wchar_t kModuleText[] =
    L"; declarations come first, code modules after them\n"
    L"module Module1\n"
    L"' helpers of the model\n"
    L"Public Function Twice(x)\n"
    L"    Twice = 2 * x\n"
    L"End Function\n"
    L"\n"
    L"Function SumSquares(ByVal r As Variant) As Double\n"
    L"    SumSquares = WorksheetFunction.SumSq(r)\n"
    L"End Function\n"
    L"\n"
    L"Function Watch()\n"
    L"    Application.Volatile\n"
    L"    Watch = Range(\"Sheet1!C1\").Value\n"
    L"End Function\n"
    L"\n"
    L"Function Still()\n"
    L"    'Application.Volatile\n"
    L"    Still = Range(\"Sheet1!C1\").Value\n"
    L"End Function\n"
    L"\n"
    L"Private Function Hidden(x)\n"
    L"    Hidden = x + 1\n"
    L"End Function\n"
    L"\n"
    L"Sub Fill(v)\n"
    L"    Range(\"Sheet1!D1\").Value = v\n"
    L"End Sub\n"
    L"\n"
    L"Function Broken(x)\n"
    L"    Broken = x / 0\n"
    L"End Function\n"
    L"module Sheet2 document\n"
    L"Function Half(x)\n"
    L"    Half = x / 2\n"
    L"End Function\n";

// The check is EXPECT and not ASSERT because a fatal assertion needs a function returning void;
// after a failed parse the caller still gets whatever was read.
sheet::MacroModule Parsed() {
  sheet::MacroModule m;
  std::wstring error;
  EXPECT_TRUE(sheet::ParseMacroModule(kModuleText, m, &error)) << std::string(error.begin(), error.end());
  return m;
}

TEST(ModuleCode, ModuleSectionsKeepTheirLinesAndDeclareProcedures) {
  sheet::MacroModule m = Parsed();
  ASSERT_EQ(m.code.size(), 2u);
  EXPECT_EQ(m.code[0].name, L"Module1");
  EXPECT_FALSE(m.code[0].document);
  EXPECT_TRUE(m.code[1].document);
  EXPECT_EQ(m.code[0].lines[0], L"' helpers of the model");
  EXPECT_EQ(m.code[1].lines.size(), 3u);

  // One row for each procedure in text order, since the loop below compares by index. Watch is
  // volatile by its Application.Volatile call; Still has the same call behind an apostrophe, and a
  // comment must not count.
  struct Expected {
    const wchar_t* name;
    bool function, isPrivate, isVolatile;
    std::vector<std::wstring> parameters;
  };
  const Expected expected[] = {
      {L"Twice", true, false, false, {L"x"}},     {L"SumSquares", true, false, false, {L"r"}},
      {L"Watch", true, false, true, {}},          {L"Still", true, false, false, {}},
      {L"Hidden", true, true, false, {L"x"}},     {L"Fill", false, false, false, {L"v"}},
      {L"Broken", true, false, false, {L"x"}},
  };
  const std::vector<sheet::ModuleProcedure> found = sheet::FindModuleProcedures(m.code[0]);
  // This stops the test on a wrong count, because the loop indexes expected by the size of found.
  ASSERT_EQ(found.size(), std::size(expected));
  for (size_t i = 0; i < found.size(); ++i) {
    SCOPED_TRACE(std::string(found[i].name.begin(), found[i].name.end()));
    EXPECT_EQ(found[i].name, expected[i].name);
    EXPECT_EQ(found[i].isFunction, expected[i].function);
    EXPECT_EQ(found[i].isPrivate, expected[i].isPrivate);
    EXPECT_EQ(found[i].isVolatile, expected[i].isVolatile);
    EXPECT_EQ(found[i].parameters, expected[i].parameters);
  }
  // A declaration without its end is no procedure; a module file of code alone is a module.
  sheet::CodeModule open{L"M", false, {L"Function F(x)", L"  F = x"}};
  // The section has a Function line and a body but no End Function, so nothing is declared.
  EXPECT_TRUE(sheet::FindModuleProcedures(open).empty());
  EXPECT_TRUE(sheet::ParseMacroModule(L"module M\nSub S()\nEnd Sub\n", m));
  EXPECT_FALSE(sheet::ParseMacroModule(L"; nothing\n", m));
}

class UserCode : public OmTest {
 protected:
  void SetUp() override {
    // The module is tied to Book1 before it is moved into the runner; the qualified names in the
    // Run test, such as 'Book1'!Twice, rely on that name.
    sheet::MacroModule m = Parsed();
    m.workbook = L"Book1";
    model.runner().AddModule(std::move(m));
  }
  sheet::Value At(int32_t row, int32_t col) { return Sheet1().GetValue(row, col); }
  void Formula(int32_t row, int32_t col, const wchar_t* text) {
    // A fatal failure here returns from this helper only, so the calling test goes on to its own
    // checks.
    ASSERT_TRUE(Sheet1().SetFormula(row, col, text).ok) << std::wstring(text).size();
  }
  // The first element is the procedure's name and the rest are its arguments, in call order.
  Outcome Run(std::vector<Var> args) { return Invoke(App(), 0x103, DISPATCH_METHOD, std::move(args)); }
};

TEST_F(UserCode, FormulasCallTheWorkbooksFunctionsAndRecalculate) {
  Sheet1().SetValue(0, 0, sheet::Value::Num(3));
  Sheet1().SetValue(1, 0, sheet::Value::Num(4));
  Sheet1().SetValue(2, 0, sheet::Value::Num(12));
  Formula(0, 1, L"=Twice(A1)+1");
  Formula(1, 1, L"=SumSquares(A1:A3)");
  Formula(2, 1, L"=NoSuchFunction(A1)");
  Formula(3, 1, L"=Fill(A1)");      // a Sub is no function
  Formula(4, 1, L"=Hidden(A1)");    // private: not for formulas
  Formula(5, 1, L"=Half(A1)");      // a sheet module's function: not for formulas
  Formula(6, 1, L"=Broken(A1)");    // fails inside
  Formula(7, 1, L"=SumSquares({1,2;3,4})");
  // Twice(3) + 1 = 7, so a call works as one operand of a larger formula.
  EXPECT_EQ(At(0, 1), sheet::Value::Num(7));
  EXPECT_EQ(At(1, 1), sheet::Value::Num(9 + 16 + 144));
  // Four ways of not being a function for formulas, one result: an unknown name, a Sub, a private
  // function and a function of a document module all give the Name error.
  for (int32_t row : {2, 3, 4, 5}) EXPECT_EQ(At(row, 1), sheet::Value::Err(sheet::ErrorCode::Name)) << row;
  // Broken is found and started, so its division by zero shows as the Value error and not as Name.
  EXPECT_EQ(At(6, 1), sheet::Value::Err(sheet::ErrorCode::Value));
  // An array constant reaches the function like a range does: 1 + 4 + 9 + 16 = 30.
  EXPECT_EQ(At(7, 1), sheet::Value::Num(30));
  // A change of a precedent recalculates the calls.
  Sheet1().SetValue(0, 0, sheet::Value::Num(5));
  // A1 is now 5, so 2 * 5 + 1 = 11; no explicit calculation is asked for.
  EXPECT_EQ(At(0, 1), sheet::Value::Num(11));
  EXPECT_EQ(At(1, 1), sheet::Value::Num(25 + 16 + 144));
}

// The formula goes in while no module exists and first answers the Name error. Loading the module
// must make the same cell work without entering its formula again.
TEST(UserCodeLoading, FormulasEnteredBeforeTheirModuleFindItWhenItComes) {
  sheet::Application app;
  sheet::Workbook& book = app.AddWorkbook(L"Book1", 1);
  sheet::ObjectModel model(app);
  book.sheet(0).SetValue(0, 0, sheet::Value::Num(3));
  ASSERT_TRUE(book.sheet(0).SetFormula(0, 1, L"=Twice(A1)").ok);
  EXPECT_EQ(book.sheet(0).GetValue(0, 1), sheet::Value::Err(sheet::ErrorCode::Name));
  // The process id in the name keeps test processes that run at the same time from sharing the
  // file.
  const std::filesystem::path file = std::filesystem::temp_directory_path() / ("user_code_" + std::to_string(::getpid()));
  {
    // The inner block closes the stream, so the whole text is on disk before the module is loaded.
    std::wofstream out(file);
    out << kModuleText;
  }
  std::wstring error;
  ASSERT_TRUE(model.LoadCompanionModule(L"Book1", file.wstring(), &error));
  // The file goes before the cell is read, so the value has to come from the text already loaded.
  std::filesystem::remove(file);
  EXPECT_EQ(book.sheet(0).GetValue(0, 1), sheet::Value::Num(6));
}

// Both functions read C1 through Range inside their code, where the formula's text names no
// precedent. Only the Application.Volatile call in Watch makes its cell take part in the next
// calculation.
TEST_F(UserCode, ApplicationVolatileMakesTheCallingCellVolatile) {
  Sheet1().SetValue(0, 2, sheet::Value::Num(1));
  Formula(0, 4, L"=Watch()");
  Formula(1, 4, L"=Still()");
  EXPECT_EQ(At(0, 4), sheet::Value::Num(1));
  EXPECT_EQ(At(1, 4), sheet::Value::Num(1));
  // C1 is no precedent of either: only the volatile one follows it on the next recalculation.
  Sheet1().SetValue(0, 2, sheet::Value::Num(2));
  app.Calculate();
  EXPECT_EQ(At(0, 4), sheet::Value::Num(2));
  // Still keeps the 1 from its first calculation, although C1 now holds 2.
  EXPECT_EQ(At(1, 4), sheet::Value::Num(1));
}

TEST_F(UserCode, RunFindsProceduresByPlainAndQualifiedNames) {
  struct Case {
    const wchar_t* name;
    double argument;
    HRESULT hr;
    double value;
  };
  // A plain name reaches the public procedures of Module1 only. Naming the module opens the rest:
  // Sheet2.Half and the private Module1.Hidden both run. Naming just the workbook does not, so
  // 'Book1'!Half fails as Half does.
  const Case cases[] = {
      {L"Twice", 4, S_OK, 8},
      {L"'Book1'!Twice", 4, S_OK, 8},
      {L"Book1!Module1.Twice", 4, S_OK, 8},
      {L"'Book1'!Sheet2.Half", 5, S_OK, 2.5},   // a sheet module's function, qualified
      {L"Half", 5, DISP_E_EXCEPTION, 0},        // not found by its plain name
      {L"'Book1'!Half", 5, DISP_E_EXCEPTION, 0},
      {L"'Other'!Twice", 4, DISP_E_EXCEPTION, 0},
      {L"Module1.Hidden", 1, S_OK, 2},          // a private one through its module
      {L"Hidden", 1, DISP_E_EXCEPTION, 0},
      {L"Broken", 1, DISP_E_EXCEPTION, 0},      // fails inside
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name, c.name + std::wcslen(c.name)));
    Outcome o = Run({Var::Text(c.name), Var::Double(c.argument)});
    EXPECT_EQ(o.hr, c.hr) << std::string(o.description.begin(), o.description.end());
    // The value is compared only after success; the 0 in the failing rows is a filler.
    if (o.hr == S_OK) {
      EXPECT_EQ(o.value.AsDouble(), c.value);
    }
  }
  // A Sub runs and answers nothing; an array argument reaches the function as an array, Empty
  // elements counting as blanks.
  Outcome sub = Run({Var::Text(L"Fill"), Var::Double(9)});
  EXPECT_EQ(sub.hr, S_OK);
  // Fill has no return value, so Run answers Empty; its effect is checked in D1 below.
  EXPECT_EQ(sub.value.vt, VT_EMPTY);
  EXPECT_EQ(At(0, 3), sheet::Value::Num(9));
  Var array;
  // Each bound is a count and a lower bound: three rows by two columns, both counted from 0.
  SAFEARRAYBOUND bounds[2] = {{3, 0}, {2, 0}};
  array.vt = VT_ARRAY | VT_VARIANT;
  array.parray = SafeArrayCreate(VT_VARIANT, 2, bounds);
  // Only the second column's elements (1,1) and (2,1) are set, to 2 and 3. The other four stay
  // Empty as SafeArrayCreate leaves them, and the sum of squares is 4 + 9 = 13.
  for (LONG i = 1; i < 3; ++i) {
    LONG at[2] = {i, 1};
    Var x = Var::Double(static_cast<double>(i + 1));
    // SafeArrayPutElement stores a copy, so x may go at the end of each pass.
    SafeArrayPutElement(array.parray, at, &x);
  }
  Outcome sum = Run({Var::Text(L"SumSquares"), array});
  EXPECT_EQ(sum.hr, S_OK);
  EXPECT_EQ(sum.value.AsDouble(), 4 + 9);
  // Run takes at most 30 arguments after the name; too many arguments for the function fail.
  std::vector<Var> many{Var::Text(L"Twice")};
  // With the name this makes 32 values, one argument more than Run takes, so Run refuses the count
  // before Twice matters.
  for (int i = 0; i < 31; ++i) many.push_back(Var::Double(1));
  EXPECT_EQ(Run(many).hr, DISP_E_BADPARAMCOUNT);
  // Two arguments are fine for Run but not for Twice, which declares one, so the failure is an
  // exception and not a parameter count error.
  EXPECT_EQ(Run({Var::Text(L"Twice"), Var::Double(1), Var::Double(2)}).hr, DISP_E_EXCEPTION);
}

TEST_F(UserCode, ProjectAccessNeedsTrustAndFindUpdatesItsPositions) {
  CComPtr<IDispatch> books = GetObj(App(), 0x23C);
  CComPtr<IDispatch> wb = GetObj(books, 0xAA, {Var::Long(1)});
  const DISPID project = IdOf(wb, L"VBProject");
  model.SetProjectAccessTrusted(false);
  // Invoke is used here because the test needs the failure code and its description, not an
  // object.
  Outcome refused = Invoke(wb, project, DISPATCH_PROPERTYGET);
  EXPECT_EQ(refused.hr, DISP_E_EXCEPTION);
  EXPECT_NE(refused.description.find(L"not trusted"), std::wstring::npos);
  // The same workbook object answers once access is trusted; it need not be fetched again.
  model.SetProjectAccessTrusted(true);
  CComPtr<IDispatch> components = GetObj(GetObj(wb, project), IdOf(GetObj(wb, project), L"VBComponents"));
  EXPECT_EQ(Get(components, IdOf(components, L"Count")).AsDouble(), 2);
  CComPtr<IDispatch> second = GetObj(components, 0, {Var::Long(2)});
  EXPECT_EQ(Get(second, 0).AsText(), L"Sheet2");
  // The section declared as document answers type 100, and the plain module Module1 answers 1
  // below.
  EXPECT_EQ(Get(second, IdOf(second, L"Type")).AsDouble(), 100);
  CComPtr<IDispatch> first = GetObj(components, 0, {Var::Text(L"Module1")});
  EXPECT_EQ(Get(first, IdOf(first, L"Type")).AsDouble(), 1);
  CComPtr<IDispatch> code = GetObj(first, IdOf(first, L"CodeModule"));
  const DISPID find = IdOf(code, L"Find");
  EXPECT_EQ(Get(code, IdOf(code, L"Lines"), {Var::Long(2), Var::Long(1)}).AsText(), L"Public Function Twice(x)");

  // Find(Target, StartLine, StartColumn, EndLine, EndColumn): the positions by reference.
  struct Case {
    const wchar_t* target;
    int32_t line, column, endLine, endColumn;
    bool found;
    int32_t foundLine, foundColumn, foundEndColumn;
  };
  const Case cases[] = {
      {L"Twice", 1, 1, -1, -1, true, 2, 17, 22},
      {L"twice", 3, 1, -1, -1, true, 3, 5, 10},         // without case, from line 3
      {L"Twice", 4, 1, -1, -1, false, 4, 1, -1},        // not after line 3
      {L"End Function", 2, 1, -1, -1, true, 4, 1, 13},
      {L"Application.Volatile", 15, 1, 18, -1, true, 16, 6, 26},  // the commented one
      {L"'", 16, 1, 16, 6, true, 16, 5, 6},             // the apostrophe before it
      {L"'", 11, 1, 11, 5, false, 11, 1, 5},
      {L"Twice", 2, 1, 2, 20, false, 2, 1, 20},         // the match would end past column 20
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.target, c.target + std::wcslen(c.target)) + " from " + std::to_string(c.line));
    // Find writes through the references, so each case works on its own copies and the table stays
    // constant.
    LONG line = c.line, column = c.column, endLine = c.endLine, endColumn = c.endColumn;
    // A VT_BYREF variant holds the variable's address, so x must outlive the call; the four locals
    // above do.
    auto ref = [](LONG& x) {
      Var v;
      v.vt = VT_I4 | VT_BYREF;
      v.plVal = &x;
      return v;
    };
    Var found = Call(code, find, {Var::Text(c.target), ref(line), ref(column), ref(endLine), ref(endColumn)});
    EXPECT_EQ(found.vt, VT_BOOL);
    EXPECT_EQ(found.boolVal != VARIANT_FALSE, c.found);
    EXPECT_EQ(line, c.foundLine);
    EXPECT_EQ(column, c.foundColumn);
    EXPECT_EQ(endColumn, c.foundEndColumn);
  }
  // Positions passed by value are read and left alone.
  EXPECT_EQ(Call(code, find, {Var::Text(L"Hidden"), Var::Long(1), Var::Long(1), Var::Long(-1), Var::Long(-1)}).boolVal,
            VARIANT_TRUE);
}

}  // namespace
