// Sums and products with a running accumulator of the first argument's context.
#include "interp/functions/math/sums.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <type_traits>
#include <vector>

#include "interp/functions/math/elementary.h"
#include "interp/functions/math/power.h"
#include "interp/values/adjoint_entry.h"
#include "interp/values/arithmetic.h"
#include "interp/values/derivative_rules.h"
#include "interp/values/derivative_state.h"
#include "interp/values/elementwise_grid.h"
#include "interp/values/error_codes.h"
#include "interp/values/gradient_value.h"
#include "interp/values/interpreter_context.h"
#include "interp/values/op_codes.h"
#include "interp/values/operand_rules.h"
#include "interp/values/scalar_helpers.h"

namespace interp {

bool IsMarkedCell(const FunctionLibrary& library, const TypedValue& argument, int32_t r, int32_t c) {
  const CellRange* reference = argument.cellReference();
  if (!reference) return false;
  const std::vector<uint8_t>* mask = library.SubtotalMask(*reference);
  if (!mask) return false;
  // The mask covers the cells a range holds (r and c count those); a tail's blank cells hold no
  // SUBTOTAL.
  int64_t columns = 1;
  if (argument.kind() == kKindRange) {
    if (!argument.HoldsOneCell(r, c)) return false;
    columns = argument.HeldColumns();
  }
  const int64_t at = r * columns + c;
  return at >= 0 && at < static_cast<int64_t>(mask->size()) && (*mask)[static_cast<size_t>(at)] != 0;
}

namespace {

// Kinds that the plain roads read: the numbers, and the elements that a sum passes over and a
// product counts as 0 (empty cells, Booleans, texts).
constexpr bool IsPlainElement(int32_t kind) { return kind <= kKindReal || kind == kKindString; }
constexpr bool IsPlainNumber(int32_t kind) { return kind == kKindInteger || kind == kKindReal; }

// The plain roads compute on doubles and leave out the diagnosis's significance check of each
// addition, so they stand aside while a diagnosis checks the evaluation.
bool PlainRoadOpen(const InterpreterContext* context) { return !(context->checkEvaluation && context->diagnosis); }

// The result of a plain road: the sum, or #NUM! where the general fold's operators would have met a
// number that is not finite (once met, a non-finite double stays so, as the error does).
const TypedValue& PlainResult(InterpreterContext* context, double value) {
  TypedValue& slot = context->Result();
  return std::isfinite(value) ? slot.SetReal(value) : slot.SetError(kSheetErrorNum);
}

// Walks the elements of a sum's arguments in order: each element a range argument holds, with the
// number of cells it stands for (a tail's element stands for many), and each single argument but an
// omitted one and a Boolean or text read from a cell. visit(element, inRange, cells) answers false
// to stop the walk, which then answers false.
template <class Visit>
bool ForEachSummed(const FunctionCall& call, Visit visit) {
  for (int32_t i = 0; i < call.count; ++i) {
    const TypedValue& a = call.arg(i);
    const int32_t k = a.kind();
    if (k == kKindRange) {
      if (!ForEachHeld(a, [&](const TypedValue& e, int32_t, int32_t, int64_t cells) { return visit(e, true, cells); }))
        return false;
      continue;
    }
    if (k == kKindOmitted || ((k == kKindBoolean || k == kKindString) && a.cellReference())) continue;
    if (!visit(a, false, int64_t{1})) return false;
  }
  return true;
}

// SUM, PRODUCT and SUMSQ over plain arguments, with the general fold's operations in its order;
// null, with nothing written, at the first argument or element of another kind. An element that
// stands for several cells is taken once for them all: its count times, or to its count's power.
const TypedValue* PlainAccumulate(const FunctionCall& call, SumFold fold) {
  if (!PlainRoadOpen(call.context)) return nullptr;
  double acc = fold == SumFold::Product ? 1.0 : 0.0;
  bool taken = false;
  auto take = [&](double x, int64_t cells) {
    taken = true;
    if (cells != 1) {
      const double n = static_cast<double>(cells);
      x = fold == SumFold::Product ? std::pow(x, n) : fold == SumFold::Sum ? x * n : x * x * n;
      acc = fold == SumFold::Product ? acc * x : acc + x;
    } else if (fold == SumFold::Product) {
      acc *= x;
    } else if (fold == SumFold::Sum) {
      acc += x;
    } else {
      acc += x * x;
    }
  };
  const bool plain = ForEachSummed(call, [&](const TypedValue& e, bool inRange, int64_t cells) {
    if (IsPlainNumber(e.kind()) || (!inRange && IsScalarKind(e.kind()))) {
      take(e.real(), cells);
      return true;
    }
    return inRange && IsPlainElement(e.kind());
  });
  return plain ? &PlainResult(call.context, taken ? acc : 0.0) : nullptr;
}

// The derivative roads of a sum that meets gradient values (kind 6) or adjoint entries (kind 7),
// computed on doubles where the general fold makes a product and a sum value per term and copies the
// sum back each time: the forward road accumulates the gradient in place in one record, the reverse
// road records one entry with every term's partial. Values and partials come from the operations
// the fold would run, in its order. A road stands aside (null, nothing recorded) where the fold
// would do anything else: a diagnosis checking the evaluation, a recording for the Hessian or
// derivative texts, an element of another kind or size, a number that is not finite, no derivative
// value at all.
template <class P>
class DerivativeSum {
 public:
  static constexpr int32_t kKind = std::is_same_v<P, GradientValue> ? kKindGradient : kKindAdjoint;

