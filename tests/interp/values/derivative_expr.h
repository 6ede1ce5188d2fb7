// A small expression tree for the derivative tests: each case is written once and evaluated in
// every mode (plain reals, forward gradients with the recorded tape, adjoint entries on the flat
// tape and in node blocks, forward Hessians).
#pragma once
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "interp/values/adjoint_entry.h"
#include "interp/values/derivative_rules.h"
#include "interp/values/derivative_state.h"
#include "interp/values/gradient_value.h"
#include "interp/values/hessian_value.h"
#include "interp/values/interpreter_context.h"
#include "interp/values/op_codes.h"

namespace interp_test {

struct ExprNode {
  enum Type { Variable, Constant, Unary, Binary } type = Constant;
  int32_t op = 0;
  int32_t variable = 0;  // 1-based
  double constant = 0.0;
  int32_t a = -1, b = -1;
};

// Nodes in evaluation order: operands precede their users.
struct Expr {
  std::shared_ptr<std::vector<ExprNode>> nodes = std::make_shared<std::vector<ExprNode>>();
  int32_t root = -1;
};

inline Expr Adopt(const Expr& from, ExprNode node) {
  Expr e{from.nodes, -1};
  e.nodes->push_back(node);
  e.root = static_cast<int32_t>(e.nodes->size()) - 1;
  return e;
}

// Variables and constants of one expression share its node list: start from Var().
class ExprBuilder {
 public:
  Expr Var(int32_t j) { return Adopt(base_, ExprNode{ExprNode::Variable, 0, j, 0.0, -1, -1}); }
  Expr Num(double c) { return Adopt(base_, ExprNode{ExprNode::Constant, 0, 0, c, -1, -1}); }

