// Cell values through xlCoerce and xlSet, the spreadsheet's calculation and selection state, and
// the saved original values of the variable cells.
#include "solve/cell_transfer.h"

#include <vector>

#include "modelformat/model_format.h"
#include "solve/evaluation.h"
#include "solve/hidden_options.h"
#include "solve/model_reader.h"
#include "solve/reference_geometry.h"
#include "solve/sibling_notifier.h"
#include "solve/solve_context.h"

namespace {

XlValuePtr AreaRef(IDSHEET sheet, const XLREF12& area) { return NewXlRef(sheet, std::span<const XLREF12>(&area, 1)); }

// xlCoerce takes the wanted type as an integer argument, hence the wrapping of the type constant.
XlValuePtr TypeArg(uint32_t type) { return NewXlInt(static_cast<int32_t>(type)); }

// Reads one area; answers the count of leading numbers.
int32_t ReadOneArea(IDSHEET sheet, const XLREF12& area, double* out) {
  XlValuePtr ref = AreaRef(sheet, area);
  XlValuePtr type = TypeArg(xltypeMulti);
  if (!ref || !type) return 0;
  ExcelAnswer answer;
  if (!answer(xlCoerce, ref.get(), type.get())) return 0;
  const int32_t cells = AreaCells(area);
  if (answer.type() == xltypeMulti) {
    std::span<XLOPER12> items = XlElements(answer.value());
    int32_t n = 0;
    for (; n < cells && n < static_cast<int32_t>(items.size()); ++n) {
      // Blank, text, logical and error elements all end the count, so cells holding 5, 7, blank, 9
      // answer 2 and the 9 is not copied.
      if (XlBaseType(items[static_cast<size_t>(n)]) != xltypeNum) break;
      out[n] = items[static_cast<size_t>(n)].val.num;
    }
    return n;
  }
  // A plain number is accepted for a one-cell area only; for a larger area it could not stand for
  // all the cells.
  if (answer.type() == xltypeNum && cells == 1) {
    out[0] = answer.value().val.num;
    return 1;
  }
  return 0;
}

// Whether GET.FORMULA of the one-cell reference is a text led by "=".
bool FormulaIn(XLOPER12* ref) {
  ExcelAnswer formula;
  if (!formula(xlfGetFormula, ref) || formula.type() != xltypeStr) return false;
  const std::wstring_view text = XlText(formula.value());
  return !text.empty() && text.front() == L'=';
}

}  // namespace

int32_t ReadAreaValues(IDSHEET sheet, std::span<const XLREF12> areas, double* out) {
  int32_t total = 0;
  for (const XLREF12& area : areas) {
    // Each area's numbers follow directly on those of the areas before it, so `out` needs room for
    // the cells of all the areas together.
    const int32_t n = ReadOneArea(sheet, area, out + total);
    total += n;
    // Stopping at the first short area keeps the total a count of leading cells. With areas of 3
    // and 2 cells and a blank in the third cell, the answer is 2 and the second area is not read.
    if (n != AreaCells(area)) break;
  }
  return total;
}

int32_t ReadValuesWithBlanks(IDSHEET sheet, std::span<const XLREF12> areas, double* out) {
  const int32_t cells = CellCount(areas);
  int32_t read = ReadAreaValues(sheet, areas, out);
  if (read == cells) return read;
  // The second read is made only when every cell could be examined. It comes up short again if
  // text or an error value was the cause. The zeros written to blank cells stay on the sheet.
  if (ZeroBlankCells(sheet, areas) == cells) read = ReadAreaValues(sheet, areas, out);
  return read;
}

int32_t WriteAreaValues(IDSHEET sheet, std::span<const XLREF12> areas, const double* values) {
  int32_t total = 0;
  for (const XLREF12& area : areas) {
    const int32_t rows = AreaRows(area), cols = AreaColumns(area);
    XlValuePtr ref = AreaRef(sheet, area);
    XlValuePtr array = NewXlArray(rows, cols);
    if (!ref || !array) break;
    std::span<XLOPER12> items = XlElements(*array);
    for (size_t i = 0; i < items.size(); ++i) {
      items[i].xltype = xltypeNum;
      // `total` is the offset of this area's first value: after a 2 by 2 area, the next area
      // starts at values[4].
      items[i].val.num = values[total + static_cast<int32_t>(i)];
    }
    ExcelAnswer answer;
    // The count grows after a successful xlSet, so on failure it tells how many cells hold new
    // values. Areas already written are not put back.
    if (!answer(xlSet, ref.get(), array.get())) break;
    total += rows * cols;
  }
  return total;
}

