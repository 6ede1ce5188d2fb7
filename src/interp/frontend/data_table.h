// A data table of the workbook as the formulas see it: a block whose cells all show =TABLE(row
// input, column input), each the value a formula takes when the input cells hold the values
// written beside the block. With both inputs the formula is the corner cell above and left of the
// block, the row input taking the values of the row above it and the column input those of the
// column left of it. With the row input only, the formulas are in the column left of the block
// and the values in the row above; with the column input only, the other way round.
#pragma once
#include <cstdint>
#include <vector>

namespace interp {

class CellNode;

struct DataTable {
  CellNode* node = nullptr;  // the block's node (the TABLE formula's)
  int32_t rows = 0, columns = 0;
  CellNode* corner = nullptr;  // with both inputs only
  CellNode* rowInput = nullptr;
  CellNode* columnInput = nullptr;
  std::vector<CellNode*> topRow;      // the cells above the block, one per column
  std::vector<CellNode*> leftColumn;  // the cells left of the block, one per row
};

}  // namespace interp
