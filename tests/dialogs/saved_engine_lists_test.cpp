// The saved option lists of the interval and SOCP engines, which only this module's engine list
// holds: the scaled values as written (solver_res times 100, solver_ipd plus 1) and a classic save,
// reset of the names and load giving the stored options back.
#include <cmath>

#include "options_fixture.h"

namespace optdlg {
namespace {

using SaveProc = int32_t (*)(VARIANT, VARIANT, VARIANT);
using LoadProc = int32_t (*)(VARIANT, VARIANT, VARIANT, VARIANT);

VARIANT Omitted() {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_ERROR;
  v.scode = DISP_E_PARAMNOTFOUND;
  return v;
}

class SavedEngineLists : public OptionsModuleTest {
 protected:
  // A one-block model on Sheet1 with engine `number` of the list.
  void Model(int number) {
    excel.CoreSheet(L"Sheet1").SetFormula(0, 0, L"=B1+B2");
    Name(L"solver_opt", L"=Sheet1!$A$1");
    Name(L"solver_typ", L"=1");
    Name(L"solver_val", L"=0");
    Name(L"solver_adj", L"=Sheet1!$B$1:$B$2");
    Name(L"solver_num", L"=0");
    Name(L"solver_eng", L"=" + std::to_wstring(number));
  }
  int32_t SaveTo(const wchar_t* area) {
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(area);
    const int32_t result = Proc<SaveProc>("SolvSave")(text, Omitted(), Omitted());
    VariantClear(&text);
    return result;
  }
  int32_t LoadFrom(const wchar_t* area) {
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(area);
    VARIANT merge;
    VariantInit(&merge);
    merge.vt = VT_BOOL;
    merge.boolVal = VARIANT_TRUE;
    const int32_t result = Proc<LoadProc>("SolvLoad")(text, merge, Omitted(), Omitted());
    VariantClear(&text);
    return result;
  }
  std::wstring Formula(int row, int col) { return excel.CoreSheet(L"Sheet1").GetFormula(row, col); }
};

TEST_F(SavedEngineLists, ScaledValuesAreWrittenAsTheSettersTakeThem) {
  ASSERT_GE(engines, 5);
  Model(4);  // the interval engine
  Name(L"solver_res", L"=0.02");
  Name(L"solver_kiv", L"=12.5");
  Name(L"solver_met", L"=0");
  ASSERT_EQ(SaveTo(L"$H$1"), 0);
  EXPECT_EQ(Formula(2, 7),
            L"={\"Test Interval Global\", 1000, 1000, 0.001, 2, 30, FALSE, FALSE, FALSE, TRUE, FALSE, 2, FALSE, "
            L"TRUE, FALSE, FALSE, 8000, 1000, 0, TRUE, 12.5, FALSE}");

  Model(5);  // the SOCP engine
  Name(L"solver_ipd", L"=0");
  ASSERT_EQ(SaveTo(L"$I$1"), 0);
  EXPECT_EQ(Formula(2, 8),
            L"={\"Test SOCP Barrier\", 1000, 1000, FALSE, 1e-06, 1e-06, 0.99, FALSE, FALSE, FALSE, 1, 1, 8000, 1000, 0, "
            L"TRUE, 12.5, FALSE}");
}

// Stored options of both engines come back after their names are gone.
TEST_F(SavedEngineLists, ClassicRoundTripOfTheIntervalAndSocpOptions) {
  struct Case {
    int engine;
    std::vector<std::pair<std::wstring, std::wstring>> options;
  };
  const Case cases[] = {
      {4, {{L"solver_acc", L"=0.000123456789"}, {L"solver_res", L"=0.02"}, {L"solver_mni", L"=44"},
           {L"solver_met", L"=2"}, {L"solver_lpp", L"=1"}, {L"solver_kiv", L"=-3.5"}}},
      {5, {{L"solver_gap", L"=0.00000123456789"}, {L"solver_ips", L"=0.875"}, {L"solver_ipd", L"=2"},
           {L"solver_ipi", L"=3"}, {L"solver_scl", L"=1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.engine);
    Model(c.engine);
    for (const auto& [name, value] : c.options) Name(name, value);
    ASSERT_EQ(SaveTo(L"$K$1"), 0);
    for (const auto& [name, value] : c.options) excel.Book().DeleteName(name, &excel.CoreSheet(L"Sheet1"));
    Name(L"solver_eng", L"=1");
    ASSERT_EQ(LoadFrom(L"$K$1:$K$5"), 0);
    const auto names = Names();
    EXPECT_EQ(names.at(L"solver_eng"), L"=" + std::to_wstring(c.engine));
    for (const auto& [name, value] : c.options) {
      ASSERT_TRUE(names.count(name)) << Narrow(name);
      EXPECT_DOUBLE_EQ(std::stod(names.at(name).substr(1)), std::stod(value.substr(1))) << Narrow(name);
    }
  }
}

}  // namespace
}  // namespace optdlg
