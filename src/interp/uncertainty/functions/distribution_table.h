// The add-in's own distribution functions (ids 1301 to 1338 and 1381 to 1386) as data: each
// member's shape-parameter count, recorded distribution code and draw.
#pragma once
#include <cstdint>
#include <span>

#include "interp/uncertainty/functions/distribution_draws.h"

namespace interp::simulation {

enum class MemberForm : uint8_t {
  kScalar,       // the protocol: N scalar or per-trial shape parameters, then property rows
  kUniform,      // min, max narrowed by the truncation bounds
  kIntUniform,   // the same, whole numbers
  kCumulative,   // min, max, values, cumulative probabilities
  kGeneral,      // min, max, points, densities
  kHistogram,    // min, max, weights
  kDiscrete,     // values, weights
  kDisUniform,   // values
};

struct DistributionMember {
  int16_t id;
  int32_t code;  // the object model's distribution type
  int8_t shapeCount;
  MemberForm form;
  DrawFunction draw;  // scalar members only
};

std::span<const DistributionMember> DistributionMembers();
const DistributionMember* FindDistributionMember(int16_t id);

}  // namespace interp::simulation
