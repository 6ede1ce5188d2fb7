// Saving a model into cells (SolvSave) and loading it back (SolvLoad), in the classic and the
// function form, on the fixture's product-mix model (profit 1425 at its optimum).
#include <cmath>
#include <functional>
#include <tuple>

#include <sheet/object_model.h>

#include "macroapi_fixture.h"

using namespace macrotest;

namespace {

class SaveLoad : public MacroApiTest {
 protected:
  // The base fixture has to be set up first, as the product mix is written into the workbook it
  // provides.
  void SetUp() override {
    MacroApiTest::SetUp();
    FillProductMix();
  }

  sheet::Sheet& Core() { return excel.CoreSheet(L"Sheet1"); }
  // The formula (or value text) of a cell given as column letter and 1-based row.
  std::wstring FormulaAt(const std::wstring& cell) {
    // Reads one column letter only: H6 gives column 7 and row 5, counted from 0 as the sheet
    // object wants them. A column such as AA would not parse.
    const int col = cell[0] - L'A';
    const int row = std::stoi(cell.substr(1)) - 1;
    return Core().GetFormula(row, col);
  }
  std::wstring CommentAt(const std::wstring& cell) {
    return Core().Comment(std::stoi(cell.substr(1)) - 1, cell[0] - L'A');
  }
  double Cell(int row, int col) { return Core().GetValue(row, col).number(); }

  // The map's keys are argument positions counted from 1, and the middle number is how many
  // arguments the entry takes. A position left out of the map stands for an argument not given.
  int32_t Save(std::map<int, VARIANT> given) { return SetAt("SolvSave", 3, std::move(given)); }
  int32_t Load(std::map<int, VARIANT> given) { return SetAt("SolvLoad", 4, std::move(given)); }
  int32_t OK(std::map<int, VARIANT> given) { return SetAt("SolvOK", 6, std::move(given)); }

