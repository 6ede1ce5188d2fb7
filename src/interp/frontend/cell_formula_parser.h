// Turns the workbook model into compiled nodes: for every problem function it reads the function's
// cell and, recursively, every cell, range and name its formula names (through the workbook
// reader), compiles each formula by recursive descent into byte code over the node table, and
// records the order in which the function's nodes are evaluated (every node after its precedents).
//
// Grammar, lowest level first, each level left-associative:
//   expression := concat [comparison concat]      (one comparison: A1<B1<C1 is refused)
//   concat     := additive {"&" additive}
//   additive   := product {("+" | "-") product}
//   product    := power {("*" | "/") power}
//   power      := signed {"^" signed}
//   signed     := {"+" | "-"} primary ["%"]       (the sign binds tighter than "^": -2^2 is 4)
//   primary    := number | string | constant | array | reference | call | "(" expression ")"
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "interp/frontend/build_host.h"
#include "interp/frontend/byte_code.h"
#include "interp/frontend/cell_node.h"
#include "interp/frontend/convention_reader.h"
#include "interp/frontend/formula_lexer.h"
#include "interp/frontend/function_catalogue.h"
#include "interp/frontend/model_tables.h"
#include "interp/frontend/parse_rewriters.h"
#include "interp/frontend/workbook_reader.h"

namespace interp {

class SimModelScanner;

// Bits of PrepareModel's flags.
enum ParserFlags : int32_t {
  kParserSimulationScan = 0x01,
  kParserConstantFolding = 0x02,  // zero factors fold; cells independent of the variables keep only their value
  kParserLookupRewriting = 0x04,
  kParserNonsmoothTransform = 0x08,
  kParserFollowOpenBooks = 0x10,
  kParserOpenExternalBooks = 0x20,
  kParserActiveSheetOnly = 0x40,
  kParserTolerateCircular = 0x80,  // a circular reference is a diagnostic when the workbook iterates
};

// The flags the interpreter bridge passes.
constexpr int32_t kBridgeParserFlags = kParserConstantFolding | kParserLookupRewriting | kParserOpenExternalBooks;

// Parse classes: a value kind, or one of these.
constexpr int32_t kClassMissing = 1;
constexpr int32_t kClassAny = 21;
constexpr int32_t kClassBareExternal = 22;
constexpr int32_t kClassFailed = 24;

// Nesting deeper than this (parentheses and calls together) records error 13, so that no formula
// text can exhaust the stack of the recursive descent.
constexpr int32_t kMaxNestingDepth = 256;

class CellFormulaParser {
 public:
  CellFormulaParser(InterpreterContext* context, WorkbookReader* reader, FunctionCatalogue* catalogue);
  ~CellFormulaParser();

  bool PrepareModel(FunctionTable* functions, VariableTable* variables, uint32_t conventionsMask, int32_t flags);
  bool ParseAll();
  bool ParseNode(CellNode* node, NodeSet* order, bool strict);
  bool ParseCellAtRunTime(CellNode* node, bool strict);
  CellNode* GetCellNode(const CellRange& range, CellNode* dependent, bool& alreadyCompiled);
  CellNode* GetRangeNode(const CellRange& range);
  CellNode* GetRhsTextNode(int32_t index, std::wstring_view text);

  // The rewriters PrepareModel makes: the nonsmooth transform with parser flag 0x08, the lookup
  // rewriter always (its call hook on with flag 0x04). A factory left empty makes the base class,
  // which rewrites nothing.
  std::function<std::unique_ptr<NonsmoothTransform>()> makeNonsmoothTransform;
  // The host polled for a user break and shown the build's progress; none by default.
  BuildHost* buildHost = nullptr;
  std::function<std::unique_ptr<LookupRewriter>()> makeLookupRewriter;
  NonsmoothTransform* nonsmoothTransform() const { return nonsmooth_.get(); }
  LookupRewriter* lookupRewriter() const { return lookup_.get(); }
  // For the hooks: the code being written and the node it belongs to.
  ByteCodeBuffer* code() const { return code_.get(); }
  CellNode* currentNode() const { return current_; }

