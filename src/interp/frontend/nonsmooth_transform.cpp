/*
 * Replaces nonsmooth constructs (IF, NOT, AND, OR, MAX, MIN, ABS, inequality comparisons and
 * products with a Boolean factor) by added variables and constraint rows while a formula is
 * compiled. The Take methods copy the operands' postfix code out of the parser's buffer, build
 * rows from it and put a reference to the result variable in its place, so an enclosing construct
 * sees an ordinary operand. Rows wait in pending_ until Finish appends them to the function table;
 * SizeBigM then bounds the added continuous variables and computes each M. Initialize must come
 * first, and Finish before SizeBigM.
 */
#include "interp/frontend/nonsmooth_transform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_set>

#include "interp/frontend/cell_formula_parser.h"
#include "interp/frontend/formula_evaluator.h"
#include "interp/values/error_codes.h"
#include "interp/values/interpreter_context.h"

namespace interp {

namespace {

constexpr int32_t kIdAbs = 1, kIdAnd = 701, kIdIf = 703, kIdNot = 704, kIdOr = 705, kIdMax = 939, kIdMin = 942;
// The same magnitude as the default bounds of VariableRecord, so an added variable that cannot be
// sized looks like one without bounds.
constexpr double kInfiniteBound = 1e30;
// The largest value a big-M term is sized for (its M stays below the evaluator's cap of 1e10).
constexpr double kLargestSizedTerm = 4e9;

void ForEachInstruction(const std::vector<uint8_t>& bytes, auto&& visit) {
  interp::ForEachInstruction(bytes.data(), bytes.data() + bytes.size(), visit);
}

// A parameter cell carries a ValueBinding too, so the kind is checked before the cast. A null
// node, an unbound value or another kind of binding gives null.
const VariableRecord* VariableOf(const CellNode* node) {
  const ValueBinding* b = node ? node->value.binding() : nullptr;
  return b && b->bindingKind == kBindingVariable ? static_cast<const VariableRecord*>(b) : nullptr;
}

}  // namespace

// One opcode byte and the node id in four bytes, lowest first: id 258 becomes 2, 1, 0, 0. AddRow
// copies these bytes unchanged next to code sliced from the parser, so the layout has to match the
// parser's.
void BigMTransform::Code::Node(int32_t opcode, const CellNode* node) {
  Op(opcode);
  const uint32_t u = static_cast<uint32_t>(node->id());
  for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<uint8_t>(u >> (8 * k)));
}

// Numbering goes on from the variables already in the table, so the model's own must be there by
// now. With 3 of them, the first added variable gets the key s0!var4 and the name s0_var3.
bool BigMTransform::Initialize(FunctionTable& functions, VariableTable& variables) {
  functions_ = &functions;
  variables_ = &variables;
  variableCounter_ = variables.count();
  return true;
}

// The constants every block uses, found or made on first use.
bool BigMTransform::Ready(CellFormulaParser& parser) {
  // A formula compiled after the model is finished (a cell reached at run time) is left as
  // written: rows added then would never reach the function table.
  if (finished_) return false;
  if (!epsilon_) {
    epsilon_ = parser.nodes().FindOrAdd(L"epsD");
    if (!epsilon_) return false;
    epsilon_->value.SetReal(kEpsilon);
  }
  if (!one_) {
    one_ = parser.nodes().FindOrAdd(NumberLiteralKey(kKindInteger, 1));
    if (!one_) return false;
    // The node for the literal 1 may already exist because a formula uses it; the value is written
    // only while the node is still empty.
    if (one_->value.kind() == kKindEmpty) one_->value.SetScalar(kKindInteger, 1);
  }
  return true;
}

// NewVariable and AddRow copy the last record as their origin, so a record must exist before
// either runs. It is pushed before the operands are checked, so a declined construct leaves one as
// well. A formula without a cell keeps zeros for book, sheet, row and column.
void BigMTransform::StartRecord(CellFormulaParser& parser, int32_t construct) {
  TransformOrigin origin;
  origin.construct = construct;
  if (const CellRef* cell = parser.currentNode() ? parser.currentNode()->Cell() : nullptr) {
    origin.book = cell->book;
    origin.sheet = cell->sheet;
    origin.row = cell->row;
    origin.column = cell->column;
  }
  records_.push_back(origin);
}

