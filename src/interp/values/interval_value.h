// Interval values, the family of kind 12: a closed interval computed with outward rounding.
#pragma once
#include "interp/values/interval_arithmetic.h"
#include "interp/values/typed_value.h"

namespace interp {

class KindFamily;

struct IntervalValue : ValuePayload {
  Interval value;
};

const KindFamily* IntervalFamily();

}  // namespace interp
