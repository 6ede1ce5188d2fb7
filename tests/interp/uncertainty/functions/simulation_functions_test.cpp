// The simulation-family functions through the function library, with every family admitted: draws
// against scipy (moments and a Kolmogorov-Smirnov statistic at scipy's points), the draw protocol
// and its property rows, the compatibility parameterisations against the member they alias (one
// pre-drawn uniform), per-trial results, the registration of the dependency scan, statistics
// against numpy, and the model and worksheet-data functions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "interp/functions/core/function_library.h"
#include "interp/uncertainty/distribution_sampler.h"
#include "interp/uncertainty/uncertainty_model.h"
#include "interp/values/dependency_classes.h"
#include "interp/values/error_codes.h"
#include "interp/values/linearity_tape.h"
#include "interp/values/trial_vector.h"

namespace {

using namespace interp;

constexpr double kNaNValue = std::numeric_limits<double>::quiet_NaN();

// Texts as numbers: a decimal number, else none.
class Converter : public TextConverter {
 public:
  // Accepts a text only if the number uses all of it: "12.5" gives 12.5, while "12x" is refused by
  // the length check. An empty text, a word or a number out of range makes stod throw, which is
  // caught and also refused. A refusal leaves out unwritten.
  bool CoerceText(int32_t, std::wstring_view text, TypedValue& out, const CellRef*) override {
    try {
      size_t used = 0;
      const double x = std::stod(std::wstring(text), &used);
      if (used != text.size()) return false;
      out.SetReal(x);
      return true;
    } catch (...) {
      return false;
    }
  }
  bool IsTransitionEvalSheet(uint8_t, uint8_t) override { return false; }
};

// Wires a function library to a model of four call sites and a seeded sampler. The helpers build
// argument values and call functions by name. The library and context hold plain pointers to the
// fixture's members, so these must live as long as the calls do.
class SimulationFunctions : public ::testing::Test {
 protected:
  SimulationFunctions() {
    // Mode 4 gives ordinary values. The tests of the linearity pass switch to 15 and those of the
    // structure pass to 16, before they make their variables.
    context.mode = 4;
    context.textConverter = &converter;
    library.conventionsMask =
        kConventionOwnSimulationNames | kConventionRiskNames | kConventionGenNames | kConventionCbNames;
    library.uncertainty = &model;
    // The fixed seed makes the statistical comparisons repeatable; without it a draw could cross
    // its limit on an occasional run.
    sampler.Reset(20261215, Mrg32k3a, 0);
    library.sampler = &sampler;
    // The entry numbers are the call sites that the tests pass to Call. The index is built once
    // all four are added.
    for (int32_t i = 1; i <= 4; ++i) model.AddEntry(i, nullptr);
    model.functionCount = 4;
    EXPECT_TRUE(model.BuildIndex());
  }

  // Each value has its own allocation, so the references handed out stay valid while the vector
  // grows. Everything made in a test lives until the test ends.
  TypedValue& Make() {
    values.push_back(std::make_unique<TypedValue>(&context));
    return *values.back();
  }
  TypedValue& Num(double x) { return Make().SetReal(x); }
  TypedValue& Text(const wchar_t* s) { return Make().SetString(s); }
  TypedValue& Err(int32_t n) { return Make().SetError(n); }
  TypedValue& Omitted() { return Make().SetScalar(kKindOmitted, 0); }
  // Fills a range row by row, so cells must hold at least rows * columns numbers. With reference
  // set, the range also carries a cell address, which zymvar and zymcorrmatrix tell apart from a
  // range of bare values.
  TypedValue& Grid(int32_t rows, int32_t columns, std::vector<double> cells, bool reference = false) {
    TypedValue& v = Make();
    EXPECT_TRUE(v.ResizeRange(rows, columns));
    for (int32_t r = 0; r < rows; ++r)
      for (int32_t c = 0; c < columns; ++c) v.Element(r, c).SetReal(cells[static_cast<size_t>(r * columns + c)]);
    if (reference) v.SetCellReference(CellRange{0, 1, 1, 1, rows, static_cast<int16_t>(columns)});
    return v;
  }
  TypedValue& Trials(std::vector<double> v) {
    TypedValue& t = Make();
    EXPECT_TRUE(t.ChangeKind(kKindTrialVector));
    TrialVector& p = t.PayloadAs<TrialVector>();
    EXPECT_TRUE(p.Resize(static_cast<int32_t>(v.size()), &context));
    // Trial vectors are addressed from 1, so v[0] becomes the value of trial 1.
    for (size_t i = 0; i < v.size(); ++i) p.at(static_cast<int32_t>(i) + 1) = v[i];
    return t;
  }
  // The kind of the result follows the context's mode at the time of the call: a dependency value
  // in mode 16. The mode must therefore be set first.
  TypedValue& Variable() {
    context.derivativeLength = 2;
    TypedValue& x = Make();
    EXPECT_TRUE(x.SetVariable(1, 1.0, 0, 10));
    return x;
  }

  // The call of a name on the arguments at call site `site`; the result is kept.
  TypedValue& Call(const wchar_t* name, std::initializer_list<const TypedValue*> args, int32_t site = 1) {
    FunctionInfo info;
    EXPECT_TRUE(library.Lookup(name, info)) << std::string(name, name + wcslen(name));
    std::vector<const TypedValue*> list(args);
    TypedValue& result = Make();
    // The site picks the model entry the call belongs to, which holds its recorded bounds, name,
    // seed and pre-drawn uniforms.
    library.CallWithTrials(info.id, static_cast<int16_t>(list.size()), list.data(), site, result);
    return result;
  }
  // The same with a pre-drawn uniform u for call site 1 (one trial buffered).
  TypedValue& CallWithU(double u, const wchar_t* name, std::initializer_list<const TypedValue*> args) {
    // With a one-trial table in place the call at site 1 takes its uniform from slot 1 of the
    // buffer. Releasing the table afterwards returns later calls to the sampler. Property rows
    // passed as arguments are built before this function starts, so they are evaluated without the
    // buffer.
    EXPECT_TRUE(model.AllocateTrialTables(1));
    model.GetTrialBuffer(1)[1] = u;
    TypedValue& result = Call(name, args, 1);
    model.AllocateTrialTables(0);
    return result;
  }
  // Invalid parameters also arrive here as a Real, namely NaN, so callers can test for it; an
  // error value fails the kind check.
  double U(double u, const wchar_t* name, std::initializer_list<const TypedValue*> args) {
    const TypedValue& r = CallWithU(u, name, args);
    EXPECT_EQ(r.kind(), kKindReal) << std::string(name, name + wcslen(name));
    return r.real();
  }
  // Any other kind gives an empty list, so a comparison with expected values fails instead of
  // reading a payload that is not there.
  static std::vector<double> TrialValues(const TypedValue& v) {
    std::vector<double> out;
    if (v.kind() != kKindTrialVector) return out;
    const TrialVector& t = v.PayloadAs<TrialVector>();
    for (int32_t i = 1; i <= t.count(); ++i) out.push_back(t.at(i));
    return out;
  }
  // An error value keeps its code in the real field, so both the kind and the encoded number must
  // match.
  static bool IsError(const TypedValue& v, int32_t n) { return v.kind() == kKindError && v.real() == ErrorValueReal(n); }
  // Reads blank-separated numbers up to the first text that is not one; an empty string gives an
  // empty list.
  static std::vector<double> Numbers(const std::string& s) {
    std::istringstream in(s);
    std::vector<double> out;
    double x;
    while (in >> x) out.push_back(x);
    return out;
  }

  // The order matters: the library takes the context's address when it is constructed, and the
  // values, declared last, are destroyed first while the context they were made with still exists.
  InterpreterContext context;
  Converter converter;
  FunctionLibrary library{&context};
  UncertaintyModel model;
  DistributionSampler sampler;
  std::vector<std::unique_ptr<TypedValue>> values;
};

// Splits a tab-separated file into rows, skipping blank lines and # comments. A file that cannot
// be opened gives no rows, which the callers catch by requiring a minimum count. An empty last
// field is dropped by getline, so a row must end in a filled one.
std::vector<std::vector<std::string>> ReadTable(const std::string& file) {
  std::ifstream in(std::string(SIMULATION_FUNCTION_DATA) + "/" + file);
  std::vector<std::vector<std::string>> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::stringstream s(line);
    std::string f;
    while (std::getline(s, f, '\t')) fields.push_back(f);
    rows.push_back(fields);
  }
  return rows;
}

