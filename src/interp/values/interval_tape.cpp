#include "interp/values/interval_tape.h"

#include <cmath>
#include <limits>
#include <new>

#include "interp/values/derivative_family.h"
#include "interp/values/derivative_arrays.h"
#include "interp/values/error_codes.h"
#include "interp/values/interval_partials.h"
#include "interp/values/interval_state.h"
#include "interp/values/op_codes.h"

namespace interp {

namespace {

const Interval kZero{0, 0};

InterpreterContext* ContextOf(const IntervalTapeEntry& x) { return PayloadContext(x); }

// The next entry of the tape, counted; past the measured capacity the tape grows. Null when no
// tape was allocated or memory runs out (error 37 recorded).
IntervalTapeEntry* Append(InterpreterContext* ctx) {
  IntervalState& s = Intervals(ctx);
  const int32_t next = ctx->tapeLength + 1;
  if (s.tape.empty() || next < 1) {
    RecordError(ctx, kInterpMissingCountingPass, L"no interval tape", nullptr);
    return nullptr;
  }
  if (static_cast<size_t>(next) >= s.tape.size()) {
    try {
      IntervalTapeEntry e;
      e.own = next;
      e.context = ctx;
      s.tape.push_back(e);
    } catch (const std::bad_alloc&) {
      RecordError(ctx, kInterpMissingCountingPass, L"interval tape full", nullptr);
      return nullptr;
    }
  }
  ctx->tapeLength = next;
  return &s.tape[static_cast<size_t>(next)];
}

// Value only: the interval functions' domains as the contraction needs them. A failure answers
// its code and name.
Interval UnaryValue(int32_t op, Interval x, int32_t& error, const wchar_t*& name) {
  error = 0;
  auto fail = [&](const wchar_t* n) {
    error = kInterpUnfeasibleArgument;
    name = n;
    return NaNInterval();
  };
  const Interval unit{-1, 1};
  switch (op) {
    case kOpAbs:
      return IntervalAbs(x);
    case kOpAcos:
      return x.Intersects(unit) ? IntervalAcos(x) : fail(L"IACOS");
    case kOpAsin:
      return x.Intersects(unit) ? IntervalAsin(x) : fail(L"IASIN");
    case kOpAtan:
      return IntervalAtan(x);
    case kOpCos:
      return IntervalCos(x);
    case kOpCosh:
      return IntervalCosh(x);
    case kOpExp:
      return IntervalExp(x);
    case kOpLn:
      return x.upper > 0 ? IntervalLn(x) : fail(L"ILN");
    case kOpSign:
      return IntervalSign(x);
    case kOpSin:
      return IntervalSin(x);
    case kOpSinh:
      return IntervalSinh(x);
    case kOpSquare:
      return IntervalSqr(x);
    case kOpSqrt:
      return x.upper >= 0 ? IntervalSqrt(x) : fail(L"ISQRT");
    case kOpTan:
      return IntervalTan(x);
    case kOpTanh:
      return IntervalTanh(x);
    default:
      error = kInterpInvalidOperation;
      return NaNInterval();
  }
}

IntervalTapeEntry Record(InterpreterContext* ctx, int32_t op, int32_t r1, int32_t r2, const Interval& c,
                         const Interval& value, int32_t error, const wchar_t* name, const IntervalTapeEntry& lead) {
  IntervalTapeEntry* e = Append(ctx);
  if (!e) {
    IntervalTapeEntry failed = lead;
    failed.SetIndependentConstant(std::numeric_limits<double>::quiet_NaN());
    return failed;
  }
  if (error) {
    RecordError(ctx, error, name ? name : L"", nullptr);
    e->SetConstant(std::numeric_limits<double>::quiet_NaN());
    return *e;
  }
  e->value = value;
  e->constant = c;
  e->opCode = op;
  e->operand1 = r1;
  e->operand2 = r2;
  return *e;
}

IntervalTapeEntry Binary(int32_t op, const IntervalTapeEntry& lead, Interval x, Interval y, int32_t r1, int32_t r2,
                         const Interval& c, Operands operands) {
  // The interval partials' domain rules and value; the derivatives are not kept. A constant
  // exponent's real-power narrowing acts on the copy.
  const IntervalPartials p = IntervalBinaryPartials(op, x, y, operands);
  return Record(ContextOf(lead), op, r1, r2, c, p.value, p.error, p.name, lead);
}

// The real roots x of x^n in z (n a whole number), placed on the sides of 0 that prev allows.
Interval IntegerRootInverse(Interval z, int32_t n, const Interval& prev) {
  if (n == 0) return WholeLine();
  if (n < 0) {
    z = ScalarDivInterval(1, z);
    n = -n;
  }
  // The exponent 1/n as an interval, so that the root encloses whichever side 1/n rounds to.
  const Interval e = ScalarDivInterval(1, Interval{static_cast<double>(n), static_cast<double>(n)});
  Interval positive{std::fmax(z.lower, 0.0), z.upper};
  Interval r = positive.upper >= 0 ? IntervalPowInterval(positive, e) : NaNInterval();
  if (n % 2 != 0) {
    // Odd powers keep the sign: the negative part of z has the negative root.
    if (z.lower < 0) {
      Interval negative{std::fmax(-z.upper, 0.0), -z.lower};
      const Interval nr = IntervalNegate(IntervalPowInterval(negative, e));
      if (std::isnan(r.lower))
        r = nr;
      else
        r.Hull(nr);
    }
    return r;
  }
  if (std::isnan(r.lower)) return r;
  if (prev.upper <= 0) return IntervalNegate(r);
  if (prev.lower < 0) return Interval{-r.upper, r.upper};
  return r;
}

// The points of prev where a periodic function takes a value in z: the principal solutions a and
// the mirrored branch b (when given) shifted by every multiple of the period (half a turn when
// halfTurns is 1, a full turn when 2) that meets prev, hulled. NaN when no point of prev qualifies;
// the whole line when prev is too wide for the copies to narrow it.
Interval PeriodicInverse(const Interval& prev, const Interval& a, const Interval* b, int32_t halfTurns) {
  if (std::isnan(a.lower) || std::isnan(a.upper)) return NaNInterval();
  const double pi = std::acos(-1.0);  // the double below pi
  const Interval piEnclosure{pi, std::nextafter(pi, 4.0)};
  const double period = halfTurns * pi;
  if (!IntervalIsFinite(prev) || prev.upper - prev.lower > 64 * period) return WholeLine();
  Interval hull = NaNInterval();
  const double first = std::floor(prev.lower / period) - 1, last = std::ceil(prev.upper / period) + 1;
  for (double k = first; k <= last; ++k) {
    const Interval shift = ScalarMulInterval(k * halfTurns, piEnclosure);
    for (const Interval* branch : {&a, b}) {
      if (!branch) continue;
      Interval copy = IntervalAdd(*branch, shift);
      if (!copy.Intersects(prev)) continue;
      copy.Intersect(prev);
      if (std::isnan(hull.lower))
        hull = copy;
      else
        hull.Hull(copy);
    }
  }
  return hull;
}

// One step of the contraction: the interval the operand's value may be narrowed to, given the
// result z, the constant c, the operand's own interval and the other operand's (null: a constant);
// the whole line leaves it unchanged. which: 1 for operand 1, 2 for operand 2.
Interval Project(int32_t op, int32_t which, Interval z, Interval c, const Interval& self, const Interval* other) {
  const Interval line = WholeLine();
  const Interval& o = other ? *other : c;
  switch (op) {
    case kOpSubtract:
      return which == 1 ? IntervalAdd(z, o) : IntervalSub(o, z);
    case kOpAdd:
      return IntervalSub(z, o);
    case kOpMultiply:
      return IntervalDiv(z, o);
    case kOpDivide:
      return which == 1 ? IntervalMul(z, o) : IntervalDiv(o, z);
    default:
      break;
  }
  if (op == kOpPower) {
    if (which == 1) {
      if (!other && c.lower == c.upper && IsIntegralExponent(c.lower)) {
        return IntegerRootInverse(z, static_cast<int32_t>(c.lower), self);
      }
      // Roots are taken over positive bases only: a base that may be 0 or an exponent that may be
      // 0 leaves the operand as it is.
      if (!(self.lower > 0) || o.Contains(0)) return line;
      Interval zz = z;
      return IntervalPowInterval(zz, ScalarDivInterval(1, o));
    }
    if (!(o.lower > 0) || !(z.lower > 0)) return line;
    Interval zz = z, base = o;
    return IntervalDiv(IntervalLn(zz), IntervalLn(base));
  }
  if (which != 1 || other) return line;
  Interval prev = self;
  switch (op) {
    case kOpAbs:
      return IntervalAbsInverse(z, &prev);
    case kOpAcos:
      return IntervalCos(z);
    case kOpAsin:
      return IntervalSin(z);
    case kOpAtan:
      return IntervalTan(z);
    case kOpCos: {
      // cos x = w at x = +-acos w + 2 k pi.
      const Interval a = IntervalAcos(z), b = IntervalNegate(a);
      return PeriodicInverse(self, a, &b, 2);
    }
    case kOpExp:
      return z.upper > 0 ? IntervalLn(z) : line;
    case kOpLn:
      return IntervalExp(z);
    case kOpSin: {
      // sin x = w at x = asin w + 2 k pi and pi - asin w + 2 k pi.
      const Interval a = IntervalAsin(z);
      const double pi = std::acos(-1.0);
      const Interval b = IntervalSub(Interval{pi, std::nextafter(pi, 4.0)}, a);
      return PeriodicInverse(self, a, &b, 2);
    }
    case kOpSquare:
      return IntervalSqrt(z, &prev);
    case kOpSqrt:
      return IntervalSqr(z);
    case kOpTan:
      return PeriodicInverse(self, IntervalAtan(z), nullptr, 1);
    default:
      return line;
  }
}

}  // namespace

void IntervalTapeEntry::SetConstant(double c) {
  value = Interval{c, c};
  constant = kZero;
  opCode = kOpNone;
}

void IntervalTapeEntry::SetVariable(int32_t j, const Interval& interval) {
  value = interval;
  constant = kZero;
  opCode = kOpNone;
  operand1 = operand2 = 0;
  own = -j;
}

IntervalTapeEntry IntervalTapeEntry::Negate() const {
  return IntervalTapeRealBinary(kOpSubtract, 0.0, *this);
}

bool AllocateIntervalTape(InterpreterContext* context) {
  IntervalState& s = Intervals(context);
  if (s.tapeCapacity < 0) {
    RecordError(context, kInterpMissingCountingPass, L"interval tape capacity not measured", nullptr);
    return false;
  }
  try {
    s.tape.assign(static_cast<size_t>(s.tapeCapacity) + 1, IntervalTapeEntry());
  } catch (const std::bad_alloc&) {
    s.tape.clear();
    RecordError(context, kInterpNoMemory, {}, nullptr);
    return false;
  }
  for (size_t k = 1; k < s.tape.size(); ++k) {
    s.tape[k].own = static_cast<int32_t>(k);
    s.tape[k].context = context;
  }
  return true;
}

IntervalTapeEntry IntervalTapeUnary(int32_t op, const IntervalTapeEntry& x) {
  int32_t error = 0;
  const wchar_t* name = nullptr;
  const Interval v = UnaryValue(op, x.value, error, name);
  return Record(ContextOf(x), op, x.own, 0, kZero, v, error, name, x);
}

IntervalTapeEntry IntervalTapeBinary(int32_t op, const IntervalTapeEntry& x, const IntervalTapeEntry& y) {
  // An operand that depends on nothing is kept as the constant, as a real operand would be.
  if (y.own == 0 && x.own != 0) return Binary(op, x, x.value, y.value, x.own, 0, y.value, Operands::Left);
  if (x.own == 0 && y.own != 0) return Binary(op, y, x.value, y.value, 0, y.own, x.value, Operands::Right);
  return Binary(op, x, x.value, y.value, x.own, y.own, kZero, Operands::Both);
}

IntervalTapeEntry IntervalTapeBinaryReal(int32_t op, const IntervalTapeEntry& x, double c) {
  return Binary(op, x, x.value, Interval{c, c}, x.own, 0, Interval{c, c}, Operands::Left);
}

IntervalTapeEntry IntervalTapeRealBinary(int32_t op, double c, const IntervalTapeEntry& y) {
  return Binary(op, y, Interval{c, c}, y.value, 0, y.own, Interval{c, c}, Operands::Right);
}

void IntervalTapeBackwardContract(Interval* boxes, bool zeroBased, bool inequality, InterpreterContext* context) {
  IntervalState& s = Intervals(context);
  const int32_t length = context->tapeLength;
  if (length <= 0 || static_cast<size_t>(length) >= s.tape.size()) return;
  const int32_t b = zeroBased ? 1 : 0;
  Interval& last = s.tape[static_cast<size_t>(length)].value;
  if (last.Contains(0)) {
    if (inequality)
      last.upper = 0;
    else
      last = kZero;
  }
  // The interval an operand reference designates; null for none or a reference outside the recording.
  auto designated = [&](int32_t r, int32_t k) -> Interval* {
    if (r > 0 && r < k) return &s.tape[static_cast<size_t>(r)].value;
    if (r < 0) return &boxes[-r - b];
    return nullptr;
  };
  for (int32_t k = length; k >= 1; --k) {
    const IntervalTapeEntry& e = s.tape[static_cast<size_t>(k)];
    if (!IsTapeOpCode(e.opCode)) continue;
    Interval* p1 = designated(e.operand1, k);
    Interval* p2 = IsBinaryOpCode(e.opCode) ? designated(e.operand2, k) : nullptr;
    if (!p1 && !p2) continue;
    // Both projections from the intervals as they are before this entry narrows anything.
    const Interval z = e.value, c = e.constant;
    const Interval before1 = p1 ? *p1 : kZero, before2 = p2 ? *p2 : kZero;
    Interval n1, n2;
    if (p1) n1 = Project(e.opCode, 1, z, c, before1, p2 ? &before2 : nullptr);
    if (p2) n2 = Project(e.opCode, 2, z, c, before2, p1 ? &before1 : nullptr);
    // A negation is 0 - x with operand 1 absent: its constant [0, 0] makes the projection -z.
    if (p1 && !std::isnan(n1.lower) && !std::isnan(n1.upper) && n1.Intersects(*p1)) p1->Intersect(n1);
    if (p2 && !std::isnan(n2.lower) && !std::isnan(n2.upper) && n2.Intersects(*p2)) p2->Intersect(n2);
  }
}

const KindFamily* IntervalTapeFamily() {
  static const DerivativeKind<IntervalTapeEntry, kKindIntervalTape, IntervalTapeBinary, IntervalTapeBinaryReal,
                              IntervalTapeRealBinary>
      family;
  return &family;
}

}  // namespace interp
