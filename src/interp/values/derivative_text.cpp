/*
 * Builds formula texts for a value and its derivatives, applying the differentiation rules to
 * strings instead of numbers. A text is a class digit (0 atom, 1 sum, 2 product or quotient)
 * followed by the body, so "00" is zero and "01" is one; the digit decides where parentheses go.
 * Small builders join two texts and drop zeros and ones. The operation functions nest these
 * builders, gather the results in a TextOperation and move them into the context's gradient
 * scratch record at the end. The context's CWriter must be set beforehand, as it supplies names,
 * squares, powers and the spilling of long texts.
 */
#include "interp/values/derivative_text.h"

#include <cmath>
#include <cstdio>
#include <cwchar>
#include <vector>

#include "interp/values/derivative_state.h"
#include "interp/values/error_codes.h"
#include "interp/values/gradient_value.h"
#include "interp/values/interpreter_context.h"
#include "interp/values/op_codes.h"

namespace interp {

// A writer that overrides none of these answers false throughout. The callers then go on with an
// empty name, with "00" for a square or a power, and with the long text as it stands.
bool CWriter::FunctionName(int32_t, std::string_view, std::wstring&) { return false; }
bool CWriter::Spill(std::wstring&) { return false; }
bool CWriter::SquareText(const std::wstring&, std::wstring&) { return false; }
bool CWriter::PowerText(const std::wstring&, const std::wstring&, std::wstring&) { return false; }
bool CWriter::VariableText(std::wstring&, int32_t) { return false; }

// Makes room before texts are joined; extra is the number of characters the caller will add around
// them. With two texts the longer is spilled first, and the second pass spills again only if the
// sum is still too long. Whether a spill worked is not tested here: Finish measures the final
// texts.
void CWriter::GuardLength(size_t extra, std::wstring& a, std::wstring* b) {
  if (!b) {
    if (extra + a.size() >= kTextLimit) Spill(a);
    return;
  }
  for (int pass = 0; pass < 2; ++pass) {
    if (a.size() + b->size() + extra < kTextLimit) return;
    Spill(a.size() > b->size() ? a : *b);
  }
}

// A weight is the number of times a text will occur in the result, so a short text used often can
// be the one to spill: with weights 2 and 1 and lengths 300 and 200, the first counts as 600 and
// is picked.
void CWriter::GuardLength4(size_t extra, int w1, std::wstring& t1, int w2, std::wstring& t2, int w3, std::wstring& t3,
                           int w4, std::wstring& t4) {
  const int weights[4] = {w1, w2, w3, w4};
  std::wstring* texts[4] = {&t1, &t2, &t3, &t4};
  for (int pass = 0; pass < 4; ++pass) {
    size_t total = extra, largest = 0;
    int pick = -1;
    for (int k = 0; k < 4; ++k) {
      const size_t weighted = static_cast<size_t>(weights[k]) * texts[k]->size();
      total += weighted;
      // A weight of 0 takes a text out of the choice, and an empty text is not picked either. With
      // nothing left to pick the loop ends.
      if (weights[k] > 0 && weighted > largest) {
        largest = weighted;
        pick = k;
      }
    }
    if (total < kTextLimit || pick < 0) return;
    // The longest weighted text: its spill lowers the total most.
    Spill(*texts[pick]);
  }
}

int32_t TextClass(std::wstring_view text) {
  // An empty text or an unknown digit counts as class 2: parenthesised as a divisor, but not as a
  // factor.
  if (text.empty()) return 2;
  return text[0] == L'0' ? 0 : text[0] == L'1' ? 1 : 2;
}

void TextSetClass(std::wstring& text, int32_t textClass) {
  // An empty text first gets a digit, so that there is a character to overwrite; its body stays
  // empty.
  if (text.empty()) text.push_back(L'0');
  text[0] = static_cast<wchar_t>(L'0' + (textClass < 0 || textClass > 2 ? 2 : textClass));
}

namespace {

// The view points into p and holds only while p is alive and unchanged, so the builders copy it
// into a string before they write their result.
std::wstring_view Body(const std::wstring& p) { return p.empty() ? std::wstring_view() : std::wstring_view(p).substr(1); }
// Zero and one are recognised by the body alone, whatever the class digit: "21" is a one just as
// "01" is.
bool IsZero(const std::wstring& p) { return Body(p) == L"0"; }
bool IsOne(const std::wstring& p) { return Body(p) == L"1"; }

// The shortest of %.15g, %.16g and %.17g that reads back as c: a constant in a derivative text
// keeps its full value (plain %g would keep six digits).
std::wstring Num(double c) {
  wchar_t buffer[64];
  for (int digits = 15; digits <= 17; ++digits) {
    // 0.1 reads back at 15 digits, while one third needs 16. Seventeen digits are enough for every
    // finite double, so the last pass leaves a text with the full value.
    std::swprintf(buffer, 64, L"%.*g", digits, c);
    if (std::wcstod(buffer, nullptr) == c) break;
  }
  return buffer;
}

// (p): the body, parenthesised when p is a sum.
std::wstring Grouped(const std::wstring& p) {
  std::wstring b(Body(p));
  return TextClass(p) == 1 ? L"(" + b + L")" : b;
}
// [p]: the body, parenthesised unless p is an atom.
std::wstring Bracketed(const std::wstring& p) {
  // A divisor needs the stricter form: a/b*c would read as (a/b)*c where a/(b*c) is meant. A
  // factor needs parentheses only around a sum.
  std::wstring b(Body(p));
  return TextClass(p) != 0 ? L"(" + b + L")" : b;
}

// The text is made aside and then moved, so out may be the same string as an operand of the
// builder that calls this.
void Set(std::wstring& out, int32_t textClass, const std::wstring& body) {
  std::wstring t;
  t.reserve(body.size() + 1);
  t.push_back(static_cast<wchar_t>(L'0' + textClass));
  t += body;
  out = std::move(t);
}

}  // namespace

// 2.5 gives "02.5", and 0 gives "00", which the builders recognise as zero and drop.
std::wstring TextNumber(double c) { return L"0" + Num(c); }

void TextNegate(const std::wstring& p, std::wstring& out) {
  if (IsZero(p)) return Set(out, 0, L"0");
  // The class is 1, so that a later product puts the minus sign in parentheses: "1a+b" becomes
  // "1-(a+b)".
  Set(out, 1, L"-" + Grouped(p));
}

// The right text is grouped, because the minus sign must apply to the whole of it: "0a" less
// "1b+c" is "1a-(b+c)". A zero on the left leaves a leading minus sign, a zero on the right leaves
// p's body.
void TextSub(const std::wstring& p, const std::wstring& q, std::wstring& out) {
  if (IsZero(p) && IsZero(q)) return Set(out, 0, L"0");
  std::wstring body;
  if (!IsZero(p)) body = Body(p);
  if (!IsZero(q)) body += L"-" + Grouped(q);
  Set(out, TextClass(p) != 0 || !IsZero(q) ? 1 : 0, body);
}

void TextRealSub(double c, const std::wstring& p, std::wstring& out) {
  if (c == 0.0 && IsZero(p)) return Set(out, 0, L"0");
  std::wstring body;
  if (c != 0.0) body = Num(c);
  if (!IsZero(p)) body += L"-" + Grouped(p);
  Set(out, IsZero(p) ? 0 : c == 0.0 ? 2 : 1, body);
}

void TextSubReal(const std::wstring& p, double c, std::wstring& out) {
  if (IsZero(p) && c == 0.0) return Set(out, 0, L"0");
  std::wstring body;
  if (!IsZero(p)) body = Body(p);
  if (c != 0.0) body += L"-" + Num(c);
  Set(out, TextClass(p) != 0 || c != 0.0 ? 1 : 0, body);
}

void TextAdd(const std::wstring& p, const std::wstring& q, std::wstring& out) {
  if (IsZero(p) && IsZero(q)) return Set(out, 0, L"0");
  // Adding zero leaves the other text as it is, class and all.
  if (IsZero(q)) return Set(out, TextClass(p), std::wstring(Body(p)));
  if (IsZero(p)) return Set(out, TextClass(q), std::wstring(Body(q)));
  std::wstring body;
  // Both texts are non-zero from here on. Neither needs parentheses in a sum: "1a-b" and "1c-d"
  // give "1a-b+c-d".
  if (!IsZero(p)) body = Body(p);
  if (!IsZero(p) && !IsZero(q)) body += L"+";
  if (!IsZero(q)) body += Body(q);
  Set(out, TextClass(p) != 0 || TextClass(q) != 0 || (!IsZero(p) && !IsZero(q)) ? 1 : 0, body);
}

void TextRealAdd(double c, const std::wstring& p, std::wstring& out) {
  if (c == 0.0 && IsZero(p)) return Set(out, 0, L"0");
  std::wstring body;
  if (c != 0.0) body = Num(c);
  if (c != 0.0 && !IsZero(p)) body += L"+";
  if (!IsZero(p)) body += Body(p);
  // The result is a sum when both parts are present, so 3 and "0x" give "13+x"; a part that is
  // zero leaves no sign behind.
  Set(out, TextClass(p) != 0 || (c != 0.0 && !IsZero(p)) ? 1 : 0, body);
}

void TextAddReal(const std::wstring& p, double c, std::wstring& out) {
  if (IsZero(p) && c == 0.0) return Set(out, 0, L"0");
  std::wstring body;
  if (!IsZero(p)) body = Body(p);
  if (c != 0.0) body += L"+" + Num(c);
  Set(out, TextClass(p) != 0 || (!IsZero(p) && c != 0.0) ? 1 : 0, body);
}

// A zero factor makes the product zero and a factor of one is dropped. The remaining factor keeps
// its parentheses, because class 2 no longer marks it as a sum: "1a+b" times "01" is "2(a+b)".
void TextMul(const std::wstring& p, const std::wstring& q, std::wstring& out) {
  if (IsZero(p) || IsZero(q)) return Set(out, 0, L"0");
  if (IsOne(p) && IsOne(q)) return Set(out, 2, L"1");
  std::wstring body;
  if (!IsOne(p)) body = Grouped(p);
  if (!IsOne(p) && !IsOne(q)) body += L"*";
  if (!IsOne(q)) body += Grouped(q);
  Set(out, 2, body);
}

void TextRealMul(double c, const std::wstring& p, std::wstring& out) {
  if (c == 0.0 || IsZero(p)) return Set(out, 0, L"0");
  if (c == 1.0 && IsOne(p)) return Set(out, 2, L"1");
  std::wstring body;
  if (c != 1.0) body = Num(c);
  if (c != 1.0 && !IsOne(p)) body += L"*";
  if (!IsOne(p)) body += Grouped(p);
  Set(out, 2, body);
}

void TextMulReal(const std::wstring& p, double c, std::wstring& out) {
  if (IsZero(p) || c == 0.0) return Set(out, 0, L"0");
  if (c == 1.0 && IsOne(p)) return Set(out, 2, L"1");
  std::wstring body;
  if (!IsOne(p)) body = Grouped(p);
  if (!IsOne(p) && c != 1.0) body += L"*";
  if (c != 1.0) body += Num(c);
  Set(out, 2, body);
}

bool TextDiv(const std::wstring& p, const std::wstring& q, std::wstring& out) {
  // The answer tells whether the divisor text is other than zero; out is written in either case.
  const bool usable = !IsZero(q);
  if (IsZero(p)) {
    Set(out, 0, L"0");
    return usable;
  }
  if (IsOne(q)) {
    Set(out, TextClass(p), std::wstring(Body(p)));
    return true;
  }
  // Dividing "1a+b" by "2c*d" gives "2(a+b)/(c*d)".
  Set(out, 2, Grouped(p) + L"/" + Bracketed(q));
  return usable;
}

bool TextRealDiv(double c, const std::wstring& p, std::wstring& out) {
  const bool usable = !IsZero(p);
  if (c == 0.0) {
    Set(out, 0, L"0");
    return usable;
  }
  if (IsOne(p)) {
    Set(out, 0, Num(c));
    return true;
  }
  // With c = 2 and "1a+b" the result is "22/(a+b)": class digit 2, then the body.
  Set(out, 2, Num(c) + L"/" + Bracketed(p));
  return usable;
}

bool TextDivReal(const std::wstring& p, double c, std::wstring& out) {
  if (IsZero(p)) {
    Set(out, 0, L"0");
    return c != 0.0;
  }
  // Division by 1 hands the text on with its class, so a sum is still parenthesised by whatever
  // uses it next.
  if (c == 1.0) {
    Set(out, TextClass(p), std::wstring(Body(p)));
    return true;
  }
  Set(out, 2, Grouped(p) + L"/" + Num(c));
  return c != 0.0;
}

bool ResizeTexts(GradientValue& value, int32_t n) {
  try {
    // The array only grows. One that is long enough keeps its old derivative texts, so the caller
    // has to set them; only the value text is reset. Element 0 is unused, hence n + 1.
    if (value.derivativeTexts.size() < static_cast<size_t>(n) + 1) value.derivativeTexts.assign(static_cast<size_t>(n) + 1, L"00");
    value.valueText = L"00";
  } catch (const std::bad_alloc&) {
    value.count = value.capacity = 0;
    RecordError(value.context, kInterpNoMemory, {}, nullptr);
    return false;
  }
  // The capacity follows the array, not n: after a request for 10 and then one for 4, it is still
  // 10 while the count is 4.
  value.capacity = static_cast<int32_t>(value.derivativeTexts.size()) - 1;
  value.count = n;
  return true;
}

namespace {

// Null both when the context has no derivative state yet and when no writer has been set in it.
CWriter* WriterOf(InterpreterContext* ctx) { return ctx->derivatives ? ctx->derivatives->writer.get() : nullptr; }

}  // namespace

void TextSetVariable(GradientValue& value, int32_t j) {
  if (CWriter* w = WriterOf(value.context)) {
    // Variables are numbered from 1 here and from 0 in the call to the writer.
    if (!w->VariableText(value.valueText, j - 1)) value.valueText = L"00";
  }
  // The derivative of variable j by itself is one and by the others zero, which starts the chain
  // rule for all later operations.
  for (int32_t i = 1; i <= value.count; ++i) value.derivativeTexts[static_cast<size_t>(i)] = i == j ? L"01" : L"00";
}

void TextSetConstant(GradientValue& value, double c) {
  value.valueText = TextNumber(c);
  // The second bound stops at the end of the text array when fewer texts exist than count says.
  for (int32_t i = 1; i <= value.count && static_cast<size_t>(i) < value.derivativeTexts.size(); ++i)
    value.derivativeTexts[static_cast<size_t>(i)] = L"00";
}

bool TextCopy(GradientValue& target, const GradientValue& source) {
  // The target must already be sized, and the source must hold texts up to the target's count.
  target.valueText = source.valueText;
  for (int32_t i = 1; i <= target.count; ++i)
    target.derivativeTexts[static_cast<size_t>(i)] = source.derivativeTexts[static_cast<size_t>(i)];
  return true;
}

namespace {

// One text operation: the operand texts (spillable through the writer; a spill keeps their
// meaning), the writer's names, and the result texts built aside and then installed.
class TextOperation {
 public:
  explicit TextOperation(InterpreterContext* ctx) : ctx_(ctx), writer_(WriterOf(ctx)) {}

