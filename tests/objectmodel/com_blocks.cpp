// A program declares a model through the Variables and Functions collections and solves it:
//   max 3x + 2y  s.t.  x + y <= 4,  x + 3y <= 6,  x <= 3,  x, y >= 0   (optimum 11 at x = 3, y = 1)
// and bad input leaves the hidden names exactly as they were.
#include <map>

#include "om_fixture.h"

namespace omtest {
namespace {


constexpr double P = 1e30, M = -1e30;

class BlocksTest : public ObjectModelTest {
 protected:
  void SetUp() override {
    ObjectModelTest::SetUp();
    sheet::Sheet& s = excel.CoreSheet(L"Sheet1");
    s.SetFormula(1, 3, L"=3*B2+2*C2");
    s.SetFormula(3, 4, L"=B2+C2");
    s.SetFormula(4, 4, L"=B2+3*C2");
    s.SetFormula(5, 4, L"=B2");
    problem = Create(L"Ambrel32.Problem");
    ASSERT_TRUE(problem);
    ASSERT_EQ(Do(problem, L"Init", {Missing()}).hr, S_OK);
    variables = Get(problem, L"Variables").Object();
    functions = Get(problem, L"Functions").Object();
    ASSERT_TRUE(variables && functions);
  }
  void TearDown() override {
    variables.Release();
    functions.Release();
    problem.Release();
    ObjectModelTest::TearDown();
  }
  std::map<std::wstring, std::wstring> Names() {
    std::map<std::wstring, std::wstring> out;
    for (sheet::DefinedName* n : excel.Book().Names())
      if (n->name().rfind(L"solver_", 0) == 0) out[n->name()] = n->RefersToLocal();
    return out;
  }
  // The objective D2 and the rows E4 <= 4 and E5:E6 >= 2, added as a program adds them.
  void DeclareObjectiveAndTwoRows() {
  CComPtr<IDispatch> objective = Create(L"Ambrel32.Function");
  ASSERT_EQ(Do(objective, L"Init", {Var(L"Sheet1!$D$2")}).hr, S_OK);
  ASSERT_EQ(Put(objective, L"FunctionType", Var(4)).hr, S_OK);
  ASSERT_EQ(Do(functions, L"Add", {Var(objective.p)}).hr, S_OK);
  CComPtr<IDispatch> row1 = Block(L"Ambrel32.Function", L"Sheet1!$E$4", {M}, {4});
  CComPtr<IDispatch> row2 = Block(L"Ambrel32.Function", L"Sheet1!$E$5:$E$6", {2, 2}, {P, P});
  for (IDispatch* r : {row1.p, row2.p}) ASSERT_EQ(Do(functions, L"Add", {Var(r)}).hr, S_OK);
  }
  // A free block over `cells` with element bounds.
  CComPtr<IDispatch> Block(const wchar_t* progId, const wchar_t* cells, std::vector<double> lower,
                           std::vector<double> upper) {
    CComPtr<IDispatch> block = Create(progId);
    EXPECT_EQ(Do(block, L"Init", {Var(cells)}).hr, S_OK);
    CComPtr<IDispatch> lb = Get(block, L"LowerBound").Object(), ub = Get(block, L"UpperBound").Object();
    for (size_t i = 0; i < lower.size(); ++i) {
      EXPECT_EQ(Invoke(lb, L"Item", DISPATCH_PROPERTYPUT, {Var(static_cast<int>(i)), Var(lower[i])}).hr, S_OK);
      EXPECT_EQ(Invoke(ub, L"Item", DISPATCH_PROPERTYPUT, {Var(static_cast<int>(i)), Var(upper[i])}).hr, S_OK);
    }
    return block;
  }
  static int Int(const Call& c) {
    VARIANT v;
    VariantInit(&v);
    return SUCCEEDED(VariantChangeType(&v, const_cast<VARIANT*>(&c.value.v), 0, VT_I4)) ? v.lVal : -12345;
  }
  double Cell(int row, int column) { return excel.CoreSheet(L"Sheet1").GetValue(row, column).number(); }
  CComPtr<IDispatch> problem, variables, functions;
};


TEST_F(BlocksTest, ADeclaredModelSolvesToItsOptimum) {
  CComPtr<IDispatch> x = Block(L"Ambrel32.Variable", L"Sheet1!$B$2:$C$2", {0, 0}, {P, P});
  ASSERT_EQ(Int(Do(variables, L"Add", {Var(x.p)})), 0);
  EXPECT_EQ(Int(Get(variables, L"Count")), 1);
  EXPECT_EQ(NameText(L"Sheet1", L"solver_adj"), L"=Sheet1!$B$2:$C$2");
  EXPECT_EQ(NameText(L"Sheet1", L"solver_rel1"), L"=3");
  EXPECT_EQ(NameText(L"Sheet1", L"solver_rhs1"), L"=0");
  // Read-only once added: Init is refused, the bound buffers refuse writes.
  EXPECT_EQ(Do(x, L"Init", {Var(L"B2")}).description, L"Object is in Read-Only mode.");
  CComPtr<IDispatch> lb = Get(x, L"LowerBound").Object();
  EXPECT_EQ(Invoke(lb, L"Item", DISPATCH_PROPERTYPUT, {Var(0), Var(5.0)}).hr, DISP_E_EXCEPTION);

  CComPtr<IDispatch> objective = Create(L"Ambrel32.Function");
  ASSERT_EQ(Do(objective, L"Init", {Var(L"Sheet1!$D$2")}).hr, S_OK);
  ASSERT_EQ(Put(objective, L"FunctionType", Var(4)).hr, S_OK);
  ASSERT_EQ(Put(Get(problem, L"Solver").Object(), L"SolverType", Var(2)).hr, S_OK);  // maximise
  ASSERT_EQ(Do(functions, L"Add", {Var(objective.p)}).hr, S_OK);
  EXPECT_EQ(NameText(L"Sheet1", L"solver_opt"), L"=Sheet1!$D$2");
  EXPECT_EQ(NameText(L"Sheet1", L"solver_typ"), L"=1");

  excel.CoreSheet(L"Sheet1").SetValue(3, 5, sheet::Value::Num(4));
  excel.CoreSheet(L"Sheet1").SetValue(4, 5, sheet::Value::Num(6));
  excel.CoreSheet(L"Sheet1").SetValue(5, 5, sheet::Value::Num(3));
  CComPtr<IDispatch> rows = Block(L"Ambrel32.Function", L"Sheet1!$E$4:$E$6", {M, M, M}, {4, 6, 3});
  // Different upper bounds per row are no one constraint: refused, nothing written.
  const auto before = Names();
  const Call refused = Do(functions, L"Add", {Var(rows.p)});
  EXPECT_EQ(refused.description, L"Invalid values for upper or lower bounds.");
  EXPECT_EQ(Names(), before);
  CComPtr<IDispatch> row1 = Block(L"Ambrel32.Function", L"Sheet1!$E$4", {M}, {4});
  CComPtr<IDispatch> row2 = Block(L"Ambrel32.Function", L"Sheet1!$E$5", {M}, {6});
  CComPtr<IDispatch> row3 = Block(L"Ambrel32.Function", L"Sheet1!$E$6", {M}, {3});
  for (IDispatch* r : {row1.p, row2.p, row3.p}) ASSERT_EQ(Do(functions, L"Add", {Var(r)}).hr, S_OK);
  EXPECT_EQ(NameText(L"Sheet1", L"solver_num"), L"=4");

  CComPtr<IDispatch> solver = Get(problem, L"Solver").Object();
  ASSERT_EQ(Do(solver, L"Optimize").hr, S_OK);
  EXPECT_EQ(Int(Get(solver, L"OptimizeStatus")), 0);
  EXPECT_NEAR(Cell(1, 1), 3, 1e-9);
  EXPECT_NEAR(Cell(1, 2), 1, 1e-9);
  EXPECT_NEAR(Cell(1, 3), 11, 1e-9);
}

TEST_F(BlocksTest, BadBlocksAreRefusedBeforeAnythingIsWritten) {
  const auto before = Names();
  // Bounds (0, 1) on two cells, a bounded first element with a free second, two finite bounds.
  for (auto [lower, upper] : {std::pair{std::vector<double>{0, 1}, std::vector<double>{P, P}},
                              {std::vector<double>{M, 0}, std::vector<double>{P, P}},
                              {std::vector<double>{2, 2}, std::vector<double>{5, 5}}}) {
    CComPtr<IDispatch> v = Block(L"Ambrel32.Variable", L"Sheet1!$B$2:$C$2", lower, upper);
    EXPECT_EQ(Do(variables, L"Add", {Var(v.p)}).description, L"Invalid values for upper or lower bounds.");
    EXPECT_EQ(Names(), before);
    EXPECT_EQ(Int(Get(variables, L"Count")), 0);
  }
  // Another object of the system and no object at all.
  EXPECT_EQ(Do(variables, L"Add", {Var(problem.p)}).hr, DISP_E_EXCEPTION);
  EXPECT_EQ(Do(functions, L"Insert", {Var(0), Var(problem.p)}).hr, DISP_E_EXCEPTION);
  EXPECT_EQ(Do(variables, L"Insert", {Var(0), Var(static_cast<IDispatch*>(nullptr))}).hr, DISP_E_EXCEPTION);
  EXPECT_EQ(Names(), before);
  // Out-of-range positions.
  EXPECT_EQ(Get(variables, L"Item", {Var(0)}).description, L"Invalid Index Value");
  EXPECT_EQ(Get(functions, L"Item", {Var(-1)}).description, L"Invalid Index Value");
  EXPECT_EQ(Get(variables, L"Item", {Var(L"A1")}).description, L"Cannot find a variable.");
  // A free block: no problem, index -1, position 0.
  CComPtr<IDispatch> free = Create(L"Ambrel32.Variable");
  EXPECT_EQ(Get(free, L"Problem").description, L"Problem is not defined");
  EXPECT_EQ(Int(Get(free, L"Index")), -1);
  EXPECT_EQ(Int(Get(free, L"Position")), 0);
  EXPECT_EQ(Do(free, L"Init", {Var(3.0)}).hr, DISP_E_EXCEPTION);  // neither a range nor a text
}

TEST_F(BlocksTest, FunctionTypeAndObjectiveRules) {
  CComPtr<IDispatch> f = Create(L"Ambrel32.Function");
  EXPECT_EQ(Put(f, L"FunctionType", Var(16)).description, L"Not supported function type.");
  EXPECT_EQ(Put(f, L"FunctionType", Var(4)).hr, S_OK);
  EXPECT_EQ(Int(Get(f, L"FunctionType")), 4);
  ASSERT_EQ(Do(f, L"Init", {Var(L"Sheet1!$D$2:$D$3")}).hr, S_OK);
  EXPECT_EQ(Do(functions, L"Add", {Var(f.p)}).description, L"The Objective function must be of size 1");
  // A constraint wholly on variable cells is a bound of the variables.
  CComPtr<IDispatch> x = Block(L"Ambrel32.Variable", L"Sheet1!$B$2:$C$2", {M, M}, {P, P});
  ASSERT_EQ(Do(variables, L"Add", {Var(x.p)}).hr, S_OK);
  CComPtr<IDispatch> onVariables = Block(L"Ambrel32.Function", L"Sheet1!$B$2", {M}, {1});
  EXPECT_EQ(Do(functions, L"Add", {Var(onVariables.p)}).description,
            L"You cannot add bounds on the variables with a function. Use Upper and Lower bounds property of the "
            L"variables instead.");
}

// A block named through Name: the workbook gets a visible name for its cells, the block is found
// by it, and the model's hidden names do not change; a name the host refuses changes nothing.
// Clear then takes every block out of the model: the functions first, then the variables, and
// the hidden names hold no trace of the model.
TEST_F(BlocksTest, NamingABlockAndClearingTheCollections) {
  CComPtr<IDispatch> x = Block(L"Ambrel32.Variable", L"Sheet1!$B$2:$C$2", {0, 0}, {P, P});
  ASSERT_EQ(Do(variables, L"Add", {Var(x.p)}).hr, S_OK);
  DeclareObjectiveAndTwoRows();
  const auto declared = Names();
  ASSERT_EQ(declared.at(L"solver_num"), L"=3");

  EXPECT_EQ(Put(x, L"Name", Var(L"Plan")).hr, S_OK);
  EXPECT_STREQ(Get(x, L"Name").value.v.bstrVal, L"Plan");
  EXPECT_EQ(NameText(L"", L"Plan"), L"=Sheet1!$B$2:$C$2");
  EXPECT_EQ(Int(Get(Get(variables, L"Item", {Var(L"plan")}).Object(), L"Size")), 2);
  EXPECT_EQ(Names(), declared);
  for (const wchar_t* refused : {L"A1", L"1 bad", L""}) {
    const Call put = Put(x, L"Name", Var(refused));
    EXPECT_EQ(put.description, L"Invalid Name") << std::wstring(refused);
    EXPECT_STREQ(Get(x, L"Name").value.v.bstrVal, L"Plan");
    EXPECT_EQ(Names(), declared);
  }

  ASSERT_EQ(Do(functions, L"Clear").hr, S_OK);
  EXPECT_EQ(Int(Get(functions, L"Count")), 0);
  auto cleared = Names();
  EXPECT_EQ(cleared.count(L"solver_opt"), 0u);
  EXPECT_EQ(cleared.at(L"solver_num"), L"=1") << "the variables' own bound stays";
  EXPECT_EQ(cleared.at(L"solver_lhs1"), L"=Sheet1!$B$2:$C$2");
  EXPECT_EQ(cleared.count(L"solver_lhs2"), 0u);
  EXPECT_EQ(cleared.count(L"solver_lhs3"), 0u);
  EXPECT_EQ(Int(Get(variables, L"Count")), 1);

  ASSERT_EQ(Do(variables, L"Clear").hr, S_OK);
  EXPECT_EQ(Int(Get(variables, L"Count")), 0);
  cleared = Names();
  for (const wchar_t* gone : {L"solver_adj", L"solver_opt", L"solver_lhs1", L"solver_rel1", L"solver_rhs1"})
    EXPECT_EQ(cleared.count(gone), 0u) << std::wstring(gone);
  EXPECT_EQ(cleared.at(L"solver_num"), L"=0");
  // Clearing empty collections changes nothing.
  ASSERT_EQ(Do(functions, L"Clear").hr, S_OK);
  ASSERT_EQ(Do(variables, L"Clear").hr, S_OK);
  EXPECT_EQ(Names(), cleared);
}

// Clearing the variables first leaves a model the solve core cannot read; its constraints and
// objective are still blocks, so that clearing the functions then removes them from the names.
TEST_F(BlocksTest, ClearingTheVariablesFirstLeavesTheFunctionsRemovable) {
  CComPtr<IDispatch> x = Block(L"Ambrel32.Variable", L"Sheet1!$B$2:$C$2", {M, M}, {P, P});
  ASSERT_EQ(Do(variables, L"Add", {Var(x.p)}).hr, S_OK);
  DeclareObjectiveAndTwoRows();
  ASSERT_EQ(Names().at(L"solver_num"), L"=2");

  ASSERT_EQ(Do(variables, L"Clear").hr, S_OK);
  EXPECT_EQ(Int(Get(variables, L"Count")), 0);
  EXPECT_EQ(Int(Get(functions, L"Count")), 3) << "two constraints and the objective";
  EXPECT_EQ(Names().at(L"solver_num"), L"=2");

  ASSERT_EQ(Do(functions, L"Clear").hr, S_OK);
  EXPECT_EQ(Int(Get(functions, L"Count")), 0);
  const auto cleared = Names();
  for (const wchar_t* gone : {L"solver_adj", L"solver_opt", L"solver_lhs1", L"solver_rel1", L"solver_rhs1",
                              L"solver_lhs2", L"solver_rel2", L"solver_rhs2"})
    EXPECT_EQ(cleared.count(gone), 0u) << std::wstring(gone);
  EXPECT_EQ(cleared.at(L"solver_num"), L"=0");
}

}  // namespace
}  // namespace omtest
