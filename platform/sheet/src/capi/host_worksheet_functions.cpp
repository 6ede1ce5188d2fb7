// Worksheet functions called through the C API by number: the spreadsheet's own function computes
// the arguments as a formula spelling them would hand them over (references as references, values
// as constants), so that a function behaves the same in a cell and through the C API, without
// writing and compiling formula text for every call.
#include "capi/host_call.h"
#include "formula/evaluator.h"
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

// An argument as the function receives it from a formula that spells it: references stay
// references, values are constants and a missing or nil argument is an omitted one. Nothing for a
// reference to a sheet that is gone or a record no formula could spell.
std::optional<Operand> ArgumentOf(Application& app, const XLOPER12& record) {
  const DWORD type = BaseType(record.xltype);
  switch (type) {
    case xltypeRef:
    case xltypeSRef:
    case xltypeNum:
    case xltypeInt:
    case xltypeStr:
    case xltypeBool:
    case xltypeErr:
    case xltypeMulti:
    case xltypeNil:
    case xltypeMissing: break;
    default: return std::nullopt;
  }
  Operand o = OperandOf(app, record);
  if (o.IsRef()) return o;
  if (type == xltypeRef || type == xltypeSRef) return std::nullopt;
  o.missing = o.missing || o.value.IsBlank();
  return o;
}

int Compute(Call& c) {
  const wchar_t* name = nullptr;
  for (const NumberedFunction& f : kFunctions)
    if (f.xlfn == c.xlfn) name = f.name;
  if (name == nullptr) return xlretInvXlfn;
  std::vector<Operand> args;
  args.reserve(c.args.size());
  for (XLOPER12* record : c.args) {
    std::optional<Operand> a = ArgumentOf(c.app, *record);
    if (!a) return xlretInvXloper;
    args.push_back(std::move(*a));
  }
  // One omitted argument is a call without arguments, as "NAME()" reads.
  if (args.size() == 1 && args[0].missing) args.clear();
  Sheet* sheet = CurrentSheet(c.app);
  if (sheet == nullptr) sheet = c.app.activeSheet();
  const FunctionDef* definition = c.app.functions().Find(name);
  Operand result;
  if (sheet == nullptr) {
    result = Value::Err(ErrorCode::Ref);
  } else if (definition == nullptr) {
    result = Value::Err(ErrorCode::Name);
  } else if (int(args.size()) < definition->minArgs || int(args.size()) > definition->maxArgs) {
    result = Value::Err(ErrorCode::Value);  // what a formula with the wrong count computes
  } else {
    EvalState st;
    st.app = &c.app;
    st.book = &sheet->workbook();
    st.sheet = sheet;
    result = Evaluator::CallFunction(*definition, args, st);
  }
  return c.Return(RecordOf(result));
}

const std::vector<HandlerEntry>& HandlerTable() {
  static const std::vector<HandlerEntry> table = [] {
    std::vector<HandlerEntry> t;
    for (const NumberedFunction& f : kFunctions) t.push_back({f.xlfn, Compute, 0, 255, false});
    return t;
  }();
  return table;
}

}  // namespace

std::span<const HandlerEntry> WorksheetFunctionHandlers() { return HandlerTable(); }

}  // namespace sheet::capi::host
