// Gradient values (value and gradient over the decision variables), the family of kind 6.
#pragma once
#include "interp/values/gradient_value.h"
