/*
 * Compiles spreadsheet formulas into postfix byte code by recursive descent, with cells, literals
 * and calls as nodes of one shared table. PrepareModel has to run before ParseAll, because it
 * stores the function and variable tables, runs the convention readers and creates the rewriters.
 * ParseAll takes the left and right side of each problem function; ParseNode walks the precedents
 * depth first, has CompileNode compile each formula, and lists the nodes with precedents first.
 * The grammar methods share code_, current_ and the lexer's token, and return a class, either a
 * value kind or a special one such as kClassFailed. Errors collect in the context, and a non-zero
 * errorCount ends the walk.
 */
#include "interp/frontend/cell_formula_parser.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "interp/frontend/adjustable_reader.h"
#include "interp/frontend/cell_tag_reader.h"
#include "interp/frontend/risk_reader.h"
#include "interp/frontend/simulation_scan.h"
#include "interp/values/error_codes.h"
#include "interp/values/interpreter_context.h"

namespace interp {

namespace {

// Relies on the comparison tokens being numbered without a gap from kTokenEqual to kTokenNotEqual.
bool IsComparison(int32_t kind) { return kind >= kTokenEqual && kind <= kTokenNotEqual; }

}  // namespace

// A null catalogue selects the parser's own. catalogue_ has to be initialised before lexer_, which
// is built from it.
CellFormulaParser::CellFormulaParser(InterpreterContext* context, WorkbookReader* reader, FunctionCatalogue* catalogue)
    : context_(context),
      reader_(reader),
      catalogue_(catalogue ? catalogue : &ownCatalogue_),
      nodes_(context),
      lexer_(context, catalogue_) {
  ResetFirstError(context_);
  if (reader_) reader_->Bind(context_, &nodes_);
}

CellFormulaParser::~CellFormulaParser() = default;

// Charges the error to the cell whose formula is being compiled, so current_ must be up to date;
// before the first formula there is no cell to name.
void CellFormulaParser::Fail(int32_t code, std::wstring_view detail) {
  RecordError(context_, code, detail, current_ ? current_->Cell() : nullptr);
}

void CellFormulaParser::Advance() { tokenKind_ = lexer_.NextToken().kind; }

bool CellFormulaParser::PrepareModel(FunctionTable* functions, VariableTable* variables, uint32_t conventionsMask,
                                     int32_t flags) {
  functions_ = functions;
  variables_ = variables;
  // A table that already has a context keeps it.
  if (variables && !variables->context) variables->context = context_;
  mask_ = conventionsMask;
  flags_ = flags;
  if (reader_) reader_->FollowActiveSheetOnly((flags & kParserActiveSheetOnly) != 0);
  // Reset before the readers run, because the simulation scan raises it to the number of
  // assumptions it found.
  randomCalls_ = 0;
  if ((conventionsMask & kConventionReaderBits) != 0 && !RunConventionReaders()) return false;
  nonsmooth_.reset();
  if (flags & kParserNonsmoothTransform) {
    // A factory that is set replaces the default transform. With this flag both tables must be
    // non-null, since they are dereferenced here.
    nonsmooth_ = makeNonsmoothTransform ? makeNonsmoothTransform() : std::make_unique<NonsmoothTransform>();
    if (!nonsmooth_ || !nonsmooth_->Initialize(*functions, *variables)) return false;
  }
  lookup_ = makeLookupRewriter ? makeLookupRewriter() : std::make_unique<LookupRewriter>();
  return lookup_ != nullptr;
}

bool CellFormulaParser::RunConventionReaders() {
  conventionCounts = {};
  // A bit outside the reader and family bits fails before any reader has run.
  if (mask_ & ~(kConventionReaderBits | kConventionFamilyBits)) return ReaderFailure(context_, L"conventions mask");
  if (!conventionSource) return ReaderFailure(context_, L"no workbook source for the conventions readers");
  const ConventionTarget target{this, context_, functions_, variables_, uncertainty};
  ConventionCounts& c = conventionCounts;
  if (mask_ & kConventionAdjustableReader) {
    AdjustableReader reader(*conventionSource, target);
    if (!reader.Read(c.objectiveSense, c.constraints, c.variables)) return false;
  }
  // Shared by the readers below; each one's result is added to outputs before the next reader uses
  // it.
  int32_t count = 0;
  if (mask_ & kConventionSimulationScan) {
    // One scanner per parser, kept with its options and certified distributions.
    if (!simulationScanner_) simulationScanner_ = std::make_unique<SimModelScanner>(*conventionSource, target);
    int32_t certify = 0;
    if (!simulationScanner_->Scan((flags_ & kParserSimulationScan) != 0, count, c.assumptions, certify)) return false;
    c.outputs += count;
    randomCalls_ = c.assumptions;  // calls met while parsing are numbered after the scanned cells
  }
  if (mask_ & kConventionRiskReader) {
    if (!RiskReader(*conventionSource, target).Read(count)) return false;
    c.outputs += count;
  }
  if (mask_ & kConventionXlsimReader) {
    if (!XlsimReader(*conventionSource, target).Read(count)) return false;
    c.outputs += count;
  }
  if (mask_ & kConventionCellTagReader) {
    CellTagReader reader(*conventionSource, target);
    if (!reader.Read(count, c.assumptions, c.correlations, c.decisions)) return false;
    c.outputs += count;
  }
  return true;
}

// Writes the code that parsing name(arguments) would give: one operand instruction per argument,
// then the call and the end opcode. An argument with a node becomes a reference and a precedent of
// target; one without becomes the number node of its value.
bool CellFormulaParser::CompileGeneratedCall(CellNode* target, int32_t id, std::wstring_view name,
                                             const std::vector<GeneratedArgument>& arguments) {
  if (!target) return false;
  // The buffer is sized by a text length, so one is made up with room to spare. Two arguments give
  // a length of 16 and thus 6 * 16 + 8 = 104 bytes, while the code takes 5 * 2 + 5 + 1 = 16.
  auto code = std::make_unique<ByteCodeBuffer>(context_, static_cast<int32_t>(4 * (arguments.size() + 2)));
  for (const GeneratedArgument& a : arguments) {
    CellNode* node = a.node;
    if (node) target->precedents.AddUnique(node);
    else node = ConstantNode(NumberLiteralKey(kKindReal, a.number), kKindReal, a.number);
    if (!node) return false;
    code->EmitOpcode(a.node ? kOpReference : kOpNumber);
    code->EmitOperand(node->id());
  }
  CatalogueRecord record;
  record.id = static_cast<int16_t>(id);
  record.name = std::wstring(name);
  CellNode* call = MakeCallNode(record, static_cast<int32_t>(arguments.size()));
  if (!call) return false;
  target->precedents.AddUnique(call);
  code->EmitOpcode(kOpCall);
  code->EmitOperand(call->id());
  code->EmitOpcode(kOpEnd);
  // The emit calls return nothing, so an overflow shows only in the error count; it is tested
  // before target's formula and code are replaced.
  if (context_->errorCount != 0) return false;
  if (!target->formula) target->formula = std::make_unique<CellFormula>();
  // The generated code is now the cell's formula, so an older text must not stay beside it.
  target->formula->formulaText.clear();
  target->formula->hasText = false;
  if (catalogue_->IsVolatileFunction(id)) target->formula->isVolatile = true;
  target->SetCode(std::move(code));
  return true;
}

// Qualifies a reference with the place of the formula that holds it, since the same text means
// different cells on different sheets. A1 in a formula on sheet 2 becomes s2!A1 in book 0 and
// b1s2!A1 in book 1.
std::wstring CellFormulaParser::ReferenceKey(std::wstring_view text) const {
  const CellRef* cell = current_ ? current_->Cell() : nullptr;
  const int32_t book = cell ? cell->book : 0, sheet = cell ? cell->sheet : 0;
  wchar_t prefix[32];
  if (book == 0) std::swprintf(prefix, 32, L"s%d!", sheet);
  else std::swprintf(prefix, 32, L"b%ds%d!", book, sheet);
  return prefix + std::wstring(text);
}

// Ties the cells a node refers to to the model's variables and marks the node when one of them is
// a variable. ParseNode later carries that mark up to the dependents, so it has to be set before
// they are judged constant.
void CellFormulaParser::BindVariables(CellNode* node) {
  if (!node || !variables_) return;
  TypedValue& v = node->value;
  const CellRange* r = v.cellReference();
  // Sheet 0 marks a node that stands for no real cell, so there is nothing to bind.
  if (!r || r->sheet == 0) return;
  variables_->BindCell(v);
  if (v.kind() != kKindRange) {
    node->dependsOnVariables = node->dependsOnVariables || v.IsVariableReference();
    return;
  }
  // Read only (a blank row shared by blank cells stays shared, and holds no variable).
  const TypedValue& range = v;
  for (int32_t i = range.UnsharedRowFrom(0); i < range.HeldRows(); i = range.UnsharedRowFrom(i + 1))
    for (int32_t j = 0; j < range.HeldColumns(); ++j)
      if (range.HeldElement(i, j).IsVariableReference()) node->hasBoundElements = node->dependsOnVariables = true;
}

// Shared by the two paths that bring a node in from the workbook, ParseReference and GetRangeNode.
void CellFormulaParser::EnterNode(CellNode* node) {
  BindVariables(node);
  nodes_.LinkRangeMembers(node);
}

// A node found under the key is returned unchanged, so the key must determine both kind and value.
// Null means that the node could not be added.
CellNode* CellFormulaParser::ConstantNode(std::wstring_view key, int32_t kind, double real) {
  CellNode* node = nodes_.Find(key);
  if (node) return node;
  node = nodes_.FindOrAdd(key);
  if (node) node->value.SetScalar(kind, real);
  return node;
}

// expression := concat [comparison concat]
int32_t CellFormulaParser::ParseExpression() {
  // Kept for the nonsmooth transform, which needs to know where the left operand's code begins.
  const int32_t leftStart = code_->Position();
  const int32_t left = ParseConcat();
  int32_t cls = left;
  if (IsComparison(Kind())) {
    const int32_t op = Kind();
    Advance();
    const int32_t right = ParseConcat();
    // The token kind is written as the opcode, so the operator tokens must keep the same numbers
    // as their opcodes. Nothing is written when the transform has taken the comparison.
    if (!nonsmooth_ || !nonsmooth_->TakeComparison(*this, op, leftStart)) code_->EmitOpcode(op);
    cls = (left == kClassFailed || right == kClassFailed) ? kClassFailed : kKindBoolean;
  }
  // Only the end of the text closes the program. A comma or closing parenthesis is left as the
  // current token for ParseCall or ParsePrimary, whose construct it belongs to.
  if (Kind() == kTokenEnd) code_->EmitOpcode(kOpEnd);
  else if (Kind() != kTokenComma && Kind() != kTokenClose) {
    Fail(kInterpUnexpectedEnd);
    cls = kClassFailed;
  }
  return cls;
}

// Each operator is written after its right operand, which makes chains left associative: A1&B1&C1
// becomes A1 B1 & C1 &. A failed operand makes the whole result failed, yet parsing goes on to the
// end of the chain.
int32_t CellFormulaParser::ParseConcat() {
  int32_t cls = ParseAdditive();
  while (Kind() == kTokenConcat) {
    Advance();
    const int32_t right = ParseAdditive();
    code_->EmitOpcode(kOpConcat);
    cls = (cls == kClassFailed || right == kClassFailed) ? kClassFailed : kKindString;
  }
  return cls;
}

int32_t CellFormulaParser::ParseAdditive() {
  int32_t cls = ParseMultiplicative();
  while (Kind() == kTokenPlus || Kind() == kTokenMinus) {
    const int32_t op = Kind();
    Advance();
    const int32_t right = ParseMultiplicative();
    // As with comparisons, the token kind serves as the opcode. 1-2+3 is written 1 2 - 3 +.
    code_->EmitOpcode(op);
    cls = (cls == kClassFailed || right == kClassFailed) ? kClassFailed : kKindReal;
  }
  return cls;
}

// Besides writing the operators, this replaces a product by the number 0 when constant folding is
// on and a factor is a cell fixed at zero. With such a cell in A1, A1*B1 and B1*A1 are folded, but
// B1/A1 is not.
int32_t CellFormulaParser::ParseMultiplicative() {
  const int32_t start = code_->Position();
  bool zero = false, factorZero = false;
  int32_t cls = ParsePower(factorZero);
  const bool firstZero = factorZero;
  bool any = false;
  while (Kind() == kTokenMultiply || Kind() == kTokenDivide) {
    const int32_t op = Kind();
    any = true;
    Advance();
    factorZero = false;
    const int32_t leftClass = cls, rightStart = code_->Position();
    const int32_t right = ParsePower(factorZero);
    // A product whose left side is a truth value, such as (A1>0)*B1, is first offered to the
    // transform. The two positions mark where the code of each operand starts; the operator is
    // written only when the offer is declined.
    if (!(op == kTokenMultiply && leftClass == kKindBoolean && nonsmooth_ &&
          nonsmooth_->TakeProduct(*this, start, rightStart)))
      code_->EmitOpcode(op);
    if (op == kTokenMultiply && factorZero) zero = true;
    cls = (cls == kClassFailed || right == kClassFailed) ? kClassFailed : kKindReal;
  }
  if ((flags_ & kParserConstantFolding) && (zero || (any && firstZero)) && cls != kClassFailed) {
    // Going back to start overwrites the code of the whole product. The operands' nodes remain
    // precedents of the formula.
    code_->SetPosition(start);
    CellNode* node = ConstantNode(L"0", kKindInteger, 0);
    if (!node) return kClassFailed;
    code_->EmitOpcode(kOpNumber);
    code_->EmitOperand(node->id());
    return kKindInteger;
  }
  return cls;
}

// Signs are read by ParseSigned, so they bind tighter than the power: -2^2 is written as -2 2 ^
// and means 4. The loop groups to the left, so 2^3^2 is (2^3)^2 = 64.
int32_t CellFormulaParser::ParsePower(bool& zeroFactor) {
  int32_t cls = ParseSigned(zeroFactor);
  while (Kind() == kTokenPower) {
    Advance();
    bool ignored = false;
    const int32_t right = ParseSigned(ignored);
    code_->EmitOpcode(kOpPowerOp);
    // A power of a zero base need not be zero, so it no longer counts as a zero factor.
    zeroFactor = false;
    cls = (cls == kClassFailed || right == kClassFailed) ? kClassFailed : kKindReal;
  }
  return cls;
}

int32_t CellFormulaParser::ParseSigned(bool& zeroFactor) {
  bool negative = false, anyMinus = false;
  while (Kind() == kTokenMinus || Kind() == kTokenPlus) {
    // negative holds the net sign, while anyMinus remembers that a minus was seen at all; --TRUE
    // has no net sign but must still become a number.
    if (Kind() == kTokenMinus) negative = !negative, anyMinus = true;
    Advance();
  }
  const int32_t start = code_->Position();
  int32_t cls = ParsePrimary(zeroFactor);
  if (anyMinus && cls != kClassFailed) {
    // A negated number literal becomes the literal of its negative value.
    ByteCodeBuffer& code = *code_;
    const int32_t end = code.Position();
    int32_t operand = 0;
    code.SetPosition(start);
    // An operand instruction takes exactly 5 bytes, so code of another length is not a lone
    // literal: (5) has a closing-parenthesis byte as well and gets a negate opcode instead.
    // Reading moves the cursor, which is why it is put back to end afterwards.
    const int32_t opcode = end - start == 5 ? code.NextOpcode(operand) : 0;
    code.SetPosition(end);
    CellNode* literal = opcode == kOpNumber ? nodes_.ById(operand) : nullptr;
    if (literal && IsScalarKind(literal->value.kind()) && literal->value.kind() != kKindBoolean) {
      // A number literal takes its sign; negated twice it is itself.
      const double x = negative ? -literal->value.real() : literal->value.real();
      const int32_t kind = literal->value.kind();
      CellNode* negated = nodes_.FindOrAdd(NumberLiteralKey(kind, x));
      if (!negated) return kClassFailed;
      // An empty kind means that the node was just created; an existing one already holds this
      // value.
      if (negated->value.kind() == kKindEmpty) negated->value.SetScalar(kind, x);
      // The new instruction is as long as the one it replaces, so the cursor ends up at end again.
      code.SetPosition(start);
      code.EmitOpcode(kOpNumber);
      code.EmitOperand(negated->id());
    } else {
      // Minus signs that cancel still make a number of what they sign (--TRUE is 1, --"5" is 5).
      code.EmitOpcode(kOpNegate);
      if (!negative) code.EmitOpcode(kOpNegate);
    }
    zeroFactor = false;
    // A signed boolean or string counts as a real from here on; an integer remains one.
    if (cls != kKindInteger) cls = kKindReal;
  }
  // Percent signs apply after the sign, so -5% is the literal -5 followed by one percent opcode.
  while (Kind() == kTokenPercent) {
    code_->EmitOpcode(kOpPercent);
    Advance();
    zeroFactor = false;
    if (cls != kClassFailed) cls = kKindReal;
  }
  return cls;
}

int32_t CellFormulaParser::ParseLiteral(int32_t opcode, std::wstring key, const TypedValue& value) {
  CellNode* node = nodes_.FindOrAdd(key);
  if (!node) {
    Advance();
    return kClassFailed;
  }
  // Literals with the same key share one node, and only the first use fills it. This has to happen
  // before Advance, because value belongs to the lexer's current token.
  if (node->value.kind() == kKindEmpty) node->value.Assign(value);
  code_->EmitOpcode(opcode);
  code_->EmitOperand(node->id());
  Advance();
  // A literal that ends an argument of the offset function, other than its first argument, is made
  // a precedent as well; other literals appear only in the code.
  if (offsetArgument_ && (Kind() == kTokenComma || Kind() == kTokenClose)) current_->precedents.AddUnique(node);
  return node->value.kind();
}

int32_t CellFormulaParser::ParsePrimary(bool& zeroFactor) {
  // Only calls and parentheses nest further, so only they are checked. The limit bounds the
  // recursion of the grammar methods.
  if ((Kind() == kTokenFunction || Kind() == kTokenOpen) && depth_ >= kMaxNestingDepth) {
    Fail(kInterpInvalidExpression);
    return kClassFailed;
  }
  // Lowers the depth again on each of the many returns below.
  struct Nesting {
    int32_t& depth;
    explicit Nesting(int32_t& d) : depth(d) { ++depth; }
    ~Nesting() { --depth; }
  } nesting(depth_);
  const FormulaToken& token = lexer_.token();
  switch (Kind()) {
    case kTokenFunction: return ParseCall();
    case kTokenConstant:
      return ParseLiteral(kOpConstant, ConstantLiteralKey(token.literal.kind(), token.literal.real()), token.literal);
    case kTokenNumber:
      return ParseLiteral(kOpNumber, NumberLiteralKey(token.literal.kind(), token.literal.real()), token.literal);
    case kTokenArray: return ParseLiteral(kOpArray, ArrayLiteralKey(token.literal), token.literal);
    case kTokenString: {
      CellNode* node = nodes_.FindOrAdd(StringLiteralKey(token.lexeme));
      if (!node) {
        Advance();
        return kClassFailed;
      }
      // The text is taken from the lexer's token, so the node is filled before Advance moves on.
      if (node->value.kind() != kKindString) node->value.SetString(token.lexeme);
      code_->EmitOpcode(kOpString);
      code_->EmitOperand(node->id());
      Advance();
      return kKindString;
    }
    case kTokenName: return ParseReference(zeroFactor);
    case kTokenOpen: {
      Advance();
      const int32_t cls = ParseExpression();
      if (Kind() != kTokenClose) {
        Fail(kInterpMissingClose);
        return kClassFailed;
      }
      // The marker keeps (A1) distinct from A1 in the code; ParseSigned and ShapeSumRange both
      // take a parenthesised operand for more than a lone instruction.
      code_->EmitOpcode(kOpCloseParen);
      Advance();
      return cls;
    }
    case kTokenEnd: Fail(kInterpUnexpectedEnd); return kClassFailed;
    case kTokenInvalid: Advance(); return kClassFailed;
    default: Fail(kInterpInvalidExpression); Advance(); return kClassFailed;
  }
}

int32_t CellFormulaParser::ParseReference(bool& zeroFactor) {
  // Copied, because Advance replaces the token while the text is still needed for the key, the
  // reader and the error.
  const std::wstring lexeme = lexer_.token().lexeme;
  const std::wstring key = ReferenceKey(lexeme);
  Advance();
  CellNode* node = nodes_.Find(key);
  if (!node) {
    // An external reference with no reference before it and nothing after it may be the whole
    // formula. No code is written for it; CompileNode checks that it really stood alone.
    if (referenceCount_ == 0 && Kind() == kTokenEnd && reader_ && reader_->IsExternalReference(lexeme)) {
      bareExternal_ = true;
      return kClassBareExternal;
    }
    const CellRef* cell = current_ ? current_->Cell() : nullptr;
    node = reader_ ? reader_->ReadCellNode(cell ? cell->book : 0, cell ? cell->sheet : 0, lexeme) : nullptr;
    if (!node) {
      // An error recorded by the reader is more exact, so the general one is used only when there
      // is none.
      if (context_->errorCount == 0) Fail(kInterpUndefinedIdentifier, lexeme);
      return kClassFailed;
    }
    // Names the reader stepped through to reach this node count towards the depth that
    // TooManyNamesDeep limits.
    if (current_->formula && current_->formula->definedName)
      current_->formula->namesBelow = std::max(current_->formula->namesBelow, reader_->NamesFollowed());
    EnterNode(node);
  }
  const TypedValue& v = node->value;
  // Zero counts as a constant factor only where nothing can change it: no code, no formula waiting
  // to be compiled, no variable bound to the cell and no precedents.
  if ((flags_ & kParserConstantFolding) && (v.kind() == kKindBoolean || v.kind() == kKindInteger || v.kind() == kKindReal) &&
      v.real() == 0 && !node->Code() && !node->HasFormulaText() && !v.binding() && node->precedents.empty())
    zeroFactor = true;
  ++referenceCount_;
  code_->EmitOpcode(kOpReference);
  code_->EmitOperand(node->id());
  current_->precedents.AddUnique(node);
  // An empty cell passes for an integer when ParseCall checks argument types.
  return v.kind() == kKindEmpty ? kKindInteger : v.kind();
}

// All omitted arguments share one node. The current comma or closing parenthesis is not consumed,
// because the loop in ParseCall still has to test it.
int32_t CellFormulaParser::ParseMissingArgument() {
  CellNode* node = nodes_.Find(L"MisArg");
  if (!node) {
    node = nodes_.FindOrAdd(L"MisArg");
    if (!node) return kClassFailed;
    node->value.SetScalar(kKindOmitted, 0);
  }
  code_->EmitOpcode(kOpConstant);
  code_->EmitOperand(node->id());
  return kClassMissing;
}

int32_t CellFormulaParser::ParseCall() {
  // A copy, since the token is replaced as soon as the arguments are read.
  const CatalogueRecord record = lexer_.token().function;
  // The marker has to precede the code of the arguments it applies to, so it is written before
  // they are parsed.
  if (catalogue_->IsSumProductFamily(record.id)) code_->EmitOpcode(kOpArrayArgument);
  Advance();
  if (Kind() != kTokenOpen) {
    Fail(kInterpMissingOpen);
    return kClassFailed;
  }
  Advance();
  ParsedCall call{record.id, 0, record.name, code_->Position(), {}};
  std::vector<int32_t> classes;
  bool failed = false, tooMany = false;
  const bool savedOffset = offsetArgument_;
  // F() has no arguments, whereas F(,) has two omitted ones.
  if (Kind() != kTokenClose) {
    for (;;) {
      // Arguments beyond the limit are still parsed but no longer recorded, so the lists stay
      // bounded; the count error follows after the closing parenthesis.
      if (classes.size() >= static_cast<size_t>(kMaxCallArguments)) tooMany = true;
      // Set anew for each argument and restored after the loop, so that a call nested in an
      // argument does not change how the enclosing call treats its literals.
      offsetArgument_ = record.id == kFunctionOffset && !classes.empty();
      if (!tooMany) call.argumentStarts.push_back(code_->Position());
      const int32_t cls = (Kind() == kTokenComma || Kind() == kTokenClose) ? ParseMissingArgument() : ParseExpression();
      if (!tooMany) classes.push_back(cls);
      failed |= cls == kClassFailed;
      if (Kind() != kTokenComma || context_->errorCount != 0) break;
      Advance();
    }
  }
  offsetArgument_ = savedOffset;
  if (Kind() != kTokenClose) {
    if (context_->errorCount == 0) Fail(kInterpMissingClose);
    return kClassFailed;
  }
  const int32_t count = static_cast<int32_t>(classes.size());
  // A negative argumentCount means that the number is not checked. With 3 arguments of which 1 is
  // optional, 2 and 3 are accepted.
  if (tooMany || (record.argumentCount >= 0 &&
                  (count < record.argumentCount - record.optionalCount || count > record.argumentCount))) {
    Fail(kInterpWrongParameterCount);
  }
  for (int32_t i = 0; i < count && context_->errorCount == 0; ++i) {
    // Classes are compared as numbers: the declared type is the highest class the parameter
    // accepts, so the order of the kinds matters.
    if (classes[static_cast<size_t>(i)] > record.argumentTypes[static_cast<size_t>(i)]) {
      wchar_t detail[600];
      std::swprintf(detail, 600, L"%ls param %d", record.name.c_str(), i + 1);
      Fail(kInterpTypeMismatch, detail);
    }
  }
  if (context_->errorCount != 0) return kClassFailed;
  call.argumentCount = count;
  // Done before the rewriters see the call, so that they find the range already in its final
  // shape.
  if ((record.id == kFunctionSumIf || record.id == kFunctionAverageIf) && count == 3) ShapeSumRange(call);
  // The rewriters, in this order: the nonsmooth transform, the data table's expansion, lookups.
  if (nonsmooth_ && nonsmooth_->TakeCall(*this, call)) {
    // The closing parenthesis is still the current token, and every successful way out of this
    // method has to step over it.
    Advance();
    return failed ? kClassFailed : record.resultType;
  }
  // A data table's TABLE call is expanded (its cells become precedents); the call is then written
  // as it stands unless the expansion wrote code of its own in its place.
  if (record.id == kFunctionTable) {
    const int32_t end = code_->Position();
    if (!lookup_ || !lookup_->ExpandTable(*this, call)) {
      Fail(kInterpTypeMismatch, L"TABLE");
      return kClassFailed;
    }
    if (code_->Position() != end) {
      Advance();
      return failed ? kClassFailed : record.resultType;
    }
  }
  if ((flags_ & kParserLookupRewriting) && lookup_ && lookup_->TakeCall(*this, call)) {
    Advance();
    return failed ? kClassFailed : record.resultType;
  }
  CellNode* node = MakeCallNode(record, count);
  if (!node) return kClassFailed;
  if (!current_->formula) current_->formula = std::make_unique<CellFormula>();
  // These marks keep ParseNode from folding the formula into a constant and make its dependents
  // count as changing too.
  if (record.flags & 0xFF) current_->formula->isVolatile = true;
  if (catalogue_->IsIndirectOrOffset(record.id)) current_->formula->runTimeReferences = true;
  // As a precedent, the call node passes its dependsOnVariables mark, which MakeCallNode sets for
  // random functions, on to this formula.
  if (catalogue_->IsVolatileFunction(record.id)) current_->precedents.AddUnique(node);
  code_->EmitOpcode(kOpCall);
  code_->EmitOperand(node->id());
  Advance();
  return failed ? kClassFailed : record.resultType;
}

// Gives the third argument's range the size of the first, starting at its own top left cell. For
// SUMIF(A1:A10,">5",C1) the tested range spans 9 rows beyond its first, so C1 becomes C1:C10.
// Arguments that are not plain references leave the call as written.
void CellFormulaParser::ShapeSumRange(const ParsedCall& call) {
  // The reference an argument is, when its code is that one reference.
  auto reference = [&](size_t i) -> CellNode* {
    const int32_t to = i + 1 < call.argumentStarts.size() ? call.argumentStarts[i + 1] : code_->Position();
    CellNode* node = nullptr;
    int32_t instructions = 0;
    ForEachInstruction(code_->data() + call.argumentStarts[i], code_->data() + to, [&](int32_t opcode, int32_t operand) {
      ++instructions;
      node = opcode == kOpReference ? nodes_.ById(operand) : nullptr;
    });
    // More than one instruction means that the argument is an expression, even if it ends in a
    // reference.
    return instructions == 1 ? node : nullptr;
  };
  const CellNode* tested = reference(0);
  const CellNode* summed = reference(2);
  const CellRange* t = tested ? tested->value.cellReference() : nullptr;
  const CellRange* s = summed ? summed->value.cellReference() : nullptr;
  if (!t || !s || t->sheet == 0 || s->sheet == 0 || t->firstRow < 1 || s->firstRow < 1) return;
  const int32_t rows = t->lastRow - t->firstRow, columns = t->lastColumn - t->firstColumn;
  if (s->lastRow - s->firstRow == rows && s->lastColumn - s->firstColumn == columns) return;
  constexpr int32_t kLastRow = 1048576, kLastColumn = 16384;
  // A range that would run past the last row or column of the sheet keeps the shape it was written
  // with.
  if (s->firstRow + rows > kLastRow || s->firstColumn + columns > kLastColumn) return;
  CellRange shaped = *s;
  shaped.lastRow = s->firstRow + rows;
  shaped.lastColumn = static_cast<int16_t>(s->firstColumn + columns);
  bool compiled = false;
  CellNode* node = GetCellNode(shaped, current_, compiled);
  if (!node) return;
  const int32_t end = code_->Position();
  // Both references take 5 bytes, so the operand can be overwritten in place; the cursor then
  // returns to the end of the code.
  code_->SetPosition(call.argumentStarts[2]);
  code_->EmitOpcode(kOpReference);
  code_->EmitOperand(node->id());
  code_->SetPosition(end);
}

// Packs function and argument count into the node's value as the sign of the id times (|id| +
// 65536 * count): id 5 with 2 arguments gives 131077, id -5 gives -131077.
CellNode* CellFormulaParser::MakeCallNode(const CatalogueRecord& record, int32_t argumentCount) {
  const double code =
      (record.id < 0 ? -1.0 : 1.0) * (std::abs(static_cast<int32_t>(record.id)) + 65536.0 * argumentCount);
  CellNode* node = nullptr;
  if (catalogue_->IsRandomFunction(record.id)) {
    // Each random call gets a node and a number of its own, so that two calls of one function are
    // not merged. The first use takes the plain name as its key, later ones add the call's number.
    const int32_t instance = ++randomCalls_;
    node = nodes_.Find(record.name) ? nodes_.FindOrAdd(record.name + std::to_wstring(instance), record.name)
                                    : nodes_.FindOrAdd(record.name);
    if (!node) return nullptr;
    node->callSite = instance;
    node->dependsOnVariables = true;
  } else {
    // Other calls share a node when function and argument count agree. If SUM was first met with 2
    // arguments, a call with 3 goes under the key SUM3.
    CellNode* plain = nodes_.Find(record.name);
    if (!plain || plain->value.real() == code) node = nodes_.FindOrAdd(record.name);
    else node = nodes_.FindOrAdd(record.name + std::to_wstring(argumentCount), record.name);
    if (!node) return nullptr;
  }
  node->value.SetReal(code);
  return node;
}

// Does nothing for a node without formula text or with code. Otherwise the text is used up, so a
// formula is compiled once even when it fails.
bool CellFormulaParser::CompileNode(CellNode* node) {
  if (!node->HasFormulaText() || node->Code()) return true;
  // Set before the first token is read, because reference keys and errors take their sheet and
  // cell from here.
  current_ = node;
  context_->currentCell = node->Cell();
  CellFormula& formula = *node->formula;
  const std::wstring text = std::move(formula.formulaText);
  // A moved-from string has no guaranteed content, so it is emptied explicitly.
  formula.formulaText.clear();
  formula.hasText = false;
  if (!lexer_.SetText(text)) return false;
  code_ = std::make_unique<ByteCodeBuffer>(context_, static_cast<int32_t>(text.size()));
  // A defined name's definition is computed as a function's array argument is: element by element.
  if (formula.definedName) code_->EmitOpcode(kOpArrayArgument);
  Advance();
  if (Kind() == kTokenEqual) Advance();
  referenceCount_ = 0;
  bareExternal_ = false;
  const int32_t cls = ParseExpression();
  // At the top level no call or parenthesis is open, so a comma or closing parenthesis is left
  // over, as in A1).
  if (Kind() == kTokenComma || Kind() == kTokenClose) Fail(kInterpUnexpectedEnd);
  // An external reference that was flagged as bare but comes back under another class was the tail
  // of a larger formula, such as 1 + reference, and that is an error.
  if (cls == kClassFailed || (bareExternal_ && cls != kClassBareExternal)) Fail(kInterpTypeMismatch);
  if (node->Cell()) SetFirstErrorCell(context_, node->Cell());
  // The node is left with neither text nor code, so the walk does not try to compile it again.
  if (cls == kClassBareExternal) code_.reset();
  else node->SetCode(std::move(code_));
  return true;
}

// A defined name is as many names deep as the longest chain of names it reads, itself included.
// Every name it reads was compiled before it, so their depths are known.
bool CellFormulaParser::TooManyNamesDeep(CellNode& name) const {
  // Updated through the reference, so names that read this one can build on the result. A name
  // reading only cells has 0 below it and is 1 deep; a name reading that one has 1 below and is 2
  // deep.
  int32_t& below = name.formula->namesBelow;
  for (const CellNode* p : name.precedents)
    if (p->formula && p->formula->definedName) below = std::max(below, 1 + p->formula->namesBelow);
  return 1 + below > kMaxNameDepth;
}

// Depth first over the precedents with a stack of its own, so that a chain of any length of
// dependent cells is compiled without deep recursion.
bool CellFormulaParser::ParseNode(CellNode* node, NodeSet* order, bool strict) {
  if (!node || context_->errorCount != 0) return false;
  // The host is asked once per call of this method, not for each cell on the way.
  if (BuildInterrupted(buildHost)) {
    RecordError(context_, kInterpInterrupt, {}, node->Cell());
    return false;
  }
  // next is the index of the precedent to look at when the frame comes to the top again.
  struct Frame {
    CellNode* node;
    size_t next;
  };
  std::vector<Frame> stack;
  auto enter = [&](CellNode* n) {
    n->onParseStack = true;
    stack.push_back({n, 0});
    // Compiling comes with the push because it is what fills the precedents. A failure without a
    // recorded error gets one here, or the walk would go on.
    if (!CompileNode(n) && context_->errorCount == 0) RecordError(context_, kInterpExpressionTooLong, {}, n->Cell());
  };
  auto needsParse = [](const CellNode* p) {
    // Compiled nodes with precedents are walked too until visited, because they also belong in the
    // order.
    return (p->HasFormulaText() && !p->Code()) || (!p->precedents.empty() && !p->visited);
  };
  enter(node);
  while (!stack.empty()) {
    // Refers into the vector, so it must not be used after enter, which may reallocate the stack.
    Frame& frame = stack.back();
    CellNode* n = frame.node;
    // Once an error is recorded no precedent is looked at any more, but the frames are still
    // popped, which clears their onParseStack marks.
    if (context_->errorCount == 0 && frame.next < n->precedents.size()) {
      CellNode* p = n->precedents[frame.next];
      // A precedent still on the stack closes a cycle: with A1 reading B1 and B1 reading A1, the
      // walk meets A1 again below itself. It is tolerated only if the caller is not strict and the
      // workbook allows iteration; the walk then passes over it.
      if (p->onParseStack) {
        if (currentFunction_) currentFunction_->circular = true;
        const bool iterates = reader_ && reader_->AllowsIteration();
        if (strict || !iterates) {
          RecordError(context_, kInterpCircularReference, {}, p->Cell());
          continue;
        }
        RecordDiagnostic(context_, kDiagCircular, {}, p->Cell());
      } else if (needsParse(p)) {
        enter(p);  // this precedent is looked at again once it is done
        continue;
      }
      // Reached only when the precedent is finished or closes a tolerated cycle, so in the normal
      // case its mark is final.
      if (p->dependsOnVariables || (p->formula && (p->formula->isVolatile || p->formula->runTimeReferences)))
        n->dependsOnVariables = true;
      ++frame.next;
      continue;
    }
    stack.pop_back();
    n->onParseStack = false;
    n->visited = true;
    if (context_->errorCount != 0) continue;
    if (n->formula && n->formula->definedName && TooManyNamesDeep(*n)) {
      // The spreadsheet gives #REF! for it wherever it is used, as the reader does for a chain of
      // names over cells: a constant.
      n->precedents.Clear();
      n->formula.reset();
      n->dependsOnVariables = false;
      n->value.SetError(kSheetErrorRef);
      // The root stays in the order even as a constant, since it is the node the caller asked for.
      if (n != root_) continue;
    }
    // A defined name keeps its code: its value is the interpreter's own array, not what a plain
    // evaluation of the name in the spreadsheet gives.
    const bool keep = n->formula && (n->formula->isVolatile || n->formula->runTimeReferences || n->formula->definedName);
    const std::wstring& key = n->key();
    // Keys made for sheet 0, such as s0!rhs3, belong to formulas that are not in a cell. No value
    // was read for them, so their code must stay.
    const bool generated = key.size() > 1 && key[1] == L'0';
    // A formula that depends on nothing changeable keeps its present value as a constant and loses
    // its code. Dependents still refer to the node, but it is left out of the order unless it is
    // the root.
    if ((flags_ & kParserConstantFolding) && !n->dependsOnVariables && !generated && !keep) {
      n->precedents.Clear();
      n->formula.reset();
      if (n != root_) continue;
    }
    // Appended after its precedents, so the order can be evaluated from front to back, apart from
    // tolerated cycles.
    if (order) order->Append(n);
  }
  return context_->errorCount == 0;
}

CellNode* CellFormulaParser::GetRangeNode(const CellRange& range) {
  if (!reader_) return nullptr;
  wchar_t prefix[32];
  if (range.book == 0) std::swprintf(prefix, 32, L"s%d!", range.sheet);
  else std::swprintf(prefix, 32, L"b%ds%d!", range.book, range.sheet);
  // Uses the same prefixes as ReferenceKey, so that a range already met in a formula can be found
  // again.
  const std::wstring key = prefix + reader_->FormatRangeText(range);
  if (CellNode* node = nodes_.Find(key)) return node;
  CellNode* node = reader_->ReadRangeNode(range);
  if (!node) {
    // A range has no single cell to blame, so errors name its first one.
    const CellRef first{range.book, range.sheet, range.firstRow, range.firstColumn};
    if (context_->errorCount == 0) RecordError(context_, kInterpRangeFailure, {}, &first);
    SetFirstErrorCell(context_, &first);
    return nullptr;
  }
  EnterNode(node);
  return node;
}

CellNode* CellFormulaParser::GetCellNode(const CellRange& range, CellNode* dependent, bool& alreadyCompiled) {
  wchar_t prefix[32];
  std::swprintf(prefix, 32, range.book == 0 ? L"s%d!" : L"b%ds%d!", range.book == 0 ? range.sheet : range.book,
                range.sheet);
  // Has to be looked up before GetRangeNode, which would add the missing node.
  const bool existed = reader_ && nodes_.Find(prefix + reader_->FormatRangeText(range)) != nullptr;
  CellNode* node = GetRangeNode(range);
  // A node that was there before counts as compiled if it has code or is a plain value; one read
  // just now does not, whatever it holds.
  alreadyCompiled = existed && node && (node->Code() || !node->formula);
  if (node && dependent) dependent->precedents.AddUnique(node);
  return node;
}

// Wraps a right side given as text in a node with a formula, so that ParseNode can treat it like a
// cell. The key holds the function's index; a second request for the same index returns the first
// node with its earlier text.
CellNode* CellFormulaParser::GetRhsTextNode(int32_t index, std::wstring_view text) {
  const std::wstring key = L"s0!rhs" + std::to_wstring(index);
  CellNode* node = nodes_.Find(key);
  if (node) return node;
  node = nodes_.FindOrAdd(key);
  if (!node) return nullptr;
  node->SetCellReference(CellRange{});
  node->SetFormulaText(text);
  return node;
}

bool CellFormulaParser::ParseAll() {
  if (!reader_ || !functions_ || !variables_) return false;
  const bool strict = (flags_ & kParserTolerateCircular) == 0;
  for (size_t i = 0; i < functions_->functions.size(); ++i) {
    ProblemFunction& f = functions_->functions[i];
    currentFunction_ = &f;
    context_->currentFunction = static_cast<int32_t>(i);
    ResetFirstError(context_);
    ShowBuildProgress(buildHost, kBuildParsing, static_cast<int32_t>(i));
    if (f.cell.sheet > 0 && f.cell.firstRow > 0 && f.cell.firstColumn > 0) {
      // root_ is set before the walk, because ParseNode compares against it when it drops
      // constants.
      root_ = f.leftRoot = GetRangeNode(f.cell);
      if (!root_) return false;
      f.leftOrder.Clear();
      if (!ParseNode(root_, &f.leftOrder, strict)) return false;
      f.leftOrder.ClearVisited();
    }
    CellNode* right = nullptr;
    // A range takes precedence over a text; a function with neither has only its left side parsed.
    if (f.rightRange.sheet > 0) right = GetRangeNode(f.rightRange);
    else if (!f.rightText.empty()) right = GetRhsTextNode(static_cast<int32_t>(i), f.rightText);
    else continue;
    if (!right) return false;
    root_ = f.rightRoot = right;
    f.rightOrder.Clear();
    if (!ParseNode(right, &f.rightOrder, strict)) return false;
    f.rightOrder.ClearVisited();
  }
  currentFunction_ = nullptr;
  root_ = nullptr;
  // The indexes are built only now, because parsing and rewriting can add nodes until the last
  // function is done.
  nodes_.BuildIndex();
  nodes_.ClearVisited();
  if (nonsmooth_ && !nonsmooth_->Finish(*functions_, *variables_)) return false;
  if (!catalogue_->BuildIndex() || !variables_->BuildIndex()) return false;
  // Derivatives run over the decision variables; uncertain cells stay constants of a trial.
  variables_->SetDerivativeScope(true, false, false);
  return nodes_.CheckVariableFormulas() && context_->errorCount == 0;
}

// Compiles a cell that is first reached during evaluation, without recording an order. current_ is
// put back for a formula that may be under way, and the indexes are rebuilt since new nodes may
// have been added. The outcome is read from the error count, not from ParseNode's answer.
bool CellFormulaParser::ParseCellAtRunTime(CellNode* node, bool strict) {
  CellNode* saved = current_;
  ParseNode(node, nullptr, strict);
  current_ = saved;
  nodes_.BuildIndex();
  nodes_.ClearVisited();
  return context_->errorCount == 0 && catalogue_->BuildIndex();
}

}  // namespace interp
