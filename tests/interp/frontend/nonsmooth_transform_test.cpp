// The nonsmooth transformation: which constructs are rewritten and what they add (variables keyed
// after the model's own, rows), and, on sampled points, that the added rows force every added
// variable to the value of the construct it replaces: the true values satisfy every row, while any
// other choice of the binaries, or a continuous added variable moved off its value, violates one.
// The cell's value after the rewrite is checked against the stand-in spreadsheet's recalculation.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "frontend_fixture.h"
#include "interp/frontend/nonsmooth_transform.h"

using namespace interp;

namespace frontend_test {
namespace {

struct VariableCell {
  std::wstring address;
  int32_t type;  // kVariableContinuous or kVariableBinary
};

class Transform : public FrontendFixture {
 protected:
  // Variables (continuous ones in [-10, 10], binaries in [0, 1]) and one formula in D1, parsed
  // with the transformation; the big-M rows are sized.
  bool Make(const std::vector<VariableCell>& cells, const std::wstring& formula, bool transform = true) {
    for (const VariableCell& v : cells) {
      Put(v.address, L"0");
      const bool binary = v.type == kVariableBinary;
      AddVariable(v.address, binary ? 0 : -10, binary ? 1 : 10);
      variables[variables.count()].type = v.type;
    }
    Put(L"D1", formula);
    AddFunction(At(L"D1"));
    own = variables.count();
    parser = std::make_unique<CellFormulaParser>(&context, &reader, &catalogue);
    parser->makeNonsmoothTransform = [this] {
      auto t = std::make_unique<BigMTransform>(&context);
      this->transform = t.get();
      return t;
    };
    const int32_t flags = kBridgeParserFlags | (transform ? kParserNonsmoothTransform : 0);
    if (!parser->PrepareModel(&functions, &variables, 0, flags) || !parser->ParseAll()) return false;
    evaluator = std::make_unique<FormulaEvaluator>(&context, parser.get(), &functions, &variables);
    return !transform || this->transform->SizeBigM(*evaluator);
  }
  int32_t Added() const { return variables.count() - own; }
  int32_t Rows() const { return static_cast<int32_t>(functions.functions.size()) - 1; }

  // Whether every added row holds at the full point x (the model's variables, then the added ones).
  bool Feasible(const std::vector<double>& x) {
    for (int32_t i = 1; i <= Rows(); ++i) {
      double g = 0;
      if (!evaluator->EvalReal(i, x, g)) return false;
      const int32_t kind = functions.functions[static_cast<size_t>(i)].kind;
      const double tol = 1e-10;  // below the indicator rows' tolerance
      if ((kind == kFunctionLessEqual && g > tol) || (kind == kFunctionGreaterEqual && g < -tol) ||
          (kind == kFunctionEqual && std::abs(g) > tol))
        return false;
    }
    return true;
  }

  // At the point of the model's own variables: the true added values are feasible and give the
  // spreadsheet's value of D1; every other binary choice, and every continuous added variable
  // moved by 0.5, is infeasible.
  void CheckExact(const std::vector<double>& own, const std::vector<double>& added, const std::string& where) {
    ASSERT_EQ(static_cast<int32_t>(added.size()), Added()) << where;
    std::vector<double> x = own;
    x.insert(x.end(), added.begin(), added.end());
    EXPECT_TRUE(Feasible(x)) << where << ": the construct's values violate a row";
    // The spreadsheet's value of the rewritten cell.
    for (size_t j = 0; j < own.size(); ++j) {
      const CellRef& c = variables[static_cast<int32_t>(j + 1)].cell;
      ASSERT_TRUE(Sheet().SetFormula(c.row - 1, c.column - 1, std::to_wstring(own[j])).ok);
      x[j] = Sheet().GetValue(c.row - 1, c.column - 1).number();
    }
    const TypedValue* cell = evaluator->EvaluateCell(0, x);
    ASSERT_NE(cell, nullptr) << where;
    const sheet::Value sheetValue = Sheet().GetValue(0, 3);
    const double expected = sheetValue.IsNumber() ? sheetValue.number() : (sheetValue.IsBoolean() && sheetValue.boolean() ? 1 : 0);
    EXPECT_NEAR(cell->real(), expected, 1e-9) << where << ": the rewritten cell";
    std::vector<int32_t> binaries, continuous;
    for (int32_t j = own.size() + 1; j <= variables.count(); ++j)
      (variables[j].type == kVariableBinary ? binaries : continuous).push_back(j - 1);
    const uint32_t choices = 1u << binaries.size();
    for (uint32_t mask = 0; mask < choices; ++mask) {
      std::vector<double> y = x;
      bool same = true;
      for (size_t k = 0; k < binaries.size(); ++k) {
        y[static_cast<size_t>(binaries[k])] = (mask >> k) & 1u;
        same = same && y[static_cast<size_t>(binaries[k])] == x[static_cast<size_t>(binaries[k])];
      }
      if (!same) {
        EXPECT_FALSE(Feasible(y)) << where << ": binary choice " << mask << " also feasible";
      }
      for (int32_t j : continuous)
        for (double delta : {-0.5, 0.5}) {
          std::vector<double> z = y;
          z[static_cast<size_t>(j)] += delta;
          EXPECT_FALSE(Feasible(z)) << where << ": added variable " << j + 1 << " moved by " << delta;
        }
    }
  }