  // What the readers of other add-ins' conventions (reader bits of the mask) read and fill: the
  // workbook's names and found cells, and the uncertainty model that correlations go to. A mask
  // with a reader bit fails PrepareModel without a source.
  ConventionSource* conventionSource = nullptr;
  UncertaintyModel* uncertainty = nullptr;
  ConventionCounts conventionCounts;
  // An argument of code a reader builds: a node pushed by reference, or (no node) a number.
  struct GeneratedArgument {
    CellNode* node = nullptr;
    double number = 0;
  };
  // Gives target compiled code that calls catalogue function id (canonical name) on the
  // arguments, replacing any formula text it had; the argument nodes and the call node become its
  // precedents. Numbers are keyed exactly, so equal values share one constant node.
  bool CompileGeneratedCall(CellNode* target, int32_t id, std::wstring_view name,
                            const std::vector<GeneratedArgument>& arguments);
  WorkbookReader* workbookReader() const { return reader_; }
  // The simulation-model scanner, once a mask with its bit has run it.
  SimModelScanner* simulationScanner() const { return simulationScanner_.get(); }

  NodeTable& nodes() { return nodes_; }
  uint32_t conventionsMask() const { return mask_; }
  int32_t flags() const { return flags_; }
  FunctionCatalogue* catalogue() const { return catalogue_; }

 private:
  void Advance();
  // Whether a compiled defined name reads names deeper than the spreadsheet follows them; sets its
  // depth of names from those it reads.
  bool TooManyNamesDeep(CellNode& name) const;
  // Compiles a node's formula text into its code; false when the text is too long.
  bool CompileNode(CellNode* node);
  // SUMIF and AVERAGEIF: the sum range takes the criteria range's shape from its first cell.
  void ShapeSumRange(const ParsedCall& call);
  int32_t Kind() const { return tokenKind_; }
  int32_t ParseExpression();
  int32_t ParseConcat();
  int32_t ParseAdditive();
  int32_t ParseMultiplicative();
  int32_t ParsePower(bool& zeroFactor);
  int32_t ParseSigned(bool& zeroFactor);
  int32_t ParsePrimary(bool& zeroFactor);
  int32_t ParseLiteral(int32_t opcode, std::wstring key, const TypedValue& value);
  int32_t ParseReference(bool& zeroFactor);
  int32_t ParseCall();
  int32_t ParseMissingArgument();
  CellNode* MakeCallNode(const CatalogueRecord& record, int32_t argumentCount);
  CellNode* ConstantNode(std::wstring_view key, int32_t kind, double real);
  // Binds a node's cell (or each element of its range) to the variable it is, when it is one.
  void BindVariables(CellNode* node);
  void EnterNode(CellNode* node);
  std::wstring ReferenceKey(std::wstring_view text) const;
  void Fail(int32_t code, std::wstring_view detail = {});
  bool RunConventionReaders();

  InterpreterContext* context_;
  WorkbookReader* reader_;
  FunctionCatalogue* catalogue_;
  UnknownNamesCatalogue ownCatalogue_;
  NodeTable nodes_;
  FormulaLexer lexer_;
  std::unique_ptr<ByteCodeBuffer> code_;
  CellNode* current_ = nullptr;
  CellNode* root_ = nullptr;
  int32_t tokenKind_ = kTokenEnd;
  int32_t referenceCount_ = 0;
  int32_t depth_ = 0;  // nesting of parenthesised expressions and calls
  int32_t randomCalls_ = 0;
  bool bareExternal_ = false;
  bool offsetArgument_ = false;
  FunctionTable* functions_ = nullptr;
  VariableTable* variables_ = nullptr;
  ProblemFunction* currentFunction_ = nullptr;
  uint32_t mask_ = 0;
  int32_t flags_ = 0;
  std::unique_ptr<NonsmoothTransform> nonsmooth_;
  std::unique_ptr<LookupRewriter> lookup_;
  std::unique_ptr<SimModelScanner> simulationScanner_;
};

}  // namespace interp
