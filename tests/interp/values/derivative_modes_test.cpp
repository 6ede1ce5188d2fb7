// The derivative modes against each other and against independent values: a table of functions of
// one to three variables, each at several points, differentiated by forward gradients, forward
// gradients recorded on the tape and swept for the Hessian, adjoint entries on the flat tape and in
// per-node blocks, and forward Hessians; checked against hand-written gradients, central finite
// differences, and values computed once with mpmath (derivative_reference.tsv).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "derivative_expr.h"
#include "interp/values/error_codes.h"
#include "interp/values/operation_tape.h"

using namespace interp;
using namespace interp_test;

namespace {

using Vec = std::vector<double>;
using Mat = std::vector<Vec>;

// One table row. The build and gradient members state the same function twice, independently, so a
// change to one needs the same change in the other. The name doubles as the key by which rows of
// the reference file find their case, so it must stay unique, and renaming a case means renaming
// its rows there.
struct Case {
  const char* name;
  int32_t n;
  // Every call needs a fresh builder, and all operands must come from that one builder: a binary
  // node stores two indices but keeps only the left operand's node list.
  std::function<Expr(ExprBuilder&)> build;
  std::function<Vec(const Vec&)> gradient;  // by hand
  std::vector<Vec> points;
};

double Sq(double v) { return v * v; }

std::vector<Case> Cases() {
  return {
      {"polynomial", 2,
       [](ExprBuilder& b) {
         auto x = b.Var(1), y = b.Var(2);
         // The order in which the two sides of an operator are built is not fixed, so node numbers
         // may differ between compilers. Operands are still pushed before the node that uses them,
         // and the outermost operator is pushed last, which is all the evaluators rely on.
         return Pow(x, b.Num(3)) - b.Num(2) * x * y + y * y;
       },
       [](const Vec& p) { return Vec{3 * Sq(p[0]) - 2 * p[1], -2 * p[0] + 2 * p[1]}; },
       {{1.5, -0.5}, {-2, 3}, {0.25, 0.75}}},
      {"quotients", 2,
       [](ExprBuilder& b) {
         auto x = b.Var(1), y = b.Var(2);
         return x / y + y / (b.Num(1) + x * x);
       },
       [](const Vec& p) {
         const double x = p[0], y = p[1];
         return Vec{1 / y - 2 * x * y / Sq(1 + x * x), -x / Sq(y) + 1 / (1 + x * x)};
       },
       {{1.5, -0.5}, {-2, 3}, {0.25, 0.75}}},
      {"power", 2, [](ExprBuilder& b) { return Pow(b.Var(1), b.Var(2)); },
       [](const Vec& p) { return Vec{p[1] * std::pow(p[0], p[1] - 1), std::pow(p[0], p[1]) * std::log(p[0])}; },
       {{2, 3}, {0.5, -1.5}, {3.7, 0.3}}},
      {"exp and ln", 3,
       [](ExprBuilder& b) {
         auto x = b.Var(1), y = b.Var(2), z = b.Var(3);
         // The logarithm needs x + z > 0 at each point; the tightest is 2 - 1.5 = 0.5.
         return Un(kOpExp, x * y) - Un(kOpLn, x + z);
       },
       [](const Vec& p) {
         const double e = std::exp(p[0] * p[1]), s = p[0] + p[2];
         return Vec{p[1] * e - 1 / s, p[0] * e, -1 / s};
       },
       {{0.5, 1.2, 0.7}, {1.1, -0.4, 2}, {2, 0.3, -1.5}}},
      {"sqrt of a norm", 3,
       [](ExprBuilder& b) {
         auto x = b.Var(1), y = b.Var(2), z = b.Var(3);
         return Un(kOpSqrt, x * x + y * y + z * z);
       },
       [](const Vec& p) {
         const double r = std::sqrt(Sq(p[0]) + Sq(p[1]) + Sq(p[2]));
         return Vec{p[0] / r, p[1] / r, p[2] / r};
       },
       {{1, 2, 2}, {-0.3, 0.4, 1.2}, {5, -1, 0.5}}},
      {"trigonometric", 3,
       [](ExprBuilder& b) {
         auto x = b.Var(1), y = b.Var(2), z = b.Var(3);
         return Un(kOpSin, x) * Un(kOpCos, y) + Un(kOpTan, z);
       },
       [](const Vec& p) {
         return Vec{std::cos(p[0]) * std::cos(p[1]), -std::sin(p[0]) * std::sin(p[1]), 1 + Sq(std::tan(p[2]))};
       },
       {{0.3, 1.1, -0.4}, {2.5, -0.7, 1.2}, {-1, 3, 0.1}}},
      {"hyperbolic", 3,
       [](ExprBuilder& b) {
         auto x = b.Var(1), y = b.Var(2), z = b.Var(3);
         return Un(kOpSinh, x) + Un(kOpCosh, y) * Un(kOpTanh, z);
       },
       [](const Vec& p) {
         const double t = std::tanh(p[2]);
         return Vec{std::cosh(p[0]), std::sinh(p[1]) * t, std::cosh(p[1]) * (1 - t * t)};
       },
       {{0.3, 1.1, -0.4}, {2.5, -0.7, 1.2}, {-1, 3, 0.1}}},
      {"inverse trigonometric", 3,
       [](ExprBuilder& b) {
         auto x = b.Var(1), y = b.Var(2), z = b.Var(3);
         // Points must lie strictly inside |x| < 2 and |y| < 3, since the derivatives divide by a
         // square root that vanishes at the ends. The closest is x = 1.9, an argument of 0.95,
         // which leaves room for the finite-difference step.
         return Un(kOpAsin, x / b.Num(2)) + Un(kOpAcos, y / b.Num(3)) + Un(kOpAtan, x * z);
       },
       [](const Vec& p) {
         const double x = p[0], y = p[1], z = p[2], q = 1 + Sq(x * z);
         return Vec{1 / (2 * std::sqrt(1 - x * x / 4)) + z / q, -1 / (3 * std::sqrt(1 - y * y / 9)), x / q};
       },
       {{0.5, 1.2, 0.7}, {-1.5, -2.5, 2}, {1.9, 0.3, -1.5}}},
      {"abs max min away from kinks", 3,
       [](ExprBuilder& b) {
         auto x = b.Var(1), y = b.Var(2), z = b.Var(3);
         // Points must keep clear of x = y, x = y * y and z = 1 by more than the difference step,
         // or the two shifted values would fall on different branches.
         return Un(kOpAbs, x - y) + Max(x, y * y) - Min(z, b.Num(1));
       },
       [](const Vec& p) {
         const double x = p[0], y = p[1], z = p[2];
         const double s = x > y ? 1 : -1;
         // At (0.5, 1.5, 3), s is -1 and the start is {-1, 1, 0}; x is below y * y = 2.25, so the
         // second entry gains 3, and z is above 1, so the result is {-1, 4, 0}.
         Vec g{s, -s, 0};
         if (x > y * y) g[0] += 1;
         else g[1] += 2 * y;
         if (z < 1) g[2] -= 1;
         return g;
       },
       {{2, 1, 0.5}, {0.5, 1.5, 3}, {-1, -2, -0.5}}},
      {"composition", 3,
       [](ExprBuilder& b) {
         auto x = b.Var(1), y = b.Var(2), z = b.Var(3);
         return Un(kOpExp, Un(kOpSin, x) * y) / Un(kOpSqrt, b.Num(1) + z * z);
       },
       [](const Vec& p) {
         const double e = std::exp(std::sin(p[0]) * p[1]), s = std::sqrt(1 + Sq(p[2]));
         return Vec{e * p[1] * std::cos(p[0]) / s, e * std::sin(p[0]) / s, -e * p[2] / (s * s * s)};
       },
       {{0.3, 1.1, -0.4}, {2.5, -0.7, 1.2}, {-1, 3, 0.1}}},
      {"constant powers", 2,
       [](ExprBuilder& b) {
         auto x = b.Var(1), y = b.Var(2);
         // Covers both mixed forms: a constant base goes through RealBinary, a constant exponent
         // through BinaryReal. The latter is also tried with a negative base, y = -1.2.
         return Pow(b.Num(2), x) * Pow(y, b.Num(3));
       },
       [](const Vec& p) {
         const double e = std::pow(2, p[0]);
         return Vec{std::log(2) * e * p[1] * p[1] * p[1], 3 * e * p[1] * p[1]};
       },
       {{0.5, -1.2}, {-1.5, 2}, {3, 0.7}}},
      {"square and sign", 3,
       [](ExprBuilder& b) {
         auto x = b.Var(1), y = b.Var(2), z = b.Var(3);
         // The sign is piecewise constant, so y contributes to the gradient only through the
         // square. No point may have y = 0, where the sign jumps.
         return Un(kOpSquare, x + y) - Un(kOpSign, y) * z;
       },
       [](const Vec& p) { return Vec{2 * (p[0] + p[1]), 2 * (p[0] + p[1]), p[1] > 0 ? -1.0 : 1.0}; },
       {{0.5, -1.2, 2}, {-1.5, 2, 0.3}, {3, 0.7, -1}}},
      {"reciprocals", 3,
       [](ExprBuilder& b) {
         auto x = b.Var(1), y = b.Var(2), z = b.Var(3);
         return b.Num(1) / x - b.Num(3) / (y * z);
       },
       [](const Vec& p) {
         const double x = p[0], y = p[1], z = p[2];
         return Vec{-1 / (x * x), 3 / (y * y * z), 3 / (y * z * z)};
       },
       {{0.5, -1.2, 2}, {-1.5, 2, 0.3}, {3, 0.7, -1}}},
      {"one variable", 1,
       [](ExprBuilder& b) {
         auto x = b.Var(1);
         return -(Un(kOpLn, x) * Un(kOpLn, x)) + b.Num(5) - x;
       },
       [](const Vec& p) { return Vec{-2 * std::log(p[0]) / p[0] - 1}; },
       {{0.5}, {2}, {7.5}}},
      {"shared subexpression", 3,
       [](ExprBuilder& b) {
         auto x = b.Var(1), y = b.Var(2), z = b.Var(3);
         // Copies of an Expr carry the same node index, so t is one node with three uses, and the
         // reverse sweeps must add up the contributions of all of them. The hand gradient does so
         // in its factor s = -sin(t) + 2t.
         auto t = x * y * z;
         return Un(kOpCos, t) - (x - b.Num(2)) / (b.Num(3) - z) + t * t;
       },
       [](const Vec& p) {
         const double x = p[0], y = p[1], z = p[2], t = x * y * z, s = -std::sin(t) + 2 * t;
         return Vec{s * y * z - 1 / (3 - z), s * x * z, s * x * y - (x - 2) / Sq(3 - z)};
       },
       {{0.5, -1.2, 2}, {-1.5, 2, 0.3}, {3, 0.7, -1}}},
  };
}

// All derivatives of one function at one point, by every mode.
struct Results {
  double value = 0, tapeValue = 0, hessianValue = 0;
  Vec forward, recorded, flat, nodes, hessianGradient;
  Mat hessian, tapeHessian;
  int32_t errors = 0;
};

// Runs the modes one after another on a single context. They share its tape length and recording
// flag, so the order of the blocks and the resets between them matter. Failed checks in here do
// not stop the run.
Results Differentiate(const Case& c, const Vec& point) {
  InterpreterContext ctx;
  ExprBuilder b;
  const Expr e = c.build(b);
  const int32_t n = c.n;
  const size_t count = e.nodes->size();
  Results r;
  DerivativeState& d = Derivatives(&ctx);
  // Set before either tape is allocated. The node count is enough as long as no node appends more
  // than one entry.
  d.tapeCapacity = static_cast<int32_t>(count);

  GradientTraits g{&ctx, n};
  GradientValue plain = EvalKind(e, point, g);
  r.value = plain.value;
  // Gradients are indexed from 1, so the copy skips slot 0: for n = 2 it takes slots 1 and 2 into
  // positions 0 and 1.
  r.forward.assign(plain.gradient.get() + 1, plain.gradient.get() + 1 + n);

  EXPECT_TRUE(AllocateOperationTape(&ctx, n));
  ctx.tapeRecording = 1;
  ctx.tapeLength = 0;
  GradientValue recorded = EvalKind(e, point, g);
  r.tapeValue = recorded.value;
  r.recorded.assign(recorded.gradient.get() + 1, recorded.gradient.get() + 1 + n);
  r.tapeHessian.assign(static_cast<size_t>(n), Vec(static_cast<size_t>(n), 0.0));
  // These pointers lead into the rows of tapeHessian, which must not be resized before the sweep
  // has filled them.
  std::vector<double*> rows;
  for (auto& row : r.tapeHessian) rows.push_back(row.data());
  if (recorded.tapeReference >= 0) {
    EXPECT_TRUE(TapeHessianSweep(rows.data(), true, false, &ctx));
  }
  // Nothing in this function clears the flag set above, so this checks that the calls in between
  // have done so before the adjoint passes begin.
  EXPECT_EQ(ctx.tapeRecording, 0);

  EXPECT_TRUE(AllocateAdjointTape(&ctx));
  // The recorded pass used the same counter, so it goes back to zero before the adjoint entries
  // are appended.
  ctx.tapeLength = 0;
  AdjointTraits a{&ctx};
  const AdjointEntry top = EvalKind(e, point, a);
  r.flat.assign(static_cast<size_t>(n), 0.0);
  // The sign of own tells the cases apart: positive means there is a tape to sweep, while negative
  // names a variable directly, so -2 sets position 1 to one. With zero the gradient stays zero.
  if (top.own > 0) EXPECT_TRUE(AdjointSweep(r.flat, true, false, &ctx));
  else if (top.own < 0) r.flat[static_cast<size_t>(-top.own - 1)] = 1;
  // Exact equality on purpose: the adjoint pass must reproduce the plain value bit for bit, with
  // no tolerance.
  EXPECT_EQ(top.value, r.value);

  std::vector<NodeReverseStorage> storage(count);
  // Only operations append an entry, so variables and constants get an empty block. The vector has
  // its final size here because pointers to its elements are taken below.
  for (size_t k = 0; k < count; ++k)
    storage[k].itemCount = (*e.nodes)[k].type == ExprNode::Unary || (*e.nodes)[k].type == ExprNode::Binary ? 1 : 0;
  AdjointTraits an{&ctx, &storage};
  // The returned entry is dropped; what counts is what the pass leaves in the blocks. The
  // evaluation is then closed before the sweep, which receives the blocks in evaluation order.
  EvalKind(e, point, an);
  EndAdjointNodeEvaluation(&ctx);
  std::vector<NodeReverseStorage*> list;
  for (auto& s : storage) list.push_back(&s);
  r.nodes.assign(static_cast<size_t>(n), 0.0);
  EXPECT_TRUE(AdjointNodeSweep(list, r.nodes, true, false, &ctx));

  HessianTraits h{&ctx, n};
  HessianValue hv = EvalKind(e, point, h);
  r.hessianValue = hv.value;
  r.hessianGradient.assign(hv.gradient.get() + 1, hv.gradient.get() + 1 + n);
  r.hessian.assign(static_cast<size_t>(n), Vec(static_cast<size_t>(n)));
  for (int32_t i = 1; i <= n; ++i)
    for (int32_t j = 1; j <= n; ++j) r.hessian[static_cast<size_t>(i - 1)][static_cast<size_t>(j - 1)] = hv.H(i, j);
  // Read last, so that the count covers every mode run on this context.
  r.errors = ctx.errorCount;
  return r;
}

// Largest magnitude in v, but at least 1. A tolerance built on it is relative for large results
// and absolute for small ones: {0.2, -50} gives 50, {0.2, 0.1} gives 1.
double Scale(const Vec& v) {
  double s = 1.0;
  for (double x : v) s = std::max(s, std::fabs(x));
  return s;
}

// All components share one tolerance, taken from the largest wanted one, so a tiny entry beside a
// large one is held only to the large one's scale. A size mismatch ends this helper, not the
// calling test.
void ExpectNear(const Vec& got, const Vec& want, double relative, const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  const double tolerance = relative * Scale(want);
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], tolerance) << what << " component " << i + 1;
}

