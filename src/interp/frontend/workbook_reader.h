// What the front end asks of the workbook: the cells, ranges and defined names its formulas name,
// read into nodes of the node table, and the workbook facts the parser and the catalogue need. The
// interpreter bridge implements it over the spreadsheet's object model; tests implement it over the
// stand-in spreadsheet.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "interp/values/cell_ref.h"
#include "interp/values/typed_value.h"

namespace interp {

class CellNode;
class NodeTable;
struct InterpreterContext;

// How many names deep the spreadsheet follows names that use names, counting from the formula (a
// name the formula uses is 1 deep): a name met deeper is #REF! there, and so it is here.
constexpr int32_t kMaxNameDepth = 32;

class WorkbookReader {
 public:
  virtual ~WorkbookReader() = default;

  // The context in which failures are recorded and the table that receives the nodes read.
  void Bind(InterpreterContext* context, NodeTable* nodes) {
    context_ = context;
    nodes_ = nodes;
  }

  // Reads the cell, range or defined name that text (lower-cased, as written in a formula on sheet
  // sheetIndex of book bookNumber) names, and makes its node under its key: a single cell with its
  // value and formula text; a block as a range value whose formula cells get nodes of their own,
  // each a precedent of the block; a name with its refers-to formula. An existing node is returned
  // as it is. Null, with the error recorded, when the text names nothing readable.
  virtual CellNode* ReadCellNode(int32_t bookNumber, int32_t sheetIndex, std::wstring_view text) = 0;
  // The node of a range given by its bounds (a problem function's cell), read like ReadCellNode.
  virtual CellNode* ReadRangeNode(const CellRange& range) = 0;
  // Whether a reference text names a cell of another workbook (a bracketed book name also records
  // the external-workbook diagnostic).
  virtual bool IsExternalReference(std::wstring_view text) = 0;
  // The lower-case address of a range without dollars ("a1", "b2:c10").
  virtual std::wstring FormatRangeText(const CellRange& range) const;
  // Whether the workbook allows iterative calculation (a circular reference is then tolerated).
  virtual bool AllowsIteration() const { return false; }
  // Formulas followed on the active sheet only: cells of other sheets are read as constants, their
  // values without their formulas.
  void FollowActiveSheetOnly(bool on) { activeSheetOnly_ = on; }
  // How many defined names the last ReadCellNode followed to the cells it gave: 0 when the text
  // named the cells itself or was no such name, 1 for a name over cells, more for names that name
  // such a name.
  virtual int32_t NamesFollowed() const { return 0; }

  // Whether the workbook's macro modules define a function of that name, and whether its body
  // makes it volatile. False when the modules cannot be read.
  virtual bool FindVbaFunction(std::wstring_view name, bool& found, bool& isVolatile) {
    (void)name;
    found = isVolatile = false;
    return false;
  }
  // Runs a user-defined function of the workbook (functionId the external name's negative id);
  // false when it cannot be run.
  virtual bool RunVbaFunction(int32_t bookNumber, int32_t functionId, int32_t argumentCount,
                              const TypedValue* const* arguments, TypedValue& out) {
    (void)bookNumber, (void)functionId, (void)argumentCount, (void)arguments, (void)out;
    return false;
  }

 protected:
  InterpreterContext* context_ = nullptr;
  NodeTable* nodes_ = nullptr;
  bool activeSheetOnly_ = false;
};

// "a", "b", ... "z", "aa": the lower-case letters of a 1-based column.
std::wstring ColumnLetters(int32_t column);

// Whether a reference text is a table reference of this workbook: it has a "[" and no "!".
bool IsTableReferenceText(std::wstring_view text);
// The bracketed part of a table reference ("[@cost]", "[[#this row],[cost]]", "[@[a]:[c]]") with
// its own-row item given as the data rows ("[[#data],[cost]]"); thisRow tells whether it had one.
// Any other bracketed part is returned as it stands.
std::wstring TableRowAsData(std::wstring_view brackets, bool& thisRow);

}  // namespace interp
