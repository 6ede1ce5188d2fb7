#include "interp/frontend/formula_evaluator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "interp/frontend/evaluator_support.h"
#include "interp/values/adjoint_entry.h"
#include "interp/values/arithmetic.h"
#include "interp/values/comparison.h"
#include "interp/values/dependency_classes.h"
#include "interp/values/derivative_state.h"
#include "interp/values/derivative_text.h"
#include "interp/values/elementwise_grid.h"
#include "interp/values/error_codes.h"
#include "interp/values/gradient_value.h"
#include "interp/values/hessian_value.h"
#include "interp/values/interval_gradient_value.h"
#include "interp/values/interpreter_context.h"
#include "interp/values/interval_state.h"
#include "interp/values/interval_value.h"
#include "interp/values/linearity_tape.h"
#include "interp/values/scalar_helpers.h"
#include "interp/values/value_text.h"

namespace interp {

namespace {

constexpr uint64_t kDefaultSeed = 0x5DEECE66DULL;

int64_t KilobytesOf(double bytes) {
  const double kb = (std::floor(bytes / 4096.0) + 1.0) * 4.0;
  return kb >= 9.2e18 ? std::numeric_limits<int64_t>::max() : static_cast<int64_t>(kb);
}

bool IsPending(const TypedValue& v) { return v.kind() == kKindError && v.real() == kErrorPending; }

const TypedValue& ApplyBinary(int32_t opcode, const TypedValue& x, const TypedValue& y, FunctionCatalogue* catalogue,
                              InterpreterContext* context) {
  switch (opcode) {
    case kOpPowerOp: return catalogue->Power(x, y, context);
    case kOpMultiply: return MulValueValue(x, y);
    case kOpDivide: return DivValueValue(x, y);
    case kOpAdd: return AddValueValue(x, y);
    case kOpSubtractOp: return SubValueValue(x, y);
    case kOpConcat: return ConcatValues(x, y);
    case kOpEqual: return CompareEqual(x, y);
    case kOpLess: return CompareLess(x, y);
    case kOpGreater: return CompareGreater(x, y);
    case kOpLessEqual: return CompareLessEqual(x, y);
    case kOpGreaterEqual: return CompareGreaterEqual(x, y);
    default: return CompareNotEqual(x, y);
  }
}

const TypedValue& ApplyUnary(int32_t opcode, const TypedValue& x) {
  return opcode == kOpNegate ? x.Negate() : DivValueReal(x, 100.0);
}

// An array (an array constant, or the array a function gave) rather than a block of cells: the
// spreadsheet computes operators over an array element by element in any formula; only a
// reference meets the formula's cell outside array formulas.
bool IsArrayValue(const TypedValue& v) {
  if (v.kind() != kKindRange) return false;
  const CellRange* r = v.cellReference();
  return !r || r->sheet == 0;
}

// An operand of an element-wise computation read at the result's held positions: a range's single
// row or column spreads, the rows and columns of its tail read the held one; another value is
// itself everywhere.
class Spread {
 public:
  explicit Spread(const TypedValue& v)
      : v_(&v),
        range_(v.kind() == kKindRange),
        lastRow_(range_ && v.Rows() != 1 ? v.HeldRows() - 1 : 0),
        lastColumn_(range_ && v.Columns() != 1 ? v.HeldColumns() - 1 : 0) {}
  const TypedValue& At(int32_t i, int32_t j) const {
    return range_ ? v_->HeldElement(std::min(i, lastRow_), std::min(j, lastColumn_)) : *v_;
  }

 private:
  const TypedValue* v_;
  bool range_;
  int32_t lastRow_, lastColumn_;
};

}  // namespace

DerivativeMemoryPlan PlanDerivativeMemory(int64_t w, int64_t peakValues, int64_t tapeSize) {
  const double W = static_cast<double>(w), P = static_cast<double>(peakValues), S = static_cast<double>(tapeSize);
  DerivativeMemoryPlan plan;
  plan.forwardGradient = KilobytesOf((8 * W + 80) * P);
  plan.reverseGradient = KilobytesOf(40 * S + 80 * P);
  plan.forwardHessian = KilobytesOf((8 * W * (W + 1) + 72) * P);
  plan.reverseHessian = KilobytesOf(S * (16 * W + 104) + P * (8 * W + 80));
  return plan;
}

double BigMFromInterval(const Interval& range) {
  const double m = (std::max(std::fabs(range.lower), std::fabs(range.upper)) + 1) * 2;
  return (m > 0 && m <= 1e10) ? m : 1e10;
}

FormulaEvaluator::FormulaEvaluator(InterpreterContext* context, CellFormulaParser* parser, FunctionTable* functions,
                                   VariableTable* variables, uint64_t seed)
    : rangeScratch_(context),
      context_(context),
      parser_(parser),
      functions_(functions),
      variables_(variables),
      nodes_(&parser->nodes()),
      random_(seed ? seed : kDefaultSeed) {
  stack_.Bind(context_);
  differenced_.SetContext(context_);
  refused_.SetContext(context_);
  context_->nonsmoothComparisonsAllowed = 1;
  context_->sparseDerivatives = 0;
  context_->nodeValueCaching = 1;
  context_->tapeRecording = 0;
  context_->dependencyCounting = 0;
  context_->checkEvaluation = 0;
  context_->mode = 0;
  context_->currentFunction = 0;
}

FormulaEvaluator::~FormulaEvaluator() {
  stack_.DestroyValues();
  rangeScratch_.Destroy();
}

bool FormulaEvaluator::ArrayMode() const {
  return arrayArguments_ > 0 || (node_ && node_->formula && node_->formula->arrayFormula);
}

const TypedValue& FormulaEvaluator::Intersect(const TypedValue& range, TypedValue& scratch) const {
  if (range.kind() != kKindRange) return range;
  if (range.Rows() < 1 || range.Columns() < 1) return scratch.SetError(kSheetErrorValue);
  if (range.Rows() == 1 && range.Columns() == 1) return range.Element(0, 0);
  const CellRange* r = range.cellReference();
  if (!r || r->sheet == 0) return range.Element(0, 0);  // an array constant gives its first element
  // The cell's own row or column picks the element, on whichever sheet the range lies.
  const CellRef* cell = context_->currentCell;
  if (!cell || !cell->IsComplete()) return scratch.SetError(kSheetErrorValue);
  if (range.Columns() == 1 && cell->row >= r->firstRow && cell->row <= r->lastRow)
    return range.Element(cell->row - r->firstRow, 0);
  if (range.Rows() == 1 && cell->column >= r->firstColumn && cell->column <= r->lastColumn)
    return range.Element(0, cell->column - r->firstColumn);
  return scratch.SetError(kSheetErrorValue);
}

// Where an element-wise result is built: the evaluator's reusable range value when it is free (its
// grid and its elements' payloads serve again, and the result goes on the stack by exchange, not by
// a deep copy), else a value of its own. While dependency values are counted every value is built
// and copied as it always was, so that the counted peak stays what the memory planning measures.
class FormulaEvaluator::RangeResult {
 public:
  explicit RangeResult(FormulaEvaluator& e)
      : e_(e), own_(e.context_), reused_(!e.rangeScratchBusy_ && !e.context_->dependencyCounting) {
    if (!reused_) return;
    e_.rangeScratchBusy_ = true;
    e_.rangeScratch_.ResetCellReference();
  }
  ~RangeResult() {
    if (reused_) e_.rangeScratchBusy_ = false;
  }
  RangeResult(const RangeResult&) = delete;
  RangeResult& operator=(const RangeResult&) = delete;
  TypedValue& value() { return reused_ ? e_.rangeScratch_ : own_; }
  void Push() {
    if (reused_) e_.stack_.PushExchange(e_.rangeScratch_);
    else e_.stack_.PushValue(own_);
  }

