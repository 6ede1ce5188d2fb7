// The perturbation test of the model reader: which function ranges change when every variable
// cell is raised by 1 and the workbook recalculates. Runs through the object model; the variable
// cells get their values back on every path, and cells holding formulas are never written.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "xlcall.h"

struct AreaListEntry {
  std::wstring bookSheet;  // "[Book]Sheet"; empty entries are skipped
  std::vector<XLREF12> areas;
};

// Sets flags[i] to 1 for every function entry one of whose ranges changed, else 0. False when the
// test was abandoned (no Application object, a sheet that cannot be found, a failed call); the
// flags then keep what was set so far.
bool BuildRangesFromAreaLists(std::span<const AreaListEntry> variables, std::span<const AreaListEntry> functions,
                              std::span<int32_t> flags);