// The bytes in [from, to) are copied, so they stay usable after Replace rewinds the parser's
// buffer. A negative start or an empty span gives empty code.
BigMTransform::Code BigMTransform::Slice(CellFormulaParser& parser, int32_t from, int32_t to) const {
  Code code;
  const uint8_t* data = parser.code()->data();
  if (from >= 0 && to > from) code.bytes.assign(data + from, data + to);
  return code;
}

// The node of code that is one reference (in parentheses or not) to a precedent of the
// formula being compiled; else null.
CellNode* BigMTransform::SingleNode(CellFormulaParser& parser, const Code& code) const {
  int32_t count = 0, opcode = 0, operand = 0;
  ForEachInstruction(code.bytes, [&](int32_t op, int32_t value) {
    // A parenthesis that closes over the only instruction so far is not counted, so (A1) and
    // ((A1)) still pass as one reference, while A1+1 counts three instructions and fails.
    if (op == kOpCloseParen && count == 1) return;
    ++count;
    opcode = op;
    operand = value;
  });
  if (count != 1 || opcode != kOpReference) return nullptr;
  CellNode* node = parser.nodes().ById(operand);
  CellNode* current = parser.currentNode();
  return node && current && current->precedents.Contains(node) ? node : nullptr;
}

// Added binaries qualify too, since NewVariable binds them and Replace makes them precedents. This
// lets nesting work from the inside out: in IF(A1>5,B1,C1) with A1 a variable, the comparison has
// become a binary by the time IF looks at its condition.
bool BigMTransform::IsBinaryOperand(CellFormulaParser& parser, const Code& code) const {
  const VariableRecord* v = VariableOf(SingleNode(parser, code));
  return v && v->type == kVariableBinary;
}

// Whether the code names a decision variable, or a cell with a formula, among the precedents.
bool BigMTransform::IsVariableOperand(CellFormulaParser& parser, const Code& code) const {
  CellNode* current = parser.currentNode();
  bool found = false;
  ForEachInstruction(code.bytes, [&](int32_t opcode, int32_t operand) {
    if (found || !HasOperand(opcode)) return;
    const CellNode* node = parser.nodes().ById(operand);
    if (!node || !current || !current->precedents.Contains(node)) return;
    // Leans towards true: any binding counts, not only a variable's, and a formula counts without
    // a check that it depends on a variable.
    found = node->value.binding() || node->hasBoundElements || node->formula;
    // A range whose cells are formulas (of the variables, or of cells that are) counts as well.
    if (!found && node->value.kind() == kKindRange)
      for (const CellNode* cell : node->precedents)
        if (cell && (cell->formula || cell->value.binding())) found = true;
  });
  return found;
}

CellNode* BigMTransform::NewVariable(CellFormulaParser& parser, int32_t type) {
  const int32_t n = variableCounter_ + 1;
  wchar_t key[40], name[40];
  std::swprintf(key, 40, L"s0!var%d", n);
  std::swprintf(name, 40, L"s0_var%d", n - 1);
  // A key already in use gives null instead of sharing its node. The counter moves only once the
  // node exists, so a failure uses up no number.
  if (parser.nodes().Find(key)) return nullptr;
  CellNode* node = parser.nodes().FindOrAdd(key, name);
  if (!node) return nullptr;
  ++variableCounter_;
  const bool binary = type == kVariableBinary;
  VariableRecord& record = variables_->AddGenerated(type, records_.back(), binary ? 0 : -kInfiniteBound,
                                                    binary ? 1 : kInfiniteBound);
  node->value.SetScalar(binary ? kKindBoolean : kKindReal, 0);
  // The table holds its records through unique_ptr, so this pointer and the one kept in added_
  // stay valid while more variables are appended.
  node->value.SetBinding(&record);
  node->dependsOnVariables = true;
  // Only continuous variables are listed for sizing; a binary keeps its bounds [0, 1].
  if (!binary) added_.push_back(Added{&record, node, {}});
  return node;
}

// Each call makes a new constant node, so SizeBigM can zero and size one row's M without touching
// another row. Until then the node holds kUnsizedBigM.
CellNode* BigMTransform::NewBigM(CellFormulaParser& parser) {
  wchar_t key[40];
  std::swprintf(key, 40, L"bigM%d", ++bigMCounter_);
  CellNode* node = parser.nodes().FindOrAdd(key);
  if (node) node->value.SetReal(kUnsizedBigM);
  return node;
}

