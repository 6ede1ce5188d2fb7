#include "interp/frontend/interpreter_bridge.h"

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <cstdio>
#include <windows.h>

#include "interp/frontend/build_host.h"
#include "interp/frontend/cell_formula_parser.h"
#include "interp/frontend/cone_rows.h"
#include "interp/frontend/convexity_analyzer.h"
#include "interp/frontend/formula_evaluator.h"
#include "interp/frontend/function_host.h"
#include "interp/frontend/host_reader.h"
#include "interp/frontend/lookup_resolution.h"
#include "interp/frontend/nonsmooth_transform.h"
#include "interp/functions/core/library_catalogue.h"
#include "interp/functions/kernels/dense_kernels.h"
#include "interp/functions/lookup/run_time_references.h"
#include "interp/values/error_codes.h"
#include "interp/values/interpreter_context.h"
#include "interp/values/sign_class.h"
#include "modelformat/model_format.h"
#include "solve/cell_transfer.h"
#include "solve/circular_check.h"
#include "solve/engine_callbacks.h"
#include "solve/evaluation.h"
#include "solve/hidden_options.h"
#include "solve/interpreter_error_record.h"
#include "solve/interpreter_stores.h"
#include "solve/model_reader.h"
#include "solve/problem_sizes.h"
#include "solve/reference_geometry.h"
#include "solve/solve_context.h"
#include "solve/status_lines.h"
#include "solve/transformation_list.h"

namespace interp {

// The code of the engines' relative derivative step among the solve's double options.
constexpr int32_t kEngineStepOption = 9;
// The result "All variables must have both upper and lower bounds."
constexpr int32_t kBoundsNeededResult = 18;

// The build's side of the host: the status line through the spreadsheet's status bar, and the
// break key polled while the model is read and parsed (a user break then stops the build).
class BridgeBuildHost : public BuildHost {
 public:
  int32_t HostProgress(int32_t) override { return building && PollBreak() ? 1 : 0; }
  void ShowStatusText(std::wstring_view text) override { ShowStatusMessage(!text.empty(), std::wstring(text)); }
  bool building = false;
};

struct InterpreterBridge::Model {
  Model() {
    context.textConverter = &converter;
    converter.reader = &reader;
    library.reader = &reader;
    library.host = &host;
    reader.SetExternalNames(&library.externals);
  }
  ~Model() {
    ShowBuildProgress(&buildHost, kBuildReleasing, 0);
    evaluator.reset();
    ShowBuildProgress(&buildHost, kBuildClear, 0);
  }
  BridgeBuildHost buildHost;
  InterpreterContext context;
  HostTextConverter converter;
  HostWorkbookReader reader;
  HostFunctionHost host{reader, nullptr};
  FunctionLibrary library{&context};
  LibraryCatalogue catalogue{library};
  FunctionTable functions;
  VariableTable variables;
  std::unique_ptr<CellFormulaParser> parser;
  std::unique_ptr<ParserReferences> references;  // the cells INDIRECT and OFFSET name
  std::unique_ptr<FormulaEvaluator> evaluator;
  std::vector<double> factors;  // per row: 1, or the objective row's weight (the value the engines see)
  std::vector<int32_t> relations;  // per row: kKindLessEqual, kKindEqual, kKindGreaterEqual; 0 the objective
  int32_t objective = -1;          // the objective's row, -1 without one
  double maximiseSign = 1;         // -1 for a maximised model
  std::vector<double> rowLower, rowUpper;  // the rows' constant bounds
  bool sparse = false;
  std::vector<double> point;
  SolveContext* solve = nullptr;
  bool built = false;
  // The start gave an error value and the engine goes on from other points: the structure is
  // taken where the formulas have values.
  bool startUnevaluated = false;
  // The relative step of the differences that serve a function call (or a row) with no exact
  // derivative: the one the engines take through the cells.
  double DifferenceStep() const {
    double step = 1e-6;
    HostGetDoubleOption(solve, &step, kEngineStepOption);
    return step > 0 ? step : 1e-6;
  }
  // The transformation, when the build asked for it (owned by the parser), and the problem's own
  // sizes: the variables and rows it adds follow them in the tables.
  BigMTransform* transform = nullptr;
  int32_t ownVariables = 0;
  int32_t ownRows = 0;
  std::vector<double> start;  // the added variables' start values
  int32_t addedVariables() const { return variables.count() - ownVariables; }
  int32_t addedRows() const { return rows() - ownRows; }
  // The engines see the added rows before the objective, which stays last; the function table keeps
  // them behind it. Row numbers between the two orders:
  int32_t EngineRow(int32_t table) const {
    if (objective < 0 || addedRows() == 0 || table < objective) return table;
    return table == objective ? rows() - 1 : table - 1;
  }
  int32_t TableRow(int32_t engine) const {
    if (objective < 0 || addedRows() == 0 || engine < objective) return engine;
    return engine == rows() - 1 ? objective : engine + 1;
  }

  // The diagnosis: per row its dependencies (variable, class), the classes and the summary.
  struct Diagnosis {
    bool done = false;
    std::vector<std::vector<std::pair<int32_t, int32_t>>> dependencies;
    std::vector<int32_t> functionClass, variableClass, convexityCodes, detailCounts;
    std::vector<std::wstring> variableTexts, formulaTexts;
    DiagnosisRecord record;
  } diagnosis;

