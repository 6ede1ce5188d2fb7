// The evaluator's fixture: three decision variables in B1:B3 and one problem function per formula
// in column C, with the helpers the derivative checks use (values, central differences, points).
#pragma once
#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "frontend_fixture.h"

namespace frontend_test {

class Evaluator : public FrontendFixture {
 protected:
  // Variables B1:B3 and one function per formula, put in column C from row 1.
  void Model(const std::vector<std::wstring>& formulas, std::vector<double> start = {1.3, 0.7, -0.4}) {
    Variables(start);
    for (size_t i = 0; i < formulas.size(); ++i) {
      Put(L"C" + std::to_wstring(i + 1), formulas[i]);
      AddFunction(At(L"C" + std::to_wstring(i + 1)));
    }
    ASSERT_TRUE(Build()) << "error " << int(context.firstErrorCode);
  }
  // Decision variables B1, B2, ... holding start, each within [-10, 10].
  void Variables(const std::vector<double>& start) {
    for (size_t j = 0; j < start.size(); ++j) Put(L"B" + std::to_wstring(j + 1), std::to_wstring(start[j]));
    for (size_t j = 0; j < start.size(); ++j) AddVariable(L"B" + std::to_wstring(j + 1), -10, 10);
  }
  double Value(int32_t f, const std::vector<double>& x) {
    double v = 0;
    EXPECT_TRUE(evaluator->EvalReal(f, x, v));
    return v;
  }
  std::vector<double> CentralGradient(int32_t f, std::vector<double> x, double h = 1e-6) {
    std::vector<double> g(x.size());
    for (size_t j = 0; j < x.size(); ++j) {
      const double xj = x[j];
      x[j] = xj + h;
      const double up = Value(f, x);
      x[j] = xj - h;
      const double down = Value(f, x);
      x[j] = xj;
      g[j] = (up - down) / (2 * h);
    }
    return g;
  }
  std::vector<std::vector<double>> RandomPoints(int count, double low = -2, double high = 2) {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> u(low, high);
    std::vector<std::vector<double>> points;
    for (int i = 0; i < count; ++i) points.push_back({u(random), u(random) + 3, u(random)});
    return points;
  }
};

}  // namespace frontend_test
