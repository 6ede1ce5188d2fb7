// Why a model's hidden names could not be read: the name (or the cell) at fault and what is wrong
// with it, kept from the read until the next one so that the message of result 13 can name it.
#pragma once

#include <cstdint>
#include <string>

enum ModelFaultKind : int32_t {
  kModelFaultNone = 0,
  kModelFaultNumber = 1,      // the name holds no number from lowest to highest
  kModelFaultWhole = 2,       // the name holds no whole number from lowest to highest
  kModelFaultCell = 3,        // the name refers to no single cell of an open worksheet
  kModelFaultRange = 4,       // the name refers to no single range of an open worksheet
  kModelFaultRightSide = 5,   // the name holds no number, formula or range of an open worksheet
  kModelFaultCircular = 6,    // `subject` is a cell of a circular chain under the model's cells
  kModelFaultIntegerCell = 7, // `subject` is a cell of an integer, binary or alldifferent constraint
                              // that is no variable cell
};

struct ModelFault {
  int32_t kind = kModelFaultNone;
  std::wstring subject;  // the name ("solver_num", "solver_lhs3"), or the cell as "[Book]Sheet!$A$1"
  double lowest = 0;
  double highest = 0;
};
