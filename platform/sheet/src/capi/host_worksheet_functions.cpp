// Worksheet functions called through the C API by number: the arguments are written as literals
// of a formula (references as external R1C1 references) and the spreadsheet's own function
// computes it, so that a function behaves the same in a cell and through the C API.
#include <cstdio>
#include <iterator>

#include "capi/host_call.h"
#include "sheet/capi/records.h"

namespace sheet::capi::host {
namespace {

struct NumberedFunction {
  int xlfn;
  const wchar_t* name;
};

// Function numbers of the worksheet functions the spreadsheet computes.
constexpr NumberedFunction kFunctions[] = {
    {xlfCount, L"COUNT"},     {xlfIf, L"IF"},             {xlfIserror, L"ISERROR"},   {xlfSum, L"SUM"},
    {xlfAverage, L"AVERAGE"}, {xlfMin, L"MIN"},           {xlfMax, L"MAX"},           {xlfSin, L"SIN"},
    {xlfCos, L"COS"},         {xlfTan, L"TAN"},           {xlfAtan, L"ATAN"},         {xlfPi, L"PI"},
    {xlfSqrt, L"SQRT"},       {xlfExp, L"EXP"},           {xlfLn, L"LN"},             {xlfLog10, L"LOG10"},
    {xlfAbs, L"ABS"},         {xlfInt, L"INT"},           {xlfRound, L"ROUND"},       {xlfIndex, L"INDEX"},
    {xlfMid, L"MID"},         {xlfLen, L"LEN"},           {xlfAnd, L"AND"},           {xlfOr, L"OR"},
    {xlfNot, L"NOT"},         {xlfMod, L"MOD"},           {xlfText, L"TEXT"},         {xlfMatch, L"MATCH"},
    {xlfRows, L"ROWS"},       {xlfColumns, L"COLUMNS"},   {xlfTranspose, L"TRANSPOSE"}, {xlfChoose, L"CHOOSE"},
    {xlfVlookup, L"VLOOKUP"}, {xlfLog, L"LOG"},           {xlfLower, L"LOWER"},       {xlfUpper, L"UPPER"},
    {xlfLeft, L"LEFT"},       {xlfRight, L"RIGHT"},       {xlfTrim, L"TRIM"},         {xlfIsnumber, L"ISNUMBER"},
    {xlfIsblank, L"ISBLANK"}, {xlfIstext, L"ISTEXT"},     {xlfMmult, L"MMULT"},       {xlfCounta, L"COUNTA"},
    {xlfProduct, L"PRODUCT"}, {xlfSumproduct, L"SUMPRODUCT"}, {xlfSumsq, L"SUMSQ"},   {xlfPower, L"POWER"},
    {xlfConcatenate, L"CONCATENATE"}, {xlfSubstitute, L"SUBSTITUTE"},
    {xlfRept, L"REPT"},      {xlfSearch, L"SEARCH"},    {xlfChar, L"CHAR"},        {xlfProper, L"PROPER"},
    {xlfExact, L"EXACT"},    {xlfCode, L"CODE"},        {xlfFind, L"FIND"},        {xlfT, L"T"},
    {xlfN, L"N"},            {xlfIsnontext, L"ISNONTEXT"}, {xlfIslogical, L"ISLOGICAL"}, {xlfCombin, L"COMBIN"},
    {xlfEven, L"EVEN"},      {xlfOdd, L"ODD"},          {xlfAverageif, L"AVERAGEIF"}, {xlfIsna, L"ISNA"},
    {xlfIserr, L"ISERR"},     {xlfFact, L"FACT"},         {xlfFloor, L"FLOOR"},       {xlfCeiling, L"CEILING"},
    {xlfSumif, L"SUMIF"},     {xlfCountif, L"COUNTIF"},
};

std::wstring Quoted(std::wstring_view text) {
  std::wstring out = L"\"";
  for (wchar_t ch : text) out += ch == L'"' ? std::wstring(L"\"\"") : std::wstring(1, ch);
  return out + L"\"";
}

std::wstring NumberLiteral(double n) {
  wchar_t buffer[40];
  std::swprintf(buffer, std::size(buffer), L"%.17g", n);
  std::wstring text = buffer;
  // A negative number is an operator and a number; parenthesised it stays one operand.
  return n < 0 ? L"(" + text + L")" : text;
}

std::optional<std::wstring> ScalarLiteral(const Value& v) {
  switch (v.type()) {
    case Value::Type::Number: return NumberLiteral(v.number());
    case Value::Type::Text: return Quoted(v.text());
    case Value::Type::Boolean: return std::wstring(v.boolean() ? L"TRUE" : L"FALSE");
    case Value::Type::Error: return std::wstring(ErrorText(v.error()));
    case Value::Type::Blank: return std::wstring();
    case Value::Type::Array: return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::wstring> Literal(Application& app, const XLOPER12& record) {
  if (auto areas = AreasOf(app, record)) {
    std::wstring text;
    for (std::size_t i = 0; i < areas->size(); ++i) {
      const RangeRef& r = (*areas)[i];
      if (i > 0) text += L',';
      text += SheetPrefix(r.sheet->workbook().name(), r.sheet->name()) +
              FormatArea(RefArea::Absolute(r.area), RefStyle::R1C1);
    }
    return areas->size() > 1 ? L"(" + text + L")" : text;
  }
  std::optional<Value> v = ValueOf(record);
  if (!v) return std::nullopt;
  if (!v->IsArray()) return ScalarLiteral(*v);
  const ValueArray& a = v->array();
  std::wstring text = L"{";
  for (int32_t r = 0; r < a.rows; ++r) {
    if (r > 0) text += L';';
    for (int32_t k = 0; k < a.cols; ++k) {
      if (k > 0) text += L',';
      const Value& item = a.at(r, k);
      if (item.IsNumber() && item.number() < 0) text += L"-" + NumberLiteral(-item.number());
      else text += ScalarLiteral(item).value_or(L"0");
    }
  }
  return text + L"}";
}

int Compute(Call& c) {
  const wchar_t* name = nullptr;
  for (const NumberedFunction& f : kFunctions)
    if (f.xlfn == c.xlfn) name = f.name;
  if (name == nullptr) return xlretInvXlfn;
  std::wstring formula = L"=" + std::wstring(name) + L"(";
  for (std::size_t i = 0; i < c.args.size(); ++i) {
    if (i > 0) formula += L',';
    auto literal = Literal(c.app, *c.args[i]);
    if (!literal) return xlretInvXloper;
    formula += *literal;
  }
  formula += L")";
  Sheet* sheet = CurrentSheet(c.app);
  const Operand result = c.app.Evaluate(formula, sheet, {}, RefStyle::R1C1);
  return c.Return(RecordOf(result));
}

const std::vector<HandlerEntry>& Table() {
  static const std::vector<HandlerEntry> table = [] {
    std::vector<HandlerEntry> t;
    for (const NumberedFunction& f : kFunctions) t.push_back({f.xlfn, Compute, 0, 255, false});
    return t;
  }();
  return table;
}

}  // namespace

std::span<const HandlerEntry> WorksheetFunctionHandlers() { return Table(); }

}  // namespace sheet::capi::host
