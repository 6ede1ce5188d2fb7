// Entries of the interval contraction tape, the family of kind 13.
#pragma once
#include "interp/values/interval_tape.h"
