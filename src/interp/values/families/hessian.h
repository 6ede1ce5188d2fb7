// Hessian values (value, gradient and Hessian), the family of kind 8.
#pragma once
#include "interp/values/hessian_value.h"