// Widens byte by byte, which is correct for the ASCII function names in the tables.
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// Each distribution call of the table draws 4000 trial values in one call: their mean lies within
// 5 standard errors of scipy's, and the empirical distribution stays within the 0.1% critical
// Kolmogorov-Smirnov distance of scipy's at each point.
TEST_F(SimulationFunctions, DrawsFollowScipy) {
  const auto rows = ReadTable("function_draws.tsv");
  ASSERT_GE(rows.size(), 50u);
  constexpr int32_t n = 4000;
  // The columns are name, parameters, mean, standard deviation, points, and the distribution
  // function at those points.
  for (const auto& row : rows) {
    SCOPED_TRACE(row[0] + "(" + row[1] + ")");
    const std::wstring name = Wide(row[0]);
    std::vector<const TypedValue*> args;
    for (double a : Numbers(row[1])) args.push_back(&Num(a));
    FunctionInfo info;
    ASSERT_TRUE(library.Lookup(name, info));
    // Set only around this call: a positive count makes the function return a vector of draws, and
    // the reset lets the last call of the loop give a single value.
    context.trialCount = n;
    TypedValue& result = Make();
    library.CallFunction(info.id, static_cast<int16_t>(args.size()), args.data(), 1, result);
    context.trialCount = 0;
    std::vector<double> draws = TrialValues(result);
    ASSERT_EQ(draws.size(), static_cast<size_t>(n));
    const double mean = std::stod(row[2]), sd = std::stod(row[3]);
    // Heavy-tailed distributions may have no finite mean or deviation, so for them only the
    // distribution function is compared. With 4000 draws the allowance on the mean is about 0.079
    // standard deviations.
    if (std::isfinite(mean) && std::isfinite(sd)) {
      double sum = 0;
      for (double x : draws) sum += x;
      EXPECT_NEAR(sum / n, mean, 5 * sd / std::sqrt(n));
    }
    std::sort(draws.begin(), draws.end());
    const auto points = Numbers(row[4]), cdf = Numbers(row[5]);
    ASSERT_EQ(points.size(), cdf.size());
    for (size_t i = 0; i < points.size(); ++i) {
      // Moves the point up slightly so that draws equal to a discrete value count as at or below
      // it even if the table's decimals round low. The point 5 becomes 5 + 5e-9.
      const double at = points[i] + 1e-9 * std::max(1.0, std::fabs(points[i]));
      // The upper bound's position is the number of draws at or below the point, which requires
      // the sorted draws. The allowance of 1.95 / sqrt(4000) is about 0.031.
      const double empirical = static_cast<double>(std::upper_bound(draws.begin(), draws.end(), at) - draws.begin()) / n;
      EXPECT_NEAR(empirical, cdf[i], 1.95 / std::sqrt(n)) << "at " << points[i];
    }
    // Outside a simulation the same call gives one Real.
    TypedValue& one = Make();
    library.CallFunction(info.id, static_cast<int16_t>(args.size()), args.data(), 1, one);
    EXPECT_EQ(one.kind(), kKindReal);
  }
}

// The compatibility spellings against the member they alias, and each member against its
// textbook inversion, all from the same pre-drawn uniform.
TEST_F(SimulationFunctions, CompatibilityParameterisationsMatchTheirMember) {
  const double e = std::exp(1.0);
  for (double u : {0.1, 0.5, 0.83}) {
    SCOPED_TRACE(u);
    const double normal = U(u, L"zymnormal", {&Num(10), &Num(2)});
    EXPECT_EQ(U(u, L"risknormal", {&Num(10), &Num(2)}), normal);
    EXPECT_EQ(U(u, L"gen_normal", {&Num(10), &Num(2)}), normal);
    EXPECT_EQ(U(u, L"cb.normal", {&Num(10), &Num(2)}), normal);
    EXPECT_EQ(U(u, L"cbnormal", {&Num(10), &Num(2)}), normal);
    const double exponential = U(u, L"zymexponential", {&Num(2)});
    // Accepts either inversion, since u and 1 - u are equally good uniforms: for u = 0.1 and mean
    // 2 the draw may be 4.605 or 0.211.
    EXPECT_NEAR(std::min(std::fabs(exponential + 2 * std::log(u)), std::fabs(exponential + 2 * std::log1p(-u))), 0,
                1e-12);
    EXPECT_EQ(U(u, L"gen_exponential", {&Num(2)}), exponential);
    // Here the parameter is a rate, so 0.5 stands for the mean 2 of the other spelling. The
    // reciprocal is exact, which allows an equality check; cb.poisson below works the same way.
    EXPECT_EQ(U(u, L"cb.exponential", {&Num(0.5)}), exponential);
    EXPECT_EQ(U(u, L"gen_poisson", {&Num(2)}), U(u, L"zympoisson", {&Num(2)}));
    EXPECT_EQ(U(u, L"cb.poisson", {&Num(0.5)}), U(u, L"zympoisson", {&Num(2)}));
    // The two parameters come in the opposite order.
    EXPECT_EQ(U(u, L"cb.pareto", {&Num(2), &Num(3)}), U(u, L"zympareto", {&Num(3), &Num(2)}));
    // The third argument scales the draw. Without it, as in the next check, the result is the
    // plain beta draw.
    EXPECT_NEAR(U(u, L"cb.beta", {&Num(2), &Num(3), &Num(100)}), 100 * U(u, L"zymbeta", {&Num(2), &Num(3)}), 1e-9);
    EXPECT_NEAR(U(u, L"cb.beta", {&Num(2), &Num(3)}), U(u, L"zymbeta", {&Num(2), &Num(3)}), 1e-15);
    EXPECT_NEAR(U(u, L"cb.beta2", {&Num(10), &Num(20), &Num(2), &Num(3)}),
                10 + 10 * U(u, L"zymbeta", {&Num(2), &Num(3)}), 1e-9);
    // The first argument is a location added to the draw, and the other two are swapped against
    // zymgamma. cb.weibull below follows the same pattern.
    EXPECT_NEAR(U(u, L"cb.gamma", {&Num(5), &Num(1.5), &Num(2.5)}), 5 + U(u, L"zymgamma", {&Num(2.5), &Num(1.5)}),
                1e-12);
    EXPECT_NEAR(U(u, L"cb.weibull", {&Num(1), &Num(3), &Num(2)}), 1 + U(u, L"zymweibull", {&Num(2), &Num(3)}), 1e-12);
    EXPECT_EQ(U(u, L"gen_weibull", {&Num(2), &Num(3)}), U(u, L"zymweibull", {&Num(2), &Num(3)}));
    // cb.lognormal2 takes the parameters of the logarithm, 1 and 0.5, where zymlognormal takes
    // their exponentials.
    EXPECT_NEAR(U(u, L"cb.lognormal2", {&Num(1), &Num(0.5)}),
                U(u, L"zymlognormal", {&Num(e), &Num(std::exp(0.5))}), 1e-12);
    EXPECT_EQ(U(u, L"cb.lognormal", {&Num(10), &Num(3)}), U(u, L"gen_lognormal", {&Num(10), &Num(3)}));
    // The first argument is a share of the population: 0.25 * 41 = 10.25, which counts as 10
    // members.
    EXPECT_EQ(U(u, L"cb.hypergeometric", {&Num(0.25), &Num(10), &Num(41)}),
              U(u, L"zymhypergeo", {&Num(10), &Num(10), &Num(41)}));
    EXPECT_EQ(U(u, L"cb.hypergeometric2", {&Num(7), &Num(5), &Num(20)}),
              U(u, L"zymhypergeo", {&Num(5), &Num(7), &Num(20)}));
    // Counts lose their fraction, so 3.7 trials become 3 and, in the binomial checks below, 10.9
    // become 10. The cb. spellings also put the probability first.
    EXPECT_EQ(U(u, L"cb.negbinomial", {&Num(0.4), &Num(3.7)}), U(u, L"zymnegbinomial", {&Num(3), &Num(0.4)}));
    EXPECT_EQ(U(u, L"cb.binomial", {&Num(0.5), &Num(10.9)}), U(u, L"zymbinomial", {&Num(10), &Num(0.5)}));
    EXPECT_EQ(U(u, L"gen_binomial", {&Num(10.9), &Num(0.5)}), U(u, L"zymbinomial", {&Num(10), &Num(0.5)}));
    EXPECT_EQ(U(u, L"cb.yesno", {&Num(0.3)}), U(u, L"zymbernoulli", {&Num(0.3)}));
    EXPECT_NEAR(U(u, L"cb.studentt", {&Num(5), &Num(2), &Num(10)}), 5 + 2 * U(u, L"zymstudent", {&Num(10)}), 1e-12);
    EXPECT_EQ(U(u, L"cb.betapert", {&Num(0), &Num(5), &Num(10)}), U(u, L"zympert", {&Num(0), &Num(5), &Num(10)}));
    // A PERT draw is a scaled beta: both shapes are 1 + 4 * 5 / 10 = 3 for a most likely value in
    // the middle of 0 to 10.
    EXPECT_NEAR(U(u, L"zympert", {&Num(0), &Num(5), &Num(10)}),
                U(u, L"zymbetagen", {&Num(3), &Num(3), &Num(0), &Num(10)}), 1e-12);
    EXPECT_EQ(U(u, L"cb.extremevalue", {&Num(1), &Num(2)}), U(u, L"zymmaxextreme", {&Num(1), &Num(2)}));
    EXPECT_EQ(U(u, L"riskextvalue", {&Num(1), &Num(2)}), U(u, L"zymmaxextreme", {&Num(1), &Num(2)}));
    EXPECT_EQ(U(u, L"cb.extremevalue2", {&Num(1), &Num(2)}), U(u, L"zymminextreme", {&Num(1), &Num(2)}));
    EXPECT_EQ(U(u, L"gen_triang", {&Num(0), &Num(3), &Num(10)}), U(u, L"zymtriangular", {&Num(0), &Num(3), &Num(10)}));
    EXPECT_EQ(U(u, L"cb.triangular", {&Num(0), &Num(3), &Num(10)}),
              U(u, L"zymtriangular", {&Num(0), &Num(3), &Num(10)}));
    EXPECT_EQ(U(u, L"gen_unit_uniform", {}), u);
    EXPECT_NEAR(U(u, L"gen_uniform", {&Num(2), &Num(5)}), 2 + 3 * u, 1e-12);
    EXPECT_NEAR(U(u, L"zymuniform", {&Num(2), &Num(5)}), 2 + 3 * u, 1e-12);
    EXPECT_NEAR(U(u, L"cb.uniform", {&Num(2), &Num(5)}), 2 + 3 * u, 1e-12);
    EXPECT_EQ(U(u, L"gen_integer", {&Num(1), &Num(6)}), IntegerBetween(1, 6, u));
    EXPECT_EQ(U(u, L"cb.discreteuniform", {&Num(1), &Num(6)}), IntegerBetween(1, 6, u));
    // A shift moves the draw; the location of the Cauchy and Laplace members comes from one.
    TypedValue& shift = Call(L"zymshift", {&Num(5)});
    EXPECT_NEAR(U(u, L"zymnormal", {&Num(10), &Num(2), &shift}), normal + 5, 1e-12);
    // The textbook Cauchy inversion, with the shift row's 5 as its centre: u = 0.5 gives 5.
    EXPECT_NEAR(U(u, L"zymcauchy", {&Num(1), &shift}), 5 + std::tan(M_PI * (u - 0.5)), 1e-9);
  }
}

