// The model diagnosis: each row's dependence on each variable, the counts, the model class, the
// convexity of models whose curvature is known by hand, the record stored for the model check,
// the dependency enumeration and the ordinal-28 answers that the engines read.
#include "bridge_fixture.h"
#include "solve/interpreter_stores.h"

#include <cmath>
#include <cwchar>
#include <map>
#include <string>

namespace bridgetest {
namespace {

using SolveTestBufferFn = const void* (*)(int32_t);

class Diagnosis : public BridgeTest {
 protected:
  // Variables B2:C2 at (1, 2); the objective D1, the rows E2:E3 (relations and formulas given).
  void Define(const wchar_t* objective, int type, const wchar_t* row1, int relation1, const wchar_t* row2,
              int relation2) {
    wb.Number(L"B2", 1);
    wb.Number(L"C2", 2);
    wb.Formula(L"D1", objective);
    wb.Formula(L"E2", row1);
    wb.Formula(L"E3", row2);
    Model(L"=Model!$D$1", L"=Model!$B$2:$C$2", type, 2);
    Constraint(1, L"=Model!$E$2", relation1, L"=1");
    Constraint(2, L"=Model!$E$3", relation2, L"=5");
  }
  const DiagnosisRecord* Stored() {
    auto buffer = reinterpret_cast<SolveTestBufferFn>(GetProcAddress(engine().Module(), "SolveTest_Buffer"));
    return buffer ? static_cast<const DiagnosisRecord*>(buffer(1)) : nullptr;
  }
};

TEST_F(Diagnosis, ModelClassAndConvexityOfModelsOfKnownCurvature) {
  struct Case {
    const char* what;
    const wchar_t* objective;
    int type;  // 1 max, 2 min
    const wchar_t* row1;
    int relation1;
    int modelClass;
    int convexity;  // 1 convex, 2 proven non-convex, 3 not determined
  };
  const Case cases[] = {
      {"LP", L"=2*B2+3*C2", 1, L"=B2+C2", 1, 1, 1},
      {"convex QP, minimised", L"=B2^2+C2^2+B2", 2, L"=B2+C2", 3, 2, 1},
      {"convex QP, maximised", L"=B2^2+C2^2+B2", 1, L"=B2+C2", 3, 2, 2},
      {"concave QP, maximised", L"=0-(B2-1)^2-3*C2*C2", 1, L"=B2+C2", 3, 2, 1},
      {"indefinite QP", L"=B2*C2", 2, L"=B2+C2", 3, 2, 2},
      {"convex quadratic constraint <=", L"=B2+C2", 2, L"=B2^2+C2^2", 1, 3, 1},
      {"convex quadratic constraint >=", L"=B2+C2", 2, L"=B2^2+C2^2", 3, 3, 2},
      // Convex over any box: the curvature of EXP is positive wherever it is taken.
      {"smooth nonlinear", L"=EXP(B2)+C2", 2, L"=B2+C2", 1, 4, 1},
      {"smooth nonlinear, undecided", L"=EXP(B2)*C2", 2, L"=B2+C2", 1, 4, 3},
      {"nonsmooth", L"=ABS(B2)+C2", 2, L"=B2+C2", 1, 5, 0},
  };
  // The same whether derivatives run over dependency lists (sparse) or every variable.
  for (int sparse : {0, 1})
  for (const Case& c : cases) {
    SCOPED_TRACE(sparse ? "sparse" : "dense");
    Define(c.objective, c.type, c.row1, c.relation1, L"=2*B2", 1);
    SetUpProblem();
    ASSERT_EQ(Build(1, sparse), 0) << c.what;
    EXPECT_EQ(bridge->ModelInfo(37), 0) << c.what << ": no class before a diagnosis";
    ASSERT_EQ(bridge->Diagnose(Context(), nullptr, 1, 1, 0), 0) << c.what;
    const DiagnosisRecord* d = bridge->Diagnosis();
    ASSERT_NE(d, nullptr) << c.what;
    EXPECT_EQ(d->modelClass, c.modelClass) << c.what;
    EXPECT_EQ(d->convexity, c.convexity) << c.what;
    EXPECT_EQ(bridge->ModelInfo(37), c.modelClass) << c.what;
    const DiagnosisRecord* stored = Stored();
    ASSERT_NE(stored, nullptr) << c.what;
    EXPECT_EQ(reinterpret_cast<const int32_t*>(stored)[15], c.modelClass) << c.what << ": word 15 of the record";
    EXPECT_EQ(reinterpret_cast<const int32_t*>(stored)[17], c.convexity) << c.what << ": word 17 of the record";
    bridge->Free(Context(), nullptr);
    engine().End();
    setUp = false;
  }
}

// Functions of known curvature over given boxes: what the deep check proves never contradicts
// the Hessian eigenvalues that make_curvature_table.py sampled over the box (convex: none
// negative; concave: none positive; linear: all zero; neither: both signs), and it proves at least
// what it proved before the radius bound became sound (the convex and concave rows listed).
enum HandClass { kHandConvex, kHandConcave, kHandNeither };
struct KnownCurvature {
  const wchar_t* formula;  // over x and y
  double xLow, xHigh, yLow, yHigh;
  HandClass hand;
  double leastEigenvalue, largestEigenvalue;  // sampled over the box
};
const KnownCurvature kKnownCurvature[] = {
#include "curvature_table.inc"
};

std::wstring OverCells(std::wstring formula) {
  std::wstring out;
  for (wchar_t c : formula) out += c == L'x' ? L"B2" : c == L'y' ? L"C2" : std::wstring(1, c);
  return out;
}

TEST_F(Diagnosis, NoFunctionOfKnownCurvatureIsGivenAClassItsSampledHessiansContradict) {
  std::map<std::wstring, int32_t> proven;
  for (const KnownCurvature& k : kKnownCurvature) {
    SCOPED_TRACE(testing::Message() << k.formula);
    wb.Number(L"B2", 0.5 * (k.xLow + k.xHigh));
    wb.Number(L"C2", 0.5 * (k.yLow + k.yHigh));
    wb.Formula(L"D1", (L"=" + OverCells(k.formula)).c_str());
    Model(L"=Model!$D$1", L"=Model!$B$2:$C$2", 2, 4);
    const auto number = [](double v) { return L"=" + std::to_wstring(v); };
    Constraint(1, L"=Model!$B$2", 3, number(k.xLow));
    Constraint(2, L"=Model!$B$2", 1, number(k.xHigh));
    Constraint(3, L"=Model!$C$2", 3, number(k.yLow));
    Constraint(4, L"=Model!$C$2", 1, number(k.yHigh));
    SetUpProblem();
    ASSERT_EQ(Build(1, 0), 0);
    ASSERT_EQ(bridge->Diagnose(Context(), nullptr, 1, 1, 1), 0);
    const DiagnosisRecord* d = bridge->Diagnosis();
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->convexityCodes, nullptr);
    ASSERT_GE(d->objectiveRow, 0);
    const int32_t code = d->convexityCodes[d->objectiveRow];
    proven[k.formula] = code;
    const double tol = 1e-9 * (1 + std::fabs(k.leastEigenvalue) + std::fabs(k.largestEigenvalue));
    if (code == 4 || code == 5) {
      EXPECT_GE(k.leastEigenvalue, -tol) << "called convex";
    } else if (code == 1 || code == 2) {
      EXPECT_LE(k.largestEigenvalue, tol) << "called concave";
    } else if (code == 3) {
      EXPECT_TRUE(std::fabs(k.leastEigenvalue) <= tol && std::fabs(k.largestEigenvalue) <= tol) << "called linear";
    } else if (code == 6) {
      EXPECT_TRUE(k.leastEigenvalue < -tol && k.largestEigenvalue > tol) << "called indefinite";
    }
    bridge->Free(Context(), nullptr);
    engine().End();
    setUp = false;
  }
  // What the check proved before the radius bound became sound, measured on this table (it then
  // also called EXP(x)+y^4+x*y convex).
  const std::vector<std::wstring> convexBefore = {
      L"(x+2*y)^2+EXP(x)", L"(x-1)^2+3*(x+y)^2", L"0-LN(x)-LN(y)",     L"1/x+y^2",     L"EXP(x)+EXP(y)",
      L"EXP(x)+y^4+x^2+y^2", L"EXP(x+y)",        L"EXP(y)+x^4+x^2+y^2", L"x^2",         L"x^2+x*y+y^2",
      L"x^2+y^2",            L"x^4+y^4",         L"x^6+y^2",            L"y^2+3*y"};
  const std::vector<std::wstring> concaveBefore = {L"-(x^2+y^2)",   L"0-EXP(x)-y^2",    L"LN(x)+LN(y)",
                                                   L"LN(y)-x^4",    L"SQRT(x)+SQRT(y)", L"x*y-x^2-y^2"};
  for (const std::wstring& f : convexBefore) EXPECT_TRUE(proven[f] == 4 || proven[f] == 5) << "still convex: " << proven[f];
  for (const std::wstring& f : concaveBefore) EXPECT_TRUE(proven[f] == 1 || proven[f] == 2) << "still concave: " << proven[f];
}

// Over [0, 10]^2 the row B2 + C2 <= 1 leaves B2, C2 in [0, 1], where B2*C2 >= 5 cannot hold; over
// the first box B2*C2 reaches 100, so only the contraction proves it. The convexity then says
// nothing (there is no point to speak for).
TEST_F(Diagnosis, RowsThatContractTheBoxToNothingProveTheModelInfeasible) {
  for (const wchar_t* right : {L"=5", L"=0.5"}) {
    SCOPED_TRACE(testing::Message() << right);
    Define(L"=B2^2+EXP(C2)", 2, L"=B2+C2", 1, L"=B2*C2", 3);
    Constraint(2, L"=Model!$E$3", 3, right);
    wb.Name(L"solver_num", L"=4");
    Constraint(3, L"=Model!$B$2:$C$2", 1, L"=10");
    Constraint(4, L"=Model!$B$2:$C$2", 3, L"=0");
    SetUpProblem();
    ASSERT_EQ(Build(), 0);
    ASSERT_EQ(bridge->Diagnose(Context(), nullptr, 1, 1, 1), 0);
    const DiagnosisRecord* stored = Stored();
    ASSERT_NE(stored, nullptr);
    const bool infeasible = std::wstring(right) == L"=5";
    EXPECT_EQ(stored->provenInfeasible, infeasible ? 1 : 0);
    EXPECT_EQ(reinterpret_cast<const int32_t*>(stored)[kDiagnosisInfeasibleWord], stored->provenInfeasible);
    EXPECT_EQ(stored->convexity, infeasible ? 3 : 2) << "the >= row of a product is not convex";
    bridge->Free(Context(), nullptr);
    engine().End();
    setUp = false;
  }
}

// minimise D1 = B2^2 + C2^2 + B2 subject to E2 = B2 + C2 >= 1, E3 = 2*B2 <= 5 and B2 <= 8 (a
// bound). By hand: rows E2 (B2 1, C2 1), E3 (B2 1), objective (B2 2, C2 2).
TEST_F(Diagnosis, CountsOfAQuadraticModel) {
  Define(L"=B2^2+C2^2+B2", 2, L"=B2+C2", 3, L"=2*B2", 1);
  wb.Name(L"solver_num", L"=3");
  Constraint(3, L"=Model!$B$2", 1, L"=8");
  wb.Name(L"solver_mod", L"=2");
  SetUpProblem();
  ASSERT_EQ(Build(), 0);
  EXPECT_EQ(bridge->ModelInfo(39), 1) << "a model, no diagnosis, not sparse";
  ASSERT_EQ(bridge->Diagnose(Context(), nullptr, 1, 1, 0), 0);
  const DiagnosisRecord& d = *bridge->Diagnosis();
  const int32_t expected[] = {2, 3, 1, 0, 0, 2, 2, 1, 2, 3, 3, 2, 5, 3, 2, 2, 2, 1};
  const int32_t* words = reinterpret_cast<const int32_t*>(&d);
  for (int k = 0; k < 18; ++k) EXPECT_EQ(words[k], expected[k]) << "word " << k;
  EXPECT_EQ(d.beyondDesired, 0);
  ASSERT_NE(d.convexityCodes, nullptr);
  EXPECT_EQ(std::vector<int32_t>(d.convexityCodes, d.convexityCodes + 3), (std::vector<int32_t>{3, 3, 5}))
      << "linear, linear, strictly convex";
  // The engines' view of the same counts.
  const int32_t info[][2] = {{31, 0}, {32, 2}, {33, 2}, {34, 3}, {35, 3}, {36, 2}, {37, 2}, {39, 2}};
  for (const auto& [code, value] : info) EXPECT_EQ(bridge->ModelInfo(code), value) << "code " << code;
}

struct Noted {
  int function, variable, bit;
};
int32_t Note(SolveContext*, void* data, int32_t function, int32_t variable, int32_t bit, void* user) {
  auto* list = static_cast<std::vector<Noted>*>(data);
  list->push_back({function, variable, bit});
  return list->size() < static_cast<size_t>(reinterpret_cast<intptr_t>(user)) ? 1 : 0;
}

std::string Describe(const std::vector<Noted>& list) {
  std::string out;
  for (const Noted& n : list)
    out += "(" + std::to_string(n.function) + "," + std::to_string(n.variable) + "," + std::to_string(n.bit) + ")";
  return out;
}

TEST_F(Diagnosis, DependencyEnumerationCountsItsCalls) {
  Define(L"=B2^2+ABS(C2)", 2, L"=B2+C2", 3, L"=EXP(B2)", 1);
  SetUpProblem();
  ASSERT_EQ(Build(), 0);
  std::vector<Noted> seen;
  EXPECT_EQ(bridge->EnumerateDependencies(&seen, reinterpret_cast<void*>(&Note), reinterpret_cast<void*>(100), 0x100), 0)
      << "no diagnosis yet";
  ASSERT_EQ(bridge->Diagnose(Context(), nullptr, 0, 0, 0), 0);
  const auto same = [](const std::vector<Noted>& a, const std::vector<Noted>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i].function != b[i].function || a[i].variable != b[i].variable || a[i].bit != b[i].bit) return false;
    return true;
  };
  // Constraints only: E2 linear in both, E3 smooth in B2.
  EXPECT_EQ(bridge->EnumerateDependencies(&seen, reinterpret_cast<void*>(&Note), reinterpret_cast<void*>(100), 0), 3);
  EXPECT_TRUE(same(seen, {{0, 0, 1}, {0, 1, 1}, {1, 0, 4}})) << Describe(seen);
  // With the objective (quadratic in B2: bit 4, or 2 when asked; nonsmooth in C2: 8).
  seen.clear();
  EXPECT_EQ(bridge->EnumerateDependencies(&seen, reinterpret_cast<void*>(&Note), reinterpret_cast<void*>(100), 0x102), 5);
  EXPECT_TRUE(same(seen, {{0, 0, 1}, {0, 1, 1}, {1, 0, 4}, {2, 0, 2}, {2, 1, 8}})) << Describe(seen);
  // A callback that refuses its fourth call ends the enumeration with the three calls made.
  seen.clear();
  EXPECT_EQ(bridge->EnumerateDependencies(&seen, reinterpret_cast<void*>(&Note), reinterpret_cast<void*>(4), 0x100), 3);
  EXPECT_EQ(seen.size(), 4u);
}