// Each row gets its own scale. The row count is taken from want, so got must have at least as many
// rows.
void ExpectNear(const Mat& got, const Mat& want, double relative, const std::string& what) {
  for (size_t i = 0; i < want.size(); ++i) ExpectNear(got[i], want[i], relative, what + " row " + std::to_string(i + 1));
}

std::string Where(const Case& c, const Vec& p) {
  std::ostringstream s;
  s << c.name << " at (";
  for (size_t i = 0; i < p.size(); ++i) s << (i ? ", " : "") << p[i];
  s << ")";
  return s.str();
}

// The forward gradient is the hub: the other modes are compared with it, and it alone with the
// hand gradient. The two Hessians are only compared with each other here.
TEST(DerivativeModes, AgreeWithEachOtherAndWithHandDerivatives) {
  for (const Case& c : Cases()) {
    for (const Vec& p : c.points) {
      const std::string where = Where(c, p);
      const Results r = Differentiate(c, p);
      EXPECT_EQ(r.errors, 0) << where;
      ExpectNear(Vec{r.tapeValue, r.hessianValue}, Vec{r.value, r.value}, 1e-15, where + " value");
      ExpectNear(r.recorded, r.forward, 1e-12, where + " recorded forward");
      ExpectNear(r.flat, r.forward, 1e-12, where + " adjoint flat tape");
      ExpectNear(r.nodes, r.forward, 1e-12, where + " adjoint node blocks");
      ExpectNear(r.hessianGradient, r.forward, 1e-12, where + " Hessian kind gradient");
      ExpectNear(r.tapeHessian, r.hessian, 1e-12, where + " tape Hessian");
      ExpectNear(r.forward, c.gradient(p), 1e-13, where + " hand gradient");
    }
  }
}