  int32_t own = 0;
  BigMTransform* transform = nullptr;
};

// A formula, its variables and the true added values (in the order the variables are added) at
// a point of the model's own variables.
struct ExactCase {
  const char* name;
  std::vector<VariableCell> cells;
  std::wstring formula;
  int32_t addedVariables, addedRows;
  std::function<std::vector<double>(const std::vector<double>&)> added;
};

const std::vector<ExactCase>& ExactCases() {
  constexpr int32_t C = kVariableContinuous, B = kVariableBinary;
  auto max2 = [](double a, double b) { return std::max(a, b); };
  static const std::vector<ExactCase> cases = {
      {"abs", {{L"A1", C}}, L"=ABS(A1)", 2, 6,
       [](const std::vector<double>& x) { return std::vector<double>{x[0] >= 0 ? 1.0 : 0.0, std::abs(x[0])}; }},
      {"abs of a sum", {{L"A1", C}, {L"A2", C}}, L"=ABS(A1-2*A2)+1", 2, 6,
       [](const std::vector<double>& x) {
         const double d = x[0] - 2 * x[1];
         return std::vector<double>{d >= 0 ? 1.0 : 0.0, std::abs(d)};
       }},
      {"max of a range", {{L"A1", C}, {L"A2", C}, {L"A3", C}}, L"=MAX(A1:A3)", 4, 8,
       [max2](const std::vector<double>& x) {
         const double v1 = max2(x[0], x[1]);
         return std::vector<double>{v1, x[0] >= x[1] ? 1.0 : 0.0, max2(v1, x[2]), v1 >= x[2] ? 1.0 : 0.0};
       }},
      {"min of arguments", {{L"A1", C}, {L"A2", C}}, L"=MIN(A1,A2,3)", 4, 8,
       [](const std::vector<double>& x) {
         const double v1 = std::min(x[0], x[1]);
         return std::vector<double>{v1, x[0] <= x[1] ? 1.0 : 0.0, std::min(v1, 3.0), v1 <= 3 ? 1.0 : 0.0};
       }},
      {"if on a binary", {{L"A1", C}, {L"A2", C}, {L"B1", B}}, L"=IF(B1,A1,2*A2)", 1, 4,
       [](const std::vector<double>& x) { return std::vector<double>{x[2] != 0 ? x[0] : 2 * x[1]}; }},
      {"not", {{L"B1", B}}, L"=NOT(B1)", 1, 1,
       [](const std::vector<double>& x) { return std::vector<double>{1 - x[0]}; }},
      {"and of three", {{L"B1", B}, {L"B2", B}, {L"B3", B}}, L"=AND(B1,B2,B3)", 2, 6,
       [](const std::vector<double>& x) {
         const double s1 = x[0] * x[1];
         return std::vector<double>{s1, s1 * x[2]};
       }},
      {"or of two", {{L"B1", B}, {L"B2", B}}, L"=OR(B1,B2)", 1, 3,
       [](const std::vector<double>& x) { return std::vector<double>{x[0] + x[1] > 0 ? 1.0 : 0.0}; }},
      {"at least", {{L"A1", C}, {L"A2", C}}, L"=A1>=A2", 1, 2,
       [](const std::vector<double>& x) { return std::vector<double>{x[0] >= x[1] ? 1.0 : 0.0}; }},
      {"less than", {{L"A1", C}, {L"A2", C}}, L"=A1<A2", 1, 2,
       [](const std::vector<double>& x) { return std::vector<double>{x[0] < x[1] ? 1.0 : 0.0}; }},
      {"comparison times a variable", {{L"A1", C}, {L"A2", C}}, L"=(A1>1)*A2", 2, 6,
       [](const std::vector<double>& x) {
         const double q = x[0] > 1 ? 1.0 : 0.0;
         return std::vector<double>{q, q * x[1]};
       }},
      {"nested", {{L"A1", C}, {L"A2", C}}, L"=MAX(ABS(A1),A2)", 4, 10,
       [](const std::vector<double>& x) {
         const double s = std::abs(x[0]);
         return std::vector<double>{x[0] >= 0 ? 1.0 : 0.0, s, std::max(s, x[1]), s >= x[1] ? 1.0 : 0.0};
       }},
  };
  return cases;
}

class ExactRewrite : public Transform, public ::testing::WithParamInterface<ExactCase> {};

TEST_P(ExactRewrite, TheAddedRowsForceTheConstructsValue) {
  const ExactCase& c = GetParam();
  ASSERT_TRUE(Make(c.cells, c.formula)) << "error " << int(context.firstErrorCode);
  EXPECT_EQ(Added(), c.addedVariables);
  EXPECT_EQ(Rows(), c.addedRows);
  std::mt19937_64 random(35);
  std::uniform_real_distribution<double> uniform(-9.5, 9.5);
  for (int t = 0; t < 12; ++t) {
    std::vector<double> x;
    for (size_t j = 0; j < c.cells.size(); ++j)
      x.push_back(c.cells[j].type == kVariableBinary ? static_cast<double>((t >> j) & 1) : std::round(uniform(random) * 8) / 8 + 0.03 * (j + 1));
    CheckExact(x, c.added(x), std::string(c.name) + " point " + std::to_string(t));
  }
}

INSTANTIATE_TEST_SUITE_P(Constructs, ExactRewrite, ::testing::ValuesIn(ExactCases()),
                         [](const auto& info) {
                           std::string s = info.param.name;
                           for (char& ch : s)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return s;
                         });

TEST_F(Transform, AbsOfAVariableBecomesTheSecondNewVariableKeyedAfterTheModelsOwn) {
  // Ten variables: the new ones are keyed from 11 and shown from 10; q (binary) first, then s.
  std::vector<VariableCell> cells;
  for (int i = 1; i <= 10; ++i) cells.push_back({L"A" + std::to_wstring(i), kVariableContinuous});
  ASSERT_TRUE(Make(cells, L"=ABS(A1)"));
  CellNode* q = parser->nodes().Find(L"s0!var11");
  CellNode* s = parser->nodes().Find(L"s0!var12");
  ASSERT_TRUE(q && s);
  EXPECT_EQ(q->displayName(), L"s0_var10");
  EXPECT_EQ(variables[11].type, kVariableBinary);
  EXPECT_EQ(variables[12].type, kVariableContinuous);
  EXPECT_EQ(Instructions(functions.functions[0].leftRoot), (std::vector<int32_t>{kOpReference, s->id()}));
  ASSERT_EQ(transform->records().size(), 1u);
  EXPECT_EQ(transform->records()[0].construct, 7);
  EXPECT_EQ(transform->records()[0].row, 1);
  EXPECT_EQ(transform->records()[0].column, 4);
  // The added rows come after the model's own, each marked with its origin; s bounded by |A1|.
  for (int32_t i = 1; i <= Rows(); ++i) {
    EXPECT_TRUE(functions.functions[static_cast<size_t>(i)].generated);
    EXPECT_EQ(functions.functions[static_cast<size_t>(i)].origin.construct, 7);
  }
  EXPECT_EQ(variables[12].lower, -10);
  EXPECT_EQ(variables[12].upper, 10);
  // Every M is sized from the bounds: 2 max|g| + 1 with |g| at most 20 here (21 for the indicator
  // rows, whose g holds the tolerance and a (1 - q) term).
  for (int32_t i = 1; i <= Rows(); ++i) {
    const ProblemFunction& f = functions.functions[static_cast<size_t>(i)];
    if (f.hasBigM) {
      EXPECT_GT(f.bigM, 10);
      EXPECT_LE(f.bigM, 43.01);
    }
  }
}

struct UnchangedCase {
  std::vector<VariableCell> cells;
  std::wstring formula;
  int32_t records;  // transformation records kept all the same
};

class Unchanged : public Transform, public ::testing::WithParamInterface<UnchangedCase> {};

TEST_P(Unchanged, ConstructsThatDoNotQualifyCompileAsWritten) {
  const UnchangedCase& c = GetParam();
  ASSERT_TRUE(Make(c.cells, c.formula)) << "error " << int(context.firstErrorCode);
  EXPECT_EQ(Added(), 0);
  EXPECT_EQ(Rows(), 0);
  EXPECT_EQ(static_cast<int32_t>(transform->records().size()), c.records);
}

constexpr int32_t kC = kVariableContinuous, kB = kVariableBinary;
INSTANTIATE_TEST_SUITE_P(
    Cases, Unchanged,
    ::testing::Values(UnchangedCase{{{L"A1", kC}}, L"=ABS(5)+A1", 1},               // no variable operand
                      UnchangedCase{{{L"A1", kC}, {L"A2", kC}}, L"=IF(A3,A1,A2)", 1},  // a plain cell as condition
                      UnchangedCase{{{L"A1", kC}, {L"A2", kC}}, L"=IF(A1,A1,A2)", 1},  // a continuous condition
                      UnchangedCase{{{L"B1", kB}}, L"=AND(B1)", 1},                     // one argument
                      UnchangedCase{{{L"B1", kB}, {L"A1", kC}}, L"=OR(B1,A1)", 1},      // an operand not binary
                      UnchangedCase{{{L"A1", kC}, {L"A2", kC}}, L"=A1=A2", 0},          // = and <> never
                      UnchangedCase{{{L"A1", kC}, {L"A2", kC}}, L"=A1<>A2", 0},
                      UnchangedCase{{{L"A1", kC}}, L"=A1*2", 0},                        // no Boolean factor
                      UnchangedCase{{{L"A1", kC}}, L"=MAX(2,3)+A1", 1}));               // MAX of constants

TEST_F(Transform, MaxOfOneArgumentIsThatArgumentsCode) {
  ASSERT_TRUE(Make({{L"A1", kVariableContinuous}}, L"=MAX(A1)"));
  EXPECT_EQ(Added(), 0);
  EXPECT_EQ(Rows(), 0);
  const CellNode* a1 = parser->nodes().Find(L"s1!a1");
  ASSERT_NE(a1, nullptr);
  EXPECT_EQ(Instructions(functions.functions[0].leftRoot), (std::vector<int32_t>{kOpReference, a1->id()}));
}

class Comparison : public Transform, public ::testing::WithParamInterface<const wchar_t*> {};

TEST_P(Comparison, StrictAndNonStrictDifferOnlyAtEquality) {
  // Both give a binary and two indicator rows; at A1 = A2 only >= may be true.
  const std::wstring formula = GetParam();
  ASSERT_TRUE(Make({{L"A1", kVariableContinuous}, {L"A2", kVariableContinuous}}, formula));
  ASSERT_EQ(Added(), 1);
  ASSERT_EQ(Rows(), 2);
  const bool strict = formula == L"=A1>A2";
  EXPECT_EQ(Feasible({2, 2, 1}), !strict);
  EXPECT_EQ(Feasible({2, 2, 0}), strict);
  EXPECT_TRUE(Feasible({3, 2, 1}));
  EXPECT_FALSE(Feasible({3, 2, 0}));
}

INSTANTIATE_TEST_SUITE_P(Both, Comparison, ::testing::Values(L"=A1>=A2", L"=A1>A2"));

TEST_F(Transform, ACellCompiledAfterTheModelIsFinishedIsLeftAsWritten) {
  // A cell reached at run time: rows added then would never reach the function table.
  ASSERT_TRUE(Make({{L"A1", kVariableContinuous}}, L"=ABS(A1)"));
  const int32_t added = Added(), rows = Rows();
  Put(L"F1", L"=ABS(A1)+1");
  bool compiled = false;
  CellNode* late = parser->GetCellNode(At(L"F1"), nullptr, compiled);
  ASSERT_NE(late, nullptr);
  ASSERT_TRUE(parser->ParseCellAtRunTime(late, true));
  EXPECT_EQ(Added(), added);
  EXPECT_EQ(Rows(), rows);
  const std::vector<int32_t> code = Instructions(late);
  ASSERT_FALSE(code.empty());
  EXPECT_EQ(code[0], kOpReference);
  EXPECT_EQ(code[2], kOpCall);
}

TEST_F(Transform, WithoutTheFlagNothingIsRewritten) {
  ASSERT_TRUE(Make({{L"A1", kVariableContinuous}}, L"=ABS(A1)+MAX(A1,2)", false));
  EXPECT_EQ(Added(), 0);
  EXPECT_EQ(Rows(), 0);
  EXPECT_EQ(transform, nullptr);
}

TEST_F(Transform, RangeCellsWithoutNumbersAreSkippedAsMaxSkipsThem) {
  // A2 is empty and A3 holds a text: MAX over A1:A4 compares A1 and A4 only.
  Put(L"A3", L"x");
  ASSERT_TRUE(Make({{L"A1", kVariableContinuous}, {L"A4", kVariableContinuous}}, L"=MAX(A1:A4)"));
  EXPECT_EQ(Added(), 2);
  EXPECT_EQ(Rows(), 4);
  for (double a : {-3.0, 4.0}) {
    const double b = 1.5;
    CheckExact({a, b}, {std::max(a, b), a >= b ? 1.0 : 0.0}, "a = " + std::to_string(a));
  }
}

}  // namespace
}  // namespace frontend_test
