// Saving a model into cells (SolvSave) and loading it back (SolvLoad), in the classic and the
// function form, on the product-mix model (optimum 0, 15, 30 with profit 1425, found by hand from
// the two binding rows; see test_define_solve.cpp).
#include <cmath>
#include <functional>
#include <tuple>

#include <sheet/object_model.h>

#include "macroapi_fixture.h"

using namespace macrotest;

namespace {

class SaveLoad : public MacroApiTest {
 protected:
  void SetUp() override {
    MacroApiTest::SetUp();
    sheet::Sheet& s = excel.CoreSheet(L"Sheet1");
    const double profit[3] = {20, 25, 35};
    const double use[3][3] = {{4, 3, 5}, {2, 2, 3}, {1, 2, 1}};
    const double available[3] = {200, 120, 60};
    for (int j = 0; j < 3; ++j) {
      s.SetValue(3, 1 + j, sheet::Value::Num(10));
      s.SetValue(4, 1 + j, sheet::Value::Num(profit[j]));
      for (int i = 0; i < 3; ++i) s.SetValue(7 + i, 1 + j, sheet::Value::Num(use[i][j]));
    }
    for (int i = 0; i < 3; ++i) {
      s.SetFormula(7 + i, 4, L"=SUMPRODUCT($B$4:$D$4,B" + std::to_wstring(8 + i) + L":D" + std::to_wstring(8 + i) + L")");
      s.SetValue(7 + i, 5, sheet::Value::Num(available[i]));
    }
    s.SetFormula(11, 5, L"=SUMPRODUCT($B$4:$D$4,B5:D5)");
  }

  sheet::Sheet& Core() { return excel.CoreSheet(L"Sheet1"); }
  // The formula (or value text) of a cell given as column letter and 1-based row.
  std::wstring FormulaAt(const std::wstring& cell) {
    const int col = cell[0] - L'A';
    const int row = std::stoi(cell.substr(1)) - 1;
    return Core().GetFormula(row, col);
  }
  std::wstring CommentAt(const std::wstring& cell) {
    return Core().Comment(std::stoi(cell.substr(1)) - 1, cell[0] - L'A');
  }
  double Cell(int row, int col) { return Core().GetValue(row, col).number(); }

  int32_t Save(std::map<int, VARIANT> given) { return SetAt("SolvSave", 3, std::move(given)); }
  int32_t Load(std::map<int, VARIANT> given) { return SetAt("SolvLoad", 4, std::move(given)); }
  int32_t OK(std::map<int, VARIANT> given) { return SetAt("SolvOK", 6, std::move(given)); }

  void DefineProductMix() {
    Text objective(L"$F$12"), variables(L"$B$4:$D$4"), rows(L"$E$8:$E$10"), limits(L"$F$8:$F$10");
    ASSERT_EQ(Set("SolvReset", 0, {}), 0);
    ASSERT_EQ(OK({{1, objective}, {2, V(1)}, {4, variables}, {5, V(2)}}), 0);
    ASSERT_EQ(Set("SolvAdd", 5, {rows, V(1), limits}), 0);
    ASSERT_EQ(SetAt("SolvOptions", 19, {{12, VBool(true)}}), 0);  // AssumeNonNeg
  }

