// The op codes of the recorded operation tapes: the Hessian tape of the gradient kind, the
// interval-gradient tape and the interval contraction tape all number their items this way.
#pragma once
#include <cstdint>

namespace interp {

enum TapeOpCode : int32_t {
  kOpNone = 0,  // an item that was never recorded into
  kOpSubtract = 1,  // unary minus records 0 - x with operand 1 absent
  kOpAdd = 2,
  kOpMultiply = 3,
  kOpDivide = 4,
  kOpAbs = 5,
  kOpAcos = 6,
  kOpAsin = 7,
  kOpAtan = 8,
  kOpCos = 9,
  kOpCosh = 10,
  kOpExp = 11,
  kOpLn = 12,
  kOpMax = 13,
  kOpMin = 14,
  kOpPower = 15,
  kOpSign = 16,
  kOpSin = 17,
  kOpSinh = 18,
  kOpSquare = 19,
  kOpSqrt = 20,
  kOpTan = 21,
  kOpTanh = 22,
};

constexpr int32_t kOpFirst = kOpSubtract;
constexpr int32_t kOpLast = kOpTanh;

constexpr bool IsTapeOpCode(int32_t op) { return op >= kOpFirst && op <= kOpLast; }
// Codes with two operands (either may be a constant); the rest take operand 1 only.
constexpr bool IsBinaryOpCode(int32_t op) {
  return op == kOpSubtract || op == kOpAdd || op == kOpMultiply || op == kOpDivide || op == kOpMax || op == kOpMin ||
         op == kOpPower;
}

}  // namespace interp