  explicit DerivativeSum(InterpreterContext* context) : context_(context) {}

  static bool Open(const InterpreterContext* context) {
    if (!PlainRoadOpen(context)) return false;
    if constexpr (kKind == kKindGradient) return !context->tapeRecording && !InTextMode(context);
    return true;
  }

  // False once the sum is no longer finite.
  bool Add(double x) {
    sum_ += x;
    return std::isfinite(sum_);
  }
  // One term: partial * x, or pa * a + pb * b (a position's two factors, as the fold's product
  // gives them); false for a value that the fold would not take alike. The first gradient term is
  // the sum's gradient, later ones are added to it, as the fold's additions give it.
  bool Term(const P& x, double partial) {
    if constexpr (kKind == kKindAdjoint) {
      State().sumScratch.push_back({x.own, partial});
      return true;
    } else {
      return Gradient(x, x, [&](int32_t i) { return partial * x.gradient[i]; });
    }
  }
  bool Term(const P& a, double pa, const P& b, double pb) {
    if constexpr (kKind == kKindAdjoint) {
      return Term(a, pa) && Term(b, pb);
    } else {
      return Gradient(a, b, [&](int32_t i) { return pa * a.gradient[i] + pb * b.gradient[i]; });
    }
  }

  const TypedValue* Finish() {
    if (!d_) return nullptr;
    TypedValue& slot = context_->Result();
    bool installed = false;
    if constexpr (kKind == kKindAdjoint) {
      installed = slot.SetPayload(kKind, AdjointSumOfTerms(sum_, d_->sumScratch, context_));
    } else {
      d_->sumGradient.value = sum_;
      d_->sumGradient.tapeReference = 0;
      installed = slot.SetPayload(kKind, d_->sumGradient);
    }
    return installed ? &slot : &slot.SetError(kSheetErrorValue);
  }

 private:
  // The derivative state, met at the first term, with the adjoint terms emptied.
  DerivativeState& State() {
    if (!d_) {
      d_ = &Derivatives(context_);
      d_->sumScratch.clear();
    }
    return *d_;
  }
  // Puts term(i) into the sum's gradient, or adds it there after the first term; false when a or b
  // has no gradient or one of another size than the first term's. Terms with sparse gradients touch
  // only the components they list; the sum's gradient is then cleared first and left dense.
  template <class Component>
  bool Gradient(const GradientValue& a, const GradientValue& b, Component term) {
    if (!a.gradient || !b.gradient || a.count != b.count) return false;
    const bool first = !d_;
    GradientValue& sum = State().sumGradient;
    if (first && !sum.Resize(a.count, context_)) return false;
    if (a.count != sum.count) return false;
    double* g = sum.gradient.get();
    if (a.sparse && b.sparse) {
      if (first) sum.ClearComponents();
      std::vector<int32_t>& pattern = d_->patternScratch;
      pattern.clear();
      std::set_union(a.nonzeros.begin(), a.nonzeros.end(), b.nonzeros.begin(), b.nonzeros.end(),
                     std::back_inserter(pattern));
      for (int32_t i : pattern) g[i] = first ? term(i) : g[i] + term(i);
    } else if (first) {
      for (int32_t i = 1; i <= sum.count; ++i) g[i] = term(i);
    } else {
      for (int32_t i = 1; i <= sum.count; ++i) g[i] += term(i);
    }
    sum.sparse = false;
    return true;
  }