// Central differences of the value for the gradient and of the hand gradient for the Hessian.
TEST(DerivativeModes, AgreeWithCentralDifferences) {
  for (const Case& c : Cases()) {
    ExprBuilder b;
    const Expr e = c.build(b);
    for (const Vec& p : c.points) {
      const std::string where = Where(c, p);
      const Results r = Differentiate(c, p);
      Vec fd(static_cast<size_t>(c.n));
      Mat fdHessian(static_cast<size_t>(c.n));
      for (size_t i = 0; i < fd.size(); ++i) {
        // The step grows with the coordinate: 5e-5 at 5, but 1e-5 at 0.25.
        const double h = 1e-5 * std::max(1.0, std::fabs(p[i]));
        Vec up = p, down = p;
        up[i] += h;
        down[i] -= h;
        fd[i] = (EvalReal(e, up) - EvalReal(e, down)) / (2 * h);
        const Vec gu = c.gradient(up), gd = c.gradient(down);
        // Shifting variable i yields column i, so one number is appended to each row j; after the
        // outer loop every row holds n entries.
        for (size_t j = 0; j < fd.size(); ++j) fdHessian[j].push_back((gu[j] - gd[j]) / (2 * h));
      }
      ExpectNear(r.forward, fd, 1e-6, where + " finite differences");
      ExpectNear(r.hessian, fdHessian, 1e-6, where + " finite-difference Hessian");
    }
  }
}