// A row states "g relation 0": its right-hand constant keeps the default 0, so callers bring every
// term to the left. `defines` names the added variable whose range can be read from the row; with
// that variable and the row's M at 0, g must reduce to a value the variable can take.
bool BigMTransform::AddRow(CellFormulaParser& parser, const Code& g, int32_t relation, CellNode* bigM,
                           CellNode* defines) {
  const int32_t n = rowCounter_ + 1;
  wchar_t key[40], name[40];
  std::swprintf(key, 40, L"s0!con%d", n);
  std::swprintf(name, 40, L"s0_con%d", n);
  if (parser.nodes().Find(key)) return false;
  CellNode* node = parser.nodes().FindOrAdd(key, name);
  if (!node) return false;
  ++rowCounter_;
  // Room for the instructions and the end opcode (the buffer sizes itself from a text length).
  auto code = std::make_unique<ByteCodeBuffer>(context_, static_cast<int32_t>(g.bytes.size() / 6 + 2));
  if (!code->Reserve(static_cast<int32_t>(g.bytes.size()) + 1)) return false;
  for (uint8_t byte : g.bytes) code->EmitOpcode(static_cast<int8_t>(byte));
  code->EmitOpcode(kOpEnd);
  node->SetCode(std::move(code));
  CellNode* current = parser.currentNode();
  ForEachInstruction(g.bytes, [&](int32_t opcode, int32_t id) {
    if (!HasOperand(opcode)) return;
    CellNode* p = parser.nodes().ById(id);
    // A kOpReference operand is taken without asking the formula, because a new variable or a
    // single cell of a range need not be among its precedents yet. Operands of other opcodes, such
    // as the M and epsilon constants, are added only when the formula already holds them.
    if (p && (opcode == kOpReference || (current && current->precedents.Contains(p)))) node->precedents.AddUnique(p);
  });
  node->dependsOnVariables = true;
  ProblemFunction f;
  f.kind = relation;
  f.leftRoot = node;
  f.generated = true;
  f.origin = records_.back();
  f.hasBigM = bigM != nullptr;
  f.bigM = bigM ? kUnsizedBigM : 0;
  f.bigMNode = bigM;
  pending_.push_back(std::move(f));
  // The index into pending_ remains usable after Finish, which appends the rows in the same order
  // starting at firstAddedRow_.
  if (defines)
    for (Added& a : added_)
      if (a.node == defines) a.rows.push_back(pending_.size() - 1);
  return true;
}

// x - (1-b)M - s <= 0 and x + (1-b)M - s >= 0.
bool BigMTransform::EqualIfOn(CellFormulaParser& p, const Code& x, CellNode* s, CellNode* b) {
  // With b = 1 the M terms vanish and the two rows together force s = x; with b = 0 they ask only
  // that x and s differ by at most M. Just the first row is given as defining s, since at M = 0
  // and s = 0 both reduce to the same x.
  for (int part = 0; part < 2; ++part) {
    CellNode* m = NewBigM(p);
    if (!m) return false;
    Code g = x;
    g.Node(kOpNumber, one_);
    g.Node(kOpReference, b);
    g.Op(kOpSubtractOp);
    g.Op(kOpCloseParen);
    g.Node(kOpNumber, m);
    g.Op(kOpMultiply);
    g.Op(part == 0 ? kOpSubtractOp : kOpAdd);
    g.Node(kOpReference, s);
    g.Op(kOpSubtractOp);
    if (!AddRow(p, g, part == 0 ? kFunctionLessEqual : kFunctionGreaterEqual, m, part == 0 ? s : nullptr))
      return false;
  }
  return true;
}