  // Has to be called first, and a false answer obeyed: the other methods use the writer without
  // testing it, and the number of results is taken from this operand.
  bool Ready(const GradientValue& operand) {
    if (!writer_) {
      RecordError(ctx_, kInterpInvalidOperation, L"no derivative writer", ctx_->currentCell);
      return false;
    }
    n_ = operand.count;
    try {
      derivatives_.assign(static_cast<size_t>(n_) + 1, std::wstring());
    } catch (const std::bad_alloc&) {
      RecordError(ctx_, kInterpNoMemory, {}, nullptr);
      return false;
    }
    return true;
  }
  int32_t n() const { return n_; }
  CWriter& writer() { return *writer_; }
  std::wstring Name(int32_t id) {
    std::wstring name;
    writer_->FunctionName(id, "", name);
    return name;
  }
  // "0NAME(body)"
  std::wstring Call(int32_t id, std::wstring_view body) { return L"0" + Name(id) + L"(" + std::wstring(body) + L")"; }
  std::wstring Square(const std::wstring& p) {
    std::wstring out;
    if (!writer_->SquareText(p, out)) out = L"00";
    return out;
  }
  std::wstring Power(const std::wstring& base, const std::wstring& exponent) {
    std::wstring out;
    if (!writer_->PowerText(base, exponent, out)) out = L"00";
    return out;
  }
  // Called before the text is joined, since a spill rewrites the operand in its own record. The
  // callers hold references, so they read the new text, and it serves the remaining derivatives as
  // well.
  void G(size_t extra, const std::wstring& a) { writer_->GuardLength(extra, Mutable(a)); }
  void G(size_t extra, const std::wstring& a, const std::wstring& b) { writer_->GuardLength(extra, Mutable(a), &Mutable(b)); }
  void G4(size_t extra, int w1, const std::wstring& t1, int w2, const std::wstring& t2, int w3, const std::wstring& t3,
          int w4, const std::wstring& t4) {
    writer_->GuardLength4(extra, w1, Mutable(t1), w2, Mutable(t2), w3, Mutable(t3), w4, Mutable(t4));
  }

