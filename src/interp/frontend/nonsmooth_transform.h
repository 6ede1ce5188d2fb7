// The nonsmooth transformation: while formulas are compiled, ABS, MAX, MIN, IF, NOT, AND, OR,
// the comparisons <, >, <=, >= and products with a Boolean factor over decision variables are
// replaced by a reference to a new variable, and linear rows with binary variables and big-M
// terms are added that make the new variable equal the construct's value. The engines then see a
// mixed-integer model without the nonsmooth function.
//
// Every added row is g(x) <= 0, >= 0 or = 0, built from these blocks (M a big-M constant, e a
// small tolerance, b, q, r binary):
//   EqualIfOn(x, s, b):     x - (1-b)M - s <= 0,  x + (1-b)M - s >= 0      (b = 1 forces s = x)
//   EqualIfOff(x, s, b):    x - bM - s <= 0,      x + bM - s >= 0          (b = 0 forces s = x)
//   Indicator(d, q):        d + e - qM <= 0,      d + (1-q)M >= 0          (q = 1 exactly when d >= 0)
//   Complement(s, r):       r - 1 + s = 0
//   Above(x, v):            x - v <= 0 (MAX), >= 0 (MIN)
//   Select(x, v, q):        x + (1-q)M - v >= 0 (MAX; q = 1 makes v = x), the second operand with q
// The Ms are sized once the evaluator exists (SizeBigM), from interval enclosures over the
// variables' bounds, so that no row carries an astronomically large coefficient.
#pragma once
#include <cstdint>
#include <vector>

#include "interp/frontend/parse_rewriters.h"

namespace interp {

class FormulaEvaluator;
struct InterpreterContext;

class BigMTransform : public NonsmoothTransform {
 public:
  // The tolerance of the indicator rows: the double nearest 1.4901161193848e-8.
  static constexpr double kEpsilon = 1.4901161193848e-8;
  // M of a row before it is sized.
  static constexpr double kUnsizedBigM = 3.4e38;

  explicit BigMTransform(InterpreterContext* context) : context_(context) {}

  bool Initialize(FunctionTable& functions, VariableTable& variables) override;
  bool TakeComparison(CellFormulaParser& parser, int32_t opcode, int32_t leftStart) override;
  bool TakeCall(CellFormulaParser& parser, const ParsedCall& call) override;
  bool TakeProduct(CellFormulaParser& parser, int32_t leftStart, int32_t rightStart) override;
  bool Finish(FunctionTable& functions, VariableTable& variables) override;

  // After the evaluator is made: gives every added continuous variable the bounds of the values
  // its construct can take over the box of the model's bounds, and every big-M row the smallest
  // safe M of the form 2 max|g| + 1 (g the row without its big-M term). False when an enclosure
  // cannot be computed (the rows keep their unsized M).
  bool SizeBigM(FormulaEvaluator& evaluator);

  // One record per construct offered, in the order offered (also for those left unchanged).
  const std::vector<TransformOrigin>& records() const { return records_; }

  // A run of byte code: instructions copied from a formula or written here.
  struct Code {
    std::vector<uint8_t> bytes;
    void Op(int32_t opcode) { bytes.push_back(static_cast<uint8_t>(static_cast<int8_t>(opcode))); }
    void Node(int32_t opcode, const CellNode* node);
    void Append(const Code& other) { bytes.insert(bytes.end(), other.bytes.begin(), other.bytes.end()); }
  };

 private:
  // The added variable s and the rows that define it, for sizing.
  struct Added {
    VariableRecord* record = nullptr;
    CellNode* node = nullptr;
    std::vector<size_t> rows;  // indices into pending_ of the rows whose g (M = 0, s = 0) encloses s
  };
  bool Ready(CellFormulaParser& parser);
  void StartRecord(CellFormulaParser& parser, int32_t construct);
  Code Slice(CellFormulaParser& parser, int32_t from, int32_t to) const;
  bool IsVariableOperand(CellFormulaParser& parser, const Code& code) const;
  CellNode* SingleNode(CellFormulaParser& parser, const Code& code) const;
  bool IsBinaryOperand(CellFormulaParser& parser, const Code& code) const;
  CellNode* NewVariable(CellFormulaParser& parser, int32_t type);
  CellNode* NewBigM(CellFormulaParser& parser);
  // Adds the row g relation 0; defines (when not null) is the variable whose values the row encloses.
  bool AddRow(CellFormulaParser& parser, const Code& g, int32_t relation, CellNode* bigM, CellNode* defines);
  // The blocks; false stops the rewrite.
  bool EqualIfOn(CellFormulaParser& p, const Code& x, CellNode* s, CellNode* b);
  bool EqualIfOff(CellFormulaParser& p, const Code* x, CellNode* s, CellNode* b);
  bool Indicator(CellFormulaParser& p, const Code& d, CellNode* q);
  bool MaxPair(CellFormulaParser& p, const Code& running, const Code& other, bool max, CellNode*& v);
  // Replaces the code from start to the cursor by a reference to node.
  void Replace(CellFormulaParser& parser, int32_t start, CellNode* node);
  bool RewriteMaxMin(CellFormulaParser& parser, const ParsedCall& call, bool max);
  bool RewriteLogic(CellFormulaParser& parser, const ParsedCall& call, bool isAnd);

  InterpreterContext* context_;
  FunctionTable* functions_ = nullptr;
  VariableTable* variables_ = nullptr;
  int32_t variableCounter_ = 0;
  int32_t rowCounter_ = 0;
  int32_t bigMCounter_ = 0;
  CellNode* epsilon_ = nullptr;
  CellNode* one_ = nullptr;
  std::vector<TransformOrigin> records_;
  std::vector<ProblemFunction> pending_;  // rows added while parsing, moved to the table by Finish
  std::vector<Added> added_;
  size_t firstAddedRow_ = 0;  // index of the first added row in the function table, once finished
  bool finished_ = false;
};

}  // namespace interp
