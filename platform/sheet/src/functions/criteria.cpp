// Criteria of the conditional functions (see criteria.h).
#include "functions/criteria.h"

#include "model/wildcard.h"

namespace sheet {

// Turns the criterion of a conditional function into an operator, a kind and one typed value, so
// that testing many cells needs no further parsing. The constructor does the reading once; Matches
// then picks its test by kind, and Compare applies the operator to a three-way order. A criterion
// that is not a text keeps the default operator, equality.
Criterion::Criterion(const Value& criterion) {
  switch (criterion.type()) {
    case Value::Type::Number: kind_ = Kind::Number; number_ = criterion.number(); return;
    case Value::Type::Boolean: kind_ = Kind::Boolean; boolean_ = criterion.boolean(); return;
    case Value::Type::Error: kind_ = Kind::Error; error_ = criterion.error(); return;
    case Value::Type::Blank:
    case Value::Type::Array: kind_ = Kind::Blank; return;
    case Value::Type::Text: break;
  }
  std::wstring_view t = criterion.text();
  // The two-character operators come first: with "<" ahead of "<=", the text "<=5" would leave
  // "=5" as its operand.
  static constexpr struct { std::wstring_view prefix; Op op; } kOps[] = {
      {L"<=", Op::Le}, {L">=", Op::Ge}, {L"<>", Op::Ne}, {L"<", Op::Lt}, {L">", Op::Gt}, {L"=", Op::Eq}};
  for (const auto& o : kOps)
    if (t.starts_with(o.prefix)) {
      op_ = o.op;
      t.remove_prefix(o.prefix.size());
      break;
    }
  // Nothing left after the operator, as in "", "=" or "<>", asks about empty cells.
  if (t.empty()) {
    kind_ = Kind::Blank;
  } else if (auto n = ParseNumberText(t)) {
    kind_ = Kind::Number;
    number_ = *n;
  } else if (CompareTextNoCase(t, L"TRUE") == 0 || CompareTextNoCase(t, L"FALSE") == 0) {
    kind_ = Kind::Boolean;
    boolean_ = CompareTextNoCase(t, L"TRUE") == 0;
  } else if (auto e = ErrorFromText(t)) {
    kind_ = Kind::Error;
    error_ = *e;
  } else {
    kind_ = Kind::Text;
    text_ = std::wstring(t);
  }
}

// Takes the order of cell to criterion: for ">5" and a cell of 7 the order is 1, which Gt accepts.
bool Criterion::Compare(int order) const {
  switch (op_) {
    case Op::Eq: return order == 0;
    case Op::Ne: return order != 0;
    case Op::Lt: return order < 0;
    case Op::Le: return order <= 0;
    case Op::Gt: return order > 0;
    case Op::Ge: return order >= 0;
  }
  return false;
}

// A cell of another type than the criterion matches only "<>" (it is not equal).
bool Criterion::Matches(const Value& cell) const {
  const bool ne = op_ == Op::Ne;
  switch (kind_) {
    case Kind::Blank: {
      // "" and "=" match empty cells, "<>" the others.
      const bool empty = cell.IsBlank() || (cell.IsText() && cell.text().empty());
      // An ordering operator with no operand, such as "<" alone, matches no cell.
      return ne ? !empty : (op_ == Op::Eq && empty);
    }
    case Kind::Number:
      if (!cell.IsNumber()) return ne;
      return Compare(cell.number() < number_ ? -1 : (cell.number() > number_ ? 1 : 0));
    case Kind::Boolean:
      if (!cell.IsBoolean()) return ne;
      return Compare(int(cell.boolean()) - int(boolean_));
    case Kind::Error:
      if (!cell.IsError()) return ne;
      // Errors have no order, so only "=" and "<>" can match; the 1 just means different.
      return (op_ == Op::Eq || ne) && Compare(cell.error() == error_ ? 0 : 1);
    case Kind::Text:
      if (!cell.IsText()) return ne;
      // Comparing with ne inverts the result for "<>": "<>a*" rejects "apple" (true != true) and
      // accepts "pear".
      if (op_ == Op::Eq || ne) return WildcardMatch(text_, cell.text(), false) != ne;
      return Compare(CompareTextNoCase(cell.text(), text_));
  }
  return false;
}

}  // namespace sheet
