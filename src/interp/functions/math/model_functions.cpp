#include "interp/functions/math/model_functions.h"

#include <initializer_list>
#include <vector>

#include "interp/functions/math/elementary.h"
#include "interp/functions/math/sums.h"
#include "interp/values/affine_form.h"
#include "interp/values/arithmetic.h"
#include "interp/values/error_codes.h"
#include "interp/values/operand_rules.h"

namespace interp {

namespace {

// The add-in's worksheet functions of these names read cell references only, each number of the
// cells row by row; a number, an array constant, or a cell that is empty or holds a text, a
// logical or an error value makes them #VALUE!. The interpreter gives the same values.
bool Elements(const TypedValue& v, std::vector<const TypedValue*>& out) {
  out.clear();
  const CellRange* r = v.cellReference();
  if (!r || r->sheet == 0 || r->firstRow <= 0) return false;
  auto take = [&out](const TypedValue& e) {
    if (!IsNumericElement(e.kind()) || e.kind() == kKindError) return false;
    out.push_back(&e);
    return true;
  };
  if (v.kind() != kKindRange) return take(v);
  for (int32_t i = 0; i < v.Rows(); ++i)
    for (int32_t j = 0; j < v.Columns(); ++j)
      if (!take(v.Element(i, j))) return false;
  return true;
}

// acc += x * y
void AddProduct(TypedValue& acc, const TypedValue& x, const TypedValue& y, TypedValue& term) {
  term.Assign(MulValueValue(x, y));
  acc.Assign(AddValueValue(acc, term));
}

// acc += (x * y) * q
void AddTriple(TypedValue& acc, const TypedValue& x, const TypedValue& y, const TypedValue& q, TypedValue& term) {
  term.Assign(MulValueValue(x, y));
  term.Assign(MulValueValue(term, q));
  acc.Assign(AddValueValue(acc, term));
}

const TypedValue& Refuse(InterpreterContext* context) {
  return context->Result().SetError(kSheetErrorValue);
}

}  // namespace

const TypedValue& EvalDotProduct(const FunctionCall& call) {
  InterpreterContext* context = call.context;
  if (call.count != 2) return Refuse(context);
  const TypedValue& a = call.arg(0);
  const TypedValue& b = call.arg(1);
  TypedValue& slot = context->Result();
  std::vector<const TypedValue*> ea, eb;
  if (!Elements(a, ea) || !Elements(b, eb)) return Refuse(context);
  // As the add-in's own DOTPRODUCT computes it in the spreadsheet: the cells of the argument with
  // fewer cells (the first when both have as many) against each run of as many cells of the other,
  // both read row by row; one run is the dot product, several are a column of them.
  const bool secondShort = eb.size() < ea.size();
  const std::vector<const TypedValue*>& v = secondShort ? eb : ea;
  const std::vector<const TypedValue*>& block = secondShort ? ea : eb;
  if (v.empty() || block.size() % v.size() != 0) return Refuse(context);
  const size_t chunks = block.size() / v.size();
  TypedValue acc(context), term(context), result(context);
  const bool array = chunks > 1 && call.library.cell.arrayFormula;
  if (array && !result.ResizeRange(static_cast<int32_t>(chunks), 1)) return Refuse(context);
  for (size_t chunk = 0; chunk < (array ? chunks : 1); ++chunk) {
    acc.SetReal(0.0);
    for (size_t k = 0; k < v.size(); ++k) AddProduct(acc, *v[k], *block[chunk * v.size() + k], term);
    if (!array) return slot.Assign(acc);
    result.Element(static_cast<int32_t>(chunk), 0).Assign(acc);
  }
  return slot.Assign(result);
}

namespace {

// c'x + x'Qx (quadratic form) or x'Qy (bilinear form) over references; c and Q may be omitted,
// and an omitted y or Q makes the bilinear form 0.
const TypedValue& QuadraticForm(const FunctionCall& call, bool bilinear) {
  InterpreterContext* context = call.context;
  if (call.count != 3) return Refuse(context);
  const TypedValue& second = call.arg(1);  // c, or y
  const TypedValue& q = call.arg(2);
  const bool secondOmitted = second.kind() == kKindOmitted;
  const bool qOmitted = q.kind() == kKindOmitted;
  TypedValue& slot = context->Result();
  std::vector<const TypedValue*> ex, es, eq;
  if (!Elements(call.arg(0), ex)) return Refuse(context);
  if (bilinear && (secondOmitted || qOmitted)) return slot.SetReal(0.0);
  const size_t n = ex.size();
  if (!secondOmitted && (!Elements(second, es) || es.size() != n)) return Refuse(context);
  if (!qOmitted && (!Elements(q, eq) || eq.size() != n * n)) return Refuse(context);
  TypedValue acc(context), term(context);
  acc.SetReal(0.0);
  const std::vector<const TypedValue*>& ey = bilinear ? es : ex;
  if (!qOmitted)
    for (size_t a = 0; a < n; ++a)
      for (size_t b = 0; b < n; ++b) AddTriple(acc, *ex[a], *ey[b], *eq[a * n + b], term);
  if (!bilinear && !secondOmitted)
    for (size_t k = 0; k < n; ++k) AddProduct(acc, *ex[k], *es[k], term);
  return slot.Assign(acc);
}

}  // namespace

const TypedValue& EvalQuadProduct(const FunctionCall& call) {
  return QuadraticForm(call, false);
}
const TypedValue& EvalQuadTerm(const FunctionCall& call) {
  return QuadraticForm(call, true);
}

namespace {

// An affine-form argument whose other arguments are plain numbers takes the enclosure made for
// the whole function, tighter than composing its operations.
bool AffineWithPlain(const TypedValue& x, std::initializer_list<const TypedValue*> parameters) {
  if (x.kind() != kKindAffineForm) return false;
  for (const TypedValue* p : parameters)
    if (!IsScalarKind(p->kind())) return false;
  return true;
}

const TypedValue& InstallAffine(InterpreterContext* context, const AffineForm& form) {
  TypedValue& slot = context->Result();
  if (!slot.SetPayload(kKindAffineForm, form)) return slot.SetError(kSheetErrorValue);
  return slot;
}

}  // namespace

const TypedValue& EvalGexp(const TypedValue& x, const TypedValue& a, const TypedValue& b, const TypedValue& c) {
  InterpreterContext* context = OperandContext(x);
  if (AffineWithPlain(x, {&a, &b, &c}))
    return InstallAffine(context, AffineGexp(x.PayloadAs<AffineForm>(), a.real(), b.real(), c.real()));
  TypedValue t(context);
  t.Assign(MulValueValue(a, x));
  t.Assign(EvalExp(t));
  t.Assign(AddValueValue(t, b));
  return InResultSlot(context, MulValueValue(t, c));
}

const TypedValue& EvalLx(const TypedValue& x) {
  InterpreterContext* context = OperandContext(x);
  if (AffineWithPlain(x, {})) return InstallAffine(context, AffineLx(x.PayloadAs<AffineForm>()));
  TypedValue t(context);
  t.Assign(SubRealValue(1.0, x));
  t.Assign(DivValueValue(x, t));
  return InResultSlot(context, EvalLn(t));
}

const TypedValue& EvalPoly3(const TypedValue& x, const TypedValue& c0, const TypedValue& c1, const TypedValue& c2,
                            const TypedValue& c3) {
  InterpreterContext* context = OperandContext(x);
  if (AffineWithPlain(x, {&c0, &c1, &c2, &c3}))
    return InstallAffine(context, AffinePoly3(x.PayloadAs<AffineForm>(), c0.real(), c1.real(), c2.real(), c3.real()));
  TypedValue r(context);
  r.Assign(MulValueValue(c3, x));
  r.Assign(AddValueValue(r, c2));
  r.Assign(MulValueValue(r, x));
  r.Assign(AddValueValue(r, c1));
  r.Assign(MulValueValue(r, x));
  return InResultSlot(context, AddValueValue(r, c0));
}

}  // namespace interp
