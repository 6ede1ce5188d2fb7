// Adjoint entries of the reverse-mode tapes, the family of kind 7.
#pragma once
#include "interp/values/adjoint_entry.h"