TEST_F(SimulationFunctions, DrawProtocolEdgeCases) {
  // Two identical calls at one site must differ, because each takes a new uniform from the
  // sampler.
  TypedValue& first = Call(L"zymnormal", {&Num(100), &Num(15)});
  TypedValue& second = Call(L"zymnormal", {&Num(100), &Num(15)});
  ASSERT_EQ(first.kind(), kKindReal);
  EXPECT_NE(first.real(), second.real());
  // Invalid parameters are NaN, not error values.
  const std::vector<std::pair<const wchar_t*, std::vector<double>>> nan = {
      {L"zymnormal", {100, 0}}, {L"zymexponential", {0}}, {L"zympert", {0, 0, 10}}, {L"zympert", {0, 10, 10}},
      {L"zymbetasubj", {0, 3, 3, 10}}, {L"zymbetasubj", {0, 3, 0, 10}}, {L"zymbetasubj", {5, 5, 6, 5}},
      {L"gen_normal", {10, 0}}, {L"gen_integer", {3, 3}}, {L"cb.betapert", {1, 1, 5}}};
  // The lists differ in length, so the calls go through CallFunction with a vector. The kind is
  // checked as well, since an error value would also be a refusal but not the promised one.
  for (const auto& [name, parameters] : nan) {
    std::vector<const TypedValue*> args;
    for (double p : parameters) args.push_back(&Num(p));
    TypedValue& r = Make();
    FunctionInfo info;
    ASSERT_TRUE(library.Lookup(name, info));
    library.CallFunction(info.id, static_cast<int16_t>(args.size()), args.data(), 1, r);
    EXPECT_EQ(r.kind(), kKindReal);
    EXPECT_TRUE(std::isnan(r.real())) << std::string(name, name + wcslen(name));
  }
  // Truncation: draws inside the bounds, recorded on the entry; reversed bounds refuse the row.
  TypedValue& truncate = Call(L"zymtruncate", {&Num(90), &Num(110)});
  for (int i = 0; i < 50; ++i) {
    const TypedValue& r = Call(L"zymnormal", {&Num(100), &Num(15), &truncate});
    ASSERT_EQ(r.kind(), kKindReal);
    EXPECT_GE(r.real(), 90);
    EXPECT_LE(r.real(), 110);
  }
  // The row's bounds are stored on the entry of call site 1, the default site of Call.
  EXPECT_EQ(model.GetEntry(1)->bounds[0], 90);
  EXPECT_EQ(model.GetEntry(1)->bounds[1], 110);
  // Making a row with its bounds reversed succeeds, with the usual three columns. The refusal
  // comes when a distribution reads it.
  TypedValue& reversed = Call(L"zymtruncate", {&Num(110), &Num(90)});
  EXPECT_EQ(reversed.Columns(), 3);
  EXPECT_TRUE(IsError(Call(L"zymnormal", {&Num(100), &Num(15), &reversed}), kSheetErrorNum));
  // The first offending parameter decides; a refused row comes before the parameters.
  EXPECT_TRUE(IsError(Call(L"zymnormal", {&Text(L"a"), &Num(15)}), kSheetErrorNum));
  // An error value among the parameters is passed on as it is, while a text gives #NUM!. With both
  // present the earlier position wins, as the next check shows.
  EXPECT_TRUE(IsError(Call(L"zymnormal", {&Err(kSheetErrorDiv0), &Num(15)}), kSheetErrorDiv0));
  EXPECT_TRUE(IsError(Call(L"zymnormal", {&Text(L"a"), &Err(kSheetErrorDiv0)}), kSheetErrorNum));
  EXPECT_TRUE(IsError(Call(L"zymnormal", {&Err(kSheetErrorDiv0), &Num(15), &reversed}), kSheetErrorNum));
  EXPECT_TRUE(IsError(Call(L"zymnormal", {&Grid(1, 2, {1, 2}), &Num(15)}), kSheetErrorNum));
  // Fewer arguments than shape parameters.
  EXPECT_TRUE(IsError(Call(L"zymnormal", {&Num(100)}), kSheetErrorNum));
  EXPECT_TRUE(IsError(Call(L"zymtriangular", {&Num(0), &Num(1)}), kSheetErrorNum));
  EXPECT_TRUE(IsError(Call(L"zymcumul", {&Num(0), &Num(10)}), kSheetErrorNum));
  // A plain number, a text or an error among the property positions is passed over.
  EXPECT_EQ(Call(L"zymnormal", {&Num(100), &Num(15), &Num(3), &Text(L"x")}).kind(), kKindReal);
  // A range whose element 1 is not an integer refuses.
  EXPECT_TRUE(IsError(Call(L"zymnormal", {&Num(100), &Num(15), &Grid(1, 2, {8.5, 1})}), kSheetErrorNum));
  // Uniform members: bounds inside the range narrow it; outside it they do nothing.
  EXPECT_NEAR(U(0.5, L"zymuniform", {&Num(0), &Num(10), &Call(L"zymtruncate", {&Num(2), &Num(5)})}), 3.5, 1e-12);
  // Bounds of 20 to 30 miss the interval 0 to 10, so the midpoint 5 is unchanged; the bounds 2 to
  // 5 above moved it to 3.5.
  EXPECT_NEAR(U(0.5, L"zymuniform", {&Num(0), &Num(10), &Call(L"zymtruncate", {&Num(20), &Num(30)})}), 5, 1e-12);
  // The ends of the uniform reach both ends of the integer range: 1 + 10 = 11 at u = 0 and 6 + 10
  // = 16 just below u = 1.
  EXPECT_EQ(U(0, L"zymintuniform", {&Num(1), &Num(6), &Call(L"zymshift", {&Num(10)})}), 11);
  EXPECT_EQ(U(0.9999, L"zymintuniform", {&Num(1), &Num(6), &Call(L"zymshift", {&Num(10)})}), 16);
  EXPECT_TRUE(std::isnan(U(0.5, L"zymuniform", {&Num(5), &Num(5)})));
  // Tables: values {3, 1, 2} weigh 0.2, 0.5, 0.3, walked in ascending order of value.
  TypedValue& values = Grid(3, 1, {3, 1, 2});
  TypedValue& weights = Grid(3, 1, {0.2, 0.5, 0.3});
  // In ascending order the cumulative weights are 0.5 for value 1, 0.8 for value 2 and 1 for value
  // 3, so the uniforms 0.1, 0.6 and 0.9 pick 1, 2 and 3.
  EXPECT_EQ(U(0.1, L"zymdiscrete", {&values, &weights}), 1);
  EXPECT_EQ(U(0.6, L"zymdiscrete", {&values, &weights}), 2);
  EXPECT_EQ(U(0.9, L"zymdiscrete", {&values, &weights}), 3);
  // Three values against two weights: tables that must pair up but differ in length give #N/A.
  EXPECT_TRUE(IsError(Call(L"zymdiscrete", {&values, &Grid(2, 1, {0.5, 0.5})}), kSheetErrorNA));
  // The middle of the sorted values 5, 7, 9 is 7. Taken in the given order the middle would be 5,
  // so this also proves the sort.
  EXPECT_EQ(U(0.5, L"zymdisuniform", {&Grid(1, 3, {9, 5, 7})}), 7);
  EXPECT_TRUE(IsError(Call(L"zymdisuniform", {&Text(L"a")}), kSheetErrorValue));
  // General: min as a one-cell range reads its cell; as a text it refuses.
  TypedValue& points = Grid(1, 1, {5});
  TypedValue& densities = Grid(1, 1, {1});
  const double general = U(0.5, L"zymgeneral", {&Grid(1, 1, {0}), &Num(10), &points, &densities});
  EXPECT_EQ(general, U(0.5, L"zymgeneral", {&Num(0), &Num(10), &points, &densities}));
  EXPECT_TRUE(IsError(Call(L"zymgeneral", {&Text(L"0"), &Num(10), &points, &densities}), kSheetErrorNum));
  EXPECT_TRUE(IsError(Call(L"zymgeneral", {&Err(kSheetErrorRef), &Num(10), &points, &densities}), kSheetErrorRef));
  // The table reaches 0.2 at 2 and 0.8 at 5, so a uniform of 0.5 must land between those two
  // points.
  const double cumulative = U(0.5, L"zymcumul", {&Num(0), &Num(10), &Grid(1, 2, {2, 5}), &Grid(1, 2, {0.2, 0.8})});
  EXPECT_GE(cumulative, 2);
  EXPECT_LE(cumulative, 5);
  // Two equal bins over 0 to 10 make a flat distribution, so a quarter of the probability ends at
  // 2.5.
  const double histogram = U(0.25, L"zymhistogram", {&Num(0), &Num(10), &Grid(1, 2, {1, 1})});
  EXPECT_NEAR(histogram, 2.5, 1e-9);
  // Tables the samplers refuse give NaN; tables without a number give the flattener's error.
  const std::vector<std::pair<const wchar_t*, std::vector<const TypedValue*>>> refused = {
      {L"zymcumul", {&Num(0), &Num(10), &Grid(1, 2, {5, 2}), &Grid(1, 2, {0.2, 0.8})}},
      {L"zymcumul", {&Num(10), &Num(0), &Grid(1, 2, {2, 5}), &Grid(1, 2, {0.2, 0.8})}},
      {L"zymhistogram", {&Num(0), &Num(10), &Grid(1, 2, {1, -1})}},
      {L"zymdiscrete", {&Grid(1, 2, {1, 2}), &Grid(1, 2, {0.5, -0.5})}},
      {L"zymgeneral", {&Num(10), &Num(0), &points, &densities}}};
  // Descending points, reversed limits and negative weights are parameter faults of the sampler,
  // so the result is a Real NaN and not an error value.
  for (const auto& [name, args] : refused) {
    FunctionInfo info;
    ASSERT_TRUE(library.Lookup(name, info));
    TypedValue& r = Make();
    library.CallFunction(info.id, static_cast<int16_t>(args.size()), args.data(), 1, r);
    EXPECT_EQ(r.kind(), kKindReal) << std::string(name, name + wcslen(name));
    EXPECT_TRUE(std::isnan(r.real())) << std::string(name, name + wcslen(name));
  }
  TypedValue& words = Make();
  ASSERT_TRUE(words.ResizeRange(1, 2));
  words.Element(0, 0).SetString(L"a");
  words.Element(0, 1).SetString(L"b");
  EXPECT_TRUE(IsError(Call(L"zymdiscrete", {&words, &words}), kSheetErrorDiv0));
  // One list without a number is an empty table, which the sampler refuses.
  EXPECT_TRUE(std::isnan(Call(L"zymdisuniform", {&words}).real()));
  // The covariance matrix is symmetric but has determinant 1 - 4 = -3, so it is not positive
  // definite.
  EXPECT_TRUE(IsError(Call(L"gen_mvnormal", {&Grid(1, 2, {0, 0}), &Grid(2, 2, {1, 2, 2, 1})}), kSheetErrorValue));
  // gen_ tables and vectors.
  EXPECT_NEAR(U(0.5, L"gen_cumulative", {&Grid(1, 2, {0, 1}), &Grid(1, 2, {10, 20})}), 15, 1e-6);
  EXPECT_TRUE(IsError(Call(L"gen_cumulative", {&Grid(1, 2, {0, 1}), &Grid(1, 3, {10, 20, 30})}), kSheetErrorNA));
  // The gen_ tables put probabilities before values, the reverse of zymdiscrete, but the walk is
  // still in ascending order of value: 1 has weight 0.5 and comes first.
  EXPECT_EQ(U(0.1, L"gen_discrete", {&Grid(1, 3, {0.2, 0.5, 0.3}), &Grid(1, 3, {3, 1, 2})}), 1);
  EXPECT_TRUE(IsError(Call(L"gen_mvnormal", {&Grid(1, 3, {0, 0, 0}), &Grid(2, 2, {1, 0, 0, 1})}), kSheetErrorValue));
  TypedValue& mv = Call(L"gen_mvnormal", {&Grid(1, 2, {0, 10}), &Grid(2, 2, {1, 0, 0, 1})});
  ASSERT_EQ(mv.kind(), kKindRange);
  EXPECT_EQ(mv.Columns(), 2);
  EXPECT_TRUE(IsError(Call(L"gen_myerson", {&Num(1), &Num(2), &Num(3), &Grid(1, 1, {0})}), kSheetErrorNum));
  // Resampling picks whole rows, so a range of one row can only return that row. The column of
  // three below returns one of its cells.
  TypedValue& row = Call(L"gen_resample", {&Grid(1, 2, {4, 6})});
  ASSERT_EQ(row.kind(), kKindRange);
  EXPECT_EQ(row.Element(0, 0).real(), 4);
  EXPECT_EQ(row.Element(0, 1).real(), 6);
  TypedValue& picked = Call(L"gen_resample", {&Grid(3, 1, {1, 2, 3})});
  ASSERT_EQ(picked.kind(), kKindRange);
  EXPECT_TRUE(picked.Element(0, 0).real() >= 1 && picked.Element(0, 0).real() <= 3);
  TypedValue& shuffled = Call(L"gen_shuffle", {&Grid(2, 2, {1, 2, 3, 4})});
  ASSERT_EQ(shuffled.Rows(), 2);
  // The order is random, so the cells are sorted to show that the shuffle keeps each value exactly
  // once and the 2 x 2 shape.
  std::vector<double> cells;
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) cells.push_back(shuffled.Element(r, c).real());
  std::sort(cells.begin(), cells.end());
  EXPECT_EQ(cells, (std::vector<double>{1, 2, 3, 4}));
  EXPECT_TRUE(IsError(Call(L"gen_shuffle", {&Num(3)}), kSheetErrorValue));
  // cb.: name position, bounds positions, the scale of cb.beta, bounds of the unscaled variable.
  EXPECT_EQ(Call(L"cb.normal", {&Num(10), &Num(2), &Omitted(), &Omitted(), &Text(L"name")}).kind(), kKindReal);
  // Positions three and four are the bounds and the fifth is the name, where a range is refused
  // even though the other arguments are valid.
  EXPECT_TRUE(IsError(Call(L"cb.normal", {&Num(10), &Num(2), &Num(5), &Num(15), &Grid(1, 1, {1})}), kSheetErrorNum));
  EXPECT_TRUE(IsError(Call(L"cb.normal", {&Text(L"a"), &Num(2)}), kSheetErrorNum));
  EXPECT_TRUE(IsError(Call(L"cb.normal", {&Err(kSheetErrorNA), &Text(L"a")}), kSheetErrorNA));
  // An omitted scale position reads as 0 and so scales the draw to 0, unlike leaving the argument
  // out altogether.
  EXPECT_EQ(U(0.5, L"cb.beta", {&Num(2), &Num(3), &Omitted(), &Num(0.2)}), 0);
  // The bounds apply before the scale of 100. A beta variable lies between 0 and 1, so nothing is
  // left between 20 and 80 and the result is NaN.
  EXPECT_TRUE(std::isnan(U(0.5, L"cb.beta", {&Num(2), &Num(3), &Num(100), &Num(20), &Num(80)})));
  for (int i = 0; i < 20; ++i) {
    // Here the bounds hold for the finished draw, after location 5 and scale 2 are applied.
    const double t = Call(L"cb.studentt", {&Num(5), &Num(2), &Num(10), &Num(3), &Num(7)}).real();
    EXPECT_TRUE(t >= 3 && t <= 7) << t;
  }
  EXPECT_NEAR(U(0.5, L"cb.uniform", {&Num(0), &Num(10), &Num(2), &Num(8)}), 5, 1e-12);
  // The lower bound is cut to the interval, leaving 0 to 8 with midpoint 4. Bounds entirely
  // outside give NaN in the next check, where zymuniform ignored them.
  EXPECT_NEAR(U(0.5, L"cb.uniform", {&Num(0), &Num(10), &Num(-5), &Num(8)}), 4, 1e-12);
  EXPECT_TRUE(std::isnan(U(0.5, L"cb.uniform", {&Num(0), &Num(10), &Num(-5), &Num(-2)})));
  EXPECT_TRUE(std::isnan(U(0.5, L"cb.custom", {&Omitted()})));
  // Each row of the table is a value and its weight, so uniforms on either side of 0.5 pick 1 and
  // 2.
  EXPECT_EQ(U(0.1, L"cb.custom", {&Grid(2, 2, {1, 0.5, 2, 0.5})}), 1);
  EXPECT_EQ(U(0.9, L"cb.custom", {&Grid(2, 2, {1, 0.5, 2, 0.5})}), 2);
}

