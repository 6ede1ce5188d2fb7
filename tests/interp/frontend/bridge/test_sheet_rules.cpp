// What the interpreter takes from the sheets beside the cells: whether formulas on other sheets
// than the active one are followed (the model's "active sheet only"), and a sheet's transition
// formula evaluation, under which a text used as a number counts 0. The spreadsheet's own
// recalculation is the second method.
#include <cmath>

#include "bridge_fixture.h"
#include "interp/frontend/cell_node.h"
#include "interp/frontend/host_reader.h"
#include "interp/values/interpreter_context.h"
#include "sheet/value.h"
#include "solve/xl_value.h"

namespace bridgetest {
namespace {

// max D1 = A1 + Other!B1 + SUM(Other!B1:B2) over A1 <= 10, with Other!B1 = 3*A1 and
// Other!B2 = A1^2 computed on the sheet Other; A1 holds 1.
class ActiveSheetOnly : public BridgeTest {
 protected:
  void SetUp() override {
    BridgeTest::SetUp();
    sheet::Sheet& model = wb.sheet();
    sheet::Sheet& other = wb.AddSheet(L"Other");
    wb.Activate(model);
    ASSERT_TRUE(other.SetFormula(0, 1, L"=3*Model!A1"));
    ASSERT_TRUE(other.SetFormula(1, 1, L"=Model!A1^2"));
    wb.Number(L"A1", 1);
    wb.Formula(L"D1", L"=A1+Other!B1+SUM(Other!B1:B2)");
    Model(L"=Model!$D$1", L"=Model!$A$1", 1, 1);
    Constraint(1, L"=Model!$A$1", 1, L"=10");
  }
  // The objective and its derivative at A1 = 2 of the model built with the flag given.
  std::pair<double, double> ObjectiveAtTwo(int32_t activeOnly) {
    EXPECT_EQ(bridge->Build(Context(), nullptr, 1, 0, 0, 0, 0, activeOnly), 0) << bridge->FirstErrorCode();
    const double x = 2;
    double value = 0, gradient = 0;
    EXPECT_EQ(bridge->EvalObjectiveGradient(&x, &value, &gradient), 1);
    bridge->Free(Context(), nullptr);
    return {value, gradient};
  }
};

TEST_F(ActiveSheetOnly, FormulasOnOtherSheetsAreConstantsOnlyWhenAsked) {
  SetUpProblem();
  const std::vector<double> cells = CellRows({2});
  CellRows({1});  // the cells show A1 = 1 again
  // Followed: 2 + 6 + (6 + 4), the spreadsheet's value, with derivative 1 + 3 + 3 + 2*2.
  const auto [followed, slope] = ObjectiveAtTwo(0);
  EXPECT_DOUBLE_EQ(followed, 18);
  EXPECT_DOUBLE_EQ(followed, cells.back());
  EXPECT_DOUBLE_EQ(slope, 11);
  // On the active sheet only: Other!B1 and Other!B2 keep the values they show (3 and 1), read
  // both as a single cell and inside a block.
  const auto [active, activeSlope] = ObjectiveAtTwo(1);
  EXPECT_DOUBLE_EQ(active, 2 + 3 + 4);
  EXPECT_DOUBLE_EQ(activeSlope, 1);
}

// C1 (the variable, at most 5) and texts in A1:A2 on the sheet Model; max B1 = C1+2*A1 and rows
// whose formulas compare and join the texts. Row values through the interpreter equal those through
// the cells with the sheet's transition formula evaluation off and on.
class TransitionSheet : public BridgeTest {
 protected:
  void SetUp() override {
    BridgeTest::SetUp();
    sheet::Sheet& s = wb.sheet();
    ASSERT_TRUE(s.SetValue(0, 0, sheet::Value::Str(L"7")));
    ASSERT_TRUE(s.SetValue(1, 0, sheet::Value::Str(L"abc")));
    wb.Number(L"C1", 1);
    wb.Formula(L"B1", L"=C1+2*A1");
    wb.Formula(L"E1", L"=C1*(A2=0)+(A2>-1)");
    wb.Formula(L"E2", L"=C1+ISERROR(A2&1)+LEN(A2&\"x\")+2*ISERROR(CONCATENATE(A2,1))");
    wb.Formula(L"E3", L"=C1*(TRUE=1)-\"4\"");
    wb.Formula(L"E4", L"=C1+ABS(A1)+SUM(\"2\",1)");
    Model(L"=Model!$B$1", L"=Model!$C$1", 1, 2);
    Constraint(1, L"=Model!$C$1", 1, L"=5");
    Constraint(2, L"=Model!$E$1:$E$4", 1, L"=100");
  }
};

TEST_F(TransitionSheet, InterpreterRowsAreTheCellsWithAndWithoutTheSetting) {
  SetUpProblem();
  const int m = engine().Rows();
  ASSERT_EQ(m, 5) << "C1 <= 5 is a bound";
  // The cells' rows first: once a model is built the rows come from the interpreter.
  const std::vector<double> x = {5};
  std::vector<double> rowsOf[2];
  for (const bool transition : {false, true}) {
    wb.sheet().SetTransitionEvaluation(transition);
    rowsOf[transition] = CellRows(x);
  }
  for (const bool transition : {false, true}) {
    SCOPED_TRACE(transition ? "transition formula evaluation" : "ordinary sheet");
    wb.sheet().SetTransitionEvaluation(transition);
    const std::vector<double>& cells = rowsOf[transition];
    ASSERT_EQ(bridge->Build(Context(), nullptr, 1, 0, 0, 0, 0, 0), 0) << bridge->FirstErrorCode();
    std::vector<double> f(static_cast<size_t>(m), -99);
    ASSERT_EQ(bridge->EvalReal(x.data(), f.data()), 1);
    for (int i = 0; i < m; ++i) EXPECT_DOUBLE_EQ(f[static_cast<size_t>(i)], cells[static_cast<size_t>(i)]) << "row " << i;
    // By hand: the objective is 5 + 2*0 on such a sheet, 5 + 2*7 elsewhere; the rows E1:E4 are
    // 5*1+1, 5+1+4+2, 5*1-0, 5+0+1 there and 5*0+1, 5+0+4+0, 5*0-4, 5+7+3 elsewhere.
    const std::vector<double> byHand = transition ? std::vector<double>{6, 12, 5, 6, 5}
                                                  : std::vector<double>{1, 9, -4, 15, 19};
    for (int i = 0; i < m; ++i) EXPECT_DOUBLE_EQ(f[static_cast<size_t>(i)], byHand[static_cast<size_t>(i)]) << "row " << i;
    bridge->Free(Context(), nullptr);
  }
}

TEST_F(TransitionSheet, TheTextConverterAsksTheSheetOfTheCell) {
  wb.sheet().SetTransitionEvaluation(true);
  wb.AddSheet(L"Plain");
  wb.Activate(wb.sheet());
  interp::InterpreterContext context;
  interp::NodeTable nodes{&context};
  interp::HostWorkbookReader reader;
  reader.Bind(&context, &nodes);
  reader.SetApplication(Context()->application);
  interp::HostTextConverter converter;
  converter.reader = &reader;
  ExcelAnswer id;
  ASSERT_TRUE(id(xlSheetId));
  const uint8_t model = reader.SheetNumber(id.value().val.mref.idSheet);
  ExcelAnswer other;
  XlValuePtr text = NewXlText(L"Plain!A1"), a1 = NewXlBool(true);
  ASSERT_TRUE(other(xlfTextref | xlIntl, text.get(), a1.get()));
  ASSERT_EQ(other.type(), static_cast<uint32_t>(xltypeRef));
  const uint8_t plainNumber = reader.SheetNumber(other.value().val.mref.idSheet);
  ASSERT_NE(model, plainNumber);
  const interp::CellRef onModel{0, model, 1, 1}, onPlain{0, plainNumber, 1, 1}, elsewhere{1, model, 1, 1};
  interp::TypedValue out(&context);
  // The text 12 is 12, except on the sheet with the setting; the cell's book counts too.
  struct Case {
    const interp::CellRef* cell;
    double want;
  };
  for (const Case c : {Case{nullptr, 12}, Case{&onPlain, 12}, Case{&onModel, 0}, Case{&elsewhere, 12}}) {
    ASSERT_TRUE(converter.CoerceText(interp::kCoerceNumber, L"12", out, c.cell));
    EXPECT_EQ(out.real(), c.want);
    EXPECT_EQ(out.kind(), interp::kKindInteger);
  }
  // Any text, and any mode, is 0 there; elsewhere a text that is no number fails.
  EXPECT_TRUE(converter.CoerceText(interp::kCoerceDate, L"abc", out, &onModel));
  EXPECT_EQ(out.real(), 0);
  EXPECT_FALSE(converter.CoerceText(interp::kCoerceNumber, L"abc", out, &onPlain));
  EXPECT_TRUE(reader.IsTransitionEvalSheet(0, model));
  EXPECT_FALSE(reader.IsTransitionEvalSheet(0, plainNumber));
  EXPECT_FALSE(reader.IsTransitionEvalSheet(0, 200));
}

}  // namespace
}  // namespace bridgetest