// x - bM - s <= 0 and x + bM - s >= 0; x may be negated code, or absent (s = 0 when b = 0).
bool BigMTransform::EqualIfOff(CellFormulaParser& p, const Code* x, CellNode* s, CellNode* b) {
  // Without x the rows leave s = 0 when b = 0 and |s| <= M when b = 1. The defining row then
  // evaluates to 0 during sizing, which puts 0 into the range of s.
  for (int part = 0; part < 2; ++part) {
    CellNode* m = NewBigM(p);
    if (!m) return false;
    Code g;
    if (x) g = *x;
    g.Node(kOpReference, b);
    g.Node(kOpNumber, m);
    g.Op(kOpMultiply);
    // In postfix order bM is on top of x and can be subtracted from it; without x there is nothing
    // below it, so the term is negated instead. The second row needs no operator in that case.
    if (part == 0) g.Op(x ? kOpSubtractOp : kOpNegate);
    else if (x) g.Op(kOpAdd);
    g.Node(kOpReference, s);
    g.Op(kOpSubtractOp);
    if (!AddRow(p, g, part == 0 ? kFunctionLessEqual : kFunctionGreaterEqual, m, part == 0 ? s : nullptr))
      return false;
  }
  return true;
}

// d + e - qM <= 0 and d + (1-q)M >= 0: q = 1 exactly when d >= 0, q = 0 when d <= -e.
bool BigMTransform::Indicator(CellFormulaParser& p, const Code& d, CellNode* q) {
  // A d strictly between -e and 0 fits neither value of q. Each row gets its own M because the
  // ranges differ: for d in [-5, 15] the first is sized from [-5 + e, 15 + e], the second from
  // [-5, 15].
  CellNode* m = NewBigM(p);
  if (!m) return false;
  Code upper = d;
  upper.Node(kOpNumber, epsilon_);
  upper.Op(kOpAdd);
  upper.Node(kOpReference, q);
  upper.Node(kOpNumber, m);
  upper.Op(kOpMultiply);
  upper.Op(kOpSubtractOp);
  if (!AddRow(p, upper, kFunctionLessEqual, m, nullptr)) return false;
  m = NewBigM(p);
  if (!m) return false;
  Code lower = d;
  lower.Node(kOpNumber, one_);
  lower.Node(kOpReference, q);
  lower.Op(kOpSubtractOp);
  lower.Op(kOpCloseParen);
  lower.Node(kOpNumber, m);
  lower.Op(kOpMultiply);
  lower.Op(kOpAdd);
  return AddRow(p, lower, kFunctionGreaterEqual, m, nullptr);
}

// v = max (or min) of two operands: v above both, and equal to the one q selects.
bool BigMTransform::MaxPair(CellFormulaParser& p, const Code& running, const Code& other, bool max, CellNode*& v) {
  // q = 1 selects running and q = 0 selects other. For the maximum of 3 and 7 the first two rows
  // give v >= 7; q = 1 would also ask v <= 3, so q must be 0, which asks v <= 7 and leaves v = 7.
  v = NewVariable(p, kVariableContinuous);
  CellNode* q = v ? NewVariable(p, kVariableBinary) : nullptr;
  if (!q) return false;
  const int32_t above = max ? kFunctionLessEqual : kFunctionGreaterEqual;
  const int32_t select = max ? kFunctionGreaterEqual : kFunctionLessEqual;
  for (const Code* x : {&running, &other}) {
    Code g = *x;
    g.Node(kOpReference, v);
    g.Op(kOpSubtractOp);
    // Both of these rows define v, so its range becomes the hull of the two operands' ranges. They
    // hold for either q and need no M.
    if (!AddRow(p, g, above, nullptr, v)) return false;
  }
  for (int which = 0; which < 2; ++which) {
    CellNode* m = NewBigM(p);
    if (!m) return false;
    Code g = which == 0 ? running : other;
    if (which == 0) {
      g.Node(kOpNumber, one_);
      g.Node(kOpReference, q);
      g.Op(kOpSubtractOp);
      g.Op(kOpCloseParen);
    } else {
      g.Node(kOpReference, q);
    }
    g.Node(kOpNumber, m);
    g.Op(kOpMultiply);
    g.Op(max ? kOpAdd : kOpSubtractOp);
    g.Node(kOpReference, v);
    g.Op(kOpSubtractOp);
    if (!AddRow(p, g, select, m, nullptr)) return false;
  }
  return true;
}

// Rewinds to start and emits the reference over the construct's code, so operands must have been
// sliced before this. The node has to become a precedent: SingleNode and IsVariableOperand ignore
// nodes that are not, and an enclosing construct would not recognise it.
void BigMTransform::Replace(CellFormulaParser& parser, int32_t start, CellNode* node) {
  ByteCodeBuffer& code = *parser.code();
  code.SetPosition(start);
  code.EmitOpcode(kOpReference);
  code.EmitOperand(node->id());
  parser.currentNode()->precedents.AddUnique(node);
}