// With three trials a call gives three draws, and a per-trial parameter gives value k to trial k;
// a per-trial argument shorter than the trials is refused (error 42) before it is read.
TEST_F(SimulationFunctions, PerTrialParametersAndResults) {
  context.trialCount = 3;
  ASSERT_TRUE(model.AllocateTrialTables(3));
  // A uniform of 0.5 in every trial gives the median, which for a normal is its mean, so the
  // results show directly which parameter value each trial used.
  for (int k = 1; k <= 3; ++k) model.GetTrialBuffer(1)[k] = 0.5;
  TypedValue& means = Trials({0, 100, 200});
  EXPECT_EQ(TrialValues(Call(L"zymnormal", {&means, &Num(1)})), (std::vector<double>{0, 100, 200}));
  EXPECT_EQ(TrialValues(Call(L"gen_normal", {&means, &Num(1)})), (std::vector<double>{0, 100, 200}));
  EXPECT_EQ(TrialValues(Call(L"cb.normal", {&means, &Num(1)})), (std::vector<double>{0, 100, 200}));
  // Releases the fixed uniforms; otherwise the next call would repeat 0.5 and its draws would be
  // equal.
  model.AllocateTrialTables(0);
  const auto draws = TrialValues(Call(L"zymnormal", {&Num(100), &Num(15)}));
  ASSERT_EQ(draws.size(), 3u);
  EXPECT_NE(draws[0], draws[1]);
  TypedValue& shorter = Trials({1, 2});
  for (const wchar_t* name : {L"zymnormal", L"gen_normal", L"cb.normal"}) {
    // Clears the code left by the previous name, which would otherwise satisfy the check below for
    // this one.
    ResetFirstError(&context);
    EXPECT_TRUE(IsError(Call(name, {&shorter, &Num(1)}), kSheetErrorNum));
    EXPECT_EQ(context.firstErrorCode, kInterpUnsupportedVector);
  }
  // zymsip walks a 2 x 2 range row by row, then from its first cell again.
  context.trialCount = 5;
  EXPECT_EQ(TrialValues(Call(L"zymsip", {&Grid(2, 2, {1, 2, 3, 4})})), (std::vector<double>{1, 2, 3, 4, 1}));
  context.trialCount = 0;
}