// mpmath's diff at 50 digits, for the transcendental rows (make_derivative_reference.py).
TEST(DerivativeModes, AgreeWithMpmath) {
  std::ifstream in(INTERP_DERIVATIVE_REFERENCE);
  ASSERT_TRUE(in) << INTERP_DERIVATIVE_REFERENCE;
  std::map<std::string, const Case*> byName;
  // Must be a named vector that outlives the map, which stores pointers to its elements.
  const std::vector<Case> cases = Cases();
  for (const Case& c : cases) byName[c.name] = &c;
  std::string line;
  int rows = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    std::string name, field;
    std::getline(s, name, '\t');
    // Has to come before the lookup below, since operator[] would insert a null pointer for an
    // unknown name.
    ASSERT_TRUE(byName.count(name)) << name;
    const Case& c = *byName[name];
    Vec p, g;
    Mat h(static_cast<size_t>(c.n));
    // A row holds the name, n coordinates, n gradient entries and n * n Hessian entries by rows,
    // 16 fields for n = 3. The count is tested before getline, so a loop ends without consuming
    // the next group's first field.
    for (int32_t i = 0; i < c.n && std::getline(s, field, '\t'); ++i) p.push_back(std::stod(field));
    for (int32_t i = 0; i < c.n && std::getline(s, field, '\t'); ++i) g.push_back(std::stod(field));
    for (int32_t i = 0; i < c.n * c.n && std::getline(s, field, '\t'); ++i) h[static_cast<size_t>(i / c.n)].push_back(std::stod(field));
    const Results r = Differentiate(c, p);
    ExpectNear(r.forward, g, 1e-13, Where(c, p) + " mpmath gradient");
    ExpectNear(r.hessian, h, 1e-12, Where(c, p) + " mpmath Hessian");
    ExpectNear(r.tapeHessian, h, 1e-12, Where(c, p) + " mpmath tape Hessian");
    ++rows;
  }
  // Without this, a file holding only comments or blank lines would pass with nothing compared.
  EXPECT_GT(rows, 0);
}

}  // namespace
