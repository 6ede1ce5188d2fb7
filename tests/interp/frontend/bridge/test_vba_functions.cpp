// The host reader's user-defined functions against the stand-in's macro projects: a name found only
// as a declared Function (its volatility from Application.Volatile outside comments), run through
// Application.Run by the names the spreadsheet resolves, the qualified name that worked remembered,
// arguments as VARIANTs (ranges as arrays) and array results as ranges.
#include <oleauto.h>

#include "bridge_fixture.h"
#include "interp/frontend/host_reader.h"
#include "interp/values/error_codes.h"
#include "sheet/macro_runner.h"

namespace bridgetest {
namespace {

const wchar_t kModules[] =
    L"module Module1\n"
    L"Function Twice(x)\n"
    L"    Twice = 2 * x\n"
    L"End Function\n"
    L"Function Watch(x)\n"
    L"    Application.Volatile\n"
    L"    Watch = x\n"
    L"End Function\n"
    L"Function Still(x)\n"
    L"    '  Application.Volatile\n"
    L"    Still = x\n"
    L"End Function\n"
    L"Sub Fill(v)\n"
    L"    Range(\"Model!D1\").Value = v\n"
    L"End Sub\n"
    L"' Twice(FillMe) in a comment\n"
    L"Function SumSquares(r)\n"
    L"    SumSquares = WorksheetFunction.SumSq(r)\n"
    L"End Function\n"
    L"Function Three()\n"
    L"    Three = Array(1, 2, 3)\n"
    L"End Function\n"
    L"Function Named(t)\n"
    L"    Named = t & \"!\"\n"
    L"End Function\n"
    L"module Second document\n"
    L"Function Half(x)\n"
    L"    Half = x / 2\n"
    L"End Function\n";

class VbaFunctions : public BridgeTest {
 protected:
  void SetUp() override {
    BridgeTest::SetUp();
    wb.AddSheet(L"Second");
    sheet::MacroModule m;
    std::wstring error;
    ASSERT_TRUE(sheet::ParseMacroModule(kModules, m, &error));
    m.workbook = wb.book().name();
    wb.objects().runner().AddModule(std::move(m));
    wb.objects().SetProjectAccessTrusted(true);
    reader.SetApplication(Context()->application);
    reader.SetExternalNames(&names);
    reader.runLog = &log;
  }
  void TearDown() override {
    wb.objects().SetProjectAccessTrusted(false);
    BridgeTest::TearDown();
  }
  // The external name's id, entered as the catalogue enters it.
  int16_t Enter(const wchar_t* name) {
    bool found = false, isVolatile = false;
    const bool searched = reader.FindVbaFunction(name, found, isVolatile);
    return names.Lookup(name, searched && found, !searched || !found || isVolatile, searched);
  }
  bool Run(int16_t id, std::vector<const interp::TypedValue*> arguments, interp::TypedValue& out) {
    log.clear();
    return reader.RunVbaFunction(0, id, static_cast<int32_t>(arguments.size()), arguments.data(), out);
  }