// Expects both operands to be emitted and the comparison opcode not yet, because the slice up to
// the current position is used as "left right" and a subtraction is appended to it.
bool BigMTransform::TakeComparison(CellFormulaParser& parser, int32_t opcode, int32_t leftStart) {
  if (opcode < kOpLess || opcode > kOpGreaterEqual) return false;
  const bool less = opcode == kOpLess || opcode == kOpLessEqual;
  StartRecord(parser, less ? 9 : 8);
  const Code operands = Slice(parser, leftStart, parser.code()->Position());
  if (!IsVariableOperand(parser, operands) || !Ready(parser)) return false;
  // d >= 0 exactly when the comparison holds: left - right, turned round for < and <=; a strict
  // comparison is false at equality, so d is moved down by the tolerance.
  Code d = operands;
  d.Op(kOpSubtractOp);
  if (less) d.Op(kOpNegate);
  // For A1 > 5, d is A1 - 5 - e. At A1 = 5 that is -e, so Indicator yields q = 0; at A1 = 5 + e it
  // is 0 and q = 1.
  if (opcode == kOpLess || opcode == kOpGreater) {
    d.Node(kOpNumber, epsilon_);
    d.Op(kOpSubtractOp);
  }
  CellNode* q = NewVariable(parser, kVariableBinary);
  if (!q || !Indicator(parser, d, q)) return false;
  Replace(parser, leftStart, q);
  return true;
}

// The left factor must be a reference to a binary variable r; s then equals the right factor when
// r = 1 and 0 when r = 0. A right factor in [2, 10] gives s the range [0, 10], the hull of both
// cases.
bool BigMTransform::TakeProduct(CellFormulaParser& parser, int32_t leftStart, int32_t rightStart) {
  StartRecord(parser, 10);
  const Code left = Slice(parser, leftStart, rightStart);
  const Code right = Slice(parser, rightStart, parser.code()->Position());
  if (!IsBinaryOperand(parser, left) || !IsVariableOperand(parser, right) || !Ready(parser)) return false;
  CellNode* r = SingleNode(parser, left);
  CellNode* s = NewVariable(parser, kVariableContinuous);
  if (!s || !EqualIfOn(parser, right, s, r) || !EqualIfOff(parser, nullptr, s, r)) return false;
  Replace(parser, leftStart, s);
  return true;
}

// Operands are folded in pairs: MAX(a,b,c) becomes v1 = max(a,b), then v2 = max(v1,c). Each pair
// costs two variables and four rows, so three operands take four variables and eight rows.
bool BigMTransform::RewriteMaxMin(CellFormulaParser& parser, const ParsedCall& call, bool max) {
  const int32_t end = parser.code()->Position();
  std::vector<Code> arguments;
  for (size_t i = 0; i < call.argumentStarts.size(); ++i) {
    const int32_t to = i + 1 < call.argumentStarts.size() ? call.argumentStarts[i + 1] : end;
    arguments.push_back(Slice(parser, call.argumentStarts[i], to));
  }
  bool variable = false;
  for (const Code& a : arguments) variable = variable || IsVariableOperand(parser, a);
  if (arguments.empty() || !variable || !Ready(parser)) return false;
  Code running;
  CellNode* runningNode = nullptr;
  bool started = false;
  // The first operand only starts the fold and adds no row. After each pair the running code
  // shrinks to a reference to v, so row code does not grow with the number of operands.
  auto combine = [&](const Code& next, CellNode* nextNode) {
    if (!started) {
      running = next;
      runningNode = nextNode;
      started = true;
      return true;
    }
    CellNode* v = nullptr;
    if (!MaxPair(parser, running, next, max, v)) return false;
    running = Code{};
    running.Node(kOpReference, v);
    runningNode = v;
    return true;
  };
  for (const Code& a : arguments) {
    CellNode* single = SingleNode(parser, a);
    const CellRange* r = single ? single->value.cellReference() : nullptr;
    if (!single || single->value.kind() != kKindRange || !r) {
      if (!combine(a, single)) return false;
      continue;
    }
    // A range: its cells row by row. Cells that hold no number and no formula are skipped, as
    // MAX and MIN skip empty cells, texts and logical values in a range; so are a whole column's
    // rows past the cells it holds, all blank.
    const int32_t lastRow = r->firstRow + single->value.HeldRows() - 1;
    const int32_t lastColumn = r->firstColumn + single->value.HeldColumns() - 1;
    for (int32_t row = r->firstRow; row <= lastRow; ++row)
      for (int32_t column = r->firstColumn; column <= lastColumn; ++column) {
        const CellRange at{r->book, r->sheet, row, static_cast<int16_t>(column), row, static_cast<int16_t>(column)};
        bool compiled = false;
        CellNode* cell = parser.GetCellNode(at, parser.currentNode(), compiled);
        if (!cell) return false;
        const int32_t kind = cell->value.kind();
        if (!cell->value.binding() && !cell->formula && kind != kKindInteger && kind != kKindReal) continue;
        Code c;
        c.Node(kOpReference, cell);
        if (!combine(c, cell)) return false;
      }
  }
  // Every operand was a range whose cells were all skipped, so there is nothing to fold and the
  // call stays as written.
  if (!started) return false;
  if (runningNode) {
    Replace(parser, call.codeStart, runningNode);
    return true;
  }
  // One argument that is no range: the call is its argument's code alone.
  return true;
}