  // Solves with the macro road and keeps the result; the objective cell's value.
  double SolveAndKeep() {
    Result r(Get("SolvSolve", VBool(true), V()));
    // The result has to be accepted with 1 before the objective cell is read, so that the cell
    // shows the solved values.
    EXPECT_EQ(SetAt("SolvFinish", 4, {{1, V(1)}}), 0);
    // Row 11, column 5 counted from 0 is F12, the objective cell of the product mix.
    return Cell(11, 5);
  }
};

TEST_F(SaveLoad, SaveWithoutAnAreaAnswers1AndWritesNothing) {
  DefineProductMix();
  const auto before = Names();
  // An area not given answers 1, while an area that is given but refused answers -1, as
  // RefusedSavesWriteNothing checks.
  EXPECT_EQ(Save({}), 1);
  EXPECT_EQ(Names(), before);
  EXPECT_EQ(FormulaAt(L"H1"), L"");
}

TEST_F(SaveLoad, ClassicSaveOfOneCellGrowsToAColumnAndLeavesTheExtraCell) {
  DefineProductMix();
  // The model needs five cells and the grown area has six. The 99 shows whether the save leaves
  // that last one alone or blanks it.
  Core().SetValue(5, 7, sheet::Value::Num(99));  // H6: the extra cell of the grown area
  Text area(L"$H$1");
  ASSERT_EQ(Save({{1, area}}), 0);
  // The order of the cells is objective, variable block, constraint, engine list and model list,
  // and the reader depends on the same order.
  EXPECT_EQ(FormulaAt(L"H1"), L"=MAX(Sheet1!$F$12)");
  EXPECT_EQ(FormulaAt(L"H2"), L"=COUNT(Sheet1!$B$4:$D$4)");
  EXPECT_EQ(FormulaAt(L"H3"), L"=Sheet1!$E$8:$E$10<=Sheet1!$F$8:$F$10");
  // Compares the 27 characters up to the blank after the engine name, so the option values behind
  // it do not matter here.
  EXPECT_EQ(FormulaAt(L"H4").substr(0, 27), L"={\"Standard LP/Quadratic\", ");
  EXPECT_EQ(FormulaAt(L"H5"), L"={4, FALSE, FALSE, FALSE, 5, 5, 1, FALSE, FALSE, FALSE, FALSE, FALSE, TRUE, FALSE}");
  EXPECT_EQ(Cell(5, 7), 99);
}

TEST_F(SaveLoad, ClassicRoundTripGivesTheSameNamesAndOptimum) {
  DefineProductMix();
  const auto before = Names();
  Text area(L"$H$1");
  ASSERT_EQ(Save({{1, area}}), 0);
  // The reset between save and load removes the model, so whatever is compared afterwards has come
  // out of the cells.
  ASSERT_EQ(Set("SolvReset", 0, {}), 0);
  // Ten cells are named although five are filled; the blank ones at the end must not disturb the
  // reading.
  Text loadArea(L"$H$1:$H$10");
  ASSERT_EQ(Load({{1, loadArea}}), 0);
  // Not const because operator[] adds an empty text for an absent name. A lost name therefore
  // shows as a failed comparison, while at() on the earlier map throws if the model was not
  // defined as expected.
  auto after = Names();
  EXPECT_EQ(after[L"solver_opt"], before.at(L"solver_opt"));
  EXPECT_EQ(after[L"solver_adj"], before.at(L"solver_adj"));
  EXPECT_EQ(after[L"solver_lhs1"], before.at(L"solver_lhs1"));
  EXPECT_EQ(after[L"solver_rhs1"], before.at(L"solver_rhs1"));
  EXPECT_EQ(after[L"solver_eng"], L"=2");
  EXPECT_EQ(after[L"solver_neg"], L"=1");
  // Solving checks what comparing names cannot, that the loaded model is complete enough to reach
  // the same optimum.
  EXPECT_NEAR(SolveAndKeep(), 1425, 1e-6);
}

TEST_F(SaveLoad, FunctionRoundTripGivesTheSameNamesAndOptimum) {
  DefineProductMix();
  const auto before = Names();
  Text area(L"$H$1"), name(L"Plan");
  ASSERT_EQ(Save({{1, area}, {2, V(2)}, {3, name}}), 0);
  // The function form writes the model's name as the last argument of its formulas, which is what
  // a load later searches for.
  EXPECT_EQ(FormulaAt(L"H1"), L"=ZymObj(Sheet1!$F$12, \"Max\",0, \"\", \"Plan\")");
  ASSERT_EQ(Set("SolvReset", 0, {}), 0);
  // The name is matched with the blanks at its ends removed and without regard to case, so this
  // finds "Plan".
  Text lower(L"  plan ");
  // No area is given: in the function form the load finds its formulas by the model name.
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
  // A key counts when it starts with one of the prefixes, so numbered names such as solver_adj1 or
  // solver_lhs2 are covered along with the plain ones.
  for (const wchar_t* p : kPrefixes)
    if (key.rfind(p, 0) == 0) return true;
  return false;
}

NameMap ModelNames(const NameMap& all) {
  NameMap out;
  for (const auto& [key, value] : all) {
    if (!IsModelName(key)) continue;
    // An empty or one-blank comment means the same as none. Dropping it on both sides lets a model
    // that never had a comment equal one that was loaded with an empty one.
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
    // The first character of a definition is its equals sign, so the number starts at position 1.
    const double x = std::stod(a.substr(1), &ia), y = std::stod(b.substr(1), &ib);
    // Both texts must be used up entirely, the 1 standing for the equals sign. "=0.5" and "=5e-1"
    // are then equal, but "=1+2" is not read as 1. The comparison has no tolerance because a saved
    // option must read back as the same double.
    return ia + 1 == a.size() && ib + 1 == b.size() && x == y;
  } catch (...) {
    // Reached when a text does not start with a number, is out of range or is empty; texts that
    // differ and are no numbers are simply different.
    return false;
  }
}

// The parameter is the row in kRoundTrips and whether the function form is used. The helpers are
// public because the rows' lambdas call them from outside the class.
class SaveLoadRoundTrip : public SaveLoad, public ::testing::WithParamInterface<std::tuple<int, bool>> {
 public:
  int32_t Call(const char* name, int count, std::map<int, VARIANT> given) { return SetAt(name, count, std::move(given)); }
  void Add(const wchar_t* cells, int relation, const wchar_t* rhs = nullptr, const wchar_t* comment = nullptr) {
    Text c(cells), r(rhs ? rhs : L""), k(comment ? comment : L"");
    std::map<int, VARIANT> given{{1, c}, {2, V(relation)}};
    // The two optional arguments are passed just when given, so a relation without a right-hand
    // side is added with that argument absent, not with an empty text.
    if (rhs) given[3] = r;
    if (comment) given[4] = k;
    // A fatal assertion in a helper leaves the helper alone, not the test that called it, which is
    // why the test asks HasFatalFailure afterwards.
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

// Each row starts from the product mix and changes one part of the model or its options. The tests
// are named by row index, so inserting a row in the middle renames those after it.
const RoundTripCase kRoundTrips[] = {
    {"product mix on the LP engine", [](SaveLoadRoundTrip&) {}, 1425},
    {"minimise with a comment holding quotes and commas",
     [](SaveLoadRoundTrip& t) {
       Text objective(L"$F$12");
       ASSERT_EQ(t.Call("SolvOK", 6, {{1, objective}, {2, V(2)}}), 0);
       // Inside a name's text a quote is written twice, so the comment itself reads: block "one",
       // with, commas. Quotes and commas are also what separates arguments in the saved formulas.
       t.NameIs(L"solver_var", L"=\"block \"\"one\"\", with, commas\"");
       t.Add(L"$B$4", 3, L"1", L"at least \"one\", please");
     },
     20 + 0 * 25},
    {"value of with a target of many digits",
     [](SaveLoadRoundTrip& t) {
       Text objective(L"$F$12");
       // Relation 3 asks for a target value. Its nine decimals would be lost if the save wrote
       // numbers with the usual six significant digits.
       ASSERT_EQ(t.Call("SolvOK", 6, {{1, objective}, {2, V(3)}, {3, V(1000.123456789)}}), 0);
     },
     kNoSolve},
    {"relations 1 to 8 and a second block",
     [](SaveLoadRoundTrip& t) {
       // The second block has twelve cells, H20 to H31, and the constraints on column H below
       // divide them without overlap: one each for relations 2 and 5, three each for 6 and 7, four
       // for 8.
       t.NameIs(L"solver_adj1", L"=Sheet1!$H$20:$H$31");
       t.NameIs(L"solver_var1", L"=\"extra\"");
       t.Add(L"$B$4", 3, L"0");
       t.Add(L"$H$20", 2, L"=$F$8/2");
       t.Add(L"$B$4:$D$4", 4);
       t.Add(L"$H$21", 5);
       t.Add(L"$H$22:$H$24", 6);
       // The first cell of a relation 7 range stands alone against the root of the squares of the
       // others, and relation 8 sets the product of the first two there, so the order of the cells
       // must survive the round trip.
       t.Add(L"$H$25:$H$27", 7);
       t.Add(L"$H$28:$H$31", 8);
     },
     kNoSolve},
    {"a block of two areas",
     [](SaveLoadRoundTrip& t) {
       // The comma joins two areas into one block. The function form has to put them in
       // parentheses, as FunctionFormQuotesNamesCommentsAndSeveralAreas shows.
       Text cells(L"$B$4:$C$4,$D$4");
       ASSERT_EQ(t.Call("SolvOK", 6, {{4, cells}}), 0);
     },
     1425},
    {"GRG engine with changed options",
     [](SaveLoadRoundTrip& t) {
       t.Engine(1);
       // The long fractions and small exponents check that reals are written with enough digits to
       // read back unchanged.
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
       // These options change how the engine works but not the model, so the optimum is still
       // expected to be 1425.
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
  // An assertion that fails inside the row's lambda returns from the lambda alone. Without this
  // check a half-defined model would be saved and compared.
  if (HasFatalFailure()) return;
  const NameMap before = Names();

  // Column K lies clear of the product mix and of the second block in column H, so saving does not
  // overwrite cells the model uses.
  Text area(L"$K$1"), name(L"Plan");
  std::map<int, VARIANT> save{{1, area}};
  if (functionForm) save = {{1, area}, {2, V(2)}, {3, name}};
  ASSERT_EQ(Save(save), 0);
  ASSERT_EQ(Set("SolvReset", 0, {}), 0);
  Text loadArea(L"$K$1:$K$40");
  // The classic form is read back from an area larger than needed, the function form by its name
  // alone.
  ASSERT_EQ(functionForm ? Load({{3, V(2)}, {4, name}}) : Load({{1, loadArea}}), 0);
  const NameMap after = Names();

  // Compared in both directions: a name that was lost and a name that was added both fail.
  EXPECT_EQ(ModelNames(after), ModelNames(before));
  for (const auto& [key, value] : before) {
    // The model's own names were compared above. solver_ver and the names starting with solver_vir
    // or solver_cir are not required to survive.
    if (IsModelName(key) || key == L"solver_ver" || key.rfind(L"solver_vir", 0) == 0 || key.rfind(L"solver_cir", 0) == 0)
      continue;
    // The engines' parameter tables hold no coin_ options: the function form carries none.
    if (functionForm && key.rfind(L"coin_", 0) == 0) continue;
    // Options are looked up from the earlier names only, so a load may leave additional option
    // names behind without failing.
    const auto it = after.find(key);
    EXPECT_TRUE(it != after.end() && SameValue(it->second, value))
        << Narrow(key) << " was " << Narrow(value) << ", is " << (it == after.end() ? "missing" : Narrow(it->second));
  }
  if (!std::isnan(c.optimum)) {
    // When boxes holds texts, the last one is added to the failure message, which helps to see why
    // a solve missed the optimum.
    EXPECT_NEAR(SolveAndKeep(), c.optimum, 1e-6) << Narrow(boxes.empty() ? L"" : boxes.back());
  }
}

// Eight rows in two forms give 16 tests. The range takes its end from the table, so a new row is
// run without a change here.
INSTANTIATE_TEST_SUITE_P(Models, SaveLoadRoundTrip,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(kRoundTrips))),
                                            ::testing::Bool()),
                         [](const auto& info) {
                           // Test names may hold just letters, digits and underscores, so the
                           // row's index is used, as in Classic0 or Function3, and the label is
                           // shown through SCOPED_TRACE.
                           return std::string(std::get<1>(info.param) ? "Function" : "Classic") +
                                  std::to_string(std::get<0>(info.param));
                         });

namespace {

// ----- the cells a save writes -----

TEST_F(SaveLoad, OneBlockWithoutConstraintsTakesFourCells) {
  DefineProductMix();
  // The constraint is deleted by giving the same cells, relation and right-hand side it was added
  // with.
  ASSERT_EQ(Set("SolvDelete", 3, {Text(L"$E$8:$E$10"), V(1), Text(L"$F$8:$F$10")}), 0);
  Text area(L"$H$1");
  ASSERT_EQ(Save({{1, area}}), 0);
  EXPECT_EQ(FormulaAt(L"H1"), L"=MAX(Sheet1!$F$12)");
  EXPECT_EQ(FormulaAt(L"H2"), L"=COUNT(Sheet1!$B$4:$D$4)");
  EXPECT_EQ(FormulaAt(L"H3").substr(0, 2), L"={");
  EXPECT_EQ(FormulaAt(L"H4").substr(0, 4), L"={4,");
  // Without a constraint the two lists move up to the third and fourth cell, and the fifth stays
  // blank.
  EXPECT_EQ(FormulaAt(L"H5"), L"");
}

TEST_F(SaveLoad, AnAreaOfTwoColumnsIsFilledRowByRow) {
  DefineProductMix();
  // Eight cells for five formulas: the order runs across a row before it goes down, so H1, I1, H2,
  // I2 and H3 are filled and H4 stays empty.
  Text area(L"$H$1:$I$4");
  ASSERT_EQ(Save({{1, area}}), 0);
  EXPECT_EQ(FormulaAt(L"H1"), L"=MAX(Sheet1!$F$12)");
  EXPECT_EQ(FormulaAt(L"I1"), L"=COUNT(Sheet1!$B$4:$D$4)");
  EXPECT_EQ(FormulaAt(L"H2"), L"=Sheet1!$E$8:$E$10<=Sheet1!$F$8:$F$10");
  EXPECT_EQ(FormulaAt(L"I2").substr(0, 2), L"={");
  EXPECT_EQ(FormulaAt(L"H3").substr(0, 2), L"={");
  EXPECT_EQ(FormulaAt(L"H4"), L"");
}

// Each relation's test formula, and which are array formulas (a left-hand side of several cells).
TEST_F(SaveLoad, ConstraintCellsByRelation) {
  struct Case {
    const wchar_t* cells;
    int relation;
    // Null for relations 4 to 8, which say something about the cells themselves and have no
    // right-hand side.
    const wchar_t* rhs;
    const wchar_t* formula;
    bool array;
  };
  // Integer is written as a cell equal to its INT, binary as exactly one of "is 0" and "is 1"
  // being true, alldifferent as a range against its COUNT, and the two cones as a root of a sum of
  // squares. In each row the cell then shows whether the constraint holds.
  const Case cases[] = {
      {L"$B$4", 1, L"10", L"=Sheet1!$B$4<=10", false},
      {L"$B$4:$D$4", 2, L"$B$5:$D$5", L"=Sheet1!$B$4:$D$4=Sheet1!$B$5:$D$5", true},
      {L"$C$4", 3, L"=$F$8/2", L"=Sheet1!$C$4>=Sheet1!$F$8/2", false},
      {L"$C$2", 4, nullptr, L"=Sheet1!$C$2=INT(Sheet1!$C$2)", false},
      {L"$C$3", 5, nullptr, L"=(Sheet1!$C$3=0)+(Sheet1!$C$3=1)=1", false},
      {L"$G$1:$G$3", 6, nullptr, L"=Sheet1!$G$1:$G$3=COUNT(Sheet1!$G$1:$G$3)", true},
      {L"$D$1:$D$4", 7, nullptr, L"=Sheet1!$D$1>=SQRT(SUMSQ(Sheet1!$D$2:$D$4))", true},
      {L"$A$1:$A$5", 8, nullptr, L"=Sheet1!$A$1*Sheet1!$A$2>=SQRT(SUMSQ(Sheet1!$A$3:$A$5))", true},
  };
  // Starting without the product mix's constraint makes the table's rows constraints 1 to 8.
  ASSERT_EQ(Set("SolvReset", 0, {}), 0);
  Text objective(L"$F$12"), variables(L"$B$4:$D$4");
  ASSERT_EQ(OK({{1, objective}, {4, variables}}), 0);
  for (const Case& c : cases) {
    Text cells(c.cells), rhs(c.rhs ? c.rhs : L"");
    std::map<int, VARIANT> given{{1, cells}, {2, V(c.relation)}};
    if (c.rhs) given[3] = rhs;
    ASSERT_EQ(SetAt("SolvAdd", 5, given), 0) << Narrow(c.cells);
  }
  Text area(L"$K$1");
  ASSERT_EQ(Save({{1, area}}), 0);
  for (size_t k = 0; k < std::size(cases); ++k) {
    // Rows count from 0. K1 holds the objective and K2 the block, so the first constraint is in
    // row 2, and column 10 is K.
    const int row = 2 + static_cast<int>(k);  // K3 onwards
    SCOPED_TRACE(k + 1);
    EXPECT_EQ(Core().GetFormula(row, 10), cases[k].formula);
    EXPECT_EQ(Core().ArrayArea(row, 10).has_value(), cases[k].array);
  }
}

// The option values as the lists write them: a flag is TRUE only for exactly 1, a choice 1 only for
// exactly 1, the cutoff's presence and value, a missing name as the engine uses it, reals with the
// digits that read back the same double.
TEST_F(SaveLoad, EngineListValuesAsWritten) {
  DefineProductMix();
  ASSERT_EQ(OK({{5, V(1)}}), 0);  // GRG
  ClearNames();
  DefineProductMix();
  ASSERT_EQ(OK({{5, V(1)}}), 0);
  // With these names deleted the save has to write the value the engine would use, such as 1000
  // and 1000 for the limits and 1e-08 for the precision. solver_cvg is given again below with more
  // digits than usual.
  for (const wchar_t* gone : {L"solver_tim", L"solver_itr", L"solver_pre", L"solver_cvg", L"solver_nod", L"solver_mip",
                              L"solver_tol", L"solver_rbv", L"solver_kiv", L"solver_est"})
    excel.Book().DeleteName(gone, &Core());
  Name(L"solver_sho", L"=2");  // a flag stored as 2
  Name(L"solver_drv", L"=0");  // choices stored as 0 and 2
  Name(L"solver_nwt", L"=2");
  // Truncation goes toward zero: 12.9 is written as 12 and the -7.5 below as -7, where rounding
  // down would give -8.
  Name(L"solver_ssz", L"=12.9");  // integers truncated
  Name(L"solver_rsd", L"=-7.5");
  Name(L"solver_cvg", L"=0.000123456789012");
  Text area(L"$H$1");
  ASSERT_EQ(Save({{1, area}}), 0);
  EXPECT_EQ(FormulaAt(L"H4"),
            L"={\"Standard GRG Nonlinear\", 1000, 1000, 1e-08, 0.000123456789012, 12, -7, FALSE, FALSE, TRUE, FALSE, "
            L"FALSE, FALSE, FALSE, TRUE, 1, 2, 2, 8000, 1000, 0, FALSE, 0, FALSE}");

  // The cutoff takes two places in the list, a flag and a value. With the name absent the save
  // wrote FALSE, 0; now the pair must be TRUE, 12.5.
  Name(L"solver_kiv", L"=12.5");
  ASSERT_EQ(Save({{1, area}}), 0);
  EXPECT_NE(FormulaAt(L"H4").find(L", TRUE, 12.5, FALSE}"), std::wstring::npos) << Narrow(FormulaAt(L"H4"));
}

TEST_F(SaveLoad, FormatOneAndOmittedAgreeAndOtherNumbersGiveTheFunctionForm) {
  DefineProductMix();
  Text h(L"$H$1"), i(L"$I$1"), j(L"$J$1");
  ASSERT_EQ(Save({{1, h}}), 0);
  ASSERT_EQ(Save({{1, i}, {2, V(1)}}), 0);
  // Any format number other than 1 chooses the function form, and 0 must not be taken for an
  // argument left out.
  ASSERT_EQ(Save({{1, j}, {2, V(0)}}), 0);
  for (const wchar_t* row : {L"1", L"2", L"3", L"4", L"5"})
    EXPECT_EQ(FormulaAt(std::wstring(L"H") + row), FormulaAt(std::wstring(L"I") + row));
  // Function form without a name, every option at its table default apart from what the model sets:
  // objective, block, constraint, engine, then one cell per changed parameter.
  EXPECT_EQ(FormulaAt(L"J1"), L"=ZymObj(Sheet1!$F$12, \"Max\",0, \"\", \"\")");
  EXPECT_EQ(FormulaAt(L"J2"), L"=ZymVar(Sheet1!$B$4:$D$4, \"\", \"\")");
  EXPECT_EQ(FormulaAt(L"J3"), L"=ZymCon(Sheet1!$E$8:$E$10, \"<=\", Sheet1!$F$8:$F$10, \"\", \"\")");
  EXPECT_EQ(FormulaAt(L"J4"), L"=ZymEngine(\"Standard LP/Quadratic\", \"\")");
}

TEST_F(SaveLoad, FunctionFormQuotesNamesCommentsAndSeveralAreas) {
  DefineProductMix();
  Text cells(L"$B$4:$C$4,$D$4");
  ASSERT_EQ(OK({{4, cells}}), 0);
  Name(L"solver_var", L"=\"a \"\"quoted\"\", comment\"");
  Text area(L"$H$1"), name(L"My \"best\" plan");
  ASSERT_EQ(Save({{1, area}, {2, V(2)}, {3, name}}), 0);
  // A block of two areas stands in parentheses, so its comma joins references and does not begin
  // the next argument. Quotes in the comment and in the model name are doubled as in any formula
  // text.
  EXPECT_EQ(FormulaAt(L"H2"),
            L"=ZymVar((Sheet1!$B$4:$C$4,Sheet1!$D$4), \"a \"\"quoted\"\", comment\", \"My \"\"best\"\" plan\")");
  // The classic form has no place for a comment in COUNT, so it goes into the cell's own comment
  // with plain quotes, and the areas simply become two arguments.
  ASSERT_EQ(Save({{1, Text(L"$I$1")}}), 0);
  EXPECT_EQ(FormulaAt(L"I2"), L"=COUNT(Sheet1!$B$4:$C$4,Sheet1!$D$4)");
  EXPECT_EQ(CommentAt(L"I2"), L"a \"quoted\", comment");
}

TEST_F(SaveLoad, AModelWithoutObjectiveStartsWithItsBlock) {
  DefineProductMix();
  // The rest of the model stays, and the save leaves no blank cell where the objective would be.
  // The reader accepts this shape: a first block makes a model without an objective.
  excel.Book().DeleteName(L"solver_opt", &Core());
  Text area(L"$H$1");
  ASSERT_EQ(Save({{1, area}}), 0);
  EXPECT_EQ(FormulaAt(L"H1"), L"=COUNT(Sheet1!$B$4:$D$4)");
}

// Refused saves answer -1 and leave every cell as it was.
TEST_F(SaveLoad, RefusedSavesWriteNothing) {
  DefineProductMix();
  // The 5 in H1 and the comment on H2 are marks: they lie where the first two formulas would go,
  // so a save that writes before it has checked the model would disturb them.
  Core().SetValue(0, 7, sheet::Value::Num(5));
  Core().SetComment(1, 7, L"keep me");
  struct Case {
    const char* label;
    std::function<void()> prepare;
    std::wstring area;
  };
  const Case cases[] = {
      {"an area no reference", [] {}, L"not a place"},
      {"solver_eng 0", [this] { Name(L"solver_eng", L"=0"); }, L"$H$1"},
      {"a block without its cells", [this] { excel.Book().DeleteName(L"solver_adj", &Core()); }, L"$H$1"},
      {"a sheet without a model", [this] { ClearNames(); }, L"$H$1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The model is defined anew in each round because the step before may have removed its names
    // or set solver_eng to 0.
    DefineProductMix();
    c.prepare();
    Text area(c.area.c_str());
    EXPECT_EQ(Save({{1, area}}), -1);
    EXPECT_EQ(FormulaAt(L"H1"), L"5");
    EXPECT_EQ(FormulaAt(L"H2"), L"");
    EXPECT_EQ(CommentAt(L"H2"), L"keep me");
  }
  DefineProductMix();
  Text area(L"$H$1"), notNumber(L"two");
  // A format that is no number is refused like a bad area, not treated as omitted.
  EXPECT_EQ(Save({{1, area}, {2, notNumber}}), -1);
  EXPECT_EQ(FormulaAt(L"H1"), L"5");
}

// A cell the spreadsheet refuses part way (inside an array formula): the cells written before it
// are put back, comments included.
TEST_F(SaveLoad, ASaveThatFailsPartWayPutsBackWhatItWrote) {
  DefineProductMix();
  Core().SetValue(0, 7, sheet::Value::Num(5));
  Core().SetComment(1, 7, L"keep me");
  // The area counts from 0, so rows 2 to 3 of column 7 are H3:H4. A single cell of an array
  // formula cannot be changed, so H1 and H2 are written before the third cell fails.
  Core().SetArrayFormula(sheet::Area{2, 7, 3, 7}, L"=B4:B5");  // H3:H4
  const std::wstring third = FormulaAt(L"H3");
  Text area(L"$H$1");
  EXPECT_EQ(Save({{1, area}}), -1);
  EXPECT_EQ(FormulaAt(L"H1"), L"5");
  EXPECT_EQ(FormulaAt(L"H2"), L"");
  // The save would have changed this comment along with the cell, so putting back the formulas
  // alone would not be enough.
  EXPECT_EQ(CommentAt(L"H2"), L"keep me");
  EXPECT_EQ(FormulaAt(L"H3"), third);
}

TEST_F(SaveLoad, AnEngineNumberAboveTheListSavesTheFirstEngine) {
  DefineProductMix();
  // 9 lies above the list of engines and falls back to the first one, whereas 0 makes the save
  // fail, as RefusedSavesWriteNothing shows.
  Name(L"solver_eng", L"=9");
  Text area(L"$H$1");
  ASSERT_EQ(Save({{1, area}}), 0);
  EXPECT_EQ(FormulaAt(L"H4").substr(0, 27), L"={\"Standard GRG Nonlinear\",");
}

// ----- the saved-model range reader -----

struct ReadCase {
  const char* label;
  // The cells are read in this order, and the order decides what a formula means.
  std::vector<std::wstring> formulas;  // from K1 down; "#comment" after a formula's text: its cell comment
  bool merge;
  int32_t result;
  std::vector<std::pair<std::wstring, std::wstring>> names;  // expected; "(none)" for a missing name
};

// The current GRG list has 24 values including the name. One row below cuts off its first 26
// characters, up to the quote that closes the name, to put another spelling there, so a change to
// the name has to keep that number right.
const std::wstring kGrgList =
    L"={\"Standard GRG Nonlinear\", 100, 1000, 1e-06, 0.0001, 0, -1, FALSE, FALSE, FALSE, FALSE, FALSE, FALSE, "
    L"FALSE, TRUE, 1, 1, 1, 5000, 5000, 0.05, FALSE, 0, FALSE}";
// The current model list has 14 values; kFailedReads gives one of 13, which makes the whole load
// fail.
const std::wstring kModelList = L"={1, FALSE, FALSE, FALSE, 5, 5, 1, FALSE, FALSE, FALSE, FALSE, FALSE, TRUE, FALSE}";

// An equality counts as a value-of objective just when it comes first: =$B$5=100.25 gives type 3
// and target 100.25, but after a block or another relation the same shape is constraint relation
// 2. After the twelve-value list the reading ends, so the constraint below it leaves solver_num at
// 0.
const ReadCase kReadCases[] = {
    {"objective, block and a constraint",
     {L"=MAX(Sheet1!$B$5)", L"=COUNT(Sheet1!$C$2:$D$2)", L"=Sheet1!$C$2<=10"}, false, 0,
     {{L"solver_opt", L"=Sheet1!$B$5"}, {L"solver_typ", L"=1"}, {L"solver_adj", L"=Sheet1!$C$2:$D$2"},
      {L"solver_num", L"=1"}, {L"solver_lhs1", L"=Sheet1!$C$2"}, {L"solver_rel1", L"=1"}, {L"solver_rhs1", L"=10"}}},
    {"no objective: the first block makes a model without one; = is then a constraint",
     {L"=COUNT($C$2)", L"=$B$5=3"}, false, 0,
     {{L"solver_opt", L"(none)"}, {L"solver_adj", L"=Sheet1!$C$2"}, {L"solver_lhs1", L"=Sheet1!$B$5"},
      {L"solver_rel1", L"=2"}, {L"solver_rhs1", L"=3"}}},
    {"a relation before the objective is a constraint, never a value-of objective",
     {L"=$C$2<=10", L"=MIN($B$5)", L"=COUNT($C$2)"}, false, 0,
     {{L"solver_opt", L"=Sheet1!$B$5"}, {L"solver_typ", L"=2"}, {L"solver_lhs1", L"=Sheet1!$C$2"},
      {L"solver_rel1", L"=1"}, {L"solver_rhs1", L"=10"}}},
    {"a value-of objective", {L"=Sheet1!$B$5=100.25", L"=COUNT($C$2)"}, false, 0,
     {{L"solver_opt", L"=Sheet1!$B$5"}, {L"solver_typ", L"=3"}, {L"solver_val", L"=100.25"}}},
    {"equal and greater-equal after the objective", {L"=MAX($B$5)", L"=COUNT($C$2)", L"=A1=B1", L"=A1>=B1"}, false, 0,
     {{L"solver_rel1", L"=2"}, {L"solver_lhs1", L"=Sheet1!$A$1"}, {L"solver_rhs1", L"=Sheet1!$B$1"},
      {L"solver_rel2", L"=3"}}},
    {"sides keep balanced parentheses",
     {L"=MAX($B$5)", L"=COUNT($C$2)", L"=$A$1<=(B1+1)", L"=$A$1<=SUM(B1:B3)", L"=$A$1<=INT($B$1)"}, false, 0,
     {{L"solver_rel1", L"=1"}, {L"solver_rhs1", L"=Sheet1!B1+1"}, {L"solver_rhs2", L"=SUM(Sheet1!B1:B3)"},
      {L"solver_rel3", L"=1"}, {L"solver_rhs3", L"=INT(Sheet1!$B$1)"}}},
    {"integer, binary, alldifferent in the shapes a save writes",
     {L"=MAX($B$5)", L"=COUNT($C$2)", L"=$C$2=INT($C$2)", L"=($C$3=0)+($C$3=1)=1", L"=$G$1:$G$3=COUNT($G$1:$G$3)"},
     false, 0,
     {{L"solver_rel1", L"=4"}, {L"solver_lhs1", L"=Sheet1!$C$2"}, {L"solver_rel2", L"=5"},
      {L"solver_lhs2", L"=Sheet1!$C$3"}, {L"solver_rel3", L"=6"}, {L"solver_lhs3", L"=Sheet1!$G$1:$G$3"}}},
    {"the sum form", {L"=MAX($B$5)", L"=COUNT($C$2)", L"=SUM($A$1:$A$3)<=SUM($B$1:$B$3)"}, false, 0,
     {{L"solver_rel1", L"=1"}, {L"solver_lhs1", L"=Sheet1!$A$1:$A$3"}, {L"solver_rhs1", L"=Sheet1!$B$1:$B$3"}}},
    {"cones", {L"=MAX($B$5)", L"=COUNT($C$2)", L"=Sheet1!$A$1*Sheet1!$A$2>=SQRT(SUMSQ(Sheet1!$A$3:$A$5))",
               L"=Sheet1!$D$1>=SQRT(SUMSQ(Sheet1!$E$2:$E$3))"}, false, 0,
     {{L"solver_rel1", L"=8"}, {L"solver_lhs1", L"=Sheet1!$A$1:$A$5"}, {L"solver_rel2", L"=7"},
      {L"solver_lhs2", L"=Sheet1!$D$1,Sheet1!$E$2:$E$3"}}},
    {"comments lose quotes and blanks at their ends",
     {L"=MAX($B$5)", L"=COUNT($C$2)#\"  say \"hi\", ok  \"", L"=$C$2<=10#  plain  "}, false, 0,
     {{L"solver_var", L"=\"say \"\"hi\"\", ok\""}, {L"solver_con1", L"=\"plain\""}}},
    {"the current engine list and model list", {L"=MAX($B$5)", L"=COUNT($C$2)", kGrgList, kModelList}, true, 0,
     {{L"solver_eng", L"=1"}, {L"solver_tim", L"=100"}, {L"solver_rbv", L"=1"}, {L"solver_kiv", L"=7"},
      {L"solver_mda", L"=1"}, {L"solver_int", L"=1"}}},
    {"an engine name in other letter case",
     {L"=MAX($B$5)", L"=COUNT($C$2)", L"={\"STANDARD grg nonlinear\"" + kGrgList.substr(26)}, false, 0,
     {{L"solver_eng", L"=1"}, {L"solver_tim", L"=100"}}},
    {"the classic twelve values end the reading",
     {L"=MAX($B$5)", L"=COUNT($C$2)", L"={100, 100, 0.000001, 0.05, FALSE, FALSE, TRUE, 1, 1, 1, 0.0001, FALSE}",
      L"=$C$2<=10"},
     false, 0, {{L"solver_num", L"=0"}, {L"solver_eng", L"=1"}, {L"solver_tim", L"=100"}, {L"solver_scl", L"=1"}}},
    {"an unknown engine name makes a list without a name",
     {L"=MAX($B$5)", L"=COUNT($C$2)", L"={\"No Such Engine\", 100, 0.000001, 0.05, 1, FALSE, TRUE, 1, 1, 1, 0.0001, FALSE}"},
     false, 0, {{L"solver_tim", L"=2147483647"}, {L"solver_eng", L"=2"}}},
};

// Loads that fail change nothing: the model before, its names, stay.
const ReadCase kFailedReads[] = {
    {"a list shorter than its layout", {L"=MAX($B$5)", L"=COUNT($C$2)", L"={\"Standard GRG Nonlinear\", 100, 1000}"},
     false, 1, {}},
    {"a model list of 13 after the engine list",
     {L"=MAX($B$5)", L"=COUNT($C$2)", kGrgList, L"={1, FALSE, FALSE, FALSE, 5, 5, 1, FALSE, FALSE, FALSE, FALSE, FALSE, TRUE}"},
     false, 1, {}},
    {"a block that names no cells", {L"=MAX($B$5)", L"=COUNT(nowhere)"}, false, 1, {}},
    {"a merge with a short list", {L"=COUNT($C$2)", L"={\"Standard GRG Nonlinear\", 1}"}, true, 1, {}},
    {"a value-of target that is no number", {L"=$B$5=C1", L"=COUNT($C$2)"}, false, 1, {}},
};

class SavedRangeReader : public SaveLoad {
 protected:
  int32_t LoadCells(const ReadCase& c) {
    for (size_t k = 0; k < c.formulas.size(); ++k) {
      std::wstring text = c.formulas[k];
      // The first # ends the formula, so no formula in these tables may hold one itself, as an
      // error value would.
      const size_t hash = text.find(L'#');
      if (hash != std::wstring::npos) {
        // Column 10 is K, and the comment goes to the same row as its formula, where the reader
        // looks for it.
        Core().SetComment(static_cast<int>(k), 10, text.substr(hash + 1));
        text = text.substr(0, hash);
      }
      Core().SetFormula(static_cast<int>(k), 10, text);
    }
    // The area is fixed at 20 rows, which is the most a case can fill; the tests blank the same 20
    // rows before each case.
    Text area(L"$K$1:$K$20");
    return Load({{1, area}, {2, VBool(c.merge)}});
  }
};

TEST_F(SavedRangeReader, EachShapeReadsAsItsEntry) {
  for (const ReadCase& c : kReadCases) {
    SCOPED_TRACE(c.label);
    DefineProductMix();
    // Engine 2 is chosen first, so a row that expects solver_eng to be 1 shows that the list
    // itself switched the engine.
    ASSERT_EQ(OK({{5, V(2)}}), 0);
    // The merge row expects this 7 to remain: its list carries the cutoff flag as FALSE, and that
    // must not overwrite a stored cutoff.
    Name(L"solver_kiv", L"=7");
    // A case may be shorter than the one before it, and formulas left over in the lower rows would
    // be read as part of it.
    for (int row = 0; row < 20; ++row) Core().SetValue(row, 10, sheet::Value());
    EXPECT_EQ(LoadCells(c), c.result);
    for (const auto& [name, value] : c.names) EXPECT_EQ(NameText(name), value) << Narrow(name);
  }
}

TEST_F(SavedRangeReader, AFailedLoadLeavesTheModelAsItWas) {
  for (const ReadCase& c : kFailedReads) {
    SCOPED_TRACE(c.label);
    DefineProductMix();
    for (int row = 0; row < 20; ++row) Core().SetValue(row, 10, sheet::Value());
    // Taken after the model is defined and before the cells are loaded. The whole set of names is
    // compared later, so a load that changed something before it met the bad cell would fail here.
    const auto before = Names();
    EXPECT_EQ(LoadCells(c), 1);
    EXPECT_EQ(Names(), before);
  }
}

TEST_F(SaveLoad, MergingAppendsBlocksAndConstraints) {
  DefineProductMix();
  Text area(L"$H$1");
  ASSERT_EQ(Save({{1, area}}), 0);
  Text loadArea(L"$H$1:$H$6");
  ASSERT_EQ(Load({{1, loadArea}, {2, VBool(true)}}), 0);
  // The first block has no number, so the second one is solver_adj1, while constraints count from
  // 1 and the second is solver_lhs2.
  EXPECT_EQ(NameText(L"solver_adj1"), L"=Sheet1!$B$4:$D$4");
  EXPECT_EQ(NameText(L"solver_num"), L"=2");
  EXPECT_EQ(NameText(L"solver_lhs2"), L"=Sheet1!$E$8:$E$10");
  // By now the model has two blocks and two constraints, and all of them are saved under the name
  // Two.
  ASSERT_EQ(Save({{1, Text(L"$I$1")}, {2, V(2)}, {3, Text(L"Two")}}), 0);
  ASSERT_EQ(Load({{2, VBool(true)}, {3, V(2)}, {4, Text(L"two")}}), 0);
  // Merging those two blocks and two constraints into the same model doubles it: blocks up to
  // solver_adj3 and constraints up to number 4.
  EXPECT_EQ(NameText(L"solver_adj3"), L"=Sheet1!$B$4:$D$4");
  EXPECT_EQ(NameText(L"solver_num"), L"=4");
  EXPECT_EQ(NameText(L"solver_lhs4"), L"=Sheet1!$E$8:$E$10");
}

TEST_F(SaveLoad, MergingIntoASheetWithoutAModelLoadsTheModel) {
  DefineProductMix();
  ASSERT_EQ(Save({{1, Text(L"$H$1")}}), 0);
  ClearNames();
  // With no model on the sheet there is nothing to append to, so the merge must take over the
  // objective and number the constraint 1, like a plain load.
  ASSERT_EQ(Load({{1, Text(L"$H$1:$H$6")}, {2, VBool(true)}}), 0);
  EXPECT_EQ(NameText(L"solver_opt"), L"=Sheet1!$F$12");
  EXPECT_EQ(NameText(L"solver_lhs1"), L"=Sheet1!$E$8:$E$10");
  EXPECT_NEAR(SolveAndKeep(), 1425, 1e-6);
}

// A save and a load record nothing themselves, nor do the reset and option setters a load runs
// (the Save Model and Load Model dialogs record the calls).
TEST_F(SaveLoad, SavingAndLoadingRecordNothing) {
  DefineProductMix();
  ASSERT_EQ(OK({{5, V(1)}}), 0);
  // Counted after the engine is set, so whatever that call may have recorded is not charged to the
  // saves and loads.
  const size_t before = excel.Model().RecordedMacros().size();
  ASSERT_EQ(Save({{1, Text(L"$H$1")}}), 0);
  ASSERT_EQ(Load({{1, Text(L"$H$1:$H$6")}}), 0);
  ASSERT_EQ(Save({{1, Text(L"$I$1")}, {2, V(2)}, {3, Text(L"P")}}), 0);
  ASSERT_EQ(Load({{3, V(2)}, {4, Text(L"P")}}), 0);
  EXPECT_EQ(excel.Model().RecordedMacros().size(), before);
}

TEST_F(SaveLoad, LoadArgumentsRefused) {
  DefineProductMix();
  const auto before = Names();
  // In the classic form an absent area and an unreadable one both answer 1; a function-form load
  // without a usable name answers 3.
  EXPECT_EQ(Load({}), 1);
  EXPECT_EQ(Load({{1, Text(L"nowhere at all")}}), 1);
  EXPECT_EQ(Load({{1, Text(L"$H$1")}, {3, V(2)}}), 3);  // function form without a name, area given
  // The blanks at the ends of a name are removed, so a name of blanks alone counts as none.
  EXPECT_EQ(Load({{3, V(2)}, {4, Text(L"   ")}}), 3);
  EXPECT_EQ(Names(), before);
}

TEST_F(SaveLoad, FunctionFormulasOfTheModelOnEverySheetAreLoaded) {
  DefineProductMix();
  ASSERT_EQ(Set("SolvReset", 0, {}), 0);
  sheet::Sheet& other = excel.CoreSheet(L"Sheet2");
  // A block whose model name is empty belongs to the model named like its sheet; an option before
  // the engine formula applies to the engine it names.
  Core().SetFormula(0, 10, L"=ZymObj(Sheet1!$F$12, \"Max\",0, \"\", \" sheet1 \")");
  // Its model name is empty, so it belongs to a model called Sheet1, after the sheet it stands on.
  // That is the name the load below asks for.
  Core().SetFormula(1, 10, L"=ZymVar(Sheet1!$B$4:$D$4, \"\", \"\")");
  // The formulas on Sheet2 name their model in the last argument, in differing case. This option
  // comes before the engine formula and must still reach that engine, which the 42 in solver_tim
  // shows below.
  other.SetFormula(0, 0, L"=ZymOption(\"MaxTime\", 42, \"Sheet1\")");
  other.SetFormula(1, 0, L"=ZymCon(Sheet1!$E$8:$E$10, \"<=\", Sheet1!$F$8:$F$10, \"\", \"SHEET1\")");
  other.SetFormula(2, 0, L"=ZymCon(Sheet1!$B$4, \">=\", 10, \"\", \"Sheet1\")");
  other.SetFormula(3, 0, L"=ZymEngine(\"Standard LP/Quadratic\", \"Sheet1\")");
  // Belongs to another model, so it must not turn up as a second block; solver_adj1 is expected to
  // be absent.
  other.SetFormula(4, 0, L"=ZymVar(Sheet1!$A$1, \"\", \"another\")");
  ASSERT_EQ(Load({{3, V(2)}, {4, Text(L"Sheet1")}}), 0);
  EXPECT_EQ(NameText(L"solver_opt"), L"=Sheet1!$F$12");
  EXPECT_EQ(NameText(L"solver_adj"), L"=Sheet1!$B$4:$D$4");
  EXPECT_EQ(NameText(L"solver_adj1"), L"(none)");
  EXPECT_EQ(NameText(L"solver_num"), L"=2");
  EXPECT_EQ(NameText(L"solver_lhs1"), L"=Sheet1!$E$8:$E$10");  // the last sheet is searched first
  EXPECT_EQ(NameText(L"solver_rhs2"), L"=10");
  EXPECT_EQ(NameText(L"solver_eng"), L"=2");
  EXPECT_EQ(NameText(L"solver_tim"), L"=42");

  // An engine formula naming no engine of the list refuses the load before anything changes.
  other.SetFormula(3, 0, L"=ZymEngine(\"No Such Engine\", \"Sheet1\")");
  // Taken after the engine formula was spoiled and before the load, so the comparison shows that
  // the refusal came before any name was touched.
  const auto before = Names();
  EXPECT_EQ(Load({{3, V(2)}, {4, Text(L"Sheet1")}}), 1);
  EXPECT_EQ(Names(), before);
}

// The lists older versions wrote: a list without a name chooses its layout by its length, then a
// second list, a third list and a model list of eleven follow; a VAR cell of twelve.
TEST_F(SavedRangeReader, OlderOptionListsInTheirOrder) {
  // The lists are told apart by length, and in the rows of ten values the fifth one goes with the
  // engine: 1 with engine 2 and 2 with engine 3. In the second row, the 45 that ends the second
  // list is expected in solver_mni once the third list has been read.
  const ReadCase cases[] = {
      {"ten values of the LP engine, then the second, third and model lists",
       {L"=MAX($B$5)", L"=COUNT($C$2)", L"={100, 200, 0.000001, 0.05, 1, FALSE, TRUE, 1, 2, 2}",
        L"={TRUE, TRUE, 0, 0.000002, 0.00003}",
        L"={TRUE, 11, 12, TRUE, TRUE, FALSE, TRUE, FALSE, TRUE, FALSE, 0, 3, 21, 22, 23, 24, 99}",
        L"={TRUE, FALSE, 3, 5, 1, FALSE, FALSE, TRUE, FALSE, FALSE, 2}"},
       false, 0,
       {{L"solver_eng", L"=2"}, {L"solver_tim", L"=100"}, {L"solver_itr", L"=200"}, {L"solver_tol", L"=0.05"},
        {L"solver_scl", L"=1"}, {L"solver_drv", L"=2"},
        {L"solver_rep", L"=1"}, {L"solver_neg", L"=1"}, {L"solver_piv", L"=0.000002"}, {L"solver_red", L"=0.00003"},
        {L"solver_nod", L"=11"}, {L"solver_mip", L"=12"}, {L"solver_rlx", L"=1"}, {L"solver_pro", L"=1"},
        {L"solver_gct", L"=21"}, {L"solver_cgt", L"=24"}, {L"solver_lva", L"=1"}, {L"solver_ssz", L"=3"},
        {L"solver_rsd", L"=99"}, {L"solver_dua", L"=1"},
        {L"solver_rdp", L"=1"}, {L"solver_mod", L"=3"}, {L"solver_ism", L"=1"}, {L"solver_mda", L"=2"},
        {L"solver_int", L"=1"}}},
      {"ten values of the evolutionary engine keep the second list's last value for the third",
       {L"=MAX($B$5)", L"=COUNT($C$2)", L"={100, 200, 0.000001, 0.05, 2, FALSE, TRUE, 50, 0.2, TRUE}",
        L"={FALSE, TRUE, 0.001, 2, TRUE, 45}", L"={0, 11, 12, TRUE, 0, 0, 0, 0, FALSE, 0, 0, 7, 0, 0, 0, 0}"},
       false, 0,
       {{L"solver_eng", L"=3"}, {L"solver_mrt", L"=0.2"}, {L"solver_loc", L"=2"},
        {L"solver_fns", L"=1"}, {L"solver_nod", L"=11"}, {L"solver_mni", L"=45"}, {L"solver_ssz", L"=7"}}},
      {"a VAR cell of twelve values ends the reading",
       {L"=MAX($B$5)", L"=COUNT($C$2)", L"=VAR(100,100,0.000001,2,1,1,1,1,0.05,0,0.0001,1)", L"=$C$2<=10"}, false, 0,
       {{L"solver_num", L"=0"}, {L"solver_eng", L"=2"}, {L"solver_sho", L"=1"}, {L"solver_neg", L"=1"}}},
      {"thirteen values: the SOCP options", {L"=MAX($B$5)", L"=COUNT($C$2)",
       L"={100, 200, 0.00001, 0.00002, 0.9, FALSE, TRUE, 0.04, FALSE, 2, 3, TRUE, 0}"}, false, 0,
       {{L"solver_gap", L"=0.00001"}, {L"solver_ips", L"=0.9"}, {L"solver_ipd", L"=1"}, {L"solver_ipi", L"=3"}}},
      {"an empty first list is skipped", {L"=MAX($B$5)", L"={}", L"=COUNT($C$2)", L"=$C$2<=10"}, false, 0,
       {{L"solver_num", L"=1"}}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.label);
    // No engine is chosen here beforehand, unlike in EachShapeReadsAsItsEntry; the expected
    // solver_eng values come with the lists.
    DefineProductMix();
    for (int row = 0; row < 20; ++row) Core().SetValue(row, 10, sheet::Value());
    EXPECT_EQ(LoadCells(c), c.result);
    // Just the names listed in the row are checked, so a value that a row does not mention may
    // change without failing this test.
    for (const auto& [name, value] : c.names) EXPECT_EQ(NameText(name), value) << Narrow(name);
  }
}

}  // namespace