int32_t ZeroBlankCells(IDSHEET sheet, std::span<const XLREF12> areas) {
  int32_t examined = 0;
  for (const XLREF12& area : areas) {
    for (int32_t k = 0; k < AreaCells(area); ++k) {
      int32_t row = 0, col = 0;
      CellOfIndex(area, k, row, col);
      XLREF12 cell{row, row, col, col};
      XlValuePtr ref = AreaRef(sheet, cell);
      if (!ref) return examined;
      ExcelAnswer blank;
      if (!blank(xlfIsblank, ref.get())) return examined;
      // The count is of cells looked at, not of cells zeroed: five cells with two blanks among
      // them answer 5. ReadValuesWithBlanks compares it with the number of cells.
      ++examined;
      if (blank.IsTrue() && !SetOneCell(sheet, row, col, 0.0)) return examined;
    }
  }
  return examined;
}

int32_t MakeCellsNumeric(IDSHEET sheet, std::span<const XLREF12> areas) {
  int32_t written = 0;
  for (const XLREF12& area : areas) {
    for (int32_t k = 0; k < AreaCells(area); ++k) {
      int32_t row = 0, col = 0;
      CellOfIndex(area, k, row, col);
      XLREF12 cell{row, row, col, col};
      XlValuePtr ref = AreaRef(sheet, cell);
      if (!ref) return written;
      // A formula is never replaced by its value.
      if (FormulaIn(ref.get())) {
        // A formula cell counts as written although it is left alone, so a full pass answers the
        // number of cells in the areas.
        ++written;
        continue;
      }
      XlValuePtr type = TypeArg(xltypeNum);
      ExcelAnswer number;
      // Text that converts, such as "12", becomes the number 12. A cell that cannot be coerced
      // becomes 0, which overwrites what it held.
      const double value = number(xlCoerce, ref.get(), type.get()) && number.type() == xltypeNum
                               ? number.value().val.num
                               : 0.0;
      if (!SetOneCell(sheet, row, col, value)) return written;
      ++written;
    }
  }
  return written;
}

bool SetOneCell(IDSHEET sheet, int32_t row, int32_t column, double value) {
  XLREF12 cell{row, row, column, column};
  XlValuePtr ref = AreaRef(sheet, cell);
  XlValuePtr number = NewXlNumber(value);
  if (!ref || !number) return false;
  ExcelAnswer answer;
  return answer(xlSet, ref.get(), number.get());
}

bool HoldsFormula(IDSHEET sheet, int32_t row, int32_t column) {
  const XLREF12 cell{row, row, column, column};
  XlValuePtr ref = AreaRef(sheet, cell);
  return ref && FormulaIn(ref.get());
}

int32_t GetCalculationMode() {
  XlValuePtr code = NewXlNumber(14);
  ExcelAnswer answer;
  if (!code || !answer(xlfGetDocument, code.get()) || answer.type() != xltypeNum) return 0;
  return static_cast<int32_t>(answer.value().val.num);
}

bool SetCalculationMode(int32_t mode) {
  // A mode outside 1 to 3, including the 0 that GetCalculationMode answers on failure, becomes 1
  // (automatic).
  XlValuePtr code = NewXlNumber(mode >= 1 && mode <= 3 ? mode : 1);
  ExcelAnswer answer;
  return code && answer(xlcCalculation, code.get());
}

void SaveAndSetManual(SolveContext& context) {
  const int32_t mode = GetCalculationMode();
  // An unreadable mode is saved as 1, so RestoreCalculation ends in automatic. Call this once per
  // restore: a second call would read back the manual mode set here and lose the user's own.
  context.savedCalculation = mode == 0 ? 1 : mode;
  if (context.savedCalculation != 3) SetCalculationMode(3);
}

void RestoreCalculation(SolveContext& context) {
  // A saved 3 means the mode was manual before the solve and was not changed, so there is nothing
  // to put back.
  if (context.savedCalculation != 3) SetCalculationMode(context.savedCalculation);
}

bool Recalculate(SolveContext& context) { return RecalculateAfterWriting(context, context.variables.sheets); }

bool RecalculateAfterWriting(SolveContext& context, const std::vector<SheetAreas>& changed) {
  if (context.sibling && context.sibling->Window() && !changed.empty()) {
    // The list is built when it is empty and reused by later calls, which spares the work on each
    // recalculation. Calling with different cells therefore needs ClearSiblingAreas first, as
    // RestoreOriginalValues does.
    if (context.siblingAreas.empty() && !BuildSiblingAreas(context, changed)) return false;
    // The notice goes out before the calculation. An answer other than 0 stops here, with nothing
    // recalculated.
    if (context.sibling->SendAreaNotice(context.application, context.siblingAreas) != 0) return false;
  }
  ExcelAnswer answer;
  return answer(xlcCalculateNow);
}

bool SetScreenUpdating(bool on, bool& previous) {
  XlValuePtr code = NewXlNumber(40);
  ExcelAnswer state;
  if (!code || !state(xlfGetWorkspace, code.get()) || state.type() != xltypeBool) return false;
  // `previous` is set once the state has been read, even if the change below fails; when the state
  // cannot be read it is left untouched.
  previous = state.value().val.xbool != 0;
  if (previous == on) return true;
  XlValuePtr wanted = NewXlBool(on);
  ExcelAnswer echo;
  return wanted && echo(xlcEcho, wanted.get()) && echo.IsTrue();
}

