// Interval Hessians (enclosures of the value, the gradient and the Hessian over the box), the family of kind 11.
#pragma once
#include "interp/values/interval_hessian_value.h"