  // Solves with the macro road and keeps the result; the objective cell's value.
  double SolveAndKeep() {
    Result r(Get("SolvSolve", VBool(true), V()));
    EXPECT_EQ(SetAt("SolvFinish", 4, {{1, V(1)}}), 0);
    return Cell(11, 5);
  }
};

TEST_F(SaveLoad, SaveWithoutAnAreaAnswers1AndWritesNothing) {
  DefineProductMix();
  const auto before = Names();
  EXPECT_EQ(Save({}), 1);
  EXPECT_EQ(Names(), before);
  EXPECT_EQ(FormulaAt(L"H1"), L"");
}

TEST_F(SaveLoad, ClassicSaveOfOneCellGrowsToAColumnAndLeavesTheExtraCell) {
  DefineProductMix();
  Core().SetValue(5, 7, sheet::Value::Num(99));  // H6: the extra cell of the grown area
  Text area(L"$H$1");
  ASSERT_EQ(Save({{1, area}}), 0);
  EXPECT_EQ(FormulaAt(L"H1"), L"=MAX(Sheet1!$F$12)");
  EXPECT_EQ(FormulaAt(L"H2"), L"=COUNT(Sheet1!$B$4:$D$4)");
  EXPECT_EQ(FormulaAt(L"H3"), L"=Sheet1!$E$8:$E$10<=Sheet1!$F$8:$F$10");
  EXPECT_EQ(FormulaAt(L"H4").substr(0, 27), L"={\"Standard LP/Quadratic\", ");
  EXPECT_EQ(FormulaAt(L"H5"), L"={4, FALSE, FALSE, FALSE, 5, 5, 1, FALSE, FALSE, FALSE, FALSE, FALSE, TRUE, FALSE}");
  EXPECT_EQ(Cell(5, 7), 99);
}

TEST_F(SaveLoad, ClassicRoundTripGivesTheSameNamesAndOptimum) {
  DefineProductMix();
  const auto before = Names();
  Text area(L"$H$1");
  ASSERT_EQ(Save({{1, area}}), 0);
  ASSERT_EQ(Set("SolvReset", 0, {}), 0);
  Text loadArea(L"$H$1:$H$10");
  ASSERT_EQ(Load({{1, loadArea}}), 0);
  auto after = Names();
  EXPECT_EQ(after[L"solver_opt"], before.at(L"solver_opt"));
  EXPECT_EQ(after[L"solver_adj"], before.at(L"solver_adj"));
  EXPECT_EQ(after[L"solver_lhs1"], before.at(L"solver_lhs1"));
  EXPECT_EQ(after[L"solver_rhs1"], before.at(L"solver_rhs1"));
  EXPECT_EQ(after[L"solver_eng"], L"=2");
  EXPECT_EQ(after[L"solver_neg"], L"=1");
  EXPECT_NEAR(SolveAndKeep(), 1425, 1e-6);
}

TEST_F(SaveLoad, FunctionRoundTripGivesTheSameNamesAndOptimum) {
  DefineProductMix();
  const auto before = Names();
  Text area(L"$H$1"), name(L"Plan");
  ASSERT_EQ(Save({{1, area}, {2, V(2)}, {3, name}}), 0);
  EXPECT_EQ(FormulaAt(L"H1"), L"=ZymObj(Sheet1!$F$12, \"Max\",0, \"\", \"Plan\")");
  ASSERT_EQ(Set("SolvReset", 0, {}), 0);
  Text lower(L"  plan ");
  ASSERT_EQ(Load({{3, V(2)}, {4, lower}}), 0);
  auto after = Names();
  EXPECT_EQ(after[L"solver_opt"], before.at(L"solver_opt"));
  EXPECT_EQ(after[L"solver_adj"], before.at(L"solver_adj"));
  EXPECT_EQ(after[L"solver_lhs1"], before.at(L"solver_lhs1"));
  EXPECT_EQ(after[L"solver_eng"], L"=2");
  EXPECT_NEAR(SolveAndKeep(), 1425, 1e-6);
}

}  // namespace

