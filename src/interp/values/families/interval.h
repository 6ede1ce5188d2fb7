// Closed intervals with outward rounding, the family of kind 12.
#pragma once
#include "interp/values/interval_value.h"