// Takes the call only if every operand is a binary variable, which is settled before any variable
// or row is added. Operands are folded in pairs without an M, so three of them take two variables
// and six rows.
bool BigMTransform::RewriteLogic(CellFormulaParser& parser, const ParsedCall& call, bool isAnd) {
  if (call.argumentCount < 2) return false;
  const int32_t end = parser.code()->Position();
  std::vector<CellNode*> operands;
  for (size_t i = 0; i < call.argumentStarts.size(); ++i) {
    const int32_t to = i + 1 < call.argumentStarts.size() ? call.argumentStarts[i + 1] : end;
    const Code a = Slice(parser, call.argumentStarts[i], to);
    if (!IsBinaryOperand(parser, a)) return false;
    operands.push_back(SingleNode(parser, a));
  }
  if (!Ready(parser)) return false;
  CellNode* running = operands[0];
  for (size_t i = 1; i < operands.size(); ++i) {
    CellNode* s = NewVariable(parser, kVariableBinary);
    if (!s) return false;
    // AND: s <= each operand and s >= r + a - 1; OR: s >= each operand and s <= r + a.
    for (CellNode* x : {running, operands[i]}) {
      Code g;
      g.Node(kOpReference, x);
      g.Node(kOpReference, s);
      g.Op(kOpSubtractOp);
      if (!AddRow(parser, g, isAnd ? kFunctionGreaterEqual : kFunctionLessEqual, nullptr, nullptr)) return false;
    }
    Code g;
    g.Node(kOpReference, running);
    g.Node(kOpReference, operands[i]);
    g.Op(kOpAdd);
    g.Node(kOpReference, s);
    g.Op(kOpSubtractOp);
    // For AND with r = 1 and a = 1 this row reads 2 - s - 1 <= 0 and forces s = 1; with either at
    // 0 the rows above already hold s at 0. For OR it reads r + a - s >= 0, so s can be 1 only if
    // an operand is.
    if (isAnd) {
      g.Node(kOpNumber, one_);
      g.Op(kOpSubtractOp);
    }
    if (!AddRow(parser, g, isAnd ? kFunctionLessEqual : kFunctionGreaterEqual, nullptr, nullptr)) return false;
    running = s;
  }
  Replace(parser, call.codeStart, running);
  return true;
}