  // A row's factor with the objective negated when the model is maximised (a minimising engine's
  // sense, the Jacobian's flag 0x400).
  double MinimisingFactor(int32_t row) const {
    const double f = factors[static_cast<size_t>(row)];
    return row == objective ? f * maximiseSign : f;
  }
  int32_t rows() const { return static_cast<int32_t>(functions.functions.size()); }
  // The variables (0-based) that row i's derivative entries belong to, in their order: the row's
  // dependency list when derivatives are sparse, else every variable.
  const std::vector<int32_t>& Columns(int32_t i) {
    columns.clear();
    if (evaluator->sparse()) {
      if (const std::vector<int32_t>* list = evaluator->DependencyList(i))
        for (int32_t j : *list) columns.push_back(j - 1);
    } else {
      for (int32_t j = 0; j < variables.count(); ++j) columns.push_back(j);
    }
    return columns;
  }
  std::vector<int32_t> columns;
  std::vector<double> dense;  // a row's gradient scattered over the variables, zero between uses
};

namespace {

// "[Book]" of "[Book]Sheet"; empty when the text names no book.
std::wstring BookPart(const std::wstring& sheetName) {
  return sheetName.substr(0, sheetName.size() - SplitBookSheet(sheetName).sheet.size());
}

IDSHEET ActiveSheet() {
  ExcelAnswer id;
  return id(xlSheetId) && id.type() == xltypeRef ? id.value().val.mref.idSheet : 0;
}

CellRange CellOf(uint8_t sheet, int32_t row, int32_t column) {
  return CellRange{0, sheet, row + 1, static_cast<int16_t>(column + 1), row + 1, static_cast<int16_t>(column + 1)};
}

// "[Book]Sheet!$A$1" of a cell the reader numbered; empty when it has no place.
std::wstring AddressOf(const HostWorkbookReader& reader, const CellRef& at) {
  const IDSHEET sheet = reader.SheetOf(at.sheet);
  if (sheet == 0 || at.row <= 0 || at.column <= 0) return {};
  std::wstring letters = ColumnLetters(at.column);
  for (wchar_t& ch : letters) ch = static_cast<wchar_t>(std::towupper(ch));
  return SheetNameOf(sheet) + L"!$" + letters + L"$" + std::to_wstring(at.row);
}

// The first error the interpreter recorded, with its cell as "[Book]Sheet!$C$1", for the result texts.
void StoreFirstError(SolveContext& c, const InterpreterContext& context, const HostWorkbookReader& reader) {
  InterpreterErrorRecord* record =
      StoreErrorRecord(c, context.firstErrorCode, AddressOf(reader, context.firstErrorCell));
  if (!record) return;
  // A function is named only for an error it caused or an error value it gave in its stead.
  // A workbook that cannot be opened is named as the link names it.
  const bool aboutFunction = context.firstErrorCode == kInterpUnknownFunction ||
                             context.firstErrorCode == kInterpVbaProjectDenied ||
                             context.firstErrorCode == kInterpErrorValueReturned;
  const bool aboutBook = context.firstErrorCode == kInterpExternalWorkbook;
  const std::wstring& function = aboutFunction || aboutBook ? context.firstErrorFunction : std::wstring();
  const size_t k = std::min(function.size(), std::size(record->function) - 1);
  for (size_t i = 0; i < k; ++i)
    record->function[i] = aboutBook ? function[i] : static_cast<wchar_t>(std::towupper(function[i]));
  record->function[k] = L'\0';
}

// The variable blocks in the table, in the engines' numbering (the spreadsheet's areas, each row by
// row). A cell in two blocks would be two variables of one cell: error 36 at that cell.
bool AddVariableBlocks(const SolveContext& c, VariableTable& table, HostWorkbookReader& reader,
                       const std::vector<CellRef>& cells) {
  if (!c.variables.cellMap.empty()) {
    std::vector<bool> seen(cells.size(), false);
    for (size_t p = 0; p < c.variables.cellMap.size(); ++p) {
      const size_t index = static_cast<size_t>(c.variables.cellMap[p]);
      if (index < seen.size() && seen[index]) {
        RecordError(table.context, kInterpVariableTwice, {}, &cells[index]);
        return false;
      }
      if (index < seen.size()) seen[index] = true;
    }
  }
  for (const SheetAreas& s : c.variables.sheets) {
    const uint8_t sheet = reader.SheetNumber(s.sheet);
    for (const XLREF12& a : s.areas) {
      reader.KeepInUsedRange(s.sheet, a);
      if (!table.AddVariableRange(0, sheet, a.colFirst + 1, a.rwFirst + 1, a.colLast + 1, a.rwLast + 1,
                                  kVariableContinuous))
        return false;
    }
  }
  return table.count() == static_cast<int32_t>(cells.size());
}

// The definition of the hidden name a right side names, in English A1 form; false when it is no
// formula or cannot be read.
bool RightSideFormula(const XLOPER12& rhs, std::wstring& formula) {
  XlValuePtr name = NewXlText(XlText(rhs));
  ExcelAnswer definition;
  if (!name || !definition(xlfGetName | xlIntl, name.get()) || definition.type() != xltypeStr) return false;
  const std::wstring_view text = XlText(definition.value());
  if (text.size() < 2 || text.front() != L'=') return false;
  XlValuePtr r1c1 = NewXlText(text), no = NewXlBool(false), yes = NewXlBool(true);
  ExcelAnswer a1;
  if (!r1c1 || !a1(xlfFormulaConvert | xlIntl, r1c1.get(), no.get(), yes.get()) || a1.type() != xltypeStr) return false;
  formula = XlText(a1.value());
  return formula.size() > 1;
}

int32_t FunctionKindOf(int32_t relation) {
  switch (relation) {
    case kKindLessEqual: return kFunctionLessEqual;
    case kKindEqual: return kFunctionEqual;
    case kKindGreaterEqual: return kFunctionGreaterEqual;
    default: return kFunctionObjective;
  }
}

// Whether a solve run whose build stopped at a circular reference goes on through the cells: the
// workbook iterates its circular chains, which the interpreter cannot (it computes each cell once
// per evaluation), so the spreadsheet's own iterated values serve the engines, as on the
// recalculation road. An analysis of the formulas has no such values and refuses the model.
bool CellsIterateInstead(const InterpreterContext& context, bool solveRun) {
  return solveRun && context.firstErrorCode == kInterpCircularReference && CircularChainsIterate();
}

// Whether an evaluation stopped at an error value of the formulas at that point (one a cell or
// function gave, a division by zero, an argument out of a function's domain, an overflow), rather
// than at a fault of the model itself.
bool PointErrorValue(const InterpreterContext& context) {
  switch (context.firstErrorCode) {
    case kInterpErrorValueReturned: case kInterpDivisionByZero: case kInterpUnfeasibleArgument: case kInterpFloatOverflow:
      return true;
    default:
      return false;
  }
}

// Whether a solve run goes on past a start where the formulas give an error value, as it does on
// the recalculation road: the engine rejects such a point and searches from others between the
// bounds (the evolutionary engine), and ends with the error when none evaluates. Engines that
// work from the start (GRG, simplex) stop there.
bool GoesOnPastStartError(SolveContext& c, const InterpreterContext& context, bool solveRun) {
  return solveRun && PointErrorValue(context) &&
         HostGetEngineInfo(&c, HostGetEngineIndex(&c), kEngineInfoPenaltyFitness) != 0;
}

// Points for the structure of a function whose start gives an error value: the midpoint of each
// variable's bounds, then points a quarter and three quarters of the way, then the bounds
// themselves; an infinite side is taken as the start's side within 1 + |start|.
std::vector<std::vector<double>> StructurePoints(const VariableTable& variables, const std::vector<double>& start) {
  static constexpr double kFractions[] = {0.5, 0.25, 0.75, 0.0, 1.0, 0.1, 0.9};
  std::vector<std::vector<double>> points;
  for (double t : kFractions) {
    std::vector<double> x = start;
    for (int32_t j = 1; j <= variables.count() && static_cast<size_t>(j) <= x.size(); ++j) {
      const VariableRecord& v = variables[j];
      const double s = x[static_cast<size_t>(j - 1)];
      const double reach = 1 + std::fabs(s);
      const double lo = v.lower > -1e30 ? v.lower : (v.upper < 1e30 ? std::min(s, v.upper) - reach : s - reach);
      const double hi = v.upper < 1e30 ? v.upper : (v.lower > -1e30 ? std::max(s, v.lower) + reach : s + reach);
      if (lo <= hi) x[static_cast<size_t>(j - 1)] = lo + t * (hi - lo);
    }
    points.push_back(std::move(x));
  }
  return points;
}

}  // namespace

InterpreterBridge::InterpreterBridge() = default;
InterpreterBridge::~InterpreterBridge() = default;

int32_t InterpreterBridge::Build(SolveContext* context, IDispatch*, int32_t solve, int32_t transform, int32_t showTransformed,
                                 int32_t analysisOnly, int32_t sparse, int32_t activeOnly) {
  model_.reset();
  if (!context) return 13;
  SolveContext& c = *context;
  const int32_t n = GetVariableCount(c), m = GetRowCount(c);
  if (n < 1 || m < 1) return 8;
  // Scenario and penalty objectives stay on the recalculation road.
  if (!IsPlainStructure(c) || c.slack.mode != 0) return 0;
  model_ = std::make_unique<Model>();
  Model& model = *model_;
  model.solve = context;
  model.host.SetApplication(c.application);
  model.reader.SetApplication(c.application);
  HostWorkbookReader& reader = model.reader;
  ShowBuildProgress(&model.buildHost, kBuildAnalyzing, 0);
  const std::wstring activeBook = BookPart(SheetNameOf(ActiveSheet()));

  // The variables in the engines' numbering, each at the first cell that holds it.
  std::vector<CellRef> cells(static_cast<size_t>(n));
  std::vector<bool> seen(static_cast<size_t>(n), false);
  int32_t position = 0;
  for (const SheetAreas& s : c.variables.sheets) {
    const uint8_t sheet = reader.SheetNumber(s.sheet);
    if (sheet == 0) {
      // No room for the sheet: 11 as for memory, but the message names the sheet.
      RecordError(&model.context, kInterpUndefinedIdentifier, SheetNameOf(s.sheet), nullptr);
      StoreFirstError(c, model.context, reader);
      return 11;
    }
    for (const XLREF12& a : s.areas)
      for (int32_t k = 0; k < AreaCells(a); ++k, ++position) {
        const int32_t index = c.variables.cellMap.empty() ? position : c.variables.cellMap[static_cast<size_t>(position)];
        if (index < 0 || index >= n || seen[static_cast<size_t>(index)]) continue;
        int32_t row = 0, column = 0;
        CellOfIndex(a, k, row, column);
        cells[static_cast<size_t>(index)] = CellRef{0, sheet, row + 1, static_cast<int16_t>(column + 1)};
        seen[static_cast<size_t>(index)] = true;
      }
  }
  if (std::find(seen.begin(), seen.end(), false) != seen.end()) return 13;
  model.variables.context = &model.context;
  if (!AddVariableBlocks(c, model.variables, reader, cells)) {
    StoreFirstError(c, model.context, reader);
    return model.context.errorCount ? 12 : 11;
  }
  std::vector<double> lower(static_cast<size_t>(n)), upper(static_cast<size_t>(n));
  if (!GetVariableBounds(c, lower.data(), upper.data(), -1e30, 1e30)) return 19;
  // Assume non-negative: a variable without a lower bound gets 0, as the engines see it.
  if (GetOptionInt(kOptNeg, 0) == 1)
    for (double& l : lower)
      if (l <= -1e30) l = 0;
  // Their types as the solve context has them (0 continuous, 2 binary, any other integer): the
  // transformation rewrites IF, NOT, AND and OR only over binary cells.
  std::vector<int32_t> types(static_cast<size_t>(n), 0);
  if (!GetIntegerTypes(c, types.data())) return 13;
  for (int32_t j = 0; j < n; ++j) {
    VariableRecord& v = model.variables[j + 1];
    v.lower = lower[static_cast<size_t>(j)];
    v.upper = upper[static_cast<size_t>(j)];
    const int32_t type = types[static_cast<size_t>(j)];
    v.type = type == 0 ? kVariableContinuous : type == 2 ? kVariableBinary : kVariableInteger;
  }

  // One problem function per row, in the rows' order; the objective row last.
  const ConstraintEntry* objective = nullptr;
  for (const ConstraintEntry& e : c.functions.entries) {
    if (e.flags & kEntryObjectiveRow) {
      if (e.kind == kKindMinimise || e.kind == kKindMaximise) objective = &e;
      continue;
    }
    if (!IsRowEntry(e, c.mode, false)) continue;
    if (e.kind == kKindCone) {
      model_.reset();  // cone rows are evaluated by the cells
      return 0;
    }
    if (BookPart(SheetNameOf(e.sheet)) != activeBook) return 13;
    const uint8_t sheet = reader.SheetNumber(e.sheet);
    if (sheet == 0) return 11;
    const bool onVariables = (e.flags & kEntryRhsOnVariables) != 0;
    // A right side given as a formula names the hidden name that holds it: its whole text, never cut.
    std::wstring rhsFormula;
    if (onVariables && e.rhs && XlBaseType(*e.rhs) == xltypeStr) {
      if (!RightSideFormula(*e.rhs, rhsFormula)) return 13;
    } else if (onVariables && (!e.rhs || XlBaseType(*e.rhs) != xltypeRef)) {
      return 13;
    }
    const bool rhsCells = onVariables && rhsFormula.empty();
    for (int32_t k = 0; k < e.cells; ++k) {
      ProblemFunction f;
      int32_t row = 0, column = 0;
      CellOfIndex(e.area, k, row, column);
      f.cell = CellOf(sheet, row, column);
      f.kind = FunctionKindOf(e.kind);
      f.rightText = rhsFormula;
      if (rhsCells) {
        const std::span<const XLREF12> areas = XlAreas(*e.rhs);
        const IDSHEET rhsSheet = e.rhs->val.mref.idSheet;
        if (areas.empty() || BookPart(SheetNameOf(rhsSheet)) != activeBook) return 13;
        // Element-wise: the k-th cell of the right side's areas; else its single cell.
        int32_t index = (e.flags & kEntryElementwise) ? k : 0;
        bool found = false;
        for (const XLREF12& a : areas) {
          if (index < AreaCells(a)) {
            CellOfIndex(a, index, row, column);
            found = true;
            break;
          }
          index -= AreaCells(a);
        }
        const uint8_t number = reader.SheetNumber(rhsSheet);
        if (!found || number == 0) return 13;
        f.rightRange = CellOf(number, row, column);
      }
      model.functions.functions.push_back(std::move(f));
      model.factors.push_back(1.0);
      model.relations.push_back(e.kind);
    }
  }
  if (objective) {
    if (BookPart(SheetNameOf(objective->sheet)) != activeBook) return 13;
    const uint8_t sheet = reader.SheetNumber(objective->sheet);
    if (sheet == 0) return 11;
    ProblemFunction f;
    int32_t row = 0, column = 0;
    CellOfIndex(objective->area, 0, row, column);
    f.cell = CellOf(sheet, row, column);
    model.functions.functions.push_back(std::move(f));
    double factor = c.counters.robustExp * (objective->kind == kKindMaximise ? -1.0 : 1.0);
    if (c.counters.maximise) factor = -factor;
    model.factors.push_back(factor);
    model.relations.push_back(0);
    model.objective = static_cast<int32_t>(model.functions.functions.size()) - 1;
    model.maximiseSign = c.counters.maximise ? -1.0 : 1.0;
  }
  model.sparse = sparse != 0;
  model.rowLower.assign(static_cast<size_t>(m), 0.0);
  model.rowUpper.assign(static_cast<size_t>(m), 0.0);
  if (static_cast<int32_t>(model.functions.functions.size()) == m &&
      !GetConstraintBounds(c, model.rowLower.data(), model.rowUpper.data(), -HUGE_VAL, HUGE_VAL))
    return 13;
  if (static_cast<int32_t>(model.functions.functions.size()) != m) {
    model_.reset();  // rows the interpreter does not form: the cells evaluate them
    return 0;
  }
  // Cones over the variable cells, unless the engine reads them itself (feature 0x800): each
  // becomes rows added after the model's own, 0 >= its formula and its leading cells at least 0.
  if (HostGetEngineInfo(&c, HostGetEngineIndex(&c), 22) == 0)
    for (const ConstraintEntry& e : c.functions.entries) {
      if (e.kind != kKindCone) continue;
      const std::wstring sheetName = SheetNameOf(e.sheet);
      if (BookPart(sheetName) != activeBook) return 13;
      const uint8_t sheet = reader.SheetNumber(e.sheet);
      if (sheet == 0) return 11;
      const CellRange range{0, sheet, e.area.rwFirst + 1, static_cast<int16_t>(e.area.colFirst + 1), e.area.rwLast + 1,
                            static_cast<int16_t>(e.area.colLast + 1)};
      const bool rotated = (e.flags & kEntryAllDifferent) != 0;  // with kind 5: a rotated cone
      const std::wstring_view name = std::wstring_view(sheetName).substr(BookPart(sheetName).size());
      // A rotated cone over fewer than three cells is no cone: an error in the model.
      if (!AddConeRow(model.functions, name, reader, range, rotated) ||
          !AddConeSignRows(model.functions, name, reader, range, rotated))
        return 13;
    }

  model.parser = std::make_unique<CellFormulaParser>(&model.context, &reader, &model.catalogue);
  model.parser->buildHost = &model.buildHost;
  // The settings the workbook is read by (iterative calculation tolerates a circular reference),
  // and the active sheet, without which no cell can be read.
  reader.ReadApplicationSettings();
  if (!reader.ReadActiveSheet()) {
    StoreFirstError(c, model.context, reader);
    return 12;
  }
  model.references = std::make_unique<ParserReferences>(&model.context, model.parser.get(), &reader);
  model.library.references = model.references.get();
  // Lookups over constant tables become plain references while the formulas are compiled.
  model.parser->makeLookupRewriter = [] { return std::make_unique<ConstantLookupRewriter>(); };
  // The nonsmooth constructs become added variables and rows when the transformation is asked for.
  if (transform)
    model.parser->makeNonsmoothTransform = [&model] {
      auto made = std::make_unique<BigMTransform>(&model.context);
      model.transform = made.get();
      return made;
    };
  model.ownVariables = n;
  model.ownRows = m;
  const int32_t parserFlags = kBridgeParserFlags | (transform ? kParserNonsmoothTransform : 0) |
                              (activeOnly ? kParserActiveSheetOnly : 0);
  if (!model.parser->PrepareModel(&model.functions, &model.variables, 0, parserFlags)) {
    StoreFirstError(c, model.context, reader);
    return 13;
  }
  model.buildHost.building = true;
  const bool parsed = model.parser->ParseAll();
  reader.CloseOpenedBooks();  // their cells are constants of the model by now
  model.buildHost.building = false;
  ShowBuildProgress(&model.buildHost, kBuildClear, 0);
  // A parse or evaluation of the build that stopped at an interpreter error: 12, the error kept for
  // the result texts; or, for a circular chain the workbook iterates, no interpreter model.
  auto stopped = [&] {
    if (CellsIterateInstead(model.context, solve && !analysisOnly)) {
      model_.reset();  // the cells evaluate the model
      return 0;
    }
    StoreFirstError(c, model.context, reader);
    return 12;
  };
  if (!parsed) return stopped();
  // The rows the transformation added: g(x) relation 0.
  for (int32_t i = m; i < model.rows(); ++i) {
    const int32_t kind = model.functions.functions[static_cast<size_t>(i)].kind;
    const int32_t relation = kind == kFunctionLessEqual ? kKindLessEqual
                             : kind == kFunctionGreaterEqual ? kKindGreaterEqual
                                                             : kKindEqual;
    model.factors.push_back(1.0);
    model.relations.push_back(relation);
    model.rowLower.push_back(relation == kKindLessEqual ? -HUGE_VAL : 0.0);
    model.rowUpper.push_back(relation == kKindGreaterEqual ? HUGE_VAL : 0.0);
  }
  model.evaluator = std::make_unique<FormulaEvaluator>(&model.context, model.parser.get(), &model.functions,
                                                       &model.variables);
  model.evaluator->SetSparse(model.sparse);
  // Derivatives through ABS, SIGN and comparisons are taken unless the model asks for smoothness.
  model.context.nonsmoothComparisonsAllowed = HostGetIntInfo(&c, 26) == 0 ? 1 : 0;
  // The first evaluation: the random functions' sampler restarted, the functions no tape can carry
  // marked, the derivative strategies planned for the memory there is.
  if (!model.evaluator->FirstEvaluation()) return stopped();
  // The added variables' bounds and the big-M terms, from the values the constructs can take.
  // Where a term cannot be sized from the bounds (free variables), the run stops asking for bounds
  // rather than take a big M that lets the engines go anywhere.
  if (model.transform && model.addedVariables() > 0) {
    const bool sized = model.transform->SizeBigM(*model.evaluator);
    ResetFirstError(&model.context);
    if (!sized) return kBoundsNeededResult;
  }
  // Then the rows at the start point; an added variable starts at 0, or its bound nearest to 0.
  const int32_t total = model.variables.count();
  model.point.assign(static_cast<size_t>(total), 0.0);
  model.dense.assign(static_cast<size_t>(total), 0.0);
  if (!GetInitialValues(c, model.point.data())) return 13;
  // The engines start from the cells' values placed inside the bounds, so the model is first
  // evaluated there: a start outside a bound that keeps a formula in its domain (LN(A1) with
  // A1 >= 0.1 from A1 = -1) is no error of the model.
  for (int32_t j = 0; j < n; ++j) {
    const VariableRecord& v = model.variables[j + 1];
    double& x = model.point[static_cast<size_t>(j)];
    if (v.lower <= v.upper) x = std::max(v.lower, std::min(x, v.upper));
  }
  for (int32_t j = n; j < total; ++j)
    model.point[static_cast<size_t>(j)] = std::max(model.variables[j + 1].lower, std::min(0.0, model.variables[j + 1].upper));
  model.start.assign(model.point.begin() + n, model.point.end());
  std::vector<double> rows(static_cast<size_t>(model.rows()));
  if (!EvaluateRows(rows.data())) {
    if (!GoesOnPastStartError(c, model.context, solve && !analysisOnly)) return stopped();
    // An error value at the start is the engine's to judge, as through the cells.
    ResetFirstError(&model.context);
    model.startUnevaluated = true;
  }
  // The check evaluation: once more at the start point, noting where adding or subtracting lost
  // significance; those cells (at most n + m, a repeat of the previous one dropped) are listed.
  std::vector<std::wstring> texts;
  int32_t problems = 0;
  if (analysisOnly) {
    model.context.diagnosis = std::make_unique<ModelDiagnosis>(model.context);
    model.context.checkEvaluation = 1;
    const bool evaluated = EvaluateRows(rows.data());
    model.context.checkEvaluation = 0;
    if (!evaluated) {
      StoreFirstError(c, model.context, reader);
      return 12;
    }
    problems = static_cast<int32_t>(model.context.diagnosis->SignificanceCells().size());
    const CellRef* previous = nullptr;
    for (const CellRef& at : model.context.diagnosis->SignificanceCells()) {
      if (texts.size() >= static_cast<size_t>(n + m)) break;
      if (previous && previous->book == at.book && previous->sheet == at.sheet && previous->row == at.row) continue;
      previous = &at;
      texts.push_back(AddressOf(reader, at));
    }
    model.context.diagnosis->ClearCells();
  }
  // The added variables and rows for the Transformation report, when asked and both exist.
  if (showTransformed && model.addedVariables() > 0 && model.addedRows() > 0) {
    std::vector<TransformationItem> added[2];
    auto item = [&](int32_t type, const TransformOrigin& origin) {
      const CellRef at{origin.book, origin.sheet, origin.row, static_cast<int16_t>(origin.column)};
      return TransformationItem{type, origin.construct, AddressOf(reader, at)};
    };
    for (int32_t j = n + 1; j <= model.variables.count(); ++j)
      added[0].push_back(item(model.variables[j].type, model.variables[j].origin));
    for (int32_t i = m; i < model.rows(); ++i) {
      const ProblemFunction& f = model.functions.functions[static_cast<size_t>(i)];
      const int32_t relation = model.relations[static_cast<size_t>(i)];
      added[1].push_back(item(relation == kKindLessEqual ? kAddedLessEqual
                              : relation == kKindGreaterEqual ? kAddedGreaterEqual
                                                              : kAddedEqual,
                              f.origin));
    }
    if (!StorePatterns(c, n, m - (model.objective >= 0 ? 1 : 0), added[0], added[1])) return 11;
  }
  if (!solve || analysisOnly) {
    std::vector<const wchar_t*> pointers;
    for (const std::wstring& t : texts) pointers.push_back(t.c_str());
    const int32_t cells = static_cast<int32_t>(model.parser->nodes().cellList.size());
    const int32_t count = static_cast<int32_t>(pointers.size());
    const int32_t stored = analysisOnly ? StoreScalingList(c, problems, cells, count, pointers.data())
                                        : StoreStringList(c, cells, model.addedVariables(), model.addedRows(), count,
                                                          pointers.data());
    if (!stored) return 11;
  }
  model.built = true;
  return 0;
}

namespace {

// Whether a dependence of class `cls` goes beyond what the desired model type allows (type 1 LP,
// 2 QP, 3 conic: nothing is beyond, 4 smooth NLP, 5 nonsmooth).
bool BeyondDesired(int32_t cls, int32_t desired, bool objective) {
  switch (desired) {
    case 1: return cls > 1;
    case 2: return cls > (objective ? 2 : 1);
    case 4: return cls > 3;
    case 5: return cls > 4;
    default: return false;
  }
}

// The curvature sign class of a quadratic function from its constant Hessian over the variables it
// depends on: 4 positive definite, 3 semidefinite, 0 and 1 the same for negative, 5 indefinite,
// 2 zero, 6 when it is too large to decide here.
int32_t QuadraticCurvature(const std::vector<double>& hessian, size_t n, const std::vector<int32_t>& variables) {
  const size_t k = variables.size();
  if (k == 0) return 2;
  if (k > 400) return 6;
  const int size = static_cast<int>(k);
  MatrixOwner a(size, size);
  std::vector<double> eigen(k + 1);
  if (!a) return 6;
  double largest = 0;
  for (int i = 1; i <= size; ++i)
    for (int j = 1; j <= size; ++j) {
      const size_t vi = static_cast<size_t>(variables[static_cast<size_t>(i - 1)]);
      const size_t vj = static_cast<size_t>(variables[static_cast<size_t>(j - 1)]);
      a[i][j] = 0.5 * (hessian[vi * n + vj] + hessian[vj * n + vi]);
      largest = std::max(largest, std::fabs(a[i][j]));
    }
  if (largest == 0) return 2;
  double error = 0;
  if (!SymmetricEigenvalues(size, a.get(), eigen.data(), &error)) return 6;
  const double tolerance = std::max(1e-9 * largest * static_cast<double>(k), error);
  const double low = *std::min_element(eigen.begin() + 1, eigen.end());
  const double high = *std::max_element(eigen.begin() + 1, eigen.end());
  if (low < -tolerance && high > tolerance) return 5;
  if (low >= -tolerance) return high <= tolerance ? 2 : (low > tolerance ? 4 : 3);
  return high < -tolerance ? 0 : 1;
}

}  // namespace

int32_t InterpreterBridge::Diagnose(SolveContext* context, IDispatch*, int32_t noSolve, int32_t deep,
                                    int32_t showExceptions) {
  if (!Built() || !context) return 0;
  Model& model = *model_;
  SolveContext& c = *context;
  const int32_t nv = model.variables.count(), nf = model.rows();
  if (nv < 1 || nf < 1) return 8;
  Model::Diagnosis& d = model.diagnosis;
  d = Model::Diagnosis{};
  DiagnosisRecord& r = d.record;
  r.variables = nv;
  r.functions = nf;
  r.rows = nf;
  r.objectiveRow = model.objective;
  r.desiredType = HostGetIntInfo(&c, 22);
  for (int32_t j = 1; j <= nv; ++j) {
    if (model.variables[j].lower > -1e30) ++r.finiteBounds;
    if (model.variables[j].upper < 1e30) ++r.finiteBounds;
  }
  r.integers = CountIntegerVariables(c).value_or(0);
  for (int32_t j = model.ownVariables + 1; j <= nv; ++j) r.integers += model.variables[j].type != kVariableContinuous;
  const bool details = showExceptions != 0;

  // Each function's dependence on each variable, and where a worse one than desired arose.
  d.dependencies.resize(static_cast<size_t>(nf));
  d.detailCounts.assign(static_cast<size_t>(nf), 0);
  std::vector<VariableFirstCell> firstCells;
  std::vector<int32_t> classes;
  // The analysis tells the structure as it is: ABS and SIGN are nonsmooth here even where the
  // evaluation tolerates them.
  const int32_t tolerated = model.context.nonsmoothComparisonsAllowed;
  for (int32_t i = 0; i < nf; ++i) {
    ShowBuildProgress(&model.buildHost, kBuildDiagnosing, i + 1);
    firstCells.assign(static_cast<size_t>(nv) + 1, VariableFirstCell{});
    model.context.variableFirstCells = &firstCells;
    model.context.nonsmoothComparisonsAllowed = 0;
    bool ok = model.evaluator->DependencyClassesOf(i, model.point, classes);
    // The structure does not depend on the values: where the start gives an error value, it is
    // taken at points between the bounds; the start's error stands when none of them evaluates.
    if (!ok && model.startUnevaluated && PointErrorValue(model.context)) {
      const int32_t errors = model.context.errorCount;
      const auto code = model.context.firstErrorCode;
      const std::wstring function = model.context.firstErrorFunction;
      const CellRef cell = model.context.firstErrorCell;
      for (const std::vector<double>& x : StructurePoints(model.variables, model.point)) {
        ResetFirstError(&model.context);
        firstCells.assign(static_cast<size_t>(nv) + 1, VariableFirstCell{});
        if ((ok = model.evaluator->DependencyClassesOf(i, x, classes))) break;
      }
      if (!ok) {
        model.context.errorCount = errors;
        model.context.firstErrorCode = code;
        model.context.firstErrorFunction = function;
        model.context.firstErrorCell = cell;
      }
    }
    model.context.nonsmoothComparisonsAllowed = tolerated;
    model.context.variableFirstCells = nullptr;
    if (!ok) {
      StoreFirstError(c, model.context, model.reader);
      return 12;
    }
    for (int32_t j = 0; j < nv; ++j) {
      const int32_t cls = classes[static_cast<size_t>(j)];
      if (cls <= 0) continue;
      d.dependencies[static_cast<size_t>(i)].emplace_back(j, cls);
      if (details && d.detailCounts[static_cast<size_t>(i)] < 3 && BeyondDesired(cls, r.desiredType, i == model.objective)) {
        ++d.detailCounts[static_cast<size_t>(i)];
        d.variableTexts.push_back(AddressOf(model.reader, model.variables[j + 1].cell));
        d.formulaTexts.push_back(AddressOf(model.reader, firstCells[static_cast<size_t>(j) + 1].cell));
      }
    }
  }

  // Classes of functions and variables, occurrences and the model class.
  d.functionClass.assign(static_cast<size_t>(nf), 1);
  d.variableClass.assign(static_cast<size_t>(nv), 1);
  r.modelClass = 1;
  for (int32_t i = 0; i < nf; ++i) {
    const bool objective = i == model.objective;
    int32_t& total = objective ? r.objectiveDependencies : r.constraintDependencies;
    int32_t& fc = d.functionClass[static_cast<size_t>(i)];
    for (const auto& [j, cls] : d.dependencies[static_cast<size_t>(i)]) {
      int32_t& vc = d.variableClass[static_cast<size_t>(j)];
      ++total;
      switch (cls) {
        case 1:
          ++r.linearOccurrences;
          ++r.smoothOccurrences;
          break;
        case 2:
          ++r.quadraticOccurrences;
          ++r.smoothOccurrences;
          r.modelClass = std::max(r.modelClass, objective ? 2 : 3);
          if (r.desiredType <= (objective ? 1 : 2)) ++r.beyondDesired;
          fc = std::max(fc, 2);
          vc = std::max(vc, 2);
          break;
        case 3:
          ++r.smoothOccurrences;
          r.modelClass = std::max(r.modelClass, 4);
          if (r.desiredType <= 2) ++r.beyondDesired;
          fc = std::max(fc, 3);
          vc = std::max(vc, 3);
          break;
        case 4:
          r.modelClass = std::max(r.modelClass, 5);
          if (r.desiredType <= 4) ++r.beyondDesired;
          fc = vc = 4;
          break;
        default:  // a function whose structure the interpreter cannot see
          ++r.beyondDesired;
          r.modelClass = 6;
          --total;
          fc = vc = 4;
          break;
      }
    }
  }
  for (int32_t cls : d.variableClass) {
    r.linearVariables += cls == 1;
    r.quadraticVariables += cls == 2;
    r.smoothVariables += cls != 4;
  }
  for (int32_t cls : d.functionClass) {
    r.linearFunctions += cls == 1;
    r.quadraticFunctions += cls == 2;
    r.smoothFunctions += cls != 4;
  }

  // Convexity: linear rows are; a quadratic row's constant Hessian decides; a smooth nonlinear
  // row is classified by the analyser over the box the rows leave. Each row is tested in the sense
  // the engines minimise it in (a >= row and a maximised objective negated), so a convex model is
  // one a local optimum of which is global.
  if (deep && (details || r.modelClass < 5)) {
    d.convexityCodes.assign(static_cast<size_t>(nf), 7);
    bool all = true, proven = false;
    std::vector<double> gradient, hessian;
    // Hessians over every variable, whatever the derivatives' setting.
    const bool sparse = model.evaluator->sparse();
    model.evaluator->SetSparse(false);
    // Every point that satisfies the rows lies in the contracted box, so curvature over it speaks
    // for the model; the objective takes no part, since cutting at one of its values would leave
    // out local optima worse than that value. The contraction serves this check only: the engines
    // keep the user's bounds.
    ConvexityAnalyzer analyzer(&model.context, model.evaluator.get(), &model.functions, &model.variables);
    std::vector<VariableRecord> userBounds;
    for (int32_t j = 1; j <= nv; ++j) userBounds.push_back(model.variables[j]);
    bool feasible = true, touches = false;
    // The rows' constant right sides stay with the solve context, which hands them to the engines
    // as row bounds; the contraction takes them as the functions' own for its time.
    std::vector<double> rowLower(static_cast<size_t>(std::max(c.functions.totalRows, 0))), rowUpper(rowLower);
    if (GetConstraintBounds(c, rowLower.data(), rowUpper.data(), -1e30, 1e30)) {
      std::vector<double> constants;
      for (ProblemFunction& f : model.functions.functions) constants.push_back(f.rightConstant);
      for (int32_t i = 0, row = 0; i < model.ownRows && static_cast<size_t>(row) < rowLower.size(); ++i) {
        ProblemFunction& f = model.functions.functions[static_cast<size_t>(i)];
        if (i == model.objective) continue;
        const size_t k = static_cast<size_t>(row++);
        if (!f.rightRoot) f.rightConstant = f.kind == kFunctionGreaterEqual ? rowLower[k] : rowUpper[k];
      }
      analyzer.PrepareBox(feasible, touches);
      for (size_t i = 0; i < constants.size(); ++i) model.functions.functions[i].rightConstant = constants[i];
    }
    ResetFirstError(&model.context);
    if (!feasible) {
      // No point satisfies the rows: there is nothing to classify.
      r.provenInfeasible = 1;
      all = false;
    }
    for (int32_t i = 0; i < nf && feasible; ++i) {
      ShowBuildProgress(&model.buildHost, kBuildConvexity, i + 1);
      const int32_t fc = d.functionClass[static_cast<size_t>(i)];
      const int32_t relation = model.relations[static_cast<size_t>(i)];
      int32_t sign = 2;
      if (fc == 1) {
        sign = 2;
      } else if (relation == kKindEqual) {
        sign = 5;
      } else if (fc == 2) {
        double value = 0;
        std::vector<int32_t> used;
        for (const auto& [j, cls] : d.dependencies[static_cast<size_t>(i)]) used.push_back(j);
        sign = model.evaluator->Hessian(i, model.point, value, gradient, hessian)
                   ? QuadraticCurvature(hessian, static_cast<size_t>(nv), used)
                   : 6;
        model.context.errorCount = 0;
      } else if (fc == 3) {
        // Smooth nonlinear: the analyser's proof over the contracted box.
        if (!analyzer.TestFunction(i, sign)) sign = 6;
        model.context.errorCount = 0;
      } else {
        sign = 6;
      }
      const bool flip = relation == kKindGreaterEqual || (i == model.objective && model.MinimisingFactor(i) < 0);
      const int32_t seen = flip ? SignClass::Negate(sign).code : sign;
      // The code in the sense the row is minimised in, as the verdict takes it, so that the
      // Structure report names the rows that make a model non-convex: a convex function kept at
      // least at a value shows as concave.
      d.convexityCodes[static_cast<size_t>(i)] = seen + 1;
      const bool acceptable = seen == 2 || seen == 3 || seen == 4;
      all = all && acceptable;
      if (sign == 5 || seen == 0 || seen == 1) proven = true;
      if (!details && (sign == 5 || sign == 6)) {
        all = false;
        break;
      }
    }
    for (int32_t j = 1; j <= nv; ++j) {
      VariableRecord& v = model.variables[j];
      const VariableRecord& kept = userBounds[static_cast<size_t>(j - 1)];
      v.lower = kept.lower;
      v.upper = kept.upper;
      v.currentLower = kept.currentLower;
      v.currentUpper = kept.currentUpper;
    }
    model.evaluator->SetSparse(sparse);
    r.convexity = all ? 1 : proven ? 2 : 3;
    r.convexityCodes = d.convexityCodes.data();
  }

  ShowBuildProgress(&model.buildHost, kBuildClear, 0);
  d.done = true;
  if (noSolve) {
    std::vector<const wchar_t*> variableTexts, formulaTexts;
    for (const std::wstring& t : d.variableTexts) variableTexts.push_back(t.c_str());
    for (const std::wstring& t : d.formulaTexts) formulaTexts.push_back(t.c_str());
    DiagnosisRecord stored = r;
    stored.detailsPresent = details ? 1 : 0;
    stored.detailCounts = d.detailCounts.data();
    stored.variableTexts = variableTexts.data();
    stored.formulaTexts = formulaTexts.data();
    if (!StoreDiagnosis(c, stored, details)) return 11;
  }
  return 0;
}

int32_t InterpreterBridge::StructureClass(SolveContext* context, IDispatch* application) {
  if (!Built()) return 0;
  if (model_->diagnosis.done) return model_->diagnosis.record.modelClass;
  const int32_t result = Diagnose(context, application, 0, 0, 0);
  const int32_t modelClass = result == 0 ? model_->diagnosis.record.modelClass : 0;
  model_->diagnosis = Model::Diagnosis{};
  ResetFirstError(&model_->context);
  return modelClass;
}

int32_t InterpreterBridge::Free(SolveContext*, IDispatch*) {
  model_.reset();
  return 0;
}

bool InterpreterBridge::Built() const { return model_ && model_->built; }

int32_t InterpreterBridge::FirstErrorCode() const { return model_ ? model_->context.firstErrorCode : 0; }

bool InterpreterBridge::EvaluateRows(double* f) {
  if (!model_ || !model_->evaluator) return false;
  Model& model = *model_;
  const int32_t m = static_cast<int32_t>(model.functions.functions.size());
  for (int32_t i = 0; i < m; ++i) {
    double value = 0;
    if (!model.evaluator->EvalReal(i, model.point, value)) return false;
    f[model.EngineRow(i)] = value * model.factors[static_cast<size_t>(i)];
  }
  return true;
}

int32_t InterpreterBridge::EvalReal(const double* x, double* f) {
  if (!Built() || !x || !f) return 0;
  model_->point.assign(x, x + model_->variables.count());
  return EvaluateRows(f) ? 1 : 0;
}

// The rows one by one, the objective first unless an order is given; the evaluation stops (0) as
// soon as the objective is worse than the bound or, with an order, a row is violated by more than
// the engine's precision.
int32_t InterpreterBridge::EvalRealChecked(const double* x, double* f, double bound, int32_t* order) {
  if (!Built() || !x || !f) return 0;
  Model& model = *model_;
  const int32_t m = model.rows();
  model.point.assign(x, x + model.variables.count());
  double precision = 1e-8;
  HostGetDoubleOption(model.solve, &precision, 0);
  for (int32_t k = 0; k < m; ++k) {
    // Steps in table rows; the order and the values in the engines' rows.
    int32_t i = k;
    if (order) {
      if (order[k] < 0 || order[k] >= m) return 0;
      i = model.TableRow(order[k]);
    } else if (model.objective >= 0) {
      i = k == 0 ? model.objective : (k <= model.objective ? k - 1 : k);
    }
    double value = 0;
    if (!model.evaluator->EvalReal(i, model.point, value)) return 0;
    value *= model.factors[static_cast<size_t>(i)];
    f[model.EngineRow(i)] = value;
    if (i == model.objective) {
      if (model.maximiseSign > 0 ? value > bound : value < bound) return 0;
      continue;
    }
    if (!order) continue;
    const double lower = model.rowLower[static_cast<size_t>(i)], upper = model.rowUpper[static_cast<size_t>(i)];
    switch (model.relations[static_cast<size_t>(i)]) {
      case kKindEqual:
        if (std::fabs(value - lower) > precision) return 0;
        break;
      case kKindLessEqual:
        if (value - upper > precision) return 0;
        break;
      case kKindGreaterEqual:
        if (value - lower < -precision) return 0;
        break;
      default:
        break;
    }
  }
  return 1;
}

int32_t InterpreterBridge::EvalOneVariable(double* f, int32_t i, double a) {
  if (!Built() || !f || i < 0 || i >= model_->variables.count()) return 0;
  model_->point[static_cast<size_t>(i)] = a;
  return EvaluateRows(f) ? 1 : 0;
}

int32_t InterpreterBridge::EvalTwoVariables(double* f, int32_t i, double a, int32_t j, double b) {
  if (!Built() || !f) return 0;
  const int32_t n = model_->variables.count();
  // A negative index leaves that variable as it is; one beyond the variables refuses the call.
  if (i >= n || j >= n) return 0;
  if (i >= 0) model_->point[static_cast<size_t>(i)] = a;
  if (j >= 0) model_->point[static_cast<size_t>(j)] = b;
  return EvaluateRows(f) ? 1 : 0;
}

int32_t InterpreterBridge::EvalObjectiveGradient(const double* x, double* f, double* gradient) {
  if (!Built() || !x) return 0;
  Model& model = *model_;
  const int32_t n = model.variables.count(), o = model.objective;
  model.point.assign(x, x + n);
  if (gradient) std::fill_n(gradient, n, 0.0);
  if (o < 0) return 0;
  const double factor = model.factors[static_cast<size_t>(o)];
  double value = 0;
  if (gradient) {
    std::vector<double> g;
    if (!model.evaluator->Gradient(o, model.point, value, g, model.DifferenceStep())) return 0;
    const std::vector<int32_t>& columns = model.Columns(o);
    for (size_t k = 0; k < columns.size() && k < g.size(); ++k) gradient[columns[k]] = g[k] * factor;
  } else if (!model.evaluator->EvalReal(o, model.point, value)) {
    return 0;
  }
  if (f) *f = value * factor;
  return 1;
}

namespace {

// The Jacobian's flags.
enum : int32_t {
  kJacobianLinearOnly = 0x1,
  kJacobianNonlinearOnly = 0x4,
  kJacobianLinearFunctions = 0x10,
  kJacobianLinearVariables = 0x20,
  kJacobianWithObjective = 0x100,
  kJacobianObjectiveOnly = 0x200,
  kJacobianMinimising = 0x400,
};

}  // namespace

// Every selected row's gradient (automatic differentiation; differences where a row's formulas
// allow no other), each non-zero entry handed to `emit`. The objective's entries are those of the
// value the engines see, negated for a maximised model with kJacobianMinimising.
template <typename Emit>
int32_t JacobianEntries(InterpreterBridge::Model& model, const double* x, int32_t flags, Emit&& emit) {
  const int32_t n = model.variables.count(), m = model.rows();
  const auto& d = model.diagnosis;
  if ((flags & (kJacobianLinearOnly | kJacobianNonlinearOnly | kJacobianLinearFunctions | kJacobianLinearVariables)) &&
      !d.done)
    return 0;
  if (x) model.point.assign(x, x + n);
  std::vector<double> gradient;
  for (int32_t i = 0; i < m; ++i) {
    const bool objective = i == model.objective;
    if (objective ? !(flags & (kJacobianWithObjective | kJacobianObjectiveOnly)) : (flags & kJacobianObjectiveOnly) != 0)
      continue;
    if (d.done) {
      if (d.dependencies[static_cast<size_t>(i)].empty()) continue;
      const int32_t fc = d.functionClass[static_cast<size_t>(i)];
      if ((flags & kJacobianLinearFunctions) && fc != 1) continue;
      if ((flags & kJacobianNonlinearOnly) && fc == 1) continue;
    }
    double value = 0;
    if (!model.evaluator->Gradient(i, model.point, value, gradient, model.DifferenceStep())) return 0;
    // Scattered over the variables (a sparse gradient has an entry per listed variable), and
    // cleared again before the next row.
    const std::vector<int32_t>& columns = model.Columns(i);
    for (size_t k = 0; k < columns.size() && k < gradient.size(); ++k) model.dense[static_cast<size_t>(columns[k])] = gradient[k];
    const double factor = (flags & kJacobianMinimising) ? model.MinimisingFactor(i) : model.factors[static_cast<size_t>(i)];
    auto pass = [&](int32_t j, int32_t cls) -> bool {
      if ((flags & kJacobianLinearOnly) && cls != 1) return true;
      if ((flags & kJacobianNonlinearOnly) && (cls < 2 || cls > 3)) return true;
      if ((flags & kJacobianLinearVariables) && d.variableClass[static_cast<size_t>(j)] != 1) return true;
      const double entry = model.dense[static_cast<size_t>(j)] * factor;
      return entry == 0 || emit(model.EngineRow(i), j, entry);
    };
    bool passed = true;
    if (d.done) {
      for (const auto& [j, cls] : d.dependencies[static_cast<size_t>(i)])
        if (!(passed = pass(j, cls))) break;
    } else {
      for (int32_t j : columns)
        if (!(passed = pass(j, 1))) break;
    }
    for (int32_t j : columns) model.dense[static_cast<size_t>(j)] = 0;
    if (!passed) return 0;
  }
  return 1;
}

namespace {

// A Jacobian entry as the cross-check box shows it: "-INFTY" and "+INFTY" beyond 4e9, else the
// integer part and six decimals.
std::wstring FormatJacobianValue(double value) {
  if (std::isnan(value)) return L"NaN";
  if (value < -4e9) return L"-INFTY";
  if (value > 4e9) return L"+INFTY";
  const double magnitude = std::fabs(value);
  auto whole = static_cast<unsigned long>(magnitude);
  auto millionths = static_cast<unsigned long>(std::llround((magnitude - static_cast<double>(whole)) * 1e6));
  if (millionths >= 1000000) {
    ++whole;
    millionths -= 1000000;
  }
  wchar_t text[48];
  std::swprintf(text, std::size(text), L"%ls%lu.%06lu", value < 0 && (whole || millionths) ? L"-" : L"", whole,
                millionths);
  return text;
}

}  // namespace

int32_t InterpreterBridge::Jacobian(void* user, void* callback, intptr_t word, const double* x, int32_t flags) {
  if (!Built() || !callback) return 0;
  Model& model = *model_;
  const auto entry = reinterpret_cast<EngineJacobianEntry>(callback);
  double local = 0;
  double* other = word ? reinterpret_cast<double*>(word) : &local;
  // A refused entry is one the caller computed otherwise: each is shown; more than ten refusals in
  // one row end the call.
  int32_t refusedRow = -1, refusals = 0;
  return JacobianEntries(model, x, flags, [&](int32_t i, int32_t j, double value) {
    if (entry(model.solve, user, i, j, value, other) != 0) return true;
    if (i != refusedRow) {
      refusedRow = i;
      refusals = 0;
    }
    const std::wstring text = L"J[" + std::to_wstring(i + 1) + L"," + std::to_wstring(j + 1) +
                              L"]: Interp = " + FormatJacobianValue(value) + L"  Excel = " + FormatJacobianValue(*other);
    MessageBoxW(nullptr, text.c_str(), L"Interpret_Jacobian", MB_OK);
    return ++refusals <= 10;
  });
}

int32_t InterpreterBridge::JacobianFull(void* user, EngineCoefficientSink sink, intptr_t extra) {
  if (!Built() || !sink) return 0;
  Model& model = *model_;
  const std::vector<double> zero(static_cast<size_t>(model.variables.count()), 0.0);
  return JacobianEntries(model, zero.data(), kJacobianWithObjective, [&](int32_t i, int32_t j, double value) {
    return sink(model.solve, user, i, j, value, extra) != 0;
  });
}

namespace {
enum : int32_t {
  kHessianUpper = 0x1,
  kHessianLower = 0x2,
  kHessianHalve = 0x4,
  kHessianDouble = 0x8,
  kHessianGradient = 0x10,
  kHessianValue = 0x20,
  kHessianSkipLinear = 0x40,
};
}  // namespace

// One row's second derivatives at x (of the value the engines see), each kept non-zero entry handed to
// `emit` as (row variable, column variable, value); the gradient as (-1, j) and the value as
// (-1, -1) when asked.
template <typename Emit>
int32_t HessianEntries(InterpreterBridge::Model& model, const double* x, int32_t row, int32_t flags, Emit&& emit) {
  const int32_t n = model.variables.count();
  if (row < 0 || row >= model.rows() || !x) return 0;
  if ((flags & kHessianSkipLinear) && !model.diagnosis.done) return 0;
  model.point.assign(x, x + n);
  double value = 0;
  std::vector<double> gradient, hessian;
  if (!model.evaluator->Hessian(row, model.point, value, gradient, hessian)) return 0;
  const double factor = model.factors[static_cast<size_t>(row)];
  double scale = factor;
  if ((flags & kHessianHalve) && !(flags & kHessianDouble)) scale *= 0.5;
  if ((flags & kHessianDouble) && !(flags & kHessianHalve)) scale *= 2;
  const bool upper = (flags & kHessianUpper) || !(flags & kHessianLower);
  const bool lower = (flags & kHessianLower) || !(flags & kHessianUpper);
  // Entries over the row's dependency list when sparse, else over every variable.
  const std::vector<int32_t> columns = model.Columns(row);
  const size_t k = columns.size();
  if (hessian.size() < k * k || gradient.size() < k) return 0;
  for (size_t a = 0; a < k; ++a)
    for (size_t b = 0; b < k; ++b) {
      const int32_t i = columns[a], j = columns[b];
      if ((j >= i && !upper) || (j < i && !lower)) continue;
      if ((flags & kHessianSkipLinear) && (model.diagnosis.variableClass[static_cast<size_t>(i)] == 1 ||
                                            model.diagnosis.variableClass[static_cast<size_t>(j)] == 1))
        continue;
      const double h = hessian[a * k + b] * scale;
      if (h != 0 && !emit(i, j, h)) return 0;
    }
  if (flags & kHessianGradient)
    for (size_t b = 0; b < k; ++b) {
      const double g = gradient[b] * factor;
      if (g != 0 && !emit(-1, columns[b], g)) return 0;
    }
  if ((flags & kHessianValue) && value * factor != 0 && !emit(-1, -1, value * factor)) return 0;
  return 1;
}

int32_t InterpreterBridge::Hessian(void* user, void* callback, intptr_t word, const double* x, int32_t row,
                                   intptr_t last) {
  if (!Built() || !callback) return 0;
  Model& model = *model_;
  const auto entry = reinterpret_cast<EngineJacobianEntry>(callback);
  double local = 0;
  double* other = word ? reinterpret_cast<double*>(word) : &local;
  if (row < 0 || row >= model.rows()) return 0;
  return HessianEntries(model, x, model.TableRow(row), static_cast<int32_t>(last), [&](int32_t i, int32_t j, double value) {
    return entry(model.solve, user, i, j, value, other) != 0;
  });
}

int32_t InterpreterBridge::ObjectiveHessian(void* user, EngineCoefficientSink sink, intptr_t extra) {
  if (!Built() || !sink || model_->objective < 0) return 0;
  Model& model = *model_;
  const std::vector<double> zero(static_cast<size_t>(model.variables.count()), 0.0);
  return HessianEntries(model, zero.data(), model.objective, kHessianHalve | kHessianGradient | kHessianValue,
                        [&](int32_t i, int32_t j, double value) { return sink(model.solve, user, i, j, value, extra) != 0; });
}

// The class bits of the dependency callback.
int32_t InterpreterBridge::EnumerateDependencies(void* user, void* callback, void* data, intptr_t word) {
  if (!Built() || !callback || !model_->diagnosis.done) return 0;
  Model& model = *model_;
  using Note = int32_t (*)(SolveContext*, void*, int32_t, int32_t, int32_t, void*);
  const auto note = reinterpret_cast<Note>(callback);
  const int32_t flags = static_cast<int32_t>(word);
  int32_t calls = 0;
  for (int32_t i = 0; i < model.rows(); ++i) {
    if (i == model.objective && !(flags & kJacobianWithObjective)) continue;
    for (const auto& [j, cls] : model.diagnosis.dependencies[static_cast<size_t>(i)]) {
      const int32_t bit = cls == 1 ? 1 : cls == 2 ? ((flags & 2) ? 2 : 4) : cls == 3 ? 4 : cls == 4 ? 8 : 128;
      if (note(model.solve, user, model.EngineRow(i), j, bit, data) == 0) return calls;
      ++calls;
    }
  }
  return calls;
}

int32_t InterpreterBridge::ModelInfo(int32_t code) {
  if (!Built()) return 0;
  const Model& model = *model_;
  const Model::Diagnosis& d = model.diagnosis;
  const DiagnosisRecord& r = d.record;
  switch (code) {
    case 0: return model.variables.count();
    case 1: return model.rows();
    case 31: return d.done ? r.linearVariables : 0;
    case 32: return d.done ? r.linearFunctions : 0;
    case 33: return d.done ? r.smoothVariables : 0;
    case 34: return d.done ? r.smoothFunctions : 0;
    case 35: return d.done ? r.constraintDependencies : 0;
    case 36: return d.done ? r.objectiveDependencies : 0;
    case 37: return d.done ? r.modelClass : 0;
    case 39: return d.done ? (model.sparse ? 4 : 2) : (model.sparse ? 3 : 1);
    default: return 0;
  }
}

// Present when the build added variables: every variable's integer type (0 continuous, 1 integer,
// 2 binary), the model's own as the solve context has them.
bool InterpreterBridge::IntegerVector(int32_t* values) {
  if (!Built() || !values || model_->addedVariables() == 0) return false;
  if (!GetIntegerTypes(*model_->solve, values)) return false;
  return AddedIntegerTypes(values + model_->ownVariables);
}

int32_t InterpreterBridge::AddedVariables() const { return Built() ? model_->addedVariables() : 0; }
int32_t InterpreterBridge::AddedRows() const { return Built() ? model_->addedRows() : 0; }

bool InterpreterBridge::AddedBounds(double* lower, double* upper, double* rowLower, double* rowUpper,
                                    double minusInfinity, double plusInfinity) {
  if (!Built() || !lower || !upper || !rowLower || !rowUpper) return false;
  const Model& model = *model_;
  auto bound = [&](double value) {
    return value <= -1e30 ? minusInfinity : value >= 1e30 ? plusInfinity : value;
  };
  for (int32_t k = 0; k < model.addedVariables(); ++k) {
    const VariableRecord& v = model.variables[model.ownVariables + k + 1];
    const bool binary = v.type == kVariableBinary;
    lower[k] = binary ? 0 : bound(v.lower);
    upper[k] = binary ? 1 : bound(v.upper);
  }
  for (int32_t k = 0; k < model.addedRows(); ++k) {
    const size_t i = static_cast<size_t>(model.ownRows + k);
    rowLower[k] = bound(model.rowLower[i]);
    rowUpper[k] = bound(model.rowUpper[i]);
  }
  return true;
}

bool InterpreterBridge::AddedIntegerTypes(int32_t* types) {
  if (!Built() || !types) return false;
  const Model& model = *model_;
  for (int32_t k = 0; k < model.addedVariables(); ++k) {
    const int32_t type = model.variables[model.ownVariables + k + 1].type;
    types[k] = type == kVariableBinary ? 2 : type == kVariableInteger ? 1 : 0;
  }
  return true;
}

bool InterpreterBridge::AddedInitialValues(double* x) {
  if (!Built() || !x) return false;
  const Model& model = *model_;
  std::copy(model.start.begin(), model.start.end(), x);
  return true;
}

const DiagnosisRecord* InterpreterBridge::Diagnosis() const {
  return model_ && model_->diagnosis.done ? &model_->diagnosis.record : nullptr;
}

void InstallInterpreterBridge(SolveContext& context) {
  auto bridge = std::make_unique<InterpreterBridge>();
  context.interpreter = bridge.get();
  context.modelBuilder = bridge.get();
  context.ownInterpreter = std::move(bridge);
}

}  // namespace interp
