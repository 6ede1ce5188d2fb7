// Reads a linear or mixed-integer program in (free or fixed) MPS format, either into a sparse,
// named model (for converters that lay the model out elsewhere) or into the fake host's dense
// problem. The first N row is the objective; further N rows are dropped. Sections, bound types and
// integer markers are read as GLPK reads them (glpsol --freemps), so that results compare:
//   - RANGES: E rows with R > 0 give [rhs, rhs + R], with R < 0 [rhs - |R|, rhs]; L rows
//     [rhs - |R|, rhs]; G rows [rhs, rhs + |R|];
//   - BOUNDS: UP, LO, FX, FR, MI, PL, BV (binary: [0, 1] and integer), LI and UI (integer bounds);
//     an UP bound below a lower bound of 0 is kept as it is (the column is then infeasible);
//   - columns between 'MARKER' 'INTORG' and 'INTEND' are integer with default bounds [0, 1], each
//     side of which a bound of the BOUNDS section replaces (LO alone keeps the upper bound 1).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engines/host/fake_host.h"

namespace fakehost {

struct MpsModel {
  std::string name;           // of the NAME line
  std::string objectiveName;  // the first N row
  std::vector<std::string> rowNames, columnNames;
  std::vector<double> rowLower, rowUpper;                    // per row; 1e30 stands for infinite
  std::vector<std::vector<std::pair<int, double>>> columns;  // per column: (row, coefficient), in file order
  std::vector<double> cost, lower, upper;                    // per column
  std::vector<bool> integer;                                 // per column
  // The RHS entry of the objective row. GLPK adds it to the objective as it stands; other readers
  // take its negative: each user says which it follows.
  double objectiveRhs = 0;

  int IntegerCount() const;
};

// False with a message when the file cannot be read or is malformed.
bool ReadMpsModel(const std::string& path, MpsModel& model, std::string& error);

// The dense problem of the fake host: the objective constant is the negative of the objective's
// RHS entry; integer columns are marked in varTypes (1), which stays empty for a linear program.
bool ReadMps(const std::string& path, Problem& problem, std::string& error);

}  // namespace fakehost