bool BigMTransform::TakeCall(CellFormulaParser& parser, const ParsedCall& call) {
  int32_t construct = 0;
  switch (call.id) {
    case kIdAbs: construct = 7; break;
    case kIdAnd: construct = 3; break;
    case kIdIf: construct = 1; break;
    case kIdNot: construct = 2; break;
    case kIdOr: construct = 4; break;
    case kIdMax: construct = 5; break;
    case kIdMin: construct = 6; break;
    default: return false;
  }
  StartRecord(parser, construct);
  const int32_t end = parser.code()->Position();
  auto argument = [&](size_t i) {
    const int32_t to = i + 1 < call.argumentStarts.size() ? call.argumentStarts[i + 1] : end;
    return Slice(parser, call.argumentStarts[i], to);
  };
  switch (call.id) {
    case kIdAbs: {
      if (call.argumentCount != 1) return false;
      const Code x = argument(0);
      if (!IsVariableOperand(parser, x) || !Ready(parser)) return false;
      // q = 1 means x >= 0, so s takes x when q is 1 and -x when it is 0; x = -3 gives q = 0 and s
      // = 3. Both rows that define s count in sizing, so x in [-3, 5] gives s the range [-5, 5],
      // not [0, 5].
      CellNode* q = NewVariable(parser, kVariableBinary);
      if (!q || !Indicator(parser, x, q)) return false;
      CellNode* s = NewVariable(parser, kVariableContinuous);
      if (!s || !EqualIfOn(parser, x, s, q)) return false;
      Code negated = x;
      negated.Op(kOpNegate);
      if (!EqualIfOff(parser, &negated, s, q)) return false;
      Replace(parser, call.codeStart, s);
      return true;
    }
    case kIdIf: {
      if (call.argumentCount != 3) return false;
      const Code condition = argument(0);
      // The condition has to be a single binary by now; a comparison or AND, OR or NOT inside it
      // qualifies once it has been replaced by its result variable.
      if (!IsBinaryOperand(parser, condition) || !Ready(parser)) return false;
      CellNode* b = SingleNode(parser, condition);
      CellNode* s = NewVariable(parser, kVariableContinuous);
      const Code second = argument(1), third = argument(2);
      if (!s || !EqualIfOn(parser, second, s, b) || !EqualIfOff(parser, &third, s, b)) return false;
      Replace(parser, call.codeStart, s);
      return true;
    }
    case kIdNot: {
      if (call.argumentCount != 1) return false;
      const Code operand = argument(0);
      if (!IsBinaryOperand(parser, operand) || !Ready(parser)) return false;
      CellNode* r = SingleNode(parser, operand);
      CellNode* s = NewVariable(parser, kVariableBinary);
      if (!s) return false;
      // The row r - 1 + s = 0 makes s = 1 - r exactly, so no M is needed.
      Code g;
      g.Node(kOpReference, r);
      g.Node(kOpNumber, one_);
      g.Op(kOpSubtractOp);
      g.Node(kOpReference, s);
      g.Op(kOpAdd);
      if (!AddRow(parser, g, kFunctionEqual, nullptr, nullptr)) return false;
      Replace(parser, call.codeStart, s);
      return true;
    }
    case kIdAnd:
    case kIdOr: return RewriteLogic(parser, call, call.id == kIdAnd);
    default: return RewriteMaxMin(parser, call, call.id == kIdMax);
  }
}

bool BigMTransform::Finish(FunctionTable& functions, VariableTable&) {
  if (finished_) return true;
  // Set before the rows are moved, so from here on Ready declines constructs and no further rows
  // are queued.
  finished_ = true;
  firstAddedRow_ = functions.functions.size();
  for (ProblemFunction& f : pending_) {
    if (context_->errorCount != 0) return false;
    // Every compiled node the row needs, each after its precedents.
    std::unordered_set<const CellNode*> seen;
    // A depth-first walk with its own stack instead of recursion, so a long chain of precedents
    // cannot exhaust the call stack. `next` is the precedent to look at when the frame is on top
    // again.
    struct Frame {
      CellNode* node;
      size_t next;
    };
    std::vector<Frame> stack{{f.leftRoot, 0}};
    seen.insert(f.leftRoot);
    f.leftOrder.Clear();
    while (!stack.empty()) {
      Frame& frame = stack.back();
      if (frame.next < frame.node->precedents.size()) {
        CellNode* p = frame.node->precedents[frame.next++];
        // Leaves without code or precedents have nothing to evaluate and stay out of the order.
        // `seen` admits a node once, even when several others share it. The push may move the
        // stack's storage, so `frame` must not be used after it.
        if ((p->Code() || !p->precedents.empty()) && seen.insert(p).second) stack.push_back({p, 0});
        continue;
      }
      f.leftOrder.Append(frame.node);
      stack.pop_back();
    }
    functions.functions.push_back(std::move(f));
  }
  pending_.clear();
  return context_->errorCount == 0;
}