  interp::HostWorkbookReader reader;
  interp::ExternalNameTable names;
  std::vector<std::wstring> log;
};

TEST_F(VbaFunctions, OnlyDeclaredFunctionsAreFoundWithTheirVolatility) {
  struct Case {
    const wchar_t* name;
    bool found, isVolatile;
  };
  const Case cases[] = {
      {L"twice", true, false},   {L"watch", true, true},   {L"still", true, false},  // commented out
      {L"fill", false, false},                                                       // a Sub
      {L"fillme", false, false},                                                     // in a comment only
      {L"half", true, false},                                                        // a sheet's module
      {L"nosuch", false, false}, {L"'book1'!twice", true, false},
  };
  for (const Case& c : cases) {
    bool found = true, isVolatile = true;
    EXPECT_TRUE(reader.FindVbaFunction(c.name, found, isVolatile)) << c.name;
    EXPECT_EQ(found, c.found) << c.name;
    EXPECT_EQ(isVolatile, c.isVolatile) << c.name;
  }
  // Without trusted access the projects cannot be read: nothing is searched.
  interp::HostWorkbookReader untrusted;
  untrusted.SetApplication(Context()->application);
  wb.objects().SetProjectAccessTrusted(false);
  bool found = true, isVolatile = true;
  EXPECT_FALSE(untrusted.FindVbaFunction(L"twice", found, isVolatile));
  EXPECT_FALSE(found || isVolatile);
  EXPECT_FALSE(untrusted.VbaModulesReadable());
}

TEST_F(VbaFunctions, ASheetModulesFunctionRunsAfterTheQualifiedAttemptsAndIsRememberedThen) {
  const int16_t half = Enter(L"half");
  interp::TypedValue x(nullptr), out(nullptr);
  x.SetReal(5);
  ASSERT_TRUE(Run(half, {&x}, out));
  EXPECT_EQ(out.kind(), interp::kKindReal);
  EXPECT_EQ(out.real(), 2.5);
  const std::vector<std::wstring> first{L"half", L"'Book1'!half", L"'Book1'!Model.half", L"'Book1'!Second.half"};
  EXPECT_EQ(log, first);
  EXPECT_EQ(names.Entry(half)->resolved, L"'Book1'!Second.half");
  x.SetReal(8);
  ASSERT_TRUE(Run(half, {&x}, out));
  EXPECT_EQ(out.real(), 4);
  EXPECT_EQ(log, std::vector<std::wstring>{L"'Book1'!Second.half"});
  // A function of a standard module runs at once by its name, which is not remembered.
  const int16_t twice = Enter(L"twice");
  ASSERT_TRUE(Run(twice, {&x}, out));
  EXPECT_EQ(out.real(), 16);
  EXPECT_EQ(log, std::vector<std::wstring>{L"twice"});
  EXPECT_TRUE(names.Entry(twice)->resolved.empty());
}

TEST_F(VbaFunctions, ArgumentsCrossAsVariantsAndArraysComeBackAsRanges) {
  // A range of a function found in the project arrives indexed from 1 (row and column 0 empty).
  interp::TypedValue range(nullptr), out(nullptr);
  ASSERT_TRUE(range.ResizeRange(2, 2));
  range.Element(0, 0).SetReal(1);
  range.Element(0, 1).SetReal(2);
  range.Element(1, 0).SetString(L"skip");
  range.Element(1, 1).SetReal(3);
  ASSERT_TRUE(Run(Enter(L"sumsquares"), {&range}, out));
  EXPECT_EQ(out.real(), 1 + 4 + 9);
  for (bool exact : {true, false}) {
    SAFEARRAY* array = interp::RangeValueToSafeArray(range, exact);
    ASSERT_NE(array, nullptr);
    LONG upper[2] = {0, 0};
    SafeArrayGetUBound(array, 1, &upper[0]);
    SafeArrayGetUBound(array, 2, &upper[1]);
    EXPECT_EQ(upper[0], exact ? 1 : 2);
    EXPECT_EQ(upper[1], exact ? 1 : 2);
    VARIANT corner;
    VariantInit(&corner);
    LONG at[2] = {0, 0};
    SafeArrayGetElement(array, at, &corner);
    EXPECT_EQ(corner.vt, exact ? VT_R8 : VT_EMPTY);
    VariantClear(&corner);
    SafeArrayDestroy(array);
  }
  range.Element(1, 0).SetError(interp::kSheetErrorDiv0);
  EXPECT_EQ(interp::RangeValueToSafeArray(range, true), nullptr);
  // A one-dimensional array of three numbers is a 3 x 1 range.
  ASSERT_TRUE(Run(Enter(L"three"), {}, out));
  ASSERT_EQ(out.kind(), interp::kKindRange);
  EXPECT_EQ(out.Rows(), 3);
  EXPECT_EQ(out.Columns(), 1);
  EXPECT_EQ(out.Element(2, 0).real(), 3);
  // Texts, Booleans and omitted arguments cross; kinds no macro takes refuse the call.
  interp::TypedValue text(nullptr), error(nullptr);
  text.SetString(L"it's");
  ASSERT_TRUE(Run(Enter(L"named"), {&text}, out));
  EXPECT_EQ(std::wstring(out.text()), L"it's!");
  error.SetError(interp::kSheetErrorNA);
  EXPECT_FALSE(Run(Enter(L"twice"), {&error}, out));
  EXPECT_TRUE(log.empty());
}

TEST_F(VbaFunctions, NamesThatAreNoDeclaredFunctionNeverRunAndTheSlotsAreBounded) {
  // A Sub of that name is not run (its cell would change).
  wb.Number(L"D1", 7);
  const int16_t fill = Enter(L"fill");
  EXPECT_EQ(names.Entry(fill)->found, 0);
  EXPECT_EQ(names.Entry(fill)->searched, 1);
  interp::TypedValue x(nullptr), out(nullptr);
  x.SetReal(1);
  EXPECT_FALSE(Run(fill, {&x}, out));
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(wb.Value(L"D1"), 7);
  // The name takes one of the 32 slots: 31 arguments run, 32 are refused before any call.
  const int16_t twice = Enter(L"twice");
  std::vector<const interp::TypedValue*> many(31, &x);
  EXPECT_FALSE(Run(twice, many, out));  // Run itself takes at most 30 arguments
  EXPECT_FALSE(log.empty());
  many.push_back(&x);
  EXPECT_FALSE(Run(twice, many, out));
  EXPECT_TRUE(log.empty());
}

// A model whose objective calls a scalar function and whose constraint calls one over a range: the
// rows equal the cells' at several points, and the diagnosis gives the model class of unknown
// functions (6).
TEST_F(VbaFunctions, AModelWithUserDefinedFunctionsIsEvaluatedAndClassSix) {
  wb.Number(L"B2", 1);
  wb.Number(L"C2", 2);
  wb.Formula(L"D1", L"=Twice(B2)+C2*C2");
  wb.Formula(L"E2", L"=SumSquares(B2:C2)");
  wb.Formula(L"E3", L"=B2+C2");
  Model(L"=Model!$D$1", L"=Model!$B$2:$C$2", 2, 2);
  Constraint(1, L"=Model!$E$2", 1, L"=10");
  Constraint(2, L"=Model!$E$3", 3, L"=1");
  ASSERT_EQ(wb.Value(L"D1"), 6);
  ASSERT_EQ(wb.Value(L"E2"), 5);
  SetUpProblem();
  const std::vector<std::vector<double>> points{{1, 2}, {0.5, -3}, {4, 0}};
  std::vector<std::vector<double>> cells;
  for (const auto& x : points) cells.push_back(CellRows(x));
  ASSERT_EQ(Build(), 0);
  for (size_t p = 0; p < points.size(); ++p) {
    std::vector<double> f(cells[p].size());
    ASSERT_EQ(bridge->EvalReal(points[p].data(), f.data()), 1) << p;
    for (size_t i = 0; i < f.size(); ++i) EXPECT_DOUBLE_EQ(f[i], cells[p][i]) << p << " row " << i;
  }
  ASSERT_EQ(bridge->Diagnose(Context(), nullptr, 1, 1, 0), 0);
  EXPECT_EQ(bridge->ModelInfo(37), 6);
}

}  // namespace
}  // namespace bridgetest
