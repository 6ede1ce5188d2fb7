// The kind tag of an interpreter value and the groups of kinds that the operators test.
#pragma once
#include <cstdint>

namespace interp {

enum ValueKind : int32_t {
  kKindEmpty = 0,
  kKindOmitted = 1,  // an omitted argument, as in SUM(A1,); operators read it as empty
  kKindBoolean = 2,
  kKindInteger = 3,
  kKindReal = 4,
  kKindTrialVector = 5,
  kKindGradient = 6,
  kKindAdjoint = 7,
  kKindHessian = 8,
  kKindIntervalGradient = 9,
  kKindIntervalAdjoint = 10,
  kKindIntervalHessian = 11,
  kKindInterval = 12,
  kKindIntervalTape = 13,
  kKindAffineForm = 14,
  kKindLinearity = 15,
  kKindDependency = 16,
  kKindTextBlock = 17,
  kKindError = 18,
  kKindString = 19,
  kKindRange = 20,
};

constexpr int32_t kKindCount = 21;

constexpr bool IsValidKind(int32_t k) { return k >= 0 && k < kKindCount; }
// Empty, omitted, Boolean, Integer and Real: the value is the real.
constexpr bool IsScalarKind(int32_t k) { return k >= 0 && k <= kKindReal; }
// The kind of a number computed from an operand of scalar kind k: arithmetic never yields a
// Boolean (TRUE+TRUE is the number 2, which compares as a number), and an omitted operand reads as
// empty.
constexpr int32_t NumberKindOf(int32_t k) {
  return k == kKindBoolean ? kKindInteger : k == kKindOmitted ? kKindEmpty : k;
}
// Kinds whose arithmetic a family computes (trial vectors to linearity entries).
constexpr bool IsFamilyKind(int32_t k) { return k >= kKindTrialVector && k <= kKindLinearity; }
// Kinds that own a payload record.
constexpr bool IsPayloadKind(int32_t k) { return k >= kKindTrialVector && k <= kKindTextBlock; }
// Kinds whose payload leads with a real value (gradients, adjoints, Hessians).
constexpr bool IsDerivativeKind(int32_t k) { return k >= kKindGradient && k <= kKindHessian; }
// Kinds whose payload leads with an interval (interval derivatives, intervals, interval tape).
constexpr bool IsIntervalKind(int32_t k) { return k >= kKindIntervalGradient && k <= kKindIntervalTape; }

}  // namespace interp
