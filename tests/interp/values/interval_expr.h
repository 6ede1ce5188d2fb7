// The derivative tests' expression tree evaluated in the interval kinds: each decision variable
// enters as its box, and the forward kinds hand back results that are copied into kept values.
#pragma once
#include <vector>

#include "derivative_expr.h"
#include "interp/values/affine_form.h"
#include "interp/values/interval_adjoint_entry.h"
#include "interp/values/interval_gradient_value.h"
#include "interp/values/interval_hessian_value.h"
#include "interp/values/interval_tape.h"

namespace interp_test {

// Gives each interval kind the same set of hooks: a node start, a variable, a way to keep a
// result, and the operators. MakeVariable sizes the value and sets it to the box of variable j,
// ignoring the point coordinate passed last. The forward kinds take their operators as template
// arguments and return references, which Hold copies with CopyFrom. The tape and adjoint kinds
// return entries by value, which Hold assigns. Only the adjoint traits do work in BeginNode.
template <class Value, auto UnaryOp, auto BinaryOp, auto BinaryRealOp, auto RealBinaryOp>
struct IntervalForwardTraits {
  using V = Value;
  interp::InterpreterContext* ctx;
  int32_t n;
  std::vector<interp::Interval> boxes;  // variable j at boxes[j - 1]
  void BeginNode(int32_t) {}
  void MakeVariable(V& v, int32_t j, double) {
    v.Resize(n, ctx);
    // Variables count from 1 and boxes from 0, so j = 3 reads boxes[2]. The subscript is
    // unchecked: j must lie in 1..boxes.size().
    v.SetVariable(j, boxes[static_cast<size_t>(j - 1)]);
  }
  // The operators return a reference, so a result that must outlive the next operation is copied
  // into target.
  void Hold(V& target, const V& r) { target.CopyFrom(r); }
  const V& Unary(int32_t op, const V& x) { return UnaryOp(op, x); }
  const V& Binary(int32_t op, const V& x, const V& y) { return BinaryOp(op, x, y); }
  const V& BinaryReal(int32_t op, const V& x, double c) { return BinaryRealOp(op, x, c); }
  const V& RealBinary(int32_t op, double c, const V& y) { return RealBinaryOp(op, c, y); }
  const V& Negate(const V& x) { return x.Negate(); }
};

using IntervalGradientTraits =
    IntervalForwardTraits<interp::IntervalGradientValue, interp::IntervalGradientUnary, interp::IntervalGradientBinary,
                          interp::IntervalGradientBinaryReal, interp::IntervalGradientRealBinary>;
using IntervalHessianTraits =
    IntervalForwardTraits<interp::IntervalHessianValue, interp::IntervalHessianUnary, interp::IntervalHessianBinary,
                          interp::IntervalHessianBinaryReal, interp::IntervalHessianRealBinary>;

using AffineTraits = IntervalForwardTraits<interp::AffineForm, interp::AffineUnary, interp::AffineBinary,
                                           interp::AffineBinaryReal, interp::AffineRealBinary>;

// Tape entries are returned and held by value. Resize gets 0 where the forward kinds pass n, so
// this struct has no n to set.
struct IntervalTapeTraits {
  using V = interp::IntervalTapeEntry;
  interp::InterpreterContext* ctx;
  std::vector<interp::Interval> boxes;
  void BeginNode(int32_t) {}
  void MakeVariable(V& v, int32_t j, double) {
    v.Resize(0, ctx);
    v.SetVariable(j, boxes[static_cast<size_t>(j - 1)]);
  }
  void Hold(V& target, const V& r) { target = r; }
  V Unary(int32_t op, const V& x) { return interp::IntervalTapeUnary(op, x); }
  V Binary(int32_t op, const V& x, const V& y) { return interp::IntervalTapeBinary(op, x, y); }
  V BinaryReal(int32_t op, const V& x, double c) { return interp::IntervalTapeBinaryReal(op, x, c); }
  V RealBinary(int32_t op, double c, const V& y) { return interp::IntervalTapeRealBinary(op, c, y); }
  V Negate(const V& x) { return x.Negate(); }
};

// Interval adjoint entries; with nodes set, every expression node is a cell node of its own.
struct IntervalAdjointTraits {
  using V = interp::IntervalAdjointEntry;
  interp::InterpreterContext* ctx;
  std::vector<interp::Interval> boxes;
  // Optional and not owned. While it is null, BeginNode does nothing; when set, it needs an
  // element for every node number k passed in.
  std::vector<interp::IntervalAdjointNodeStorage>* nodes = nullptr;
  void BeginNode(int32_t k) {
    // Node numbers index from 0, without the shift by one that variables need.
    if (nodes) interp::PrepareIntervalAdjointNodeStorage(&(*nodes)[static_cast<size_t>(k)], ctx);
  }
  void MakeVariable(V& v, int32_t j, double) {
    v.Resize(0, ctx);
    v.SetVariable(j, boxes[static_cast<size_t>(j - 1)]);
  }
  void Hold(V& target, const V& r) { target = r; }
  V Unary(int32_t op, const V& x) { return interp::IntervalAdjointUnary(op, x); }
  V Binary(int32_t op, const V& x, const V& y) { return interp::IntervalAdjointBinary(op, x, y); }
  V BinaryReal(int32_t op, const V& x, double c) { return interp::IntervalAdjointBinaryReal(op, x, c); }
  V RealBinary(int32_t op, double c, const V& y) { return interp::IntervalAdjointRealBinary(op, c, y); }
  V Negate(const V& x) { return x.Negate(); }
};

// Dummy point for EvalKind: the interval kinds read their variables from the boxes.
inline std::vector<double> NoPoint(size_t n) {
  // Parentheses matter here: they give n zeros, where braces would give the two elements n and 0.
  return std::vector<double>(n, 0.0);
}

}  // namespace interp_test