namespace {

// A model as the hidden names hold it: the model's own names exactly (a missing report flag reads
// as 1, an absent comment as empty), and the option names given.
using NameMap = std::map<std::wstring, std::wstring>;

bool IsModelName(const std::wstring& key) {
  static const wchar_t* kPrefixes[] = {L"solver_opt", L"solver_typ", L"solver_val", L"solver_adj", L"solver_var",
                                       L"solver_num", L"solver_lhs", L"solver_rel", L"solver_rhs", L"solver_con",
                                       L"solver_eng", L"solver_lin"};
  for (const wchar_t* p : kPrefixes)
    if (key.rfind(p, 0) == 0) return true;
  return false;
}

NameMap ModelNames(const NameMap& all) {
  NameMap out;
  for (const auto& [key, value] : all) {
    if (!IsModelName(key)) continue;
    if ((key.rfind(L"solver_var", 0) == 0 || key.rfind(L"solver_con", 0) == 0) && (value == L"=\" \"" || value == L"=\"\""))
      continue;
    out[key] = value;
  }
  return out;
}

// Two definitions alike: the same text, or the same number.
bool SameValue(const std::wstring& a, const std::wstring& b) {
  if (a == b) return true;
  try {
    size_t ia = 0, ib = 0;
    const double x = std::stod(a.substr(1), &ia), y = std::stod(b.substr(1), &ib);
    return ia + 1 == a.size() && ib + 1 == b.size() && x == y;
  } catch (...) {
    return false;
  }
}

class SaveLoadRoundTrip : public SaveLoad, public ::testing::WithParamInterface<std::tuple<int, bool>> {
 public:
  int32_t Call(const char* name, int count, std::map<int, VARIANT> given) { return SetAt(name, count, std::move(given)); }
  void Add(const wchar_t* cells, int relation, const wchar_t* rhs = nullptr, const wchar_t* comment = nullptr) {
    Text c(cells), r(rhs ? rhs : L""), k(comment ? comment : L"");
    std::map<int, VARIANT> given{{1, c}, {2, V(relation)}};
    if (rhs) given[3] = r;
    if (comment) given[4] = k;
    ASSERT_EQ(SetAt("SolvAdd", 5, given), 0) << Narrow(cells);
  }
  void Setter(const char* name, int count, std::map<int, VARIANT> given) {
    ASSERT_EQ(SetAt(name, count, std::move(given)), 0) << name;
  }
  void Engine(int number) { ASSERT_EQ(OK({{5, V(number)}}), 0); }
  void NameIs(const wchar_t* name, const wchar_t* refersTo) { Name(name, refersTo); }
};


struct RoundTripCase {
  const char* label;
  // Changes made after the product mix is defined (the fixture is passed in).
  std::function<void(SaveLoadRoundTrip&)> define;
  double optimum;  // NaN: not solved
};

const double kNoSolve = std::nan("");

const RoundTripCase kRoundTrips[] = {
    {"product mix on the LP engine", [](SaveLoadRoundTrip&) {}, 1425},
    {"minimise with a comment holding quotes and commas",
     [](SaveLoadRoundTrip& t) {
       Text objective(L"$F$12");
       ASSERT_EQ(t.Call("SolvOK", 6, {{1, objective}, {2, V(2)}}), 0);
       t.NameIs(L"solver_var", L"=\"block \"\"one\"\", with, commas\"");
       t.Add(L"$B$4", 3, L"1", L"at least \"one\", please");
     },
     20 + 0 * 25},
    {"value of with a target of many digits",
     [](SaveLoadRoundTrip& t) {
       Text objective(L"$F$12");
       ASSERT_EQ(t.Call("SolvOK", 6, {{1, objective}, {2, V(3)}, {3, V(1000.123456789)}}), 0);
     },
     kNoSolve},
    {"relations 1 to 8 and a second block",
     [](SaveLoadRoundTrip& t) {
       t.NameIs(L"solver_adj1", L"=Sheet1!$H$20:$H$31");
       t.NameIs(L"solver_var1", L"=\"extra\"");
       t.Add(L"$B$4", 3, L"0");
       t.Add(L"$H$20", 2, L"=$F$8/2");
       t.Add(L"$B$4:$D$4", 4);
       t.Add(L"$H$21", 5);
       t.Add(L"$H$22:$H$24", 6);
       t.Add(L"$H$25:$H$27", 7);
       t.Add(L"$H$28:$H$31", 8);
     },
     kNoSolve},
    {"a block of two areas",
     [](SaveLoadRoundTrip& t) {
       Text cells(L"$B$4:$C$4,$D$4");
       ASSERT_EQ(t.Call("SolvOK", 6, {{4, cells}}), 0);
     },
     1425},
    {"GRG engine with changed options",
     [](SaveLoadRoundTrip& t) {
       t.Engine(1);
       t.Setter("SolvGRGOptions", 17,
                {{1, V(77)}, {3, V(1.23456789e-7)}, {4, V(0.000123456789)}, {6, V(12345)}, {11, VBool(true)},
                 {15, V(2)}, {17, V(2)}});
       t.Setter("SolvIntOptions", 32, {{1, V(7777)}, {3, V(0.0123456789)}, {4, V(12.5)}});
     },
     kNoSolve},
    {"evolutionary engine with changed options",
     [](SaveLoadRoundTrip& t) {
       t.Engine(3);
       t.Setter("SolvEVOptions", 14, {{5, V(33)}, {6, V(0.123456789)}, {7, V(4242)}, {13, V(2)}});
       t.Setter("SolvLimOptions", 5, {{4, V(17)}});
     },
     kNoSolve},
    {"LP engine with changed options and model options",
     [](SaveLoadRoundTrip& t) {
       t.Setter("SolvLPOptions", 13, {{1, V(55)}, {2, V(321)}, {11, V(1.5e-9)}, {13, V(0)}});
       t.Setter("SolvIntOptions", 32, {{16, V(3)}, {22, V(1)}});
       t.Setter("SolvModel", 14, {{5, V(2)}, {10, V(1)}, {13, V(2)}});
     },
     1425},
};

}  // namespace