  InterpreterContext* context_;
  DerivativeState* d_ = nullptr;  // met at the first term
  double sum_ = 0.0;
};

template <class P>
const P* DerivativeOf(const TypedValue& v) {
  return v.kind() == DerivativeSum<P>::kKind ? &v.PayloadAs<P>() : nullptr;
}

// SUM and SUMSQ over numbers and derivative values: a sum's term has the partial 1, a square's its
// local derivative 2x.
template <class P>
const TypedValue* DerivativeAccumulate(const FunctionCall& call, SumFold fold) {
  if (fold == SumFold::Product || !DerivativeSum<P>::Open(call.context)) return nullptr;
  DerivativeSum<P> sum(call.context);
  // False where the fold would do something else with the element; one standing for several cells
  // is a term of theirs as many times.
  auto take = [&](const TypedValue& v, int64_t cells) {
    const double n = static_cast<double>(cells);
    if (IsPlainNumber(v.kind())) {
      const double x = v.real();
      return fold == SumFold::Sum ? sum.Add(x * n) : std::isfinite(x * x) && sum.Add(x * x * n);
    }
    const P* e = DerivativeOf<P>(v);
    if (!e) return false;
    const LocalPartials p = fold == SumFold::Sum ? LocalPartials{e->value, 1.0} : UnaryPartials(kOpSquare, e->value);
    return sum.Term(*e, p.fx * n) && sum.Add(p.value * n);
  };
  const bool taken = ForEachSummed(call, [&](const TypedValue& e, bool inRange, int64_t cells) {
    return (inRange && !IsNumericElement(e.kind())) || take(e, cells);
  });
  return taken ? sum.Finish() : nullptr;
}

const TypedValue* DerivativeAccumulate(const FunctionCall& call, SumFold fold) {
  const TypedValue* r = DerivativeAccumulate<AdjointEntry>(call, fold);
  return r ? r : DerivativeAccumulate<GradientValue>(call, fold);
}

const TypedValue& Accumulate(const FunctionCall& call, SumFold fold, bool skipMarked) {
  const TypedValue* fast = skipMarked ? nullptr : PlainAccumulate(call, fold);
  if (!fast && !skipMarked) fast = DerivativeAccumulate(call, fold);
  return fast ? *fast : FoldAccumulate(call, fold, skipMarked);
}
}  // namespace

const TypedValue& FoldAccumulate(const FunctionCall& call, SumFold fold, bool skipMarked) {
  InterpreterContext* context = call.context;
  TypedValue acc(context), term(context);
  acc.SetReal(fold == SumFold::Product ? 1.0 : 0.0);
  bool taken = false;
  // An element standing for several cells is taken once for them all: its term times their count
  // (for a product, to that power).
  auto take = [&](const TypedValue& v, int64_t cells) {
    taken = true;
    if (fold == SumFold::Product) {
      if (cells == 1) {
        acc.Assign(MulValueValue(acc, v));
      } else {
        term.Assign(PowerReal(v, static_cast<double>(cells)));
        acc.Assign(MulValueValue(acc, term));
      }
      return;
    }
    if (fold == SumFold::Sum) {
      acc.Assign(AddValueTimes(acc, v, cells));
      return;
    }
    term.Assign(Square(v));
    acc.Assign(AddValueTimes(acc, term, cells));
  };
  for (int32_t i = 0; i < call.count; ++i) {
    const TypedValue& a = call.arg(i);
    if (a.kind() == kKindRange) {
      ForEachHeld(a, [&](const TypedValue& e, int32_t r, int32_t c, int64_t cells) {
        if (IsNumericElement(e.kind()) && !(skipMarked && IsMarkedCell(call.library, a, r, c))) take(e, cells);
        return true;
      });
      continue;
    }
    if (a.kind() == kKindOmitted) continue;
    if ((a.kind() == kKindBoolean || a.kind() == kKindString) && a.cellReference()) continue;
    if (skipMarked && IsMarkedCell(call.library, a, 0, 0)) continue;
    take(a, 1);
  }
  // A product of no numbers is 0, as the spreadsheet gives it.
  if (!taken) acc.SetReal(0.0);
  return context->Result().Assign(acc);
}

const TypedValue& EvalSum(const FunctionCall& call, bool skipMarked) {
  return Accumulate(call, SumFold::Sum, skipMarked);
}
const TypedValue& EvalProduct(const FunctionCall& call, bool skipMarked) {
  return Accumulate(call, SumFold::Product, skipMarked);
}
const TypedValue& EvalSumSq(const FunctionCall& call) {
  return Accumulate(call, SumFold::SumSquares, false);
}

namespace {

// SUMPRODUCT's positions: its arguments' shape and whether any of them holds a tail (a whole
// column's blank rows as one held row); then the grid of the positions held, each standing for
// those after it that give the same elements.
struct Positions {
  int32_t rows = 1, columns = 1;
  bool tails = false;
  std::optional<ElementwiseGrid> grid;  // with tails
};

// The shape that every SUMPRODUCT argument must have (the first one's), as its positions; false,
// with #VALUE! in the result slot when a shape differs or a single argument is no number. Blocks
// of any size are taken, as the spreadsheet takes references: a whole column's blank rows are held
// once, and a computed array is bounded where it is computed.
bool SumProductShape(const FunctionCall& call, Positions& positions) {
  TypedValue& slot = call.context->Result();
  if (call.count < 1) {
    slot.SetError(kSheetErrorValue);
    return false;
  }
  const TypedValue& first = call.arg(0);
  const int32_t rows = first.kind() == kKindRange ? first.Rows() : 1;
  const int32_t columns = first.kind() == kKindRange ? first.Columns() : 1;
  for (int32_t i = 0; i < call.count; ++i) {
    const TypedValue& a = call.arg(i);
    if (a.kind() == kKindRange) {
      if (a.Rows() != rows || a.Columns() != columns) {
        slot.SetError(kSheetErrorValue);
        return false;
      }
      positions.tails = positions.tails || a.HasTail();
    } else if (rows != 1 || columns != 1 || !IsNumericElement(a.kind())) {
      slot.SetError(kSheetErrorValue);
      return false;
    }
  }
  positions.rows = rows;
  positions.columns = columns;
  if (positions.tails) {
    positions.grid.emplace();
    for (int32_t i = 0; i < call.count; ++i) positions.grid->Add(call.arg(i));
  }
  return true;
}

// Visits SUMPRODUCT's positions, each with the positions it stands for: visit(r, c, cells) answers
// false to stop the walk, which then answers false.
template <class Visit>
bool ForEachPosition(const Positions& positions, Visit visit) {
  if (positions.tails) return positions.grid->ForEach(visit);
  for (int32_t r = 0; r < positions.rows; ++r)
    for (int32_t c = 0; c < positions.columns; ++c)
      if (!visit(r, c, int64_t{1})) return false;
  return true;
}

// A SUMPRODUCT argument's element at a held position: with tails in the whole shape (an argument
// may hold fewer rows than the positions), else as held, every position a cell of each.
template <bool kTails>
const TypedValue& Factor(const TypedValue& a, int32_t r, int32_t c) {
  if (a.kind() != kKindRange) return a;
  return kTails ? a.Element(r, c) : a.HeldElement(r, c);
}

// SUMPRODUCT over plain arguments: per position the factors in argument order, a position's
// product 0 from its first element that is no number, the sum in position order, as the general
// fold computes them (a position standing for several adds its product times their count). Null,
// with nothing written, at an element of another kind. Plain loops: this is the dense models' road.
template <bool kTails>
const TypedValue* PlainSumProductOver(const FunctionCall& call, const Positions& positions) {
  double sum = 0.0;
  const int32_t rows = kTails ? positions.grid->HeldRows() : positions.rows;
  const int32_t columns = kTails ? positions.grid->HeldColumns() : positions.columns;
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < columns; ++c) {
      double product = 1.0;
      for (int32_t i = 0; i < call.count; ++i) {
        const TypedValue& e = Factor<kTails>(call.arg(i), r, c);
        if (IsPlainNumber(e.kind())) {
          product *= e.real();
        } else if (IsPlainElement(e.kind())) {
          product = 0.0;
          break;
        } else {
          return nullptr;
        }
      }
      sum += kTails ? product * static_cast<double>(positions.grid->CellsOfHeld(r, c)) : product;
    }
  return &PlainResult(call.context, sum);
}

const TypedValue* PlainSumProduct(const FunctionCall& call, const Positions& positions) {
  if (!PlainRoadOpen(call.context)) return nullptr;
  return positions.tails ? PlainSumProductOver<true>(call, positions) : PlainSumProductOver<false>(call, positions);
}

// SUMPRODUCT of one or two arguments over numbers and derivative values: a position's factor has
// the other factor's value as its partial (1 when alone), as the fold's two products give it. With
// three or more factors the fold's chain rounds the partials its own way, and it keeps them.
template <class P>
const TypedValue* DerivativeSumProduct(const FunctionCall& call, const Positions& positions) {
  if (call.count > 2 || !DerivativeSum<P>::Open(call.context)) return nullptr;
  DerivativeSum<P> sum(call.context);
  const bool taken = ForEachPosition(positions, [&](int32_t r, int32_t c, int64_t cells) {
    double product = 1.0, factor[2] = {1.0, 1.0};
    const P* entry[2] = {nullptr, nullptr};
    for (int32_t i = 0; i < call.count; ++i) {
      const TypedValue& e = positions.tails ? Factor<true>(call.arg(i), r, c) : Factor<false>(call.arg(i), r, c);
      const int32_t k = e.kind();
      if (IsPlainNumber(k)) {
        factor[i] = e.real();
      } else if ((entry[i] = DerivativeOf<P>(e))) {
        factor[i] = entry[i]->value;
      } else if (!IsNumericElement(k)) {
        product = 0.0;  // a position holding no number gives 0
        entry[0] = entry[1] = nullptr;
        break;
      } else {
        return false;
      }
      product *= factor[i];
      if (!std::isfinite(product)) return false;
    }
    // A position standing for several: each partial and the product times their count.
    const double n = static_cast<double>(cells);
    bool ok = true;
    if (entry[0] && entry[1])
      ok = sum.Term(*entry[0], factor[1] * n, *entry[1], factor[0] * n);
    else if (entry[0])
      ok = sum.Term(*entry[0], factor[1] * n);
    else if (entry[1])
      ok = sum.Term(*entry[1], factor[0] * n);
    return ok && sum.Add(product * n);
  });
  return taken ? sum.Finish() : nullptr;
}

}  // namespace

