// The model of most callback tests, on the sheet "Model":
//   variables  solver_adj = B2:C2 (x0, x1), solver_adj1 = B3 (x2, blank at first)
//   objective  maximise D1 = B2 + 2*C2 + 3*B3
//   1  E2 = B2+C2      <=  10            (number)
//   2  E3 = B2-C2       =  F3 (0.5)      (range)
//   3  E4:E5 = 2*B2, 3*C2  >=  =2*$G$1   (formula, G1 = 1)
//   4  B3 integer      5  C2 binary      6  B2 <= 8 (a bound)
//   7  E6 = B2+C2+B3 <= 2 as a penalty (relation 9)
#pragma once

#include <gtest/gtest.h>

#include "solve_support/solve_workbook.h"

namespace solvetest {

class ModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(wb.engine().Loaded());
    wb.engine().SetPauseAnswer(-1);
    wb.Number(L"B2", 1);
    wb.Number(L"C2", 2);
    wb.Formula(L"D1", L"=B2+2*C2+3*B3");
    wb.Formula(L"E2", L"=B2+C2");
    wb.Formula(L"E3", L"=B2-C2");
    wb.Number(L"F3", 0.5);
    wb.Formula(L"E4", L"=2*B2");
    wb.Formula(L"E5", L"=3*C2");
    wb.Formula(L"E6", L"=B2+C2+B3");
    wb.Number(L"G1", 1);
    wb.Name(L"solver_adj", L"=Model!$B$2:$C$2");
    wb.Name(L"solver_adj1", L"=Model!$B$3");
    wb.Name(L"solver_opt", L"=Model!$D$1");
    wb.Name(L"solver_typ", L"=1");
    wb.Name(L"solver_num", L"=7");
    Constraint(1, L"=Model!$E$2", 1, L"=10");
    Constraint(2, L"=Model!$E$3", 2, L"=Model!$F$3");
    Constraint(3, L"=Model!$E$4:$E$5", 3, L"=2*Model!$G$1");
    Constraint(4, L"=Model!$B$3", 4, L"=0");
    Constraint(5, L"=Model!$C$2", 5, L"=0");
    Constraint(6, L"=Model!$B$2", 1, L"=8");
    Constraint(7, L"=Model!$E$6", 9, L"=2");
  }

 public:
  void Constraint(int n, const std::wstring& lhs, int relation, const std::wstring& rhs) {
    wb.Name(L"solver_lhs" + std::to_wstring(n), lhs);
    wb.Name(L"solver_rel" + std::to_wstring(n), L"=" + std::to_wstring(relation));
    wb.Name(L"solver_rhs" + std::to_wstring(n), rhs);
  }
  solvesupport::EngineHarness& engine() { return wb.engine(); }

 protected:
  SolveWorkbook wb;
};

}  // namespace solvetest