TEST_P(SaveLoadRoundTrip, SaveResetLoadGivesTheSameModelAndOptimum) {
  const RoundTripCase& c = kRoundTrips[std::get<0>(GetParam())];
  const bool functionForm = std::get<1>(GetParam());
  SCOPED_TRACE(c.label);
  DefineProductMix();
  c.define(*this);
  if (HasFatalFailure()) return;
  const NameMap before = Names();

  Text area(L"$K$1"), name(L"Plan");
  std::map<int, VARIANT> save{{1, area}};
  if (functionForm) save = {{1, area}, {2, V(2)}, {3, name}};
  ASSERT_EQ(Save(save), 0);
  ASSERT_EQ(Set("SolvReset", 0, {}), 0);
  Text loadArea(L"$K$1:$K$40");
  ASSERT_EQ(functionForm ? Load({{3, V(2)}, {4, name}}) : Load({{1, loadArea}}), 0);
  const NameMap after = Names();

  EXPECT_EQ(ModelNames(after), ModelNames(before));
  for (const auto& [key, value] : before) {
    if (IsModelName(key) || key == L"solver_ver" || key.rfind(L"solver_vir", 0) == 0 || key.rfind(L"solver_cir", 0) == 0)
      continue;
    // The engines' parameter tables hold no coin_ options: the function form carries none.
    if (functionForm && key.rfind(L"coin_", 0) == 0) continue;
    const auto it = after.find(key);
    EXPECT_TRUE(it != after.end() && SameValue(it->second, value))
        << Narrow(key) << " was " << Narrow(value) << ", is " << (it == after.end() ? "missing" : Narrow(it->second));
  }
  if (!std::isnan(c.optimum)) EXPECT_NEAR(SolveAndKeep(), c.optimum, 1e-6) << Narrow(boxes.empty() ? L"" : boxes.back());
}

INSTANTIATE_TEST_SUITE_P(Models, SaveLoadRoundTrip,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(kRoundTrips))),
                                            ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<1>(info.param) ? "Function" : "Classic") +
                                  std::to_string(std::get<0>(info.param));
                         });
