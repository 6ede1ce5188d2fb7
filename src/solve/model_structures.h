// The problem as the solve core holds it after reading the hidden names: the variable area that
// numbers the decision variables, the constraint table whose entries become function rows, the
// scenario data, the slack rows of the infeasibility filter and the counters derived while reading.
#pragma once

#include <ole2.h>

#include <cstdint>
#include <vector>

#include "solve/xl_value.h"

// The areas of one sheet, in block order.
struct SheetAreas {
  IDSHEET sheet = 0;
  std::vector<XLREF12> areas;
};

struct VariableArea {
  std::vector<SheetAreas> sheets;  // one element per sheet, in order of first occurrence
  int32_t cellCount = 0;           // duplicates included
  int32_t variableCount = 0;       // distinct cells
  std::vector<int32_t> cellMap;    // cell position -> variable number; empty for the identity
  int32_t perScenario = 0;         // variables shared with the scenario change cells (mode 2)
};

// Kinds of a constraint entry.
enum ConstraintKind : int32_t {
  kKindLessEqual = 1,
  kKindEqual = 2,
  kKindGreaterEqual = 3,
  kKindInteger = 4,
  kKindCone = 5,
  kKindMinimise = 6,
  kKindMaximise = 7,
};

enum ConstraintFlag : int32_t {
  kEntryComplete = 0x01,
  kEntryElementwise = 0x02,
  kEntryObjective = 0x04,
  kEntryObjectiveRow = 0x08,
  kEntryBinary = 0x10,       // with kind 4; with kind 5: a cone
  kEntryAllDifferent = 0x20, // with kind 4; with kind 5: a rotated cone
  kEntryBound = 0x100,
  kEntryRhsOnVariables = 0x200,
  kEntryLhsOnScenario = 0x400,
  kEntryRhsOnScenario = 0x800,
};

struct ConstraintEntry {
  XlValuePtr lhs;  // a reference of one area
  XlValuePtr rhs;  // a number, a reference, or the key text of a formula name
  int32_t kind = 0;
  uint16_t number = 0;
  int32_t flags = 0;
  // Derived: the left side's sheet and area, its cell count and the right side's cell count.
  IDSHEET sheet = 0;
  XLREF12 area{};
  int32_t cells = 0;
  int32_t rhsCells = 0;
};

struct ConstraintTable {
  std::vector<ConstraintEntry> entries;  // constraints in order, then the objective when there is one
  int32_t totalRows = 0;
  int32_t commonRows = 0;
  int32_t perScenarioRows = 0;
  int32_t objectiveCells = 0;  // cells of entries with flag 0x08
  int32_t scenarioCount = 0;
  bool hasObjectiveRow = false;
};

// Cells a scenario changes and one value array per scenario (scen_value1, scen_value2 ...).
struct ScenarioData {
  bool present = false;
  SheetAreas change;
  XlValuePtr changeRef;
  int32_t changeCells = 0;
  std::vector<int32_t> changeMap;  // change-cell position -> variable number (mode 2), else empty
  std::vector<XlValuePtr> values;  // arrays of changeCells elements
};

// Slack rows of the infeasibility filter: set by the slack-mode strategies of the run driver.
struct SlackState {
  int32_t mode = 0;  // 0 none, 1 or 2
  int32_t count = 0;
  int32_t first = 0;           // index of the first slack variable
  std::vector<int32_t> rows;   // signed 1-based row of each slack: + adds, - subtracts
  std::vector<double> values;
};

struct ModelCounters {
  int32_t allDifferentGroups = 0, allDifferentCells = 0;
  int32_t cones = 0, coneCells = 0;
  bool maximise = false;
  double robustExp = 1.0, robustStd = 0.0, robustPen = 1.0;
};

// One area entry of the sibling notice (1-based cells).
struct SiblingAreaEntry {
  int32_t zero1 = 0;
  int32_t zero2 = 0;
  IDispatch* worksheet = nullptr;
  int32_t firstColumn = 0, firstRow = 0, lastColumn = 0, lastRow = 0;
};
