#include "interp/frontend/interpreter_bridge.h"

#include <algorithm>
#include <cwctype>

#include "interp/frontend/cell_formula_parser.h"
#include "interp/frontend/formula_evaluator.h"
#include "interp/frontend/host_reader.h"
#include "interp/functions/core/library_catalogue.h"
#include "interp/values/error_codes.h"
#include "interp/values/interpreter_context.h"
#include "solve/evaluation.h"
#include "solve/interpreter_error_record.h"
#include "solve/model_reader.h"
#include "solve/reference_geometry.h"
#include "solve/solve_context.h"

namespace interp {

struct InterpreterBridge::Model {
  Model() {
    context.textConverter = &converter;
    library.reader = &reader;
  }
  InterpreterContext context;
  HostTextConverter converter;
  HostWorkbookReader reader;
  FunctionLibrary library{&context};
  LibraryCatalogue catalogue{library};
  FunctionTable functions;
  VariableTable variables;
  std::unique_ptr<CellFormulaParser> parser;
  std::unique_ptr<FormulaEvaluator> evaluator;
  std::vector<double> factors;  // per row: 1, or the objective row's sign and weight
  std::vector<double> point;
  SolveContext* solve = nullptr;
  bool built = false;
};

namespace {

std::wstring SheetNameOf(IDSHEET sheet) {
  const XLREF12 cell{0, 0, 0, 0};
  XlValuePtr ref = NewXlRef(sheet, std::span<const XLREF12>(&cell, 1));
  ExcelAnswer name;
  if (!ref || !name(xlSheetNm, ref.get()) || name.type() != xltypeStr) return {};
  return std::wstring(XlText(name.value()));
}

std::wstring BookPart(const std::wstring& sheetName) {
  const size_t close = sheetName.find(L']');
  return close == std::wstring::npos ? std::wstring() : sheetName.substr(0, close + 1);
}

IDSHEET ActiveSheet() {
  ExcelAnswer id;
  return id(xlSheetId) && id.type() == xltypeRef ? id.value().val.mref.idSheet : 0;
}

CellRange CellOf(uint8_t sheet, int32_t row, int32_t column) {
  return CellRange{0, sheet, row + 1, static_cast<int16_t>(column + 1), row + 1, static_cast<int16_t>(column + 1)};
}

// The first error the interpreter recorded, with its cell as "[Book]Sheet!$A$1", for the result texts.
void StoreFirstError(SolveContext& c, const InterpreterContext& context, const HostWorkbookReader& reader) {
  auto* record = static_cast<InterpreterErrorRecord*>(WriteResultBuffer(c, 3, sizeof(InterpreterErrorRecord), ResultBufferKind::InterpreterError));
  if (!record) return;
  record->error = context.firstErrorCode;
  record->diagnostic = 0;
  std::wstring text = L"X";
  const CellRef& at = context.firstErrorCell;
  if (const IDSHEET sheet = reader.SheetOf(at.sheet); sheet != 0 && at.row > 0 && at.column > 0) {
    std::wstring letters = ColumnLetters(at.column);
    for (wchar_t& ch : letters) ch = static_cast<wchar_t>(std::towupper(ch));
    text = SheetNameOf(sheet) + L"!$" + letters + L"$" + std::to_wstring(at.row);
  }
  const size_t n = std::min(text.size(), std::size(record->cell) - 1);
  std::copy_n(text.data(), n, record->cell);
  record->cell[n] = L'\0';
}

int32_t FunctionKindOf(int32_t relation) {
  switch (relation) {
    case kKindLessEqual: return kFunctionLessEqual;
    case kKindEqual: return kFunctionEqual;
    case kKindGreaterEqual: return kFunctionGreaterEqual;
    default: return kFunctionObjective;
  }
}

}  // namespace

InterpreterBridge::InterpreterBridge() = default;
InterpreterBridge::~InterpreterBridge() = default;

int32_t InterpreterBridge::Build(SolveContext* context, IDispatch*, int32_t, int32_t, int32_t, int32_t, int32_t,
                                 int32_t) {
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
  HostWorkbookReader& reader = model.reader;
  const std::wstring activeBook = BookPart(SheetNameOf(ActiveSheet()));

  // The variables in the engines' numbering, each at the first cell that holds it.
  std::vector<CellRef> cells(static_cast<size_t>(n));
  std::vector<bool> seen(static_cast<size_t>(n), false);
  int32_t position = 0;
  for (const SheetAreas& s : c.variables.sheets) {
    const uint8_t sheet = reader.SheetNumber(s.sheet);
    if (sheet == 0) return 11;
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
  std::vector<double> lower(static_cast<size_t>(n)), upper(static_cast<size_t>(n));
  if (!GetVariableBounds(c, lower.data(), upper.data(), -1e30, 1e30)) return 19;
  for (int32_t j = 0; j < n; ++j)
    model.variables.Add(cells[static_cast<size_t>(j)], 0, lower[static_cast<size_t>(j)], upper[static_cast<size_t>(j)]);

  // One problem function per row, in the rows' order; the objective row last.
  const ConstraintEntry* objective = nullptr;
  for (const ConstraintEntry& e : c.functions.entries) {
    if (e.flags & kEntryObjectiveRow) {
      if (e.kind == kKindMinimise || e.kind == kKindMaximise) objective = &e;
      continue;
    }
    if (!IsRowEntry(e, c.mode, false)) continue;
    if (BookPart(SheetNameOf(e.sheet)) != activeBook) return 13;
    const uint8_t sheet = reader.SheetNumber(e.sheet);
    if (sheet == 0) return 11;
    const bool rhsCells = (e.flags & kEntryRhsOnVariables) != 0;
    if (rhsCells && (!e.rhs || XlBaseType(*e.rhs) != xltypeRef)) {
      model_.reset();  // a right side given as a formula text: not built here
      return 0;
    }
    for (int32_t k = 0; k < e.cells; ++k) {
      ProblemFunction f;
      int32_t row = 0, column = 0;
      CellOfIndex(e.area, k, row, column);
      f.cell = CellOf(sheet, row, column);
      f.kind = FunctionKindOf(e.kind);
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
  }
  if (static_cast<int32_t>(model.functions.functions.size()) != m) {
    model_.reset();  // rows the interpreter does not form: the cells evaluate them
    return 0;
  }

  model.parser = std::make_unique<CellFormulaParser>(&model.context, &reader, &model.catalogue);
  if (!model.parser->PrepareModel(&model.functions, &model.variables, 0, kBridgeParserFlags)) {
    StoreFirstError(c, model.context, reader);
    return 13;
  }
  if (!model.parser->ParseAll()) {
    if (reader.arrayFormulaMet) {
      model_.reset();  // array formulas are evaluated by the cells
      return 0;
    }
    StoreFirstError(c, model.context, reader);
    return 12;
  }
  model.evaluator = std::make_unique<FormulaEvaluator>(&model.context, model.parser.get(), &model.functions,
                                                       &model.variables);
  // The first evaluation, at the start point.
  model.point.assign(static_cast<size_t>(n), 0.0);
  if (!GetInitialValues(c, model.point.data())) return 13;
  std::vector<double> rows(static_cast<size_t>(m));
  if (!EvaluateRows(rows.data())) {
    StoreFirstError(c, model.context, reader);
    return 12;
  }
  model.built = true;
  return 0;
}

int32_t InterpreterBridge::Diagnose(SolveContext*, IDispatch*, int32_t, int32_t, int32_t) { return 0; }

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
    f[i] = value * model.factors[static_cast<size_t>(i)];
  }
  return true;
}

int32_t InterpreterBridge::EvalReal(const double* x, double* f) {
  if (!Built() || !x || !f) return 0;
  model_->point.assign(x, x + model_->variables.count());
  return EvaluateRows(f) ? 1 : 0;
}

int32_t InterpreterBridge::EvalRealChecked(const double* x, double* f, double, int32_t*) { return EvalReal(x, f); }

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

int32_t InterpreterBridge::EvalObjectiveGradient(const double*, double*, double*) { return 0; }
// Every row's gradient by automatic differentiation (differences where a row's formulas allow no
// other), each entry passed to the engine's entry callback; the objective row in the row's sense.
int32_t InterpreterBridge::Jacobian(void* user, void* callback, intptr_t, const double* x, int32_t) {
  if (!Built() || !callback || !x) return 0;
  Model& model = *model_;
  const auto entry = reinterpret_cast<EngineJacobianEntry>(callback);
  const int32_t n = model.variables.count(), m = static_cast<int32_t>(model.functions.functions.size());
  model.point.assign(x, x + n);
  std::vector<double> gradient;
  for (int32_t i = 0; i < m; ++i) {
    double value = 0;
    if (!model.evaluator->Gradient(i, model.point, value, gradient)) return 0;
    const double factor = model.factors[static_cast<size_t>(i)];
    for (int32_t j = 0; j < n; ++j) {
      const double d = gradient[static_cast<size_t>(j)] * factor;
      if (d == 0) continue;
      double difference = 0;
      if (entry(model.solve, user, i, j, d, &difference) == 0) return 0;
    }
  }
  return 1;
}
int32_t InterpreterBridge::Hessian(void*, void*, intptr_t, const double*, int32_t, intptr_t) { return 0; }
int32_t InterpreterBridge::EnumerateDependencies(void*, void*, void*, intptr_t) { return 0; }
int32_t InterpreterBridge::ModelInfo(int32_t) { return 0; }
bool InterpreterBridge::IntegerVector(int32_t*) { return false; }

void InstallInterpreterBridge(SolveContext& context) {
  auto bridge = std::make_unique<InterpreterBridge>();
  context.interpreter = bridge.get();
  context.modelBuilder = bridge.get();
  context.ownInterpreter = std::move(bridge);
}

}  // namespace interp
