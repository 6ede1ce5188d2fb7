// Interval adjoint entries (the interval counterpart of the adjoint entries), the family of kind 10.
#pragma once
#include "interp/values/interval_adjoint_entry.h"
