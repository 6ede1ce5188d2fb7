// Affine forms (first-order dependence on each variable beside an interval bound), the family of kind 14.
#pragma once
#include "interp/values/affine_form.h"