 private:
  Expr base_;
};

inline Expr Un(int32_t op, const Expr& x) { return Adopt(x, ExprNode{ExprNode::Unary, op, 0, 0.0, x.root, -1}); }
inline Expr Bin(int32_t op, const Expr& x, const Expr& y) {
  return Adopt(x, ExprNode{ExprNode::Binary, op, 0, 0.0, x.root, y.root});
}
inline Expr operator+(const Expr& x, const Expr& y) { return Bin(interp::kOpAdd, x, y); }
inline Expr operator-(const Expr& x, const Expr& y) { return Bin(interp::kOpSubtract, x, y); }
inline Expr operator*(const Expr& x, const Expr& y) { return Bin(interp::kOpMultiply, x, y); }
inline Expr operator/(const Expr& x, const Expr& y) { return Bin(interp::kOpDivide, x, y); }
inline Expr operator-(const Expr& x) { return Un(0, x); }  // op 0 here: negation
inline Expr Pow(const Expr& x, const Expr& y) { return Bin(interp::kOpPower, x, y); }
inline Expr Max(const Expr& x, const Expr& y) { return Bin(interp::kOpMax, x, y); }
inline Expr Min(const Expr& x, const Expr& y) { return Bin(interp::kOpMin, x, y); }

// Plain real evaluation.
inline double EvalReal(const Expr& e, const std::vector<double>& x) {
  std::vector<double> v(e.nodes->size());
  for (size_t k = 0; k <= static_cast<size_t>(e.root); ++k) {
    const ExprNode& n = (*e.nodes)[k];
    switch (n.type) {
      case ExprNode::Variable: v[k] = x[static_cast<size_t>(n.variable - 1)]; break;
      case ExprNode::Constant: v[k] = n.constant; break;
      case ExprNode::Unary:
        v[k] = n.op == 0 ? -v[static_cast<size_t>(n.a)] : interp::UnaryPartials(n.op, v[static_cast<size_t>(n.a)]).value;
        break;
      case ExprNode::Binary: {
        const double a = v[static_cast<size_t>(n.a)], b = v[static_cast<size_t>(n.b)];
        // A power with a constant side has no domain check: plain pow.
        v[k] = n.op == interp::kOpPower ? std::pow(a, b)
                                        : interp::BinaryPartials(n.op, a, b, interp::Operands::Both).value;
        break;
      }
    }
  }
  return v[static_cast<size_t>(e.root)];
}

// Evaluation in a derivative kind. Traits: Value type V, MakeVariable, IsConstant, Unary, Binary,
// BinaryReal, RealBinary, Negate, Hold (copy a result into a kept value).
template <class Traits>
typename Traits::V EvalKind(const Expr& e, const std::vector<double>& x, Traits& t,
                            std::vector<typename Traits::V>* kept = nullptr) {
  using V = typename Traits::V;
  std::vector<V> v(e.nodes->size());
  std::vector<bool> constant(e.nodes->size(), false);
  std::vector<double> cv(e.nodes->size(), 0.0);
  for (size_t k = 0; k <= static_cast<size_t>(e.root); ++k) {
    const ExprNode& n = (*e.nodes)[k];
    t.BeginNode(static_cast<int32_t>(k));
    switch (n.type) {
      case ExprNode::Variable: t.MakeVariable(v[k], n.variable, x[static_cast<size_t>(n.variable - 1)]); break;
      case ExprNode::Constant:
        constant[k] = true;
        cv[k] = n.constant;
        break;
      case ExprNode::Unary: {
        const size_t a = static_cast<size_t>(n.a);
        if (constant[a]) {
          constant[k] = true;
          cv[k] = n.op == 0 ? -cv[a] : interp::UnaryPartials(n.op, cv[a]).value;
        } else {
          t.Hold(v[k], n.op == 0 ? t.Negate(v[a]) : t.Unary(n.op, v[a]));
        }
        break;
      }
      case ExprNode::Binary: {
        const size_t a = static_cast<size_t>(n.a), b = static_cast<size_t>(n.b);
        if (constant[a] && constant[b]) {
          constant[k] = true;
          cv[k] = interp::BinaryPartials(n.op, cv[a], cv[b], interp::Operands::Both).value;
        } else if (constant[a]) {
          t.Hold(v[k], t.RealBinary(n.op, cv[a], v[b]));
        } else if (constant[b]) {
          t.Hold(v[k], t.BinaryReal(n.op, v[a], cv[b]));
        } else {
          t.Hold(v[k], t.Binary(n.op, v[a], v[b]));
        }
        break;
      }
    }
  }
  V result;
  t.Hold(result, v[static_cast<size_t>(e.root)]);
  if (kept) *kept = std::move(v);
  return result;
}

// The forward kinds (gradients, Hessians): results come back in a scratch record and are copied.
template <class Value, auto UnaryOp, auto BinaryOp, auto BinaryRealOp, auto RealBinaryOp>
struct ForwardTraits {
  using V = Value;
  interp::InterpreterContext* ctx;
  int32_t n;
  void BeginNode(int32_t) {}
  void MakeVariable(V& v, int32_t j, double x) {
    v.Resize(n, ctx);
    v.SetVariable(j, x);
  }
  void Hold(V& target, const V& r) { target.CopyFrom(r); }
  const V& Unary(int32_t op, const V& x) { return UnaryOp(op, x); }
  const V& Binary(int32_t op, const V& x, const V& y) { return BinaryOp(op, x, y); }
  const V& BinaryReal(int32_t op, const V& x, double c) { return BinaryRealOp(op, x, c); }
  const V& RealBinary(int32_t op, double c, const V& y) { return RealBinaryOp(op, c, y); }
  const V& Negate(const V& x) { return x.Negate(); }
};

using GradientTraits = ForwardTraits<interp::GradientValue, interp::GradientUnary, interp::GradientBinary,
                                     interp::GradientBinaryReal, interp::GradientRealBinary>;
using HessianTraits = ForwardTraits<interp::HessianValue, interp::HessianUnary, interp::HessianBinary,
                                    interp::HessianBinaryReal, interp::HessianRealBinary>;

// Adjoint entries; with nodes set, every expression node is a cell node of its own with a block
// for the one entry it appends.
struct AdjointTraits {
  using V = interp::AdjointEntry;
  interp::InterpreterContext* ctx;
  std::vector<interp::NodeReverseStorage>* nodes = nullptr;
  void BeginNode(int32_t k) {
    if (nodes) interp::PrepareAdjointNodeStorage(&(*nodes)[static_cast<size_t>(k)], ctx);
  }
  void MakeVariable(V& v, int32_t j, double x) {
    v.Resize(0, ctx);
    v.SetVariable(j, x);
  }
  void Hold(V& target, const V& r) { target = r; }
  V Unary(int32_t op, const V& x) { return interp::AdjointUnary(op, x); }
  V Binary(int32_t op, const V& x, const V& y) { return interp::AdjointBinary(op, x, y); }
  V BinaryReal(int32_t op, const V& x, double c) { return interp::AdjointBinaryReal(op, x, c); }
  V RealBinary(int32_t op, double c, const V& y) { return interp::AdjointRealBinary(op, c, y); }
  V Negate(const V& x) { return x.Negate(); }
};

}  // namespace interp_test