TEST_F(SimulationFunctions, RegistrationDuringTheDependencyScan) {
  context.mode = 16;
  // A decision variable's dependency value (made before the trials are set up).
  TypedValue& x = Variable();
  ASSERT_EQ(x.kind(), kKindDependency);
  context.trialCount = 3;
  // Turns the distribution calls into registrations on the model. It is switched on after x is
  // made, and the checks from here on build on the entries of earlier ones.
  library.dependencyPass = true;
  // Codes and classes; nothing is checked or drawn.
  const struct {
    const wchar_t* name;
    int32_t code, entryClass;
  } cases[] = {{L"zymminextreme", 33, 4}, {L"riskextvalue", 32, 4}, {L"zymnormal", 36, 4},
               {L"gen_normal", 36, 2},    {L"cb.normal", 36, 3},    {L"cb.lognormal2", 31, 3},
               {L"gen_unit_uniform", 51, 2}};
  // The text argument would be an error in a draw; getting a dependency value shows that
  // parameters are not checked during the scan. Every case reuses site 2, so each call must
  // overwrite the code and class of the one before.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name, c.name + wcslen(c.name)));
    const bool noArguments = c.code == 51;
    TypedValue& r = noArguments ? Call(c.name, {}, 2) : Call(c.name, {&Text(L"a"), &Num(1)}, 2);
    EXPECT_EQ(r.kind(), kKindDependency);
    EXPECT_EQ(model.GetEntry(2)->code, c.code);
    EXPECT_EQ(model.GetEntry(2)->entryClass, c.entryClass);
    EXPECT_FALSE(model.GetEntry(2)->hasDependencyArgs);
  }
  EXPECT_EQ(Call(L"cb.normal", {&x, &Num(2)}, 3).kind(), kKindDependency);
  EXPECT_TRUE(model.GetEntry(3)->hasDependencyArgs);
  // Property rows: name, lock, seed, collection; a second name ends the reading.
  TypedValue& name = Call(L"zymname", {&Text(L"demand")});
  // During the scan a property function returns a row that describes the property, which the
  // distribution call then reads.
  ASSERT_EQ(name.kind(), kKindRange);
  EXPECT_EQ(Call(L"zymnormal", {&Num(0), &Num(1), &name, &Call(L"zymseed", {&Num(12.9)}), &Call(L"zymcollect", {})})
                .kind(),
            kKindDependency);
  EXPECT_EQ(*model.GetEntry(1)->name, L"demand");
  // The seed loses its fraction: 12.9 is stored as 12.
  EXPECT_EQ(model.GetEntry(1)->seed, 12u);
  EXPECT_TRUE(model.GetEntry(1)->propertyFlag);
  // The entry already has a name, so reading stops at the second one and the lock behind it is not
  // applied. The role stays nonzero here, while the same lock at site 4 below sets it to 0 and
  // stores 5.
  Call(L"zymnormal", {&Num(0), &Num(1), &Call(L"zymname", {&Text(L"other")}), &Call(L"zymlock", {&Num(5)})});
  EXPECT_EQ(*model.GetEntry(1)->name, L"demand");
  EXPECT_NE(model.GetEntry(1)->role, 0u);
  Call(L"zymnormal", {&Num(0), &Num(1), &Call(L"zymlock", {&Num(5)})}, 4);
  EXPECT_EQ(model.GetEntry(4)->role, 0u);
  EXPECT_EQ(model.GetEntry(4)->value, 5);
  // A correlation matrix over cells: the same range and instance give the same record.
  TypedValue& cells = Grid(2, 2, {1, 1, 1, 1}, true);
  TypedValue& position = Call(L"zymcorrmatrix", {&cells, &Num(2)});
  ASSERT_EQ(position.kind(), kKindRange);
  // The row's second element is the number of the correlation record. Asking for another position
  // of the same cells must return this number, or the members of one matrix would end up in
  // separate records.
  const int32_t number = static_cast<int32_t>(position.Element(0, 1).real());
  EXPECT_EQ(Call(L"zymcorrmatrix", {&cells, &Num(1)}).Element(0, 1).real(), number);
  CorrelationMatrix* record = model.GetCorrelationMatrix(number);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->matrix[1][2], 0.999);  // a perfect correlation is kept just inside
  EXPECT_EQ(Call(L"zymnormal", {&Num(0), &Num(1), &position}, 2).kind(), kKindDependency);
  // The row asked for position 2 and the distribution sits at site 2, so slot 2 of the record
  // holds entry 2.
  EXPECT_EQ(record->entryNumbers[2], 2);
  // A row naming no record, or no position of it, is refused.
  TypedValue& nowhere = Call(L"zymcorrmatrix", {&cells, &Num(3)});
  EXPECT_TRUE(IsError(Call(L"zymnormal", {&Num(0), &Num(1), &nowhere}, 2), kSheetErrorNum));
  // The diagonal must be 1, the range square and the matrix made of referenced cells. This check
  // and the two after it each break one of these.
  EXPECT_TRUE(IsError(Call(L"zymcorrmatrix", {&Grid(2, 2, {0.99, 0.5, 0.5, 1}, true), &Num(1)}), kSheetErrorNum));
  EXPECT_TRUE(IsError(Call(L"zymcorrmatrix", {&Grid(2, 3, {1, 0, 0, 0, 1, 0}, true), &Num(1)}), kSheetErrorNum));
  EXPECT_TRUE(IsError(Call(L"zymcorrmatrix", {&Grid(2, 2, {1, 0.5, 0.5, 1}), &Num(1)}), kSheetErrorNum));
  // A dependent correlation: a pairwise record with the entry and the name.
  TypedValue& dependent = Call(L"zymcorrdepen", {&Text(L"demand"), &Num(1)});
  ASSERT_EQ(dependent.kind(), kKindRange);
  EXPECT_EQ(dependent.Element(0, 2).real(), 0.999);
  // A correlation must lie within -1 to 1; in the next check a number in the name's position gives
  // #VALUE! instead.
  EXPECT_TRUE(IsError(Call(L"zymcorrdepen", {&Text(L"demand"), &Num(1.5)}), kSheetErrorNum));
  EXPECT_TRUE(IsError(Call(L"zymcorrdepen", {&Num(5), &Num(0.5)}), kSheetErrorValue));
  Call(L"zymnormal", {&Num(0), &Num(1), &dependent}, 3);
  // The name "demand" was registered for entry 1 earlier in this test, so the record pairs entry 3
  // with entry 1.
  EXPECT_TRUE(model.HasCorrelationPair(3, 1));
  // Statistics and cb. results: a dependency value when an argument depends on the model.
  EXPECT_EQ(Call(L"zymmean", {&x}).kind(), kKindDependency);
  // With a constant argument there is no dependence to report, and the statistic gives an Integer
  // instead of its value.
  EXPECT_EQ(Call(L"zymmean", {&Num(1)}).kind(), kKindInteger);
  EXPECT_EQ(Call(L"cb.iterationsfn", {}).kind(), kKindInteger);
}

