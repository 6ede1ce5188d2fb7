/*
 * Prepares the gradient kind's tape and turns a finished recording into second derivatives. The
 * sweep visits items from last to first, takes local partials at the recorded operand values, and
 * passes each item's adjoint on to its operands. An adjoint's value carries the first derivative
 * and its gradient the second-order terms, so what reaches a variable is a row of the Hessian.
 * AllocateOperationTape must come first, since the sweep uses the scratch vectors it sizes.
 */
#include "interp/values/operation_tape.h"

#include <new>

#include "interp/values/derivative_rules.h"
#include "interp/values/derivative_state.h"
#include "interp/values/error_codes.h"
#include "interp/values/op_codes.h"

namespace interp {

bool AllocateOperationTape(InterpreterContext* context, int32_t n) {
  DerivativeState& d = Derivatives(context);
  OperationTape& tape = d.tape;
  try {
    // One element more than n, because variables count from 1; in the contribution vectors element
    // 0 holds the adjoint's value.
    for (auto* v : {&tape.u_, &tape.v_, &tape.m_, &tape.w_}) v->assign(static_cast<size_t>(n) + 1, 0.0);
    tape.variableValues.assign(static_cast<size_t>(n) + 1, 0.0);
  } catch (const std::bad_alloc&) {
    RecordError(context, kInterpNoMemory, {}, nullptr);
    return false;
  }
  if (d.tapeCapacity < 0) {
    RecordError(context, kInterpMissingCountingPass, L"tape capacity not measured", nullptr);
    return false;
  }
  return tape.Prepare(d.tapeCapacity, n, context);
}

namespace {

// The contribution C = f' * Z as a gradient value: its value is the first-order adjoint, its
// gradient the second-order terms (f'' by both operands times the operands' gradients, times z,
// plus f' times Z's gradient).
void Contribution(double f, double fu, double fv, const GradientValue& z, const double* u, const double* v,
                  int32_t n, std::vector<double>& out) {
  out[0] = f * z.value;
  // Product and chain rule for one operand. For x1 * x2 at (3, 5) with z = 1 and no gradient,
  // operand 1 has f = 5, fu = 0, fv = 1, so out is 5 followed by (0, 1): row 1 of the Hessian.
  for (int32_t i = 1; i <= n; ++i) out[static_cast<size_t>(i)] = (fu * u[i] + fv * v[i]) * z.value + f * z.gradient[i];
}

}  // namespace

bool TapeHessianSweep(double* const* hessian, bool zeroBased, bool subtract, InterpreterContext* context) {
  DerivativeState& d = Derivatives(context);
  OperationTape& tape = d.tape;
  // Cleared before the first return, so recording is off however the sweep ends.
  context->tapeRecording = 0;
  const int32_t length = context->tapeLength;
  if (length <= 0) return true;
  if (length > tape.Capacity()) {
    RecordError(context, kInterpInvalidOperation, L"sweep past the recording", nullptr);
    return false;
  }
  const int32_t n = tape.variableCount;
  const int32_t b = zeroBased ? 1 : 0;
  const double sign = subtract ? -1.0 : 1.0;
  if (!tape.ResetAdjoints(length, n, context)) return false;
  // Operands lie before their item, so by the time item k is reached every later item has already
  // added its share to k's adjoint. A failure part way leaves the rows added so far in the
  // caller's matrix.
  for (int32_t k = length; k >= 1; --k) {
    const TapeItem& item = *tape.items[static_cast<size_t>(k)];
    const GradientValue& z = item.adjoint;
    if (!IsTapeOpCode(item.opCode)) {
      RecordError(context, kInterpInvalidOperation, L"invalid tape operation", nullptr);
      return false;
    }
    // An operand: a tape item before this one, a decision variable (unit gradient) or the constant.
    auto operand = [&](int32_t r, std::vector<double>& scratch, double& value) -> const double* {
      if (r > 0 && r < k) {
        const GradientValue& f = tape.items[static_cast<size_t>(r)]->forward;
        if (f.count == n) {
          value = f.value;
          return f.gradient.get();
        }
      } else if (r < 0 && -r <= n) {
        std::fill(scratch.begin(), scratch.end(), 0.0);
        scratch[static_cast<size_t>(-r)] = 1.0;
        value = tape.variableValues[static_cast<size_t>(-r)];
        return scratch.data();
      } else if (r == 0) {
        std::fill(scratch.begin(), scratch.end(), 0.0);
        value = item.constant;
        return scratch.data();
      }
      return nullptr;
    };
    double uValue = 0.0, vValue = 0.0;
    const double* u = operand(item.operand1, tape.u_, uValue);
    // A unary item has no second operand; the zeroed vector keeps v valid and makes the fv term of
    // the contribution vanish.
    const double* v = IsBinaryOpCode(item.opCode) ? operand(item.operand2, tape.v_, vValue) : tape.v_.data();
    if (!IsBinaryOpCode(item.opCode)) std::fill(tape.v_.begin(), tape.v_.end(), 0.0);
    if (!u || !v) {
      RecordError(context, kInterpInvalidOperation, L"invalid tape reference", nullptr);
      return false;
    }
    LocalPartials p;
    if (IsBinaryOpCode(item.opCode)) {
      // Reference 0 marks a constant side, so only the other side is differentiated.
      const Operands which = item.operand1 == 0 ? Operands::Right : item.operand2 == 0 ? Operands::Left : Operands::Both;
      p = BinaryPartials(item.opCode, uValue, vValue, which);
    } else {
      p = UnaryPartials(item.opCode, uValue);
    }
    if (p.error) {
      RecordError(context, p.error, {}, nullptr);
      return false;
    }
    // The references need no check here: operand() has already rejected items at or after k and
    // variables beyond n. Shares are added, not assigned, because an operand can be used more than
    // once: x1 * x1 delivers 1 to row 1 twice, giving the second derivative 2.
    auto deliver = [&](int32_t r, const std::vector<double>& c) {
      if (r > 0) {
        GradientValue& a = tape.items[static_cast<size_t>(r)]->adjoint;
        a.value += c[0];
        a.sparse = false;
        for (int32_t i = 1; i <= n; ++i) a.gradient[i] += c[static_cast<size_t>(i)];
      } else if (r < 0) {
        // Only the gradient part is added; c[0], the first derivative by this variable, is not
        // needed for the Hessian.
        double* row = hessian[-r - b];
        for (int32_t i = 1; i <= n; ++i) row[i - b] += sign * c[static_cast<size_t>(i)];
      }
    };
    if (item.operand1 != 0) {
      Contribution(p.fx, p.fxx, p.fxy, z, u, v, n, tape.m_);
      deliver(item.operand1, tape.m_);
    }
    if (item.operand2 != 0 && IsBinaryOpCode(item.opCode)) {
      Contribution(p.fy, p.fxy, p.fyy, z, u, v, n, tape.w_);
      deliver(item.operand2, tape.w_);
    }
  }
  return true;
}

}  // namespace interp
