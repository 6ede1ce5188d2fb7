// Interval gradients (an enclosure of the value and of each partial derivative over the box), the family of kind 9.
#pragma once
#include "interp/values/interval_gradient_value.h"