TEST_F(SimulationFunctions, StructurePassesWithoutSimulation) {
  // The structure pass with neither trials nor the registration flag: a call that depends on the
  // variable gives a merged value, and one on constants draws.
  context.mode = 16;
  TypedValue& x = Variable();
  TypedValue& merged = Call(L"zymnormal", {&x, &Num(15)});
  EXPECT_EQ(merged.kind(), kKindDependency);
  EXPECT_TRUE(model.GetEntry(1)->isDistribution);
  // The mark belongs to the calling site alone. Neither the constant call nor cb.normal at site 2
  // sets it there, as the later check confirms.
  EXPECT_FALSE(model.GetEntry(2)->isDistribution);
  EXPECT_EQ(Call(L"zymnormal", {&Num(100), &Num(15)}, 2).kind(), kKindReal);
  EXPECT_EQ(Call(L"cb.normal", {&x, &Num(2)}, 2).kind(), kKindDependency);
  EXPECT_FALSE(model.GetEntry(2)->isDistribution);
  EXPECT_EQ(Call(L"zymobj", {&x}).kind(), kKindDependency);
  EXPECT_EQ(Call(L"zympercentile", {&x, &Num(0.5)}).kind(), kKindDependency);
}

// The linearity pass without a simulation: a parameter that depends on a decision variable gives
// the merged linearity value (a nonsmooth dependence), constant parameters a draw.
TEST_F(SimulationFunctions, LinearityPassMergesDecisionDependentParameters) {
  std::vector<VariableFirstCell> firstCells(3);
  context.mode = 15;
  context.derivativeLength = 2;
  context.variableFirstCells = &firstCells;
  // The tape's size is fixed from this count, so it must be set before Allocate. The variable
  // comes after that, since making it in mode 15 already uses the tape.
  context.measuredOperationCount = 64;
  ASSERT_TRUE(LinearityTape::Allocate(&context));
  context.tapeLength = 0;
  TypedValue& x = Make();
  ASSERT_TRUE(x.SetVariable(1, 1.0, 0, 10));
  ASSERT_EQ(x.kind(), kKindLinearity);
  EXPECT_EQ(Call(L"zymnormal", {&x, &Num(15)}).kind(), kKindLinearity);
  EXPECT_TRUE(model.GetEntry(1)->isDistribution);
  for (const wchar_t* name : {L"gen_normal", L"cb.normal", L"zymobj", L"zymmean", L"zymcon"})
    EXPECT_EQ(Call(name, {&x, &Num(2)}, 2).kind(), kKindLinearity) << std::string(name, name + wcslen(name));
  EXPECT_FALSE(model.GetEntry(2)->isDistribution);
  EXPECT_EQ(Call(L"zymnormal", {&Num(100), &Num(15)}, 3).kind(), kKindReal);
  // Slots 1 and 2 match the derivative length of 2. The backward pass fills in how the recorded
  // results depend on each variable, and slot 2 stays 0 because no second variable exists.
  std::vector<int32_t> classes(3, 0);
  LinearityBackwardPass(classes, false, &context);
  EXPECT_EQ(classes[1], kDependNonsmooth);  // in the variable the parameters read
  EXPECT_EQ(classes[2], 0);
  // The cells are a local vector, so the context must not keep its address past the end of the
  // test.
  context.variableFirstCells = nullptr;
}

// Every simulation-family id on argument lists of every kind (texts, errors, ranges, empty,
// omitted, Booleans, short and full per-trial vectors), without and with trials and in the
// dependency scan: no fault, and a distribution call always gives a draw, its per-trial values, an
// error value or a structure value (never the flattener's status).
TEST_F(SimulationFunctions, EveryIdTakesArgumentsOfEveryKind) {
  // The two trial vectors have one and three values: with three trials the first is too short and
  // the second fits.
  std::vector<const TypedValue*> kinds = {&Num(1.5), &Text(L"x"), &Err(kSheetErrorDiv0), &Omitted(), &Make(),
                                          &Make().SetBool(1), &Grid(1, 2, {1, 2}), &Grid(2, 2, {1, 0.5, 0.5, 1}, true),
                                          &Trials({0.5}), &Trials({0.2, 0.4, 0.6})};
  // These id ranges are the distributions. The other functions are only run, since their results
  // may be of other kinds.
  const auto distribution = [](int32_t id) {
    return (id >= 1101 && id <= 1113) || (id >= 1201 && id <= 1228) || (id >= 1301 && id <= 1338) ||
           (id >= 1381 && id <= 1386);
  };
  struct Setting {
    int32_t mode, trials;
    bool scan;
  };
  for (const Setting setting : {Setting{4, 0, false}, Setting{5, 3, false}, Setting{16, 3, true}}) {
    context.mode = setting.mode;
    context.trialCount = setting.trials;
    library.dependencyPass = setting.scan;
    for (int32_t id = 1101; id <= 1406; ++id) {
      if (!FindFunctionBody(static_cast<int16_t>(id))) continue;
      const auto [least, most] = ArgumentCountRange(static_cast<int16_t>(id));
      // A negative maximum means any number of arguments; seven is then enough to fill the
      // property positions.
      const int32_t top = most < 0 ? 7 : most;
      for (int32_t count = std::max<int32_t>(least, 0); count <= top; ++count)
        for (size_t shift = 0; shift < kinds.size(); ++shift) {
          std::vector<const TypedValue*> args;
          // Rotating the list brings every kind to every position: with shift 9 the first three
          // arguments are the last kind and then the first two.
          for (int32_t i = 0; i < count; ++i) args.push_back(kinds[(shift + static_cast<size_t>(i)) % kinds.size()]);
          TypedValue& r = Make();
          library.CallFunction(static_cast<int16_t>(id), static_cast<int16_t>(count), args.data(), 1, r);
          if (!distribution(id)) continue;
          const int32_t k = r.kind();
          EXPECT_TRUE(k == kKindReal || k == kKindTrialVector || k == kKindError || k == kKindDependency)
              << "id " << id << " count " << count << " shift " << shift << " mode " << setting.mode << " kind " << k;
        }
    }
  }
  context.mode = 4;
  context.trialCount = 0;
  library.dependencyPass = false;
}

