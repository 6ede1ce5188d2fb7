// The COM library (class registry, task memory); see ole2.h.
#pragma once
#include "ole2.h"