// Works in two stages: first ranges for the added continuous variables, then an M for each row
// from those ranges. False means it was called too early or some row could not be sized; the
// remaining rows are sized all the same.
bool BigMTransform::SizeBigM(FormulaEvaluator& evaluator) {
  if (!finished_ || !functions_ || !variables_) return false;
  const int32_t n = variables_->count();
  std::vector<double> lower(static_cast<size_t>(n)), upper(static_cast<size_t>(n));
  for (int32_t j = 1; j <= n; ++j) {
    lower[static_cast<size_t>(j - 1)] = (*variables_)[j].lower;
    upper[static_cast<size_t>(j - 1)] = (*variables_)[j].upper;
  }
  auto rowAt = [&](size_t pending) -> ProblemFunction& { return functions_->functions[firstAddedRow_ + pending]; };
  // The enclosure of row k's g with its own M at 0 (and, while s is sized, s at 0).
  auto enclose = [&](size_t k, Interval& out) {
    ProblemFunction& f = rowAt(k);
    // At M = 0 the enclosure covers only the part of g that M must outweigh. The cache is cleared
    // because the constant and the bounds have changed since the last evaluation, and the node
    // gets the row's current M back afterwards.
    if (f.bigMNode) f.bigMNode->value.SetReal(0);
    evaluator.ClearCache();
    const bool ok = evaluator.IntervalValue(static_cast<int32_t>(firstAddedRow_ + k), lower, upper, out);
    ResetFirstError(context_);
    if (f.bigMNode) f.bigMNode->value.SetReal(f.bigM);
    return ok && std::isfinite(out.lower) && std::isfinite(out.upper);
  };
  // The added continuous variables: each takes the value of one of the operands its rows name, so
  // the hull of their enclosures bounds it. Constructs may name one another, so the sizing is
  // repeated until no bound moves.
  bool changed = true;
  // Bounds are updated in place, so a variable sized early in a pass already narrows those after
  // it. A last pass without change ends the loop, and eight passes are the limit.
  for (int pass = 0; pass < 8 && changed; ++pass) {
    changed = false;
    for (Added& a : added_) {
      // Bounds are stored by position, so this relies on each slot still being the variable's
      // position, as it is until SetDerivativeScope runs.
      const size_t j = static_cast<size_t>(a.record->derivativeSlot - 1);
      const double savedLower = lower[j], savedUpper = upper[j];
      // Holding the variable itself at 0 turns a defining row such as x - s into x alone; its old
      // bounds would otherwise widen the result.
      lower[j] = upper[j] = 0;
      double lo = HUGE_VAL, hi = -HUGE_VAL;
      bool bounded = !a.rows.empty();
      for (size_t k : a.rows) {
        Interval range;
        if (!enclose(k, range)) {
          bounded = false;
          break;
        }
        lo = std::min(lo, range.lower);
        hi = std::max(hi, range.upper);
      }
      // One row that cannot be enclosed is enough to make the variable unbounded, since the hull
      // of the others might leave out values it can take.
      if (!bounded || lo < -kInfiniteBound || hi > kInfiniteBound) lo = -kInfiniteBound, hi = kInfiniteBound;
      lower[j] = lo;
      upper[j] = hi;
      if (lo != savedLower || hi != savedUpper) changed = true;
    }
  }
  for (Added& a : added_) {
    const size_t j = static_cast<size_t>(a.record->derivativeSlot - 1);
    a.record->lower = lower[j];
    a.record->upper = upper[j];
  }
  bool all = true;
  for (size_t k = 0; k < functions_->functions.size() - firstAddedRow_; ++k) {
    ProblemFunction& f = rowAt(k);
    if (!f.bigMNode) continue;
    Interval range;
    // A term too large to size (a free variable, an unbounded construct) would let the engines
    // reach points the rows no longer describe: the model needs bounds instead.
    if (!enclose(k, range) || std::max(std::fabs(range.lower), std::fabs(range.upper)) >= kLargestSizedTerm) {
      all = false;
      continue;
    }
    // Here s has its final range: for x and s both in [2, 10], the row x - s is enclosed by [-8,
    // 8] and M is computed from that. The record and the constant node must agree, because the
    // row's code reads the node while enclose restores it from the record.
    f.bigM = BigMFromInterval(range);
    f.bigMNode->value.SetReal(f.bigM);
  }
  // Drops results that were computed while an M was held at 0.
  evaluator.ClearCache();
  return all;
}

}  // namespace interp