// The statistics of one set of trial values against numpy's.
TEST_F(SimulationFunctions, StatisticsMatchNumpy) {
  TypedValue& x = Trials({3.0, 1.5, 4.0, 1.5, 5.0, 9.0, 2.5, 6.5});
  TypedValue& y = Trials({2.0, 1.0, 5.0, 2.0, 4.5, 8.0, 3.5, 6.0});
  const auto rows = ReadTable("trial_statistics.tsv");
  ASSERT_GE(rows.size(), 25u);
  for (const auto& row : rows) {
    SCOPED_TRACE(row[0]);
    // The first field holds the function name and its extra parameters separated by blanks, the
    // second the expected value.
    std::istringstream call(row[0]);
    std::string name;
    call >> name;
    std::vector<const TypedValue*> args{&x};
    // The correlation takes its second sample before any number, so y must be added first.
    if (name == "zymcorrelation") args.push_back(&y);
    double p;
    while (call >> p) args.push_back(&Num(p));
    FunctionInfo info;
    ASSERT_TRUE(library.Lookup(Wide(name), info));
    TypedValue& r = Make();
    // Call site 0 names none of the model's entries, which are numbered from 1.
    library.CallFunction(info.id, static_cast<int16_t>(args.size()), args.data(), 0, r);
    ASSERT_EQ(r.kind(), kKindReal);
    const double expected = std::stod(row[1]);
    // The kernels' normal quantile (of the confidence rows) is good to about 2e-11.
    EXPECT_NEAR(r.real(), expected, 1e-10 * std::max(1.0, std::fabs(expected)));
  }
}

TEST_F(SimulationFunctions, StatisticEdgeCases) {
  TypedValue& five = Num(5);
  EXPECT_EQ(Call(L"zymmean", {&five}).real(), 5);
  EXPECT_EQ(Call(L"zymrange", {&five}).real(), 0);
  // Each of these needs more than one value to measure a spread or a shape, while the mean and the
  // range above accept a single one.
  for (const wchar_t* name : {L"zymvariance", L"zymstddev", L"zymkurtosis", L"zymskewness"})
    EXPECT_TRUE(IsError(Call(name, {&five}), kSheetErrorNum));
  // Nothing repeats in a single value, so there is no mode. In the next check 2 and 3 both occur
  // twice and 2 is returned.
  EXPECT_TRUE(IsError(Call(L"zymmode", {&five}), kSheetErrorNA));
  EXPECT_EQ(Call(L"zymmode", {&Grid(1, 5, {1, 2, 2, 3, 3})}).real(), 2);
  TypedValue& four = Grid(1, 4, {1, 2, 3, 4});
  // Halfway between the middle values 2 and 3. A fraction below 0 gives the smallest value, and
  // zymtarget reports the share at or below 2, two values of four.
  EXPECT_EQ(Call(L"zympercentile", {&four, &Num(0.5)}).real(), 2.5);
  EXPECT_EQ(Call(L"zympercentile", {&four, &Num(-1)}).real(), 1);
  EXPECT_EQ(Call(L"zymtarget", {&four, &Num(2)}).real(), 0.5);
  // No value: every statistic refuses, the percentile and the value at risk too.
  TypedValue& texts = Make();
  ASSERT_TRUE(texts.ResizeRange(1, 2));
  texts.Element(0, 0).SetString(L"a");
  texts.Element(0, 1).SetString(L"b");
  for (const wchar_t* name : {L"zympercentile", L"zymbvar", L"zymcvar", L"zymtarget"})
    EXPECT_TRUE(IsError(Call(name, {&texts, &Num(0.5)}), kSheetErrorNum));
  EXPECT_TRUE(IsError(Call(L"zymmean", {&texts}), kSheetErrorNum));
  EXPECT_TRUE(IsError(Call(L"cb.getforepercentfn", {&texts, &Num(0.5)}), kSheetErrorNum));
  // zymdata: the trial number picks a value; 0 gives the argument itself.
  TypedValue& trials = Trials({7, 8, 9});
  // The number is cut to an integer before it picks: -0.5 counts as 0 and returns all values, 2.9
  // picks the second, and 4 is past the end.
  EXPECT_EQ(TrialValues(Call(L"zymdata", {&trials, &Num(0)})), (std::vector<double>{7, 8, 9}));
  EXPECT_EQ(TrialValues(Call(L"zymdata", {&trials, &Num(-0.5)})), (std::vector<double>{7, 8, 9}));
  EXPECT_EQ(Call(L"zymdata", {&trials, &Num(2.9)}).real(), 8);
  EXPECT_TRUE(IsError(Call(L"zymdata", {&trials, &Num(4)}), kSheetErrorNum));
  // zymfrequency by bin count and by type.
  TypedValue& perBin = Call(L"zymfrequency", {&four, &Num(0), &Num(2)});
  // Two bins over 1 to 4 hold two values each. Type 1 below accumulates them, so its last bin
  // holds all four.
  ASSERT_EQ(perBin.Rows(), 2);
  EXPECT_EQ(perBin.Element(0, 0).real(), 2);
  EXPECT_EQ(perBin.Element(1, 0).real(), 2);
  TypedValue& cumulative = Call(L"zymfrequency", {&four, &Num(1), &Num(2)});
  EXPECT_EQ(cumulative.Element(1, 0).real(), 4);
  EXPECT_EQ(Call(L"zymfrequency", {&four, &Num(0), &Num(1)}).real(), 4);
  EXPECT_TRUE(IsError(Call(L"zymfrequency", {&four, &Num(0), &Num(0)}), kSheetErrorNum));
  EXPECT_TRUE(IsError(Call(L"zymcorrelation", {&Grid(1, 3, {1, 2, 3}), &four}), kSheetErrorNA));
  // A confidence level of 1 would need an infinite normal quantile, so the level must stay below
  // it.
  EXPECT_TRUE(IsError(Call(L"zymmeanci", {&four, &Num(1)}), kSheetErrorNum));
  EXPECT_TRUE(IsError(Call(L"zymmeanci", {&four, &Text(L"x")}), kSheetErrorValue));
  EXPECT_TRUE(IsError(Call(L"zymsemivar", {&four, &Num(0)}), kSheetErrorNum));
  EXPECT_EQ(Call(L"zymsemivar", {&Grid(1, 2, {3, 3}), &Num(2)}).real(), 0);
  // cb. results.
  EXPECT_EQ(Call(L"cb.getforestatfn", {&four, &Num(2.9)}).real(), 2.5);
  // Statistic 12 is the range, 4 - 1 = 3. Selectors lose their fraction, so 2.9 above means 2.
  EXPECT_EQ(Call(L"cb.getforestatfn", {&four, &Num(12)}).real(), 3);
  EXPECT_TRUE(IsError(Call(L"cb.getforestatfn", {&four, &Num(3)}), kSheetErrorNum));
  EXPECT_TRUE(IsError(Call(L"cb.getforestatfn", {&four, &Num(9)}), kSheetErrorNum));
  EXPECT_EQ(Call(L"cb.getforestatfn", {&five, &Num(1)}).real(), 0);
  EXPECT_TRUE(IsError(Call(L"cb.getforestatfn", {&five, &Num(6)}), kSheetErrorNum));
  // An argument of 50 gives the largest value here, not the median 2.5.
  EXPECT_EQ(Call(L"cb.getforepercentfn", {&four, &Num(50)}).real(), 4);
  EXPECT_EQ(Call(L"cb.getcertaintyfn", {&four, &Num(2.5)}).real(), 0.5);
  // The smallest value gives 0 although one value of four is at or below it, so this is not the
  // share that zymtarget reports. A point above the largest value is refused.
  EXPECT_EQ(Call(L"cb.getcertaintyfn", {&four, &Num(1)}).real(), 0);
  EXPECT_TRUE(IsError(Call(L"cb.getcertaintyfn", {&four, &Num(5)}), kSheetErrorNum));
  EXPECT_TRUE(IsError(Call(L"cb.getrunprefsfn", {&four}), kSheetErrorName));
  EXPECT_TRUE(IsError(Call(L"cb.iterationsfn", {}), kSheetErrorName));
}

TEST_F(SimulationFunctions, PropertyRowsOutsideTheScan) {
  // Without the scan there is nothing to register, so these return a plain Integer in place of a
  // row.
  for (const wchar_t* name : {L"zymname", L"zymcorrindep"}) EXPECT_EQ(Call(name, {&Text(L"a")}).kind(), kKindInteger);
  EXPECT_EQ(Call(L"zymlock", {}).kind(), kKindInteger);
  EXPECT_EQ(Call(L"zymseed", {&Num(3)}).kind(), kKindInteger);
  // Bounds are needed by every draw, so this function returns its row outside the scan too. The
  // first element, 9, marks the kind of row, and the reversed bounds are not checked here.
  TypedValue& truncate = Call(L"zymtruncate", {&Num(5), &Num(1)});
  ASSERT_EQ(truncate.kind(), kKindRange);
  EXPECT_EQ(truncate.Element(0, 0).kind(), kKindInteger);
  EXPECT_EQ(truncate.Element(0, 0).real(), 9);
  EXPECT_TRUE(IsError(Call(L"zymshift", {&Text(L"a")}), kSheetErrorNum));
  EXPECT_TRUE(IsError(Call(L"zymshift", {&Err(kSheetErrorRef)}), kSheetErrorRef));
  // The same functions during the scan now return rows: the seed without its fraction, and a lock
  // that defaults to the value 0.
  context.mode = 16;
  context.trialCount = 2;
  library.dependencyPass = true;
  TypedValue& seed = Call(L"zymseed", {&Num(12.9)});
  ASSERT_EQ(seed.kind(), kKindRange);
  EXPECT_EQ(seed.Element(0, 1).real(), 12);
  TypedValue& lock = Call(L"zymlock", {});
  EXPECT_EQ(lock.Element(0, 0).real(), 6);
  EXPECT_EQ(lock.Element(0, 1).real(), 0);
  EXPECT_TRUE(IsError(Call(L"zymlock", {&Text(L"a")}), kSheetErrorValue));
}