XlValuePtr GetSelection() {
  ExcelAnswer answer;
  if (!answer(xlfSelection) || (answer.type() != xltypeRef && answer.type() != xltypeSRef)) return nullptr;
  // The copy outlives `answer`, which is local to this function. A selection that is not a
  // reference to cells gives null.
  return NewXlValueCopy(&answer.value());
}

bool SelectReference(const XLOPER12& reference) {
  // The copy supplies the non-const pointer the call takes. It is shallow, so the areas still
  // belong to `reference`.
  XLOPER12 arg = reference;
  ExcelAnswer answer;
  return answer(xlcSelect, &arg) && answer.IsTrue();
}

IDSHEET ActiveSheetId() {
  ExcelAnswer answer;
  // Called without an argument, xlSheetId answers for the active sheet. The 0 for failure is the
  // value this code uses for "no sheet".
  if (!answer(xlSheetId) || answer.type() != xltypeRef) return 0;
  return answer.value().val.mref.idSheet;
}

std::wstring SheetNameOf(IDSHEET sheet) {
  // The top left cell serves because the name depends on the sheet id alone.
  XLREF12 cell{0, 0, 0, 0};
  XlValuePtr ref = NewXlRef(sheet, std::span<const XLREF12>(&cell, 1));
  ExcelAnswer answer;
  if (!ref || !answer(xlSheetNm, ref.get()) || answer.type() != xltypeStr) return {};
  return std::wstring(XlText(answer.value()));
}

BookSheet SplitBookSheet(std::wstring_view text) {
  const size_t close = text.rfind(L']');
  if (close == std::wstring_view::npos) return BookSheet{std::wstring(), std::wstring(text)};
  // "[A[1].xlsx]Data" has its last "]" at index 10, so the book is the 9 characters from index 1,
  // "A[1].xlsx", and the sheet is "Data". The first character is dropped as the opening bracket.
  return BookSheet{std::wstring(text.substr(1, close - 1)), std::wstring(text.substr(close + 1))};
}

bool SaveOriginalValues(SolveContext& context) {
  // Older values are dropped first, so a save that fails leaves none behind for
  // RestoreOriginalValues to write.
  DiscardOriginalValues(context);
  const VariableArea& v = context.variables;
  std::vector<double> values(static_cast<size_t>(v.cellCount));
  int32_t read = 0;
  for (const SheetAreas& s : v.sheets) {
    // Blank variable cells are set to 0 by this read, so 0 is what is saved and later restored for
    // them.
    const int32_t n = ReadValuesWithBlanks(s.sheet, s.areas, values.data() + read);
    read += n;
    if (n != CellCount(s.areas)) break;
  }
  if (read != v.cellCount) return false;
  // The values reach the context only when all cells were read; a partial set would shift values
  // onto the wrong cells.
  context.savedValues = std::move(values);
  context.hasSavedValues = true;
  return true;
}

int32_t RestoreOriginalValues(SolveContext& context) {
  if (!context.hasSavedValues) return 0;
  ForgetWrittenCells(context);
  const int32_t saved = static_cast<int32_t>(context.savedValues.size());
  // The values were saved sheet by sheet in the order of the variable area; they go back the same
  // way, so that blocks alternating between sheets get their own values.
  std::vector<XlValuePtr> blocks;
  const bool read = ReadVariableBlocks(blocks);
  const std::vector<SheetAreas> sheets = read ? MergeBlocksBySheet(blocks) : std::vector<SheetAreas>{};
  int32_t written = 0;
  bool ok = read && !sheets.empty();
  for (const SheetAreas& s : sheets) {
    if (!ok) break;
    const int32_t cells = CellCount(s.areas);
    // This keeps the write inside the saved array: with 10 values saved and 6 written, a sheet of
    // 5 cells is refused because 4 are left.
    if (cells > saved - written) {
      ok = false;
      break;
    }
    const int32_t n = WriteAreaValues(s.sheet, s.areas, context.savedValues.data() + written);
    written += n;
    if (n != cells) ok = false;
  }
  // Writing fewer cells than were saved is a failure too, which catches variable blocks that now
  // cover less than they did at the save.
  const bool complete = ok && written == saved;
  // The problem has ended: the sibling hears of the cells this restore changed, from a list that
  // lives until the recalculation is done.
  ClearSiblingAreas(context);
  // The recalculation runs even after an incomplete write, so the sheets follow the cells that did
  // change. Success needs both parts.
  const bool recalculated = RecalculateAfterWriting(context, sheets);
  ClearSiblingAreas(context);
  return complete && recalculated ? 1 : 0;
}

void DiscardOriginalValues(SolveContext& context) {
  context.savedValues.clear();
  context.hasSavedValues = false;
}