 private:
  FormulaEvaluator& e_;
  TypedValue own_;
  bool reused_;
};

void FormulaEvaluator::PushPastArrayLimit() {
  TypedValue error(context_);
  stack_.PushValue(error.SetError(kSheetErrorNum));
}

void FormulaEvaluator::UnaryOperator(int32_t opcode) {
  const TypedValue* x = stack_.Pop();
  if (x->kind() == kKindRange && (ArrayMode() || IsArrayValue(*x))) {
    if (PastArrayLimit(x->Rows(), x->Columns())) return PushPastArrayLimit();
    RangeResult built(*this);
    TypedValue& out = built.value();
    if (!out.ResizeAsHeld(*x)) return;
    for (int32_t i = 0; i < x->HeldRows(); ++i)
      for (int32_t j = 0; j < x->HeldColumns(); ++j) {
        out.HeldElement(i, j).SetContext(context_);
        out.HeldElement(i, j).Assign(ApplyUnary(opcode, x->HeldElement(i, j)));
      }
    built.Push();
    return;
  }
  TypedValue scratch(context_);
  stack_.PushValue(ApplyUnary(opcode, Intersect(*x, scratch)));
}

void FormulaEvaluator::BinaryOperator(int32_t opcode) {
  const TypedValue* y = stack_.Pop();
  const TypedValue* x = stack_.Pop();
  FunctionCatalogue* catalogue = parser_->catalogue();
  TypedValue xs(context_), ys(context_);
  if (!ArrayMode() && (IsArrayValue(*x) || IsArrayValue(*y))) {
    // An array against a block of cells: the block meets the formula's cell first.
    if (!IsArrayValue(*x)) x = &Intersect(*x, xs);
    if (!IsArrayValue(*y)) y = &Intersect(*y, ys);
  }
  if ((x->kind() == kKindRange || y->kind() == kKindRange) && (ArrayMode() || IsArrayValue(*x) || IsArrayValue(*y))) {
    ElementwiseGrid grid;
    grid.Add(*x);
    grid.Add(*y);
    if (grid.PastLimit()) return PushPastArrayLimit();
    RangeResult built(*this);
    TypedValue& out = built.value();
    if (!grid.Size(out)) return;
    const Spread left(*x), right(*y);
    for (int32_t i = 0; i < grid.HeldRows(); ++i)
      for (int32_t j = 0; j < grid.HeldColumns(); ++j) {
        out.HeldElement(i, j).SetContext(context_);
        out.HeldElement(i, j).Assign(ApplyBinary(opcode, left.At(i, j), right.At(i, j), catalogue, context_));
      }
    built.Push();
    return;
  }
  const TypedValue& a = Intersect(*x, xs);
  const TypedValue& b = Intersect(*y, ys);
  stack_.PushValue(ApplyBinary(opcode, a, b, catalogue, context_));
}

void FormulaEvaluator::CallFunction(CellNode* callNode) {
  const double code = callNode->value.real();
  const double magnitude = std::fabs(code);
  const int32_t count = static_cast<int32_t>(magnitude / 65536.0);
  int32_t id = static_cast<int32_t>(magnitude - 65536.0 * count);
  if (code < 0) id = -id;
  std::vector<const TypedValue*> arguments(static_cast<size_t>(count));
  for (int32_t k = count - 1; k >= 0; --k) arguments[static_cast<size_t>(k)] = stack_.Pop();
  FunctionCatalogue* catalogue = parser_->catalogue();
  const bool anyRange = std::any_of(arguments.begin(), arguments.end(),
                                    [](const TypedValue* a) { return a->kind() == kKindRange; });
  const bool anyArray =
      anyRange && std::any_of(arguments.begin(), arguments.end(), [](const TypedValue* a) { return IsArrayValue(*a); });
  // IF hands a block on whole where one value is asked for (SUM(IF(C1,A1:A3,B1:B3))), but over
  // arrays, in an array formula or an argument SUMPRODUCT takes as an array, it goes element by
  // element as the spreadsheet computes it: SUMPRODUCT(IF(B1:B3>0,1,0)) counts the positive cells.
  const bool elementwise = catalogue->IsScalarFunction(id) || (id == kFunctionIf && (ArrayMode() || anyArray));
  if (anyRange && elementwise) {
    // Outside array formulas blocks of cells meet the formula's cell; arrays go element by element.
    std::vector<TypedValue> scratch(arguments.size());
    if (!ArrayMode())
      for (size_t k = 0; k < arguments.size(); ++k) {
        if (IsArrayValue(*arguments[k])) continue;
        scratch[k].SetContext(context_);
        arguments[k] = &Intersect(*arguments[k], scratch[k]);
      }
    if (ArrayMode() || anyArray) {
      ElementwiseGrid grid;
      for (const TypedValue* a : arguments) grid.Add(*a);
      if (grid.PastLimit()) return PushPastArrayLimit();
      RangeResult built(*this);
      TypedValue& out = built.value();
      if (!grid.Size(out)) return;
      std::vector<Spread> spread;
      for (const TypedValue* a : arguments) spread.emplace_back(*a);
      std::vector<const TypedValue*> elements(arguments.size());
      for (int32_t i = 0; i < grid.HeldRows(); ++i)
        for (int32_t j = 0; j < grid.HeldColumns(); ++j) {
          for (size_t k = 0; k < arguments.size(); ++k) elements[k] = &spread[k].At(i, j);
          out.HeldElement(i, j).SetContext(context_);
          out.HeldElement(i, j).Assign(Call(id, count, elements.data(), callNode->callSite));
        }
      built.Push();
      return;
    }
    stack_.PushValue(Call(id, count, arguments.data(), callNode->callSite));
    return;
  }
  const TypedValue& result = Call(id, count, arguments.data(), callNode->callSite);
  if (catalogue->IsSumProductFamily(id) && arrayArguments_ > 0) --arrayArguments_;
  // A computed array goes onto the stack without a copy: the call's result is scratch of the
  // library or of this evaluator, rewritten by the next call.
  if (result.kind() == kKindRange && !result.cellReference() && !result.binding()) {
    stack_.PushTaken(const_cast<TypedValue&>(result));
    return;
  }
  stack_.PushValue(result);
}

const TypedValue& FormulaEvaluator::Call(int32_t id, int32_t count, const TypedValue* const* arguments,
                                         int32_t callSite) {
  FunctionCatalogue* catalogue = parser_->catalogue();
  const bool clean = context_->errorCount == 0;
  const TypedValue& result = catalogue->CallWithTrials(id, count, arguments, callSite, context_);
  // A function without an exact derivative answers an error value for arguments that carry
  // gradients; it is differenced alone and the rest of the formula keeps its exact derivatives.
  if (result.kind() != kKindError || context_->mode != kModeGradient || context_->tapeRecording != 0 || !clean ||
      (context_->derivatives && InTextMode(context_)))
    return result;
  // The differenced calls reuse the result slot: the refusal and its record are kept aside.
  refused_.Assign(result);
  const int32_t errors = context_->errorCount;
  const uint8_t code = context_->firstErrorCode;
  const CellRef cell = context_->firstErrorCell;
  const std::wstring function = context_->firstErrorFunction;
  if (!DifferencedCall(id, count, arguments, callSite)) {
    context_->errorCount = errors;
    context_->firstErrorCode = code;
    context_->firstErrorCell = cell;
    context_->firstErrorFunction = function;
    return refused_;
  }
  ResetFirstError(context_);  // the refusal was no error of the model's
  context_->firstErrorFunction = function;
  ++differencedCalls;
  return differenced_;
}

bool FormulaEvaluator::DifferencedCall(int32_t id, int32_t count, const TypedValue* const* arguments,
                                       int32_t callSite) {
  struct Entry {
    TypedValue* plain;  // the argument or range element that now holds the plain value
    const GradientValue* gradient;
  };
  std::vector<std::unique_ptr<TypedValue>> plain;
  std::vector<const TypedValue*> given(static_cast<size_t>(count));
  std::vector<Entry> entries;
  for (int32_t k = 0; k < count; ++k) {
    const TypedValue& a = *arguments[k];
    const bool range = a.kind() == kKindRange;
    bool carries = a.kind() == kKindGradient;
    for (int32_t r = 0; range && r < a.HeldRows() && !carries; ++r)
      for (int32_t c = 0; c < a.HeldColumns() && !carries; ++c) carries = a.HeldElement(r, c).kind() == kKindGradient;
    given[static_cast<size_t>(k)] = &a;
    if (!carries) continue;
    plain.push_back(std::make_unique<TypedValue>(context_));
    TypedValue& copy = *plain.back();
    given[static_cast<size_t>(k)] = &copy;
    if (!range) {
      const GradientValue& g = a.PayloadAs<GradientValue>();
      copy.SetReal(g.value);
      entries.push_back({&copy, &g});
      continue;
    }
    copy.Assign(a);
    if (const CellRange* reference = a.cellReference()) copy.SetCellReference(*reference);
    // A tail's element stands for each of its cells alike: moved once, it moves them all, and the
    // difference is the derivative through all of them.
    if (copy.kind() != kKindRange || copy.Rows() != a.Rows() || copy.Columns() != a.Columns()) return false;
    for (int32_t r = 0; r < a.HeldRows(); ++r)
      for (int32_t c = 0; c < a.HeldColumns(); ++c) {
        const TypedValue& e = a.HeldElement(r, c);
        if (e.kind() != kKindGradient) continue;
        const GradientValue& g = e.PayloadAs<GradientValue>();
        copy.HeldElement(r, c).SetReal(g.value);
        entries.push_back({&copy.HeldElement(r, c), &g});
      }
  }
  if (entries.empty()) return false;
  FunctionCatalogue* catalogue = parser_->catalogue();
  auto valueAt = [&](double& out) {
    const TypedValue& v = catalogue->CallWithTrials(id, count, given.data(), callSite, context_);
    if (context_->errorCount != 0 || !IsScalarKind(v.kind())) return false;
    out = v.real();
    return std::isfinite(out);
  };
  double value = 0;
  if (!valueAt(value)) return false;
  int32_t n = 0;
  for (const Entry& e : entries) n = std::max(n, e.gradient->count);
  GradientValue result(context_);
  if (!result.Resize(n, context_)) return false;
  result.SetIndependentConstant(value);
  for (const Entry& e : entries) {
    const double x = e.plain->real();
    // Forward, or backward where the function has no value ahead (the end of its domain).
    double h = (std::fabs(x) + 1) * differenceStep_, shifted = 0;
    e.plain->SetReal(x + h);
    bool ok = valueAt(shifted);
    if (!ok) {
      h = -h;
      e.plain->SetReal(x + h);
      ok = valueAt(shifted);
    }
    e.plain->SetReal(x);
    if (!ok) return false;
    const double slope = (shifted - value) / h;
    for (int32_t j = 1; j <= e.gradient->count; ++j) result.gradient[j] += slope * e.gradient->at(j);
  }
  result.sparse = false;
  return differenced_.SetPayload(kKindGradient, result);
}

void FormulaEvaluator::WrapDerivativeText() {
  // The formula's own parentheses kept in the derivative text of the group's value.
  const TypedValue* x = stack_.Pop();
  TypedValue wrapped(context_);
  wrapped.Assign(*x);
  if (wrapped.kind() == kKindGradient) {
    std::wstring& text = wrapped.PayloadAs<GradientValue>().valueText;
    if (text.size() > 1 && text.size() + 3 < kTextLimit) text = L"0(" + text.substr(1) + L")";
  }
  stack_.PushValue(wrapped);
}

const TypedValue* FormulaEvaluator::RunByteCode(CellNode* node) {
  stack_.Reset();
  arrayArguments_ = 0;
  node_ = node;
  ByteCodeBuffer* code = node->Code();
  if (!code) return &node->value;
  parser_->catalogue()->MarkCallingCell(node->formula && node->formula->arrayFormula);
  code->Rewind();
  int32_t operand = 0;
  for (int32_t opcode = code->NextOpcode(operand); opcode != kOpEnd && context_->errorCount == 0;
       opcode = code->NextOpcode(operand)) {
    CellNode* on = HasOperand(opcode) ? nodes_->ById(operand) : nullptr;
    if (HasOperand(opcode) && !on) {
      RecordError(context_, kInterpInvalidByteCode, {}, context_->currentCell);
      break;
    }
    switch (opcode) {
      case kOpCall: CallFunction(on); break;
      case kOpConstant:
      case kOpNumber: stack_.PushValue(on->value); break;
      case kOpReference:
        if (on->value.binding() || on->hasBoundElements) {
          // Converted once per pass, however many formulas read it.
          if (on->convertedPass != pass_) {
            on->converted.Assign(on->value);
            if (const CellRange* r = on->value.cellReference()) on->converted.SetCellReference(*r);
            on->convertedPass = pass_;
          }
          stack_.PushReference(on->converted);
        } else {
          stack_.PushReference(on->value);
        }
        break;
      case kOpString: stack_.PushString(on->value.text()); break;
      case kOpArray: stack_.PushReference(on->value); break;
      case kOpCloseParen:
        if (InTextMode(context_)) WrapDerivativeText();
        break;
      case kOpNegate:
      case kOpPercent: UnaryOperator(opcode); break;
      case kOpArrayArgument: ++arrayArguments_; break;
      default:
        if (opcode >= kOpPowerOp && opcode <= kOpNotEqual) BinaryOperator(opcode);
        else RecordError(context_, kInterpInvalidByteCode, {}, context_->currentCell);
        break;
    }
  }
  return stack_.Pop();
}

void FormulaEvaluator::EvaluateNode(CellNode* node) {
  context_->currentCell = node->Cell();
  if (node->arraySource) {
    // A cell of an array formula: its element of the formula's result. A single row or column
    // spreads over the area; a cell beyond the result's size shows #N/A.
    const TypedValue& all = node->arraySource->value;
    TypedValue scratch(context_);
    const TypedValue* element = &all;
    if (all.kind() == kKindRange) {
      const int32_t i = all.Rows() == 1 ? 0 : node->arrayRow, j = all.Columns() == 1 ? 0 : node->arrayColumn;
      element = i < all.Rows() && j < all.Columns() ? &all.Element(i, j) : &scratch.SetError(kSheetErrorNA);
    }
    if (element->kind() == kKindEmpty || element->kind() == kKindOmitted) element = &scratch.SetInteger(0);
    node->value.Assign(*element);
    return;
  }
  if (node->Code()) {
    const TypedValue* result = RunByteCode(node);
    TypedValue scratch(context_);
    const TypedValue* value = result;
    // A worksheet cell shows one value: a range is intersected with the cell, an empty result is 0.
    if (node->IsSingleCell() && !(node->formula && node->formula->arrayFormula)) {
      value = &Intersect(*result, scratch);
      if (value->kind() == kKindEmpty || value->kind() == kKindOmitted) value = &scratch.SetInteger(0);
    }
    node->value.Assign(*value);
    return;
  }
  TypedValue& v = node->value;
  const CellRange* r = v.cellReference();
  if (v.kind() != kKindRange || !r || node->precedents.empty()) return;
  // A block takes the current values of its formula cells.
  for (CellNode* member : node->precedents) {
    const CellRef* c = member->Cell();
    if (!c || (!member->Code() && !member->arraySource) || !RangeContainsCell(*r, c->sheet, c->row, c->column, c->book))
      continue;
    const int32_t i = c->row - r->firstRow, j = c->column - r->firstColumn;
    if (i < v.HeldRows() && j < v.HeldColumns() && v.HoldsOneCell(i, j)) v.HeldElement(i, j).Assign(member->value);
  }
}

void FormulaEvaluator::EvaluateWithPrecedents(CellNode* node, bool strict) {
  if (context_->errorCount != 0) return;
  // Depth first with a stack of its own; each node is evaluated once in this pass.
  struct Frame {
    CellNode* node;
    size_t next;
  };
  std::vector<Frame> stack{{node, 0}};
  std::unordered_set<const CellNode*> done;
  node->inProgress = true;
  while (!stack.empty()) {
    Frame& frame = stack.back();
    CellNode* n = frame.node;
    if (context_->errorCount == 0 && frame.next < n->precedents.size()) {
      CellNode* p = n->precedents[frame.next++];
      if (p->inProgress) {
        if (strict) RecordError(context_, kInterpCircularReference, {}, p->Cell());
        else RecordDiagnostic(context_, kDiagCircular, {}, p->Cell());
        continue;
      }
      if ((p->Code() || !p->precedents.empty()) && !done.count(p)) {
        p->inProgress = true;
        stack.push_back({p, 0});
      }
      continue;
    }
    if (context_->errorCount == 0) EvaluateNode(n);
    n->inProgress = false;
    done.insert(n);
    stack.pop_back();
  }
}

int32_t FormulaEvaluator::CacheClass(CellNode* node) {
  if (node->varying >= 0) return node->varying;
  // Depth first over the precedents not yet known; a cycle counts as varying and volatile.
  struct Frame {
    CellNode* node;
    size_t next;
  };
  auto own = [](const CellNode* n) {
    int32_t c = 0;
    if (n->value.binding() != nullptr || n->hasBoundElements ||
        (n->formula && (n->formula->runTimeReferences || n->formula->arrayFormula)))
      c |= kVaries;
    if (n->formula && n->formula->isVolatile) c |= kVaries | kVolatile;
    return c;
  };
  std::vector<Frame> stack{{node, 0}};
  node->varying = -2;  // on the stack
  while (!stack.empty()) {
    Frame& frame = stack.back();
    CellNode* n = frame.node;
    if (frame.next < n->precedents.size()) {
      CellNode* p = n->precedents[frame.next++];
      if (p->varying == -1) {
        p->varying = -2;
        stack.push_back({p, 0});
      }
      continue;
    }
    int32_t c = own(n);
    for (const CellNode* p : n->precedents) c |= p->varying == -2 ? (kVaries | kVolatile) : p->varying;
    n->varying = static_cast<int8_t>(c);
    stack.pop_back();
  }
  return node->varying;
}

bool FormulaEvaluator::CachingOn() const {
  // The recording modes keep references into one recording: their nodes are evaluated afresh.
  const int32_t mode = context_->mode;
  return context_->nodeValueCaching != 0 && context_->tapeRecording == 0 && context_->dependencyCounting == 0 &&
         mode != kModeIntervalAdjoint && mode != kModeContraction && mode != kModeLinearity &&
         (mode != kModeReverseGradient || nodeStorage_);
}

void FormulaEvaluator::ClearCache() {
  ++epoch_;
  ++pass_;
}

bool FormulaEvaluator::EvaluateTree(const NodeSet& order) {
  // A user break asked for through the host stops the evaluation (error 1).
  if (context_->errorCount == 0 && EvaluationInterrupted(parser_->buildHost)) {
    RecordError(context_, kInterpInterrupt, {}, order.empty() ? nullptr : order[order.size() - 1]->Cell());
    return false;
  }
  const bool caching = CachingOn();
  const bool measuring = context_->mode == kModeReverseGradient && !nodeStorage_;
  for (CellNode* node : order) {
    if (context_->errorCount != 0) break;
    if (caching) {
      // A volatile node runs at every evaluation; a node that cannot change once per mode; any
      // other once per point.
      const int32_t c = CacheClass(node);
      if (!(c & kVolatile) && (node->evaluatedPass == pass_ || (node->cacheEpoch == epoch_ && !(c & kVaries))))
        continue;
    }
    const int32_t before = context_->tapeLength;
    if (nodeStorage_ && !PrepareAdjointNodeStorage(&node->reverse, context_)) break;
    EvaluateNode(node);
    if (IsPending(node->value)) {
      // Another evaluation must supply the value first: once more after its precedents, then #REF!.
      EvaluateWithPrecedents(node, (parser_->flags() & kParserTolerateCircular) == 0);
      if (IsPending(node->value)) node->value.SetError(kSheetErrorRef);
    }
    if (nodeStorage_) EndAdjointNodeEvaluation(context_);
    // The flat recording measures what each node appends, for the blocks of per-node storage.
    if (measuring) node->reverse.itemCount = std::max(node->reverse.itemCount, context_->tapeLength - before);
    // A node whose evaluation recorded an error is not kept: the next evaluation records it again.
    const bool keep = caching && context_->errorCount == 0;
    node->evaluatedPass = keep ? pass_ : 0;
    node->cacheEpoch = keep ? epoch_ : 0;
  }
  return context_->errorCount == 0;
}

bool FormulaEvaluator::EvaluateSide(const ProblemFunction& f, bool right, TypedValue& out) {
  CellNode* root = right ? f.rightRoot : f.leftRoot;
  if (!root) return false;
  if (!EvaluateTree(right ? f.rightOrder : f.leftOrder)) return false;
  context_->currentCell = root->Cell();
  out.Assign(root->value);
  return context_->errorCount == 0;
}

void FormulaEvaluator::BeginPass() {
  const int32_t n = variables_->count();
  bool same = passMode_ == context_->mode && passPoint_.size() == static_cast<size_t>(2 * n);
  for (int32_t j = 1; j <= n && same; ++j) {
    const VariableRecord& v = (*variables_)[j];
    same = passPoint_[static_cast<size_t>(2 * j - 2)] == v.currentLower &&
           passPoint_[static_cast<size_t>(2 * j - 1)] == v.currentUpper;
  }
  // Switches that change what an operation yields make every cached value stale.
  const std::array<int64_t, 5> settings = {context_->nonsmoothComparisonsAllowed, context_->checkEvaluation,
                                           context_->trialCount, context_->derivatives && InTextMode(context_),
                                           context_->intervals ? context_->intervals->convexity : 0};
  if (settings != passSettings_) {
    passSettings_ = settings;
    ++epoch_;
    same = false;
  }
  if (same) return;
  ++pass_;
  if (passMode_ != context_->mode) ++epoch_;  // a new mode: no cached value is of its kind
  passMode_ = context_->mode;
  passPoint_.resize(static_cast<size_t>(2 * n));
  for (int32_t j = 1; j <= n; ++j) {
    passPoint_[static_cast<size_t>(2 * j - 2)] = (*variables_)[j].currentLower;
    passPoint_[static_cast<size_t>(2 * j - 1)] = (*variables_)[j].currentUpper;
  }
}

bool FormulaEvaluator::PrepareMode(int32_t mode, int32_t n) {
  ResetFirstError(context_);
  context_->mode = mode;
  context_->derivativeLength = n;
  context_->sparseDerivatives = 0;
  context_->nodeValueCaching = 1;
  context_->tapeRecording = 0;
  return true;
}

ProblemFunction* FormulaEvaluator::FunctionAt(int32_t index) const {
  if (index < 0 || index >= static_cast<int32_t>(functions_->functions.size())) return nullptr;
  return &functions_->functions[static_cast<size_t>(index)];
}

void FormulaEvaluator::StartBoxPass(int32_t index, int32_t mode, const std::vector<double>& lower,
                                    const std::vector<double>& upper) {
  PrepareMode(mode, variables_->GetDerivativeLength());
  context_->currentFunction = index;
  variables_->SetIntervals(lower, upper);
  BeginPass();
}

void FormulaEvaluator::StartPass(int32_t index, int32_t mode, const std::vector<double>& x) {
  PrepareMode(mode, variables_->GetDerivativeLength());
  context_->currentFunction = index;
  variables_->SetValues(x);
  BeginPass();
}

void FormulaEvaluator::StartSparseBoxPass(int32_t index, int32_t mode, const std::vector<double>& lower,
                                          const std::vector<double>& upper) {
  const int32_t n = DerivativeCount(index);
  const bool sparse = context_->sparseDerivatives != 0;
  StartBoxPass(index, mode, lower, upper);
  KeepSparse(sparse, n);
}

void FormulaEvaluator::StartSparsePass(int32_t index, int32_t mode, const std::vector<double>& x) {
  const int32_t n = DerivativeCount(index);
  const bool sparse = context_->sparseDerivatives != 0;
  StartPass(index, mode, x);
  KeepSparse(sparse, n);
}

void FormulaEvaluator::KeepSparse(bool sparse, int32_t n) {
  if (!sparse) return;
  // The derivative payloads hold the function's own variables only; node values made for another
  // function's list must not be reused.
  context_->sparseDerivatives = 1;
  context_->derivativeLength = n;
  context_->nodeValueCaching = 0;
  ++pass_;
}

int32_t FormulaEvaluator::DerivativeCount(int32_t index) {
  context_->sparseDerivatives = 0;
  context_->sparseIndexList.clear();
  if (!sparse_) return variables_->GetDerivativeLength();
  const std::vector<int32_t>* list = DependencyList(index);
  if (!list) return variables_->GetDerivativeLength();
  context_->sparseIndexList = *list;
  context_->sparseDerivatives = 1;
  return static_cast<int32_t>(list->size());
}

bool FormulaEvaluator::EvalReal(int32_t index, const std::vector<double>& x, double& value, bool subtractRight) {
  value = 0;
  const ProblemFunction* function = FunctionAt(index);
  if (!function) return false;
  const ProblemFunction& f = *function;
  StartPass(index, kModeReal, x);
  TypedValue result(context_);
  double left = 0, right = 0;
  bool ok = true;
  if (f.leftRoot) ok = EvaluateSide(f, false, result) && ScalarOf(result, left, context_, CellOf(f.leftRoot));
  if (ok && subtractRight) {
    if (f.rightRoot) ok = EvaluateSide(f, true, result) && ScalarOf(result, right, context_, CellOf(f.rightRoot));
    else right = f.rightConstant;
  }
  value = left - right;
  if (ok) CheckFinite(value, context_, CellOf(f.leftRoot));
  if (context_->firstErrorCode == kInterpErrorValueReturned) value = kNotANumber;
  return context_->errorCount == 0;
}

const TypedValue* FormulaEvaluator::EvaluateCell(int32_t index, const std::vector<double>& x) {
  const ProblemFunction* f = FunctionAt(index);
  if (!f) return nullptr;
  StartPass(index, kModeReal, x);
  if (!f->leftRoot || !EvaluateTree(f->leftOrder)) return nullptr;
  return &f->leftRoot->value;
}

bool FormulaEvaluator::Gradient(int32_t index, const std::vector<double>& x, double& value,
                                std::vector<double>& gradient, double step) {
  gradient.clear();
  ProblemFunction* function = FunctionAt(index);
  if (!function) return false;
  ProblemFunction& f = *function;
  const int32_t n = DerivativeCount(index);
  gradient.assign(static_cast<size_t>(n), 0.0);
  if (n == 0) return EvalReal(index, x, value);
  const bool reverse = !f.reverseGradientFailed &&
                       (preferReverse || (switches.planned && switches.reverseGradient && f.tapeAllowed));
  if (f.automaticDerivatives && !reverse && switches.planned && !switches.forwardGradient)
    f.automaticDerivatives = false;  // no automatic road fits in memory
  // A worksheet function that has no exact derivative answers an error value in the derivative
  // modes, which reads like an error value of the cells. The plain value tells the two apart: when
  // it is sound, this function is differenced from now on and the other functions keep their exact
  // derivatives; when it is not, the error is the model's and the function keeps its road.
  differenceStep_ = step;
  auto differenced = [&]() {
    if (context_->firstErrorCode == kInterpInterrupt || !EvalReal(index, x, value)) return false;
    f.automaticDerivatives = false;
    ++differencedFunctions;
    gradient.assign(static_cast<size_t>(n), 0.0);
    return FiniteDifferences(index, x, value, gradient, step);
  };
  if (f.automaticDerivatives && reverse) {
    if (ReverseGradient(index, x, value, gradient)) return true;
    // A function without an exact derivative has no place on the tape; the forward pass
    // differences it alone, where the forward road fits in memory.
    if (context_->firstErrorCode == kInterpInterrupt || (switches.planned && !switches.forwardGradient))
      return differenced();
    f.reverseGradientFailed = true;
    gradient.assign(static_cast<size_t>(n), 0.0);
  }
  if (f.automaticDerivatives) {
    StartSparsePass(index, kModeGradient, x);
    TypedValue result(context_);
    value = 0;
    bool ok = true;
    for (int side = 0; side < 2 && ok; ++side) {
      CellNode* root = side ? f.rightRoot : f.leftRoot;
      const double sign = side ? -1.0 : 1.0;
      if (!root) {
        if (side) value -= f.rightConstant;
        continue;
      }
      ok = EvaluateSide(f, side == 1, result);
      if (!ok) break;
      if (result.kind() == kKindGradient) {
        const auto& g = result.PayloadAs<GradientValue>();
        value += sign * g.value;
        for (int32_t j = 1; j <= n && j <= g.count; ++j) gradient[static_cast<size_t>(j - 1)] += sign * g.at(j);
      } else {
        double s = 0;
        ok = ScalarOf(result, s, context_, CellOf(root));
        value += sign * s;
      }
    }
    if (ok) {
      bool finite = CheckFinite(value, context_, CellOf(f.leftRoot));
      for (double g : gradient) finite = finite && CheckFinite(g, context_, CellOf(f.leftRoot));
      return finite;
    }
    return differenced();
  }
  if (!EvalReal(index, x, value)) return false;
  return FiniteDifferences(index, x, value, gradient, step);
}

bool FormulaEvaluator::FiniteDifferences(int32_t index, const std::vector<double>& x, double value,
                                         std::vector<double>& gradient, double step) {
  if (step == 0) return false;
  std::vector<double> point = x;
  point.resize(static_cast<size_t>(variables_->count()), 0.0);
  const std::vector<int32_t>* list = sparse_ ? DependencyList(index) : nullptr;
  const int32_t n = list ? static_cast<int32_t>(list->size()) : variables_->count();
  for (int32_t position = 1; position <= n; ++position) {
    const int32_t j = list ? (*list)[static_cast<size_t>(position - 1)] : position;
    const size_t k = static_cast<size_t>(j - 1);
    const double xj = point[k];
    double h = (std::fabs(xj) + 1) * step;
    if (xj + h > (*variables_)[j].upper) h = -h;  // at the upper bound: backwards
    point[k] = xj + h;
    double shifted = 0;
    const bool ok = EvalReal(index, point, shifted);
    point[k] = xj;
    if (!ok) return false;
    gradient[static_cast<size_t>(position - 1)] = (shifted - value) / h;
  }
  variables_->SetValues(point);
  return true;
}

bool FormulaEvaluator::Hessian(int32_t index, const std::vector<double>& x, double& value,
                               std::vector<double>& gradient, std::vector<double>& hessian) {
  const ProblemFunction* f = FunctionAt(index);
  if (!f) return false;
  if (switches.planned && switches.reverseHessian && f->tapeAllowed)
    return ReverseHessian(index, x, value, gradient, hessian);
  if (switches.planned && !switches.forwardHessian) {
    gradient.clear();
    hessian.clear();
    return false;  // neither road fits in memory
  }
  return ForwardHessian(index, x, value, gradient, hessian);
}

bool FormulaEvaluator::ForwardHessian(int32_t index, const std::vector<double>& x, double& value,
                                      std::vector<double>& gradient, std::vector<double>& hessian) {
  const ProblemFunction* function = FunctionAt(index);
  if (!function) return false;
  const ProblemFunction& f = *function;
  const int32_t n = DerivativeCount(index);
  gradient.assign(static_cast<size_t>(n), 0.0);
  hessian.assign(static_cast<size_t>(n) * static_cast<size_t>(n), 0.0);
  if (n == 0) return EvalReal(index, x, value);
  StartSparsePass(index, kModeHessian, x);
  TypedValue result(context_);
  value = 0;
  for (int side = 0; side < 2; ++side) {
    CellNode* root = side ? f.rightRoot : f.leftRoot;
    const double sign = side ? -1.0 : 1.0;
    if (!root) {
      if (side) value -= f.rightConstant;
      continue;
    }
    if (!EvaluateSide(f, side == 1, result)) break;
    if (result.kind() == kKindHessian) {
      const auto& h = result.PayloadAs<HessianValue>();
      value += sign * h.value;
      for (int32_t i = 1; i <= n && i <= h.count; ++i) {
        gradient[static_cast<size_t>(i - 1)] += sign * h.gradient[static_cast<size_t>(i)];
        for (int32_t k = 1; k <= n && k <= h.count; ++k)
          hessian[static_cast<size_t>(i - 1) * static_cast<size_t>(n) + static_cast<size_t>(k - 1)] += sign * h.H(i, k);
      }
    } else {
      double s = 0;
      if (!ScalarOf(result, s, context_, CellOf(root))) break;
      value += sign * s;
    }
  }
  if (context_->errorCount == 0) {
    bool finite = CheckFinite(value, context_, CellOf(f.leftRoot));
    for (double g : gradient) finite = finite && CheckFinite(g, context_, CellOf(f.leftRoot));
    for (double h : hessian) finite = finite && CheckFinite(h, context_, CellOf(f.leftRoot));
  }
  if (context_->firstErrorCode == kInterpErrorValueReturned) value = kNotANumber;
  return context_->errorCount == 0;
}

bool FormulaEvaluator::IntervalValue(int32_t index, const std::vector<double>& lower, const std::vector<double>& upper,
                                     Interval& out) {
  out = Interval{};
  const ProblemFunction* function = FunctionAt(index);
  if (!function) return false;
  const ProblemFunction& f = *function;
  StartBoxPass(index, kModeInterval, lower, upper);
  TypedValue result(context_);
  Interval sides[2] = {Interval{}, Interval{f.rightConstant, f.rightConstant}};
  for (int side = 0; side < 2; ++side) {
    CellNode* root = side ? f.rightRoot : f.leftRoot;
    if (!root) continue;
    if (!EvaluateSide(f, side == 1, result)) return false;
    if (result.kind() == kKindInterval) {
      sides[side] = result.PayloadAs<interp::IntervalValue>().value;
    } else {
      double s = 0;
      if (!ScalarOf(result, s, context_, CellOf(root))) return false;
      sides[side] = Interval{s, s};
    }
  }
  out = IntervalSub(sides[0], sides[1]);
  if (!std::isfinite(out.lower) || !std::isfinite(out.upper))
    RecordError(context_, kInterpFloatOverflow, {}, CellOf(f.leftRoot));
  return context_->errorCount == 0;
}

bool FormulaEvaluator::IntervalGradient(int32_t index, const std::vector<double>& lower,
                                        const std::vector<double>& upper, Interval& value,
                                        std::vector<Interval>& gradient, SignClass* curvature) {
  const int32_t n = variables_->count();
  value = Interval{};
  gradient.assign(static_cast<size_t>(n), Interval{});
  if (curvature) *curvature = SignClass::kUnknown;
  const ProblemFunction* f = FunctionAt(index);
  if (!f) return false;
  if (n == 0) return IntervalValue(index, lower, upper, value);
  // The flag changes what the operations yield, so the pass below sees it (and caches apart).
  IntervalState& intervals = Intervals(context_);
  const bool propagated = intervals.convexity;
  intervals.convexity = curvature != nullptr;
  struct Restore {
    IntervalState& s;
    bool was;
    ~Restore() { s.convexity = was; }
  } restore{intervals, propagated};
  StartBoxPass(index, kModeIntervalGradient, lower, upper);
  TypedValue result(context_);
  Interval sides[2] = {Interval{}, Interval{f->rightConstant, f->rightConstant}};
  SignClass curvatures[2] = {SignClass::kZero, SignClass::kZero};
  std::vector<Interval> right(static_cast<size_t>(n), Interval{});
  for (int side = 0; side < 2; ++side) {
    CellNode* root = side ? f->rightRoot : f->leftRoot;
    if (!root) continue;
    if (!EvaluateSide(*f, side == 1, result)) return false;
    std::vector<Interval>& target = side ? right : gradient;
    if (result.kind() == kKindIntervalGradient) {
      const auto& g = result.PayloadAs<IntervalGradientValue>();
      sides[side] = g.value;
      curvatures[side] = g.curvature;
      for (int32_t j = 1; j <= n && j <= g.count; ++j) target[static_cast<size_t>(j - 1)] = g.gradient[j];
    } else {
      double s = 0;
      if (!ScalarOf(result, s, context_, CellOf(root))) return false;
      sides[side] = Interval{s, s};
    }
  }
  value = IntervalSub(sides[0], sides[1]);
  bool finite = std::isfinite(value.lower) && std::isfinite(value.upper);
  for (size_t j = 0; j < gradient.size(); ++j) {
    gradient[j] = IntervalSub(gradient[j], right[j]);
    finite = finite && std::isfinite(gradient[j].lower) && std::isfinite(gradient[j].upper);
  }
  if (!finite) RecordError(context_, kInterpFloatOverflow, {}, CellOf(f->leftRoot));
  if (curvature) *curvature = SignClassSubtract(curvatures[0], curvatures[1]);
  return context_->errorCount == 0;
}

bool FormulaEvaluator::DependencyClassesOf(int32_t index, const std::vector<double>& x, std::vector<int32_t>& classes) {
  // The linearity tape gives the same classes with one entry per operation instead of a class per
  // variable in every value; a function the tape cannot carry takes the class vectors.
  const ProblemFunction* f = FunctionAt(index);
  return StructureClasses(index, f && f->tapeAllowed ? kModeLinearity : kModeDependency, x, classes);
}

bool FormulaEvaluator::ClassVectorsOf(int32_t index, const std::vector<double>& x, std::vector<int32_t>& classes) {
  return StructureClasses(index, kModeDependency, x, classes);
}

bool FormulaEvaluator::LinearityClassesOf(int32_t index, const std::vector<double>& x, std::vector<int32_t>& classes) {
  return StructureClasses(index, kModeLinearity, x, classes);
}

bool FormulaEvaluator::StructureClasses(int32_t index, int32_t mode, const std::vector<double>& x,
                                        std::vector<int32_t>& classes) {
  const int32_t n = variables_->count();
  classes.assign(static_cast<size_t>(n), 0);
  const ProblemFunction* f = FunctionAt(index);
  if (!f) return false;
  if (n == 0) return true;
  StartPass(index, mode, x);
  // The linearity tape grows as the evaluation needs; without a counted size it starts small.
  if (mode == kModeLinearity && !context_->linearityTape) {
    if (context_->measuredOperationCount < 0) context_->measuredOperationCount = 64;
    if (!LinearityTape::Allocate(context_)) return false;
  }
  TypedValue result(context_);
  for (int side = 0; side < 2; ++side) {
    CellNode* root = side ? f->rightRoot : f->leftRoot;
    if (!root) continue;
    context_->tapeLength = 0;
    if (!EvaluateSide(*f, side == 1, result)) return false;
    if (result.kind() == kKindDependency) {
      const auto& d = result.PayloadAs<DependencyClasses>();
      for (int32_t j = 1; j <= n && j <= d.count(); ++j)
        classes[static_cast<size_t>(j - 1)] = std::max(classes[static_cast<size_t>(j - 1)], d.at(j));
    } else if (result.kind() == kKindLinearity) {
      const auto& entry = result.PayloadAs<LinearityEntry>();
      if (entry.own < 0 && -entry.own <= n) {
        // The side is a variable itself.
        int32_t& c = classes[static_cast<size_t>(-entry.own - 1)];
        c = std::max(c, 1);
      } else {
        LinearityBackwardPass(classes, true, context_, entry.own);
      }
    } else if (double s = 0; !ScalarOf(result, s, context_, CellOf(root))) {
      return false;
    }
  }
  return context_->errorCount == 0;
}

bool FormulaEvaluator::ReverseGradient(int32_t index, const std::vector<double>& x, double& value,
                                       std::vector<double>& gradient, bool caching) {
  ProblemFunction* f = FunctionAt(index);
  if (!f) return false;
  // Per-node storage once the flat road has measured every node's entries: cached node values keep
  // their entries, so that shared and unchanged nodes are not evaluated again.
  if (caching && !sparse_ && f->reverseMeasured) {
    nodeStorage_ = true;
    const bool ok = ReverseSweeps(index, x, value, gradient);
    nodeStorage_ = false;
    if (ok || context_->firstErrorCode != kInterpMissingCountingPass) return ok;
  }
  const bool ok = ReverseSweeps(index, x, value, gradient);
  if (ok) f->reverseMeasured = true;
  return ok;
}

bool FormulaEvaluator::ReverseSweeps(int32_t index, const std::vector<double>& x, double& value,
                                     std::vector<double>& gradient) {
  value = 0;
  gradient.clear();
  const ProblemFunction& f = *FunctionAt(index);
  const int32_t n = DerivativeCount(index);
  gradient.assign(static_cast<size_t>(n), 0.0);
  if (n == 0) return EvalReal(index, x, value);
  StartSparsePass(index, kModeReverseGradient, x);
  if (!nodeStorage_) {
    // The flat tape grows as the evaluation needs; without a counted size it starts small.
    DerivativeState& d = Derivatives(context_);
    if (d.tapeCapacity < 0) d.tapeCapacity = 64;
    if (!AllocateAdjointTape(context_)) return false;
    ++pass_;  // nothing of a flat recording is kept
  }
  TypedValue result(context_);
  std::vector<NodeReverseStorage*> blocks;
  for (int side = 0; side < 2; ++side) {
    CellNode* root = side ? f.rightRoot : f.leftRoot;
    const double sign = side ? -1.0 : 1.0;
    if (!root) {
      if (side) value -= f.rightConstant;
      continue;
    }
    context_->tapeLength = 0;
    if (!EvaluateSide(f, side == 1, result)) return false;
    if (result.kind() != kKindAdjoint) {
      double s = 0;
      if (!ScalarOf(result, s, context_, CellOf(root))) return false;
      value += sign * s;
      continue;
    }
    const int32_t own = result.PayloadAs<AdjointEntry>().own;
    value += sign * result.PayloadAs<AdjointEntry>().value;
    if (own < 0 && -own <= n) {
      gradient[static_cast<size_t>(-own - 1)] += sign;
    } else if (own > 0 && !nodeStorage_) {
      SealRecording(result);
      if (!AdjointSweep(gradient, true, side == 1, context_)) return false;
    } else if (own > 0) {
      // The node sweep starts at the last entry of the last node that appended one.
      blocks.clear();
      const AdjointBlock* last = nullptr;
      for (CellNode* node : side ? f.rightOrder : f.leftOrder) {
        blocks.push_back(&node->reverse);
        if (node->reverse.payload && node->reverse.payloadKind == kKindAdjoint && node->reverse.payload->length > 0)
          last = node->reverse.payload.get();
      }
      if (!last || own != last->firstReference + last->length - 1) {
        RecordError(context_, kInterpMissingCountingPass, L"result is not the last entry", CellOf(root));
        return false;
      }
      if (!AdjointNodeSweep(blocks, gradient, true, side == 1, context_)) return false;
    }
  }
  bool finite = CheckFinite(value, context_, CellOf(f.leftRoot));
  for (double g : gradient) finite = finite && CheckFinite(g, context_, CellOf(f.leftRoot));
  if (context_->firstErrorCode == kInterpErrorValueReturned) value = kNotANumber;
  return context_->errorCount == 0;
}

}  // namespace interp