TEST_F(SimulationFunctions, ModelFunctions) {
  // Known without any family bit; the distribution names are not.
  library.conventionsMask = 0;
  FunctionInfo info;
  // Either a failed lookup or an id that is not positive counts as an unknown name.
  EXPECT_FALSE(library.Lookup(L"zymnormal", info) && info.id > 0);
  // The evaluator hands their ranges over whole (no reduction to the calling cell's row).
  for (int32_t id : {1383, 1386, 1401, 1404, 1406}) EXPECT_FALSE(IsScalarFunction(id)) << id;
  TypedValue& cells = Grid(3, 2, {1, 2, 3, 4, 5, 6}, true);
  EXPECT_EQ(Call(L"zymvar", {&cells}).kind(), kKindInteger);
  // Counts the cells of a reference, 3 * 2 = 6. A value without a cell address counts as 0, as the
  // following checks show.
  EXPECT_EQ(Call(L"zymvar", {&cells}).real(), 6);
  EXPECT_EQ(Call(L"zymvar", {&Grid(1, 1, {7}, true)}).real(), 1);
  EXPECT_EQ(Call(L"zymvar", {&Num(5)}).real(), 0);
  TypedValue& written = Num(5);
  written.SetCellReference(CellRange{});  // the front end's mark of a value written in the formula
  EXPECT_EQ(Call(L"zymvar", {&written}).real(), 0);
  EXPECT_EQ(Call(L"zymvar", {}).real(), 0);
  TypedValue& con = Call(L"zymcon", {&Num(1), &Text(L"<="), &Num(10)});
  EXPECT_EQ(con.kind(), kKindInteger);
  EXPECT_EQ(con.real(), 0);
  EXPECT_EQ(Call(L"zymengine", {&Text(L"GRG")}).real(), 0);
  EXPECT_EQ(Call(L"zymobj", {&Num(7)}).real(), 7);
  EXPECT_TRUE(IsError(Call(L"zymobj", {&Err(kSheetErrorDiv0)}), kSheetErrorDiv0));
  EXPECT_EQ(Call(L"zymobj", {}).kind(), kKindEmpty);
  EXPECT_EQ(Call(L"zymoption", {&Text(L"n"), &Num(100)}).real(), 100);
  EXPECT_EQ(Call(L"zymoption", {&Text(L"n")}).kind(), kKindEmpty);
  EXPECT_EQ(Call(L"zymmodel", {&Text(L"n"), &Num(3)}).real(), 3);
  // The names below belong to families that the mask of 0 did not admit, so these bits must be
  // back before they are called.
  library.conventionsMask = kConventionOwnSimulationNames | kConventionRiskNames;
  EXPECT_EQ(Call(L"zymoutput", {}).real(), 0);
  EXPECT_EQ(Call(L"zymoutput", {&Num(4)}).real(), 4);
  // With the same first argument zymoutput returns 4, but this spelling gives 0.
  EXPECT_EQ(Call(L"riskoutput", {&Num(4), &Num(1)}).real(), 0);
  EXPECT_EQ(Call(L"zymcurrenttrial", {}).real(), 0);
  EXPECT_EQ(Call(L"zymcurrentsim", {}).real(), 1);
  EXPECT_EQ(Call(L"zymcollect", {}).real(), 0);
  EXPECT_EQ(Call(L"zymcertify", {&Num(2), &Num(3)}).real(), 2);
}

TEST_F(SimulationFunctions, TrialValuesFromWorksheetData) {
  // Three data rows; column 2 holds 10, 20 and the number text "12.5".
  TypedValue& data = Grid(3, 2, {1, 10, 2, 20, 3, 0});
  // This cell becomes a number through the fixture's text converter, so reading it also tests that
  // path.
  data.Element(2, 1).SetString(L"12.5");
  EXPECT_EQ(Call(L"zymslurp", {&data, &Num(2)}).real(), 10);
  EXPECT_EQ(Call(L"zymsip", {&data}).real(), 1);
  // Trials beyond the data start again from the top: with three rows trial 7 reads row 1 and trial
  // 6 reads row 3. Trial 0, used above, reads the first row too.
  context.currentTrial = 7;
  EXPECT_EQ(Call(L"zymslurp", {&data, &Num(2)}).real(), 10);
  context.currentTrial = 6;
  EXPECT_EQ(Call(L"zymslurp", {&data, &Num(2)}).real(), 12.5);
  context.currentTrial = 0;
  EXPECT_TRUE(IsError(Call(L"zymslurp", {&data, &Num(0)}), kSheetErrorNA));
  EXPECT_TRUE(IsError(Call(L"zymslurp", {&data, &Num(3)}), kSheetErrorNA));
  EXPECT_TRUE(IsError(Call(L"zymslurp", {&data, &Grid(1, 1, {1})}), kSheetErrorNum));
  EXPECT_TRUE(IsError(Call(L"zymslurp", {&Num(1), &Num(1)}), kSheetErrorNum));
  // A text selector finds its column through the entry's column name, then keeps it.
  TypedValue& headed = Grid(3, 2, {0, 0, 1, 10, 2, 20});
  headed.Element(0, 0).SetString(L"a");
  headed.Element(0, 1).SetString(L"Demand");
  // The header matches, but the lookup goes by the name stored on the entry, which is still unset.
  EXPECT_TRUE(IsError(Call(L"zymslurp", {&headed, &Text(L"demand")}), kSheetErrorNA));
  model.GetEntry(1)->columnName = L"DEMAND";
  // The selector "other" matches no header. The entry's "DEMAND" finds "Demand" regardless of
  // case, and the first row below the headers gives 10.
  EXPECT_EQ(Call(L"zymslurp", {&headed, &Text(L"other")}).real(), 10);
  EXPECT_EQ(model.GetEntry(1)->cachedColumn, 2);
  // Headers only: no data row to read.
  TypedValue& headers = Grid(1, 2, {0, 0});
  headers.Element(0, 1).SetString(L"Demand");
  // Uses site 2 because entry 1 already remembers a column from the check above.
  model.GetEntry(2)->columnName = L"demand";
  EXPECT_TRUE(IsError(Call(L"zymslurp", {&headers, &Text(L"x")}, 2), kSheetErrorNA));
  // A text that does not convert: #VALUE! as the first value, else the previous trial's value.
  TypedValue& words = Grid(2, 1, {5, 0});
  words.Element(1, 0).SetString(L"many");
  context.currentTrial = 2;
  // Trial 2 reads the text and has no earlier value to fall back on.
  EXPECT_TRUE(IsError(Call(L"zymsip", {&words}), kSheetErrorValue));
  context.currentTrial = 0;
  context.trialCount = 3;
  // Trial 1 reads 5, trial 2 meets the text and keeps 5, and trial 3 wraps to the first row again.
  EXPECT_EQ(TrialValues(Call(L"zymsip", {&words})), (std::vector<double>{5, 5, 5}));
  context.trialCount = 0;
  // With trials the column is read trial by trial, from its first row again after the last.
  context.trialCount = 4;
  EXPECT_EQ(TrialValues(Call(L"zymslurp", {&data, &Num(2)})), (std::vector<double>{10, 20, 12.5, 10}));
  context.trialCount = 0;
  // zymsimparam picks by the simulation number, row by row.
  TypedValue& table = Grid(2, 3, {1, 2, 3, 4, 5, 6});
  // Counted along the rows of the 2 x 3 table, simulation 4 is the first cell of row 2. Simulation
  // 7 is past the last cell, while a single number is returned whatever the simulation.
  library.currentSimulation = 4;
  EXPECT_EQ(Call(L"zymsimparam", {&table}).real(), 4);
  library.currentSimulation = 7;
  EXPECT_TRUE(IsError(Call(L"zymsimparam", {&table}), kSheetErrorNA));
  EXPECT_EQ(Call(L"zymsimparam", {&Num(9)}).real(), 9);
}

}  // namespace