TEST_F(Diagnosis, DetailsNameTheVariableAndTheCellBeyondTheDesiredType) {
  // Desired: linear. The objective is quadratic in B2 through the cell F1.
  Define(L"=F1+C2", 2, L"=B2+C2", 3, L"=2*B2", 1);
  wb.Formula(L"F1", L"=B2*B2");
  wb.Name(L"solver_mod", L"=1");
  SetUpProblem();
  ASSERT_EQ(Build(0), 0);
  ASSERT_EQ(bridge->Diagnose(Context(), nullptr, 1, 0, 1), 0);
  const DiagnosisRecord* stored = Stored();
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->beyondDesired, 1);
  ASSERT_EQ(stored->detailsPresent, 1);
  ASSERT_EQ(stored->rows, 3);
  EXPECT_EQ(std::vector<int32_t>(stored->detailCounts, stored->detailCounts + 3), (std::vector<int32_t>{0, 0, 1}));
  ASSERT_NE(stored->variableTexts, nullptr);
  EXPECT_EQ(std::wstring(stored->variableTexts[0]), L"[Book1]Model!$B$2");
  EXPECT_EQ(std::wstring(stored->formulaTexts[0]), L"[Book1]Model!$F$1");
  ASSERT_NE(stored->rowLabels, nullptr);
  EXPECT_EQ(std::wstring(stored->rowLabels[0]), L"Model!$E$2");
  EXPECT_EQ(std::wstring(stored->rowLabels[2]), L"") << "the objective row has no label";
  // The model check's text list: the cells the model reads (B2, C2, D1, E2, E3, F1).
  auto buffer = reinterpret_cast<SolveTestBufferFn>(GetProcAddress(engine().Module(), "SolveTest_Buffer"));
  const auto* list = static_cast<const InterpreterTextList*>(buffer(0));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->cells, 6);
  EXPECT_EQ(list->count, 0);
}

}  // namespace
}  // namespace bridgetest