const TypedValue& EvalSumProduct(const FunctionCall& call) {
  Positions positions;
  if (!SumProductShape(call, positions)) return call.context->Result();
  const TypedValue* plain = PlainSumProduct(call, positions);
  if (!plain) plain = DerivativeSumProduct<AdjointEntry>(call, positions);
  if (!plain) plain = DerivativeSumProduct<GradientValue>(call, positions);
  return plain ? *plain : FoldSumProduct(call);
}

const TypedValue& FoldSumProduct(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  TypedValue& slot = context->Result();
  Positions positions;
  if (!SumProductShape(call, positions)) return slot;
  TypedValue sum(context), product(context);
  sum.SetReal(0.0);
  ForEachPosition(positions, [&](int32_t r, int32_t c, int64_t cells) {
    product.SetReal(1.0);
    for (int32_t i = 0; i < call.count; ++i) {
      const TypedValue& e = Factor<true>(call.arg(i), r, c);
      if (!IsNumericElement(e.kind())) {
        product.SetReal(0.0);
        break;
      }
      product.Assign(MulValueValue(product, e));
    }
    sum.Assign(AddValueTimes(sum, product, cells));
    return true;
  });
  return slot.Assign(sum);
}

namespace {

enum class PairForm { X2MY2, X2PY2, XMY2 };

const TypedValue& PairTerm(PairForm form, const TypedValue& x, const TypedValue& y, InterpreterContext* context) {
  if (form == PairForm::XMY2) {
    TypedValue d(context);
    d.Assign(SubValueValue(x, y));
    return InResultSlot(context, Square(d));
  }
  TypedValue a(context), b(context);
  a.Assign(Square(x));
  b.Assign(Square(y));
  return InResultSlot(context, form == PairForm::X2MY2 ? SubValueValue(a, b) : AddValueValue(a, b));
}

const TypedValue& PairSum(PairForm form, const TypedValue& x, const TypedValue& y) {
  InterpreterContext* context = OperandContext(x, y);
  TypedValue& slot = context->Result();
  const bool xr = x.kind() == kKindRange, yr = y.kind() == kKindRange;
  auto firstOf = [](const TypedValue& v) -> const TypedValue& {
    return v.Rows() > 0 && v.Columns() > 0 ? v.Element(0, 0) : v;
  };
  if (!xr && !yr) {
    if (IsNumericElement(x.kind()) && IsNumericElement(y.kind())) return PairTerm(form, x, y, context);
    return slot.SetError(kSheetErrorValue);
  }
  if (xr != yr) {
    const TypedValue& value = xr ? y : x;
    const TypedValue& range = xr ? x : y;
    const int64_t cells = static_cast<int64_t>(range.Rows()) * range.Columns();
    if (!IsNumericElement(value.kind()) || cells == 0 || !IsNumericElement(firstOf(range).kind()))
      return slot.SetError(kSheetErrorValue);
    if (cells != 1) return slot.SetError(kSheetErrorNA);
    return xr ? PairTerm(form, firstOf(x), y, context) : PairTerm(form, x, firstOf(y), context);
  }
  const int64_t nx = static_cast<int64_t>(x.Rows()) * x.Columns();
  const int64_t ny = static_cast<int64_t>(y.Rows()) * y.Columns();
  if (nx == 0 || ny == 0) return slot.SetError(kSheetErrorValue);
  // Over two references the pairs holding a text, a logical value or a blank cell are left out, as
  // the spreadsheet documents (no pair left sums to 0); an array typed in the formula must start
  // with numbers.
  const bool cells = x.cellReference() && y.cellReference();
  const int32_t fx = firstOf(x).kind(), fy = firstOf(y).kind();
  if (!cells && (fx == kKindString || fx == kKindRange || fy == kKindString || fy == kKindRange))
    return slot.SetError(kSheetErrorValue);
  if (nx != ny) return slot.SetError(kSheetErrorNA);
  TypedValue sum(context), term(context);
  sum.SetReal(0.0);
  bool any = false;
  // One pair, standing for `cells` pairs (a tail's).
  auto add = [&](const TypedValue& a, const TypedValue& b, int64_t cells) {
    if (!IsNumericElement(a.kind()) || !IsNumericElement(b.kind())) return true;
    any = true;
    term.Assign(PairTerm(form, a, b, context));
    sum.Assign(AddValueTimes(sum, term, cells));
    return true;
  };
  if (x.Rows() == y.Rows() && x.Columns() == y.Columns()) {
    // Side by side: whole columns' blank rows are one pair for them all.
    ElementwiseGrid grid;
    grid.Add(x);
    grid.Add(y);
    grid.ForEach([&](int32_t i, int32_t j, int64_t cells) { return add(x.Element(i, j), y.Element(i, j), cells); });
  } else {
    for (int64_t k = 0; k < nx; ++k)
      add(x.Element(static_cast<int32_t>(k / x.Columns()), static_cast<int32_t>(k % x.Columns())),
          y.Element(static_cast<int32_t>(k / y.Columns()), static_cast<int32_t>(k % y.Columns())), 1);
  }
  if (!any && !cells) return slot.SetError(kSheetErrorValue);
  return slot.Assign(sum);
}

}  // namespace

