// The one rule by which the solve core reads a hidden-name number: a name that is not defined
// takes the reader's default; a name that is defined must hold a number in the option's range
// (a whole one where the option is an integer). Anything else -- text, an error value, a
// reference, a number out of range -- is an error in the model that names the name, never a
// default that would change what the model means.
#pragma once

#include <cstdint>

#include "solve/solve_context.h"

struct OptionRange {
  double lowest;
  double highest;
  bool whole;  // an integer option: a fraction is refused (limits read as doubles are truncated)
};

enum class OptionState { kMissing, kValid, kInvalid };

// Reads option `code` (instance `instance`) by the rule; `value` is set when valid.
OptionState ReadCheckedNumber(int32_t code, uint32_t instance, const OptionRange& range, double& value);

// Whether the name behind a key is defined on the active sheet (GET.NAME answers its definition).
bool OptionNameDefined(int32_t code, uint32_t instance);

// Records the fault of the name of `code`/`instance` in the context; returns false for the caller.
bool RecordNameFault(SolveContext& context, int32_t kind, int32_t code, uint32_t instance,
                     const OptionRange* range = nullptr);

// Every option the solve core reads by number without an instance, checked by the rule before a
// model is read; false (with the fault recorded) at the first that breaks it.
bool CheckModelOptions(SolveContext& context);

// The ranges of the options the model reader checks where it reads them.
inline constexpr OptionRange kConstraintCountRange{0, 2147483647.0, true};
inline constexpr OptionRange kRelationRange{1, 11, true};
inline constexpr OptionRange kGoalRange{1, 3, true};
inline constexpr OptionRange kTargetRange{-1.7976931348623157e308, 1.7976931348623157e308, false};