  std::wstring value;
  std::wstring& derivative(int32_t i) { return derivatives_[static_cast<size_t>(i)]; }

  // Installs the texts into the scratch record; a text that still reaches the limit (a writer that
  // cannot spill) records error 29 and leaves the named operand as the result.
  const GradientValue& Finish(const GradientValue& named) {
    bool fits = value.size() < kTextLimit;
    for (int32_t i = 1; i <= n_; ++i) fits = fits && derivatives_[static_cast<size_t>(i)].size() < kTextLimit;
    if (!fits) {
      RecordError(ctx_, kInterpStringOverflow, L"derivative text too long", ctx_->currentCell);
      return named;
    }
    // The operand may itself be this scratch record, so it is written only now that the last
    // operand text has been read. The returned reference holds until the next operation finishes
    // and overwrites it.
    GradientValue& r = Derivatives(ctx_).gradientScratch;
    if (!r.Resize(n_, ctx_)) return named;
    r.valueText = std::move(value);
    for (int32_t i = 1; i <= n_; ++i) r.derivativeTexts[static_cast<size_t>(i)] = std::move(derivatives_[static_cast<size_t>(i)]);
    return r;
  }

 private:
  static std::wstring& Mutable(const std::wstring& t) { return const_cast<std::wstring&>(t); }
  InterpreterContext* ctx_;
  CWriter* writer_;
  int32_t n_ = 0;
  std::vector<std::wstring> derivatives_;
};

// Square, power and the four arithmetic operations have no function name and give 0; their texts
// are made by the writer or the builders.
int32_t FunctionIdOf(int32_t op) {
  switch (op) {
    case kOpAbs: return kFunctionAbs;
    case kOpAcos: return kFunctionAcos;
    case kOpAsin: return kFunctionAsin;
    case kOpAtan: return kFunctionAtan;
    case kOpCos: return kFunctionCos;
    case kOpCosh: return kFunctionCosh;
    case kOpExp: return kFunctionExp;
    case kOpLn: return kFunctionLn;
    case kOpSign: return kFunctionSign;
    case kOpSin: return kFunctionSin;
    case kOpSinh: return kFunctionSinh;
    case kOpSqrt: return kFunctionSqrt;
    case kOpTan: return kFunctionTan;
    case kOpTanh: return kFunctionTanh;
    case kOpMax: return kFunctionMax;
    case kOpMin: return kFunctionMin;
    default: return 0;
  }
}

// Turns a builder with an output argument into one that returns its text, so that the rules below
// can be nested like formulas.
std::wstring Built(void (*builder)(const std::wstring&, const std::wstring&, std::wstring&), const std::wstring& p,
                   const std::wstring& q) {
  std::wstring out;
  builder(p, q, out);
  return out;
}

std::wstring Mul(const std::wstring& p, const std::wstring& q) { return Built(TextMul, p, q); }
std::wstring Add(const std::wstring& p, const std::wstring& q) { return Built(TextAdd, p, q); }
std::wstring Sub(const std::wstring& p, const std::wstring& q) { return Built(TextSub, p, q); }
std::wstring Div(const std::wstring& p, const std::wstring& q) {
  std::wstring out;
  TextDiv(p, q, out);
  return out;
}
std::wstring Neg(const std::wstring& p) {
  std::wstring out;
  TextNegate(p, out);
  return out;
}
std::wstring RealMul(double c, const std::wstring& p) {
  std::wstring out;
  TextRealMul(c, p, out);
  return out;
}
std::wstring RealAdd(double c, const std::wstring& p) {
  std::wstring out;
  TextRealAdd(c, p, out);
  return out;
}
std::wstring RealSub(double c, const std::wstring& p) {
  std::wstring out;
  TextRealSub(c, p, out);
  return out;
}
std::wstring SubReal(const std::wstring& p, double c) {
  std::wstring out;
  TextSubReal(p, c, out);
  return out;
}

// The weight of one side of a max or min: "(0.5-SIGN(d)/2)", 1 where that side gives the value,
// 0 where the other does, 1/2 at a tie.
std::wstring Weight(TextOperation& o, const std::wstring& difference) {
  // The difference is the other side minus this one. If this side of a maximum is 5 and the other
  // 2, the sign is -1 and the weight 0.5 + 0.5 = 1. The text brings its own parentheses and is
  // therefore an atom.
  return L"0(0.5-" + o.Name(kFunctionSign) + L"(" + std::wstring(Body(difference)) + L")/2)";
}

}  // namespace

// Makes the value text, then for each variable the outer derivative times the operand's derivative
// text. For ln of "0x" with derivative "01" the result is "21/x"; a variable x does not depend on
// has "00", which makes the product "00".
const GradientValue& TextUnary(int32_t op, const GradientValue& x) {
  TextOperation o(x.context);
  if (!o.Ready(x)) return x;
  const std::wstring& t = x.valueText;
  auto d = [&](int32_t i) -> const std::wstring& { return x.derivativeTexts[static_cast<size_t>(i)]; };
  const size_t nameLength = o.Name(FunctionIdOf(op)).size();
  switch (op) {
    case kOpSquare: o.G(10, t); break;
    case kOpAcos: case kOpAsin: case kOpCosh: case kOpSinh: case kOpTanh: o.G(10, t); break;
    case kOpAtan: case kOpCos: o.G(nameLength + 2, t); break;
    default: o.G(nameLength + 3, t); break;
  }
  o.value = op == kOpSquare ? o.Square(t) : o.Call(FunctionIdOf(op), Body(t));
  const size_t sqrtLength = o.Name(kFunctionSqrt).size();
  for (int32_t i = 1; i <= o.n(); ++i) {
    std::wstring& out = o.derivative(i);
    switch (op) {
      case kOpAbs:
        o.G(10, t, d(i));
        out = Mul(o.Call(kFunctionSign, Body(t)), d(i));
        break;
      case kOpAcos:
      case kOpAsin: {
        o.G(sqrtLength + (op == kOpAcos ? 21 : 20), t, d(i));
        const std::wstring s = o.Call(kFunctionSqrt, Body(RealSub(1.0, o.Square(t))));
        // With "01" as the operand's derivative, acos gives (-1)/SQRT(...) if the writer names the
        // root SQRT; a zero derivative stays zero through both builders.
        out = Div(op == kOpAcos ? Neg(d(i)) : d(i), s);
        break;
      }
      case kOpAtan:
        o.G(16, t, d(i));
        out = Div(d(i), RealAdd(1.0, o.Square(t)));
        break;
      case kOpCos:
        o.G(nameLength + 6, t, d(i));
        // Marked as class 2, so the minus sign leads the product without parentheses.
        out = Mul(L"2-" + o.Name(kFunctionSin) + L"(" + std::wstring(Body(t)) + L")", d(i));
        break;
      case kOpCosh:
      case kOpSinh:
        o.G(13, t, d(i));
        out = Mul(o.Call(op == kOpCosh ? kFunctionSinh : kFunctionCosh, Body(t)), d(i));
        break;
      case kOpSin:
        o.G(nameLength + 4, t, d(i));
        out = Mul(o.Call(kFunctionCos, Body(t)), d(i));
        break;
      case kOpExp:
        o.G(nameLength + 6, t, d(i));
        // The exponential is its own derivative, so the finished value text is used again instead
        // of a second call.
        out = Mul(o.value, d(i));
        break;
      case kOpLn:
        o.G(5, t, d(i));
        out = Div(d(i), t);
        break;
      case kOpSign: out = L"00"; break;
      case kOpSquare:
        o.G(8, t, d(i));
        out = Mul(RealMul(2.0, t), d(i));
        break;
      case kOpSqrt:
        o.G(sqrtLength + 10, t, d(i));
        // The doubled root is of class 2 and so gets parentheses as a divisor: d/(2*root).
        out = Div(d(i), RealMul(2.0, o.value));
        break;
      case kOpTan:
        o.G(23, t, d(i));
        // Uses 1 + tan^2, the same form as the numeric rule in UnaryPartials, so the value text
        // serves here too.
        out = Mul(d(i), RealAdd(1.0, o.Square(o.value)));
        break;
      case kOpTanh:
        o.G(26, t, d(i));
        out = Mul(d(i), RealSub(1.0, o.Square(o.value)));
        break;
      default: RecordError(x.context, kInterpInvalidOperation, {}, nullptr); return x;
    }
  }
  return o.Finish(x);
}

// The loop runs to x's count and reads y at the same indices, so both operands must carry texts
// for the same variables.
const GradientValue& TextBinary(int32_t op, const GradientValue& x, const GradientValue& y) {
  TextOperation o(x.context);
  if (!o.Ready(x)) return x;
  const std::wstring& tx = x.valueText;
  const std::wstring& ty = y.valueText;
  auto dx = [&](int32_t i) -> const std::wstring& { return x.derivativeTexts[static_cast<size_t>(i)]; };
  auto dy = [&](int32_t i) -> const std::wstring& { return y.derivativeTexts[static_cast<size_t>(i)]; };
  const size_t signLength = o.Name(kFunctionSign).size();
  switch (op) {
    case kOpSubtract: o.G(3, tx, ty); o.value = Sub(tx, ty); break;
    case kOpAdd: o.G(1, tx, ty); o.value = Add(tx, ty); break;
    case kOpMultiply: o.G(5, tx, ty); o.value = Mul(tx, ty); break;
    case kOpDivide: o.G(5, tx, ty); o.value = Div(tx, ty); break;
    case kOpMax:
    case kOpMin:
      o.G(10, tx, ty);
      o.value = L"0" + o.Name(FunctionIdOf(op)) + L"(" + std::wstring(Body(tx)) + L"," + std::wstring(Body(ty)) + L")";
      break;
    case kOpPower: o.G(8, tx, ty); o.value = o.Power(tx, ty); break;
    default: RecordError(x.context, kInterpInvalidOperation, {}, nullptr); return x;
  }
  for (int32_t i = 1; i <= o.n(); ++i) {
    std::wstring& out = o.derivative(i);
    switch (op) {
      case kOpSubtract: o.G(3, dx(i), dy(i)); out = Sub(dx(i), dy(i)); break;
      case kOpAdd: o.G(1, dx(i), dy(i)); out = Add(dx(i), dy(i)); break;
      case kOpMultiply:
        o.G4(11, 1, tx, 1, dx(i), 1, ty, 1, dy(i));
        // For x * x both derivatives are "01" and the result is "1x+x". Where only one operand
        // depends on the variable, the other term is zero and disappears.
        out = Add(Mul(dx(i), ty), Mul(tx, dy(i)));
        break;
      case kOpDivide:
        // The divisor has weight 2 because it occurs inside the quotient's value and again as the
        // final divisor.
        o.G4(16, 1, tx, 1, dx(i), 2, ty, 1, dy(i));
        // Uses the quotient already built: for a/b by b the numerator is zero less a/b, which
        // gives "2(-a/b)/b".
        out = Div(Sub(dx(i), Mul(dy(i), o.value)), ty);
        break;
      case kOpMax:
      case kOpMin: {
        o.G4(signLength + 32, 2, tx, 1, dx(i), 2, ty, 1, dy(i));
        const bool isMax = op == kOpMax;
        // Each weight takes the other side minus its own for a maximum, and the reverse for a
        // minimum. At a tie both are one half, whereas MaxMinSide gives the left side the whole
        // derivative.
        const std::wstring w1 = Weight(o, isMax ? Sub(ty, tx) : Sub(tx, ty));
        const std::wstring w2 = Weight(o, isMax ? Sub(tx, ty) : Sub(ty, tx));
        out = Add(Mul(w1, dx(i)), Mul(w2, dy(i)));
        break;
      }
      case kOpPower: {
        o.G4(o.Name(kFunctionLn).size() + 25, 3, tx, 2, ty, 1, dx(i), 1, dy(i));
        const std::wstring l = o.Call(kFunctionLn, Body(tx));
        // The logarithm term vanishes when the exponent does not depend on the variable, leaving
        // value*y/x; the base term vanishes likewise when only the exponent does.
        out = Mul(o.value, Add(Mul(Div(ty, tx), dx(i)), Mul(l, dy(i))));
        break;
      }
    }
  }
  return o.Finish(x);
}

// The constant is the right operand and has no derivative, so a single term remains in each rule
// and the constant is printed as a number.
const GradientValue& TextBinaryReal(int32_t op, const GradientValue& x, double c) {
  TextOperation o(x.context);
  if (!o.Ready(x)) return x;
  const std::wstring& t = x.valueText;
  auto d = [&](int32_t i) -> const std::wstring& { return x.derivativeTexts[static_cast<size_t>(i)]; };
  const size_t signLength = o.Name(kFunctionSign).size();
  if (op == kOpMax || op == kOpMin || op == kOpPower) o.G(op == kOpPower ? 30 : 32, t);
  else o.G(24, t);
  switch (op) {
    case kOpSubtract: TextSubReal(t, c, o.value); break;
    case kOpAdd: TextAddReal(t, c, o.value); break;
    case kOpMultiply: TextMulReal(t, c, o.value); break;
    case kOpDivide: TextDivReal(t, c, o.value); break;
    case kOpMax:
    case kOpMin: o.value = L"0" + o.Name(FunctionIdOf(op)) + L"(" + std::wstring(Body(t)) + L"," + Num(c) + L")"; break;
    case kOpPower: o.value = o.Power(t, TextNumber(c)); break;
    default: RecordError(x.context, kInterpInvalidOperation, {}, nullptr); return x;
  }
  for (int32_t i = 1; i <= o.n(); ++i) {
    std::wstring& out = o.derivative(i);
    switch (op) {
      case kOpSubtract:
      // Adding or subtracting a constant leaves the derivative text as it is, class included.
      case kOpAdd: out = d(i); break;
      case kOpMultiply: o.G(24, d(i)); TextMulReal(d(i), c, out); break;
      case kOpDivide: o.G(24, d(i)); TextDivReal(d(i), c, out); break;
      case kOpMax:
      case kOpMin:
        o.G(signLength + 40, t, d(i));
        // For a maximum of t = 7 and c = 4 the sign of c - t is -1 and the weight 1, so d(i)
        // passes in full; for t below c the weight is 0.
        out = Mul(Weight(o, op == kOpMax ? RealSub(c, t) : SubReal(t, c)), d(i));
        break;
      case kOpPower:
        o.G(54, t, d(i));
        // The lowered exponent is computed as a number: c = 3 asks the writer for the power "02".
        // With c = 0 the factor makes the whole derivative "00".
        out = Mul(RealMul(c, o.Power(t, TextNumber(c - 1.0))), d(i));
        break;
    }
  }
  return o.Finish(x);
}

// The constant is the left operand here, which matters for subtraction, division and power;
// results go by y's count and y is returned on failure.
const GradientValue& TextRealBinary(int32_t op, double c, const GradientValue& y) {
  TextOperation o(y.context);
  if (!o.Ready(y)) return y;
  const std::wstring& t = y.valueText;
  auto d = [&](int32_t i) -> const std::wstring& { return y.derivativeTexts[static_cast<size_t>(i)]; };
  const size_t signLength = o.Name(kFunctionSign).size();
  if (op == kOpMax || op == kOpMin || op == kOpPower) o.G(op == kOpPower ? 30 : 32, t);
  else o.G(24, t);
  switch (op) {
    // A zero c goes through Neg, whose class 1 has a later product parenthesise it: "1-x" times
    // "0y" gives "2(-x)*y".
    case kOpSubtract:
      // Unary minus is 0 - y.
      if (c == 0.0) o.value = Neg(t);
      else TextRealSub(c, t, o.value);
      break;
    case kOpAdd: TextRealAdd(c, t, o.value); break;
    case kOpMultiply: TextRealMul(c, t, o.value); break;
    case kOpDivide: TextRealDiv(c, t, o.value); break;
    case kOpMax:
    case kOpMin: o.value = L"0" + o.Name(FunctionIdOf(op)) + L"(" + Num(c) + L"," + std::wstring(Body(t)) + L")"; break;
    case kOpPower: o.value = o.Power(TextNumber(c), t); break;
    default: RecordError(y.context, kInterpInvalidOperation, {}, nullptr); return y;
  }
  for (int32_t i = 1; i <= o.n(); ++i) {
    std::wstring& out = o.derivative(i);
    switch (op) {
      case kOpSubtract: o.G(3, d(i)); out = Neg(d(i)); break;
      case kOpAdd: out = d(i); break;
      case kOpMultiply: o.G(24, d(i)); TextRealMul(c, d(i), out); break;
      case kOpDivide:
        // The text t is passed twice since it occurs in the value and as the divisor. The fourth
        // place is only a filler, and its weight of 0 keeps it from being spilled on that account.
        o.G4(30, 1, t, 1, d(i), 1, t, 0, d(i));
        // For 3/x the value is "23/x" and the derivative "2(-3/x)/x".
        out = Div(Neg(Mul(d(i), o.value)), t);
        break;
      case kOpMax:
      case kOpMin:
        o.G(signLength + 40, t, d(i));
        // The same weight as in TextBinaryReal, since the order of the operands does not change a
        // maximum or minimum.
        out = Mul(Weight(o, op == kOpMax ? RealSub(c, t) : SubReal(t, c)), d(i));
        break;
      case kOpPower:
        o.G(54, t, d(i));
        // The base is constant, so its logarithm is taken now and printed as a number. For c = 1
        // it is 0 and the derivative becomes "00".
        out = Mul(RealMul(std::log(c), o.value), d(i));
        break;
    }
  }
  return o.Finish(y);
}

}  // namespace interp