const TypedValue& EvalSumX2MY2(const TypedValue& x, const TypedValue& y) {
  return PairSum(PairForm::X2MY2, x, y);
}
const TypedValue& EvalSumX2PY2(const TypedValue& x, const TypedValue& y) {
  return PairSum(PairForm::X2PY2, x, y);
}
const TypedValue& EvalSumXMY2(const TypedValue& x, const TypedValue& y) {
  return PairSum(PairForm::XMY2, x, y);
}

const TypedValue& EvalSeriesSum(const TypedValue& x, const TypedValue& n, const TypedValue& m,
                                const TypedValue& coefficients) {
  InterpreterContext* context = OperandContext(x);
  TypedValue t(context), r(context), xn(context);
  t.Assign(EvalPower(x, m));
  const int64_t total = coefficients.kind() == kKindRange
                            ? static_cast<int64_t>(coefficients.Rows()) * coefficients.Columns()
                            : 0;
  if (total > 0) {
    const int32_t columns = coefficients.Columns();
    auto at = [&](int64_t k) -> const TypedValue& {
      return coefficients.Element(static_cast<int32_t>(k / columns), static_cast<int32_t>(k % columns));
    };
    r.Assign(at(total - 1));
    for (int64_t k = total - 2; k >= 0; --k) {
      r.Assign(MulValueValue(r, t));
      r.Assign(AddValueValue(r, at(k)));
    }
  } else {
    r.Assign(coefficients);
  }
  xn.Assign(EvalPower(x, n));
  return InResultSlot(context, MulValueValue(xn, r));
}

}  // namespace interp
