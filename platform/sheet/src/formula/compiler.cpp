// Formula compiler: a recursive-descent parser over the tokens that emits instructions in
// evaluation order. Precedence, from loosest: comparisons, &, + -, * /, ^, unary - +, %, then the
// reference operators: intersection (blank), range (:); "," makes a union inside parentheses.
// Recursion happens only where a formula nests (parentheses, function calls, array constants), and
// that nesting is limited to the spreadsheet's 64 levels; runs of signs are read in a loop.
#include <algorithm>
#include <memory>

#include "formula/compiled.h"
#include "formula/structured_ref.h"
#include "sheet/workbook.h"

namespace sheet {

namespace {

// Turns the tokens of a formula into code for a stack machine: operands are emitted first, then
// the operator or call that consumes them. One cursor, `i_`, runs over the tokens; each Parse
// method that succeeds leaves code that yields one value, and one that fails returns false with
// the position and reason stored for `Run` to hand out. `CompileFormula` tokenizes the text,
// stores the tokens in the new Formula and runs the parser over them there. `FormulaToText` later
// prints a copy of those tokens, using the token indexes recorded during the parse to put in
// current sheet names and #REF!.
class Parser {
 public:
  Parser(std::vector<LexToken>& toks, Workbook& book, Sheet* sheet, Formula& f)
      : toks_(toks), book_(book), sheet_(sheet), f_(f) {}

  bool Run(CompileError& err, bool topLevelUnion) {
    // One entry per token, -1 until `ParsePrimary` links a plain reference to its entry in `refs`.
    // A token left at -1 has its sheet and error state untouched by `FormulaToText`.
    f_.tokenRef.assign(toks_.size(), -1);
    SkipSpace();
    if (AtEnd()) return Fail(0, L"the formula is empty", err);
    if (!ParseExpr()) return Fail(errPos_, errWhy_, err);
    SkipSpace();
    // A name may refer to several areas without parentheses: "=Sheet1!$A$1:$A$3,Sheet1!$C$1".
    uint16_t areas = 1;
    while (topLevelUnion && Peek() && Peek()->type == TokenType::Separator) {
      ++i_;
      if (!ParseExpr()) return Fail(errPos_, errWhy_, err);
      ++areas;
      SkipSpace();
    }
    if (areas > 1) Emit(Op::Union, areas, 0);
    // The expression ended before the tokens did. Without `topLevelUnion` a separator outside
    // parentheses is rejected here too.
    if (!AtEnd()) return Fail(toks_[i_].pos, L"unexpected " + Describe(toks_[i_]), err);
    return true;
  }

 private:
  bool Fail(size_t pos, std::wstring why, CompileError& err) {
    err.position = pos;
    err.reason = std::move(why);
    return false;
  }
  // Blames the token under the cursor, so a caller that wants an earlier one blamed moves `i_`
  // back first. At the end of the tokens the position is one past the start of the last token: 5
  // if that starts at 4.
  bool Error(std::wstring why) {
    errPos_ = AtEnd() ? (toks_.empty() ? 0 : toks_.back().pos + 1) : toks_[i_].pos;
    errWhy_ = std::move(why);
    return false;
  }
  static std::wstring Describe(const LexToken& t) {
    switch (t.type) {
      case TokenType::Close: return L"\")\"";
      case TokenType::Separator: return L"separator";
      case TokenType::Operator: return L"operator \"" + t.text + L"\"";
      case TokenType::ArrayClose: return L"\"}\"";
      default: return L"operand";
    }
  }
  void SkipSpace() {
    while (i_ < toks_.size() && toks_[i_].type == TokenType::Space) ++i_;
  }
  bool AtEnd() const { return i_ >= toks_.size(); }
  // Moves the cursor past blanks although it reads like a plain query. Once it returns a token,
  // `toks_[i_]` is that token, which callers of `PeekOp` rely on. The pointer stays valid because
  // the parser never resizes the vector.
  const LexToken* Peek() {
    SkipSpace();
    return AtEnd() ? nullptr : &toks_[i_];
  }
  bool PeekOp(std::wstring_view op) {
    const LexToken* t = Peek();
    return t && t->type == TokenType::Operator && t->text == op;
  }
  // What `index` points into depends on `op`: `constants`, `refs`, `names` or `calls`; other
  // instructions pass 0.
  void Emit(Op op, uint16_t argc, uint32_t index) { f_.code.push_back({op, argc, index}); }
  // Operators are ordinary functions of the registry, found by their spelling. The name is stored
  // beside the id because the evaluator looks the function up by name when the id no longer gives
  // one.
  void EmitCallOp(std::wstring_view opName, uint16_t argc) {
    FunctionRegistry& reg = book_.app().functions();
    f_.calls.push_back({reg.Lookup(opName), std::wstring(opName)});
    Emit(Op::Call, argc, uint32_t(f_.calls.size() - 1));
  }

  bool ParseExpr() { return ParseComparison(); }

  bool ParseComparison() {
    if (!ParseConcat()) return false;
    for (;;) {
      const LexToken* t = Peek();
      if (!t || t->type != TokenType::Operator) return true;
      std::wstring op = t->text;
      // Any other operator is left unconsumed for the callers; if none of them takes it, `Run`
      // reports it as unexpected.
      if (op != L"=" && op != L"<>" && op != L"<" && op != L">" && op != L"<=" && op != L">=") return true;
      ++i_;
      if (!ParseConcat()) return false;
      EmitCallOp(op, 2);
    }
  }
  bool ParseConcat() {
    if (!ParseAdditive()) return false;
    while (PeekOp(L"&")) {
      ++i_;
      if (!ParseAdditive()) return false;
      EmitCallOp(L"&", 2);
    }
    return true;
  }
  // The loop makes equal operators group from the left: 10-4-3 emits 10, 4, -, 3, - and gives 3,
  // not 9.
  bool ParseAdditive() {
    if (!ParseMultiplicative()) return false;
    for (;;) {
      if (PeekOp(L"+") || PeekOp(L"-")) {
        std::wstring op = toks_[i_].text;
        ++i_;
        if (!ParseMultiplicative()) return false;
        EmitCallOp(op, 2);
      } else {
        return true;
      }
    }
  }
  bool ParseMultiplicative() {
    if (!ParsePower()) return false;
    for (;;) {
      if (PeekOp(L"*") || PeekOp(L"/")) {
        std::wstring op = toks_[i_].text;
        ++i_;
        if (!ParsePower()) return false;
        EmitCallOp(op, 2);
      } else {
        return true;
      }
    }
  }
  // Groups from the left, so 2^3^2 is (2^3)^2 = 64. Both sides are read by `ParseUnary`, so 2^-1
  // needs no parentheses and -2^2 is (-2)^2 = 4.
  bool ParsePower() {
    if (!ParseUnary()) return false;
    while (PeekOp(L"^")) {
      ++i_;
      if (!ParseUnary()) return false;
      EmitCallOp(L"^", 2);
    }
    return true;
  }
  bool ParseUnary() {
    // Signs apply after "%" and innermost first: "-+x%" is -(+(x%)).
    std::vector<bool> signs;  // true for "-"
    while (PeekOp(L"-") || PeekOp(L"+")) {
      signs.push_back(toks_[i_].text == L"-");
      ++i_;
    }
    if (!ParseIntersect()) return false;
    while (PeekOp(L"%")) {
      ++i_;
      EmitCallOp(L"%", 1);
    }
    // The names u- and u+ keep the signs apart from the two-argument - and +. For -5% the code is
    // 5, %, u-, giving -0.05.
    for (auto it = signs.rbegin(); it != signs.rend(); ++it) EmitCallOp(*it ? L"u-" : L"u+", 1);
    return true;
  }
  bool ParseIntersect() {
    if (!ParseRange()) return false;
    for (;;) {
      // Reads the token without `Peek`: `ParseRange` ends on a failed `PeekOp`, which has already
      // skipped the blanks.
      if (AtEnd() || toks_[i_].type != TokenType::Intersect) return true;
      ++i_;
      if (!ParseRange()) return false;
      Emit(Op::Intersect, 2, 0);
    }
  }
  // The operands are not checked to be references here; the evaluator turns a range over anything
  // else into an error value.
  bool ParseRange() {
    if (!ParsePrimary()) return false;
    while (PeekOp(L":")) {
      ++i_;
      if (!ParsePrimary()) return false;
      Emit(Op::Range, 2, 0);
    }
    return true;
  }

  bool ParsePrimary() {
    const LexToken* t = Peek();
    if (!t) return Error(L"an operand is missing at the end of the formula");
    size_t at = i_;
    switch (t->type) {
      case TokenType::Number: ++i_; return Const(Value::Num(t->number));
      case TokenType::Text: ++i_; return Const(Value::Str(t->text));
      case TokenType::Boolean: ++i_; return Const(Value::Bool(t->boolean));
      case TokenType::Error: ++i_; return Const(Value::Err(t->error));
      case TokenType::Reference: {
        ++i_;
        CompiledRef r;
        r.ref = t->ref.ref;
        if (t->ref.hasSheet) {
          // A null `wb` means the book is neither this one nor open; the reference is then tied to
          // the workbook's record of that external book, if there is one.
          Workbook* wb = OwnOrOpenBook(t->ref.book);
          if (!wb) {
            r.externalBook = book_.FindExternalBook(t->ref.book);
            if (r.externalBook >= 0) r.externalSheet = book_.ExternalBooks()[size_t(r.externalBook)].FindSheet(t->ref.sheet);
          }
          Sheet* s = wb ? wb->FindSheet(t->ref.sheet) : nullptr;
          // The whole text is tried as a sheet name first; only when no such sheet exists is it
          // split at the colon.
          const size_t colon = t->ref.sheet.find(L':');
          if (!s && wb && colon != std::wstring::npos) {
            // Sheet1:Sheet3!A1, the same area on a span of sheets (in either order).
            Sheet* first = wb->FindSheet(std::wstring_view(t->ref.sheet).substr(0, colon));
            Sheet* last = wb->FindSheet(std::wstring_view(t->ref.sheet).substr(colon + 1));
            // `Evaluator::ResolveSheets` walks the indexes upwards from the first sheet, so the
            // lower one must come first. Sheet1:Sheet1 leaves `lastSheet` unset and is a plain
            // reference.
            if (first && last && first->index() > last->index()) std::swap(first, last);
            if (first && last && first != last) r.lastSheet = last;
            s = first && last ? first : nullptr;
          }
          // A reference to a closed book is marked invalid as well, since it has no sheet; the
          // evaluator tests `externalBook` before `invalid` and so still reads the values stored
          // for it.
          if (!s || s->type() != SheetType::Worksheet) r.invalid = true;
          r.sheet = s;
        } else {
          // May be null when the formula is compiled without a sheet; the evaluator then uses the
          // sheet it is evaluating on.
          r.sheet = sheet_;
        }
        f_.refs.push_back(r);
        f_.tokenRef[at] = int32_t(f_.refs.size() - 1);
        Emit(Op::Ref, 0, uint32_t(f_.refs.size() - 1));
        return true;
      }
      case TokenType::Structured: {
        ++i_;
        return TableReference(*t);
      }
      case TokenType::Name: {
        ++i_;
        // A table's name alone means its data rows (tables and defined names share their names).
        if (!t->ref.hasSheet && book_.FindTable(t->text)) {
          // Works on a copy, so Sales is resolved as Sales[] while the formula's own token keeps
          // the text as typed.
          LexToken data = *t;
          data.text += L"[]";
          return TableReference(data);
        }
        // The name is only recorded here and looked up at each evaluation, so a name that does not
        // exist yet is no compile error.
        CompiledName n;
        n.key = UpperCase(t->text);
        n.token = int32_t(at);
        if (t->ref.hasSheet) {
          Workbook* wb = OwnOrOpenBook(t->ref.book);
          // "[0]!Name" is a name of this workbook's own scope; "[1]!Name" one of another book.
          n.qualified = !wb || !t->ref.sheet.empty();
          n.scope = wb ? wb->FindSheet(t->ref.sheet) : nullptr;
          if (!wb) {
            n.externalBook = book_.FindExternalBook(t->ref.book);
            if (n.externalBook >= 0 && !t->ref.sheet.empty()) {
              n.externalSheet = book_.ExternalBooks()[size_t(n.externalBook)].FindSheet(t->ref.sheet);
              // Known book but unknown sheet: with the book dropped and no scope, evaluation ends
              // in #NAME? instead of searching the external book.
              if (n.externalSheet < 0) n.externalBook = -1;
            }
          }
        }
        f_.names.push_back(std::move(n));
        Emit(Op::Name, 0, uint32_t(f_.names.size() - 1));
        return true;
      }
      case TokenType::Function: {
        Nest nest(*this);
        return nest.ok && ParseCall();
      }
      case TokenType::Open: {
        Nest nest(*this);
        if (!nest.ok) return false;
        ++i_;
        // Counts the areas between the parentheses. A single expression emits nothing extra, as
        // the order of the code already holds the grouping; three areas emit their code and then a
        // Union of 3. Empty parentheses fail in `ParseExpr`, which finds no operand.
        uint16_t n = 0;
        for (;;) {
          if (!ParseExpr()) return false;
          ++n;
          const LexToken* u = Peek();
          if (!u) return Error(L"\")\" is missing");
          if (u->type == TokenType::Separator) { ++i_; continue; }
          if (u->type == TokenType::Close) { ++i_; break; }
          return Error(L"\")\" or a separator is expected");
        }
        if (n > 1) Emit(Op::Union, n, 0);
        return true;
      }
      case TokenType::ArrayOpen: {
        Nest nest(*this);
        return nest.ok && ParseArray();
      }
      default: return Error(L"an operand is expected, not " + Describe(*t));
    }
  }

  // One level of nesting for as long as it lives; `ok` is false beyond the limit (the error is set).
  struct Nest {
    // The depth is raised even when the limit is exceeded, matching the destructor, which lowers
    // it in either case.
    explicit Nest(Parser& p) : parser(p), ok(++p.depth_ <= kMaxNesting) {
      if (!ok) p.Error(L"the formula nests more than " + std::to_wstring(kMaxNesting) + L" levels");
    }
    ~Nest() { --parser.depth_; }
    // A copy would lower the depth a second time for one increment.
    Nest(const Nest&) = delete;
    Nest& operator=(const Nest&) = delete;
    Parser& parser;
    bool ok;
  };

  // The workbook a qualifier names: this one (no book, or "[0]" as files write it) or an open one.
  Workbook* OwnOrOpenBook(const std::wstring& name) {
    if (name.empty() || name == L"0") return &book_;
    return book_.app().FindWorkbook(name);
  }

  // A table reference is the area it names when the formula is entered, on the table's sheet; a
  // table or column that does not exist gives #REF! (the text is kept as written).
  bool TableReference(const LexToken& t) {
    std::optional<StructuredRef> ref = ParseStructuredRef(t.text);
    if (!ref) return Error(L"\"" + t.text + L"\" is not a table reference");
    // A reference that names no table means the table around the formula's base cell, which can
    // only be found when there is a sheet.
    const Table* table = ref->table.empty() ? (sheet_ ? book_.TableAt(*sheet_, f_.base) : nullptr)
                                            : book_.FindTable(ref->table);
    Area area;
    ErrorCode error = ErrorCode::Ref;
    // An unresolved reference still compiles, as a constant error; only text that cannot be read
    // as a table reference fails the formula.
    if (!table || !ResolveStructuredRef(*table, *ref, f_.base, area, error)) return Const(Value::Err(error));
    CompiledRef r;
    r.sheet = table->sheet;
    // Absolute, so the evaluator does not shift an area already worked out for the base cell. No
    // `tokenRef` entry is made, which keeps the printed text as written.
    r.ref = RefArea::Absolute(area);
    r.ref.kind = area.IsCell() ? RefKind::Cell : RefKind::Range;
    f_.refs.push_back(r);
    Emit(Op::Ref, 0, uint32_t(f_.refs.size() - 1));
    return true;
  }

  bool Const(Value v) {
    f_.constants.push_back(std::move(v));
    Emit(Op::Const, 0, uint32_t(f_.constants.size() - 1));
    return true;
  }

  // An argument; one that the function takes as an array is computed in array context when it is
  // more than a plain operand.
  bool ParseArgument(const FunctionDef* decl, size_t index) {
    const size_t start = f_.code.size();
    if (!ParseExpr()) return false;
    // Fewer than two instructions is a lone constant, reference or name, with nothing to compute
    // in array context.
    if (!decl || decl->args.empty() || f_.code.size() - start < 2) return true;
    // Arguments beyond the declared kinds take the last one.
    const ArgKind kind = index < decl->args.size() ? decl->args[index] : decl->args.back();
    // `arrayRaw` holds one bit per argument: a value of 5 (binary 101) marks arguments 0 and 2.
    // The test against 32 keeps the shift in range.
    const bool arrayRaw = kind == ArgKind::Raw && index < 32 && (decl->arrayRaw >> index & 1);
    if (kind != ArgKind::NumberArray && kind != ArgKind::Array && !arrayRaw) return true;
    // For A1*2 the code becomes ArrayContext, A1, 2, *, EndArrayContext. Inserting is possible
    // because instructions index the tables and never other instructions, and the start of an
    // enclosing argument lies at or before this one.
    f_.code.insert(f_.code.begin() + std::ptrdiff_t(start), Instr{Op::ArrayContext, 0, 0});
    Emit(Op::EndArrayContext, 0, 0);
    return true;
  }

  bool ParseCall() {
    size_t at = i_;
    const LexToken& t = toks_[i_++];
    FunctionRegistry& reg = book_.app().functions();
    CompiledCall call;
    call.id = reg.Lookup(t.text);
    // Null for an unknown function, which is no compile error: the evaluator tries the name again,
    // then the workbook's own functions, and only then gives #NAME?.
    const FunctionDef* decl = reg.Get(call.id);
    // Normalise the spelling shown by the formula.
    toks_[at].text = decl ? decl->name : t.text;
    call.name = decl ? decl->name : UpperCase(t.text);
    uint16_t argc = 0;
    const LexToken* u = Peek();
    // Only a ")" directly after the function means no arguments. F(,) goes through the loop and
    // has two, both Missing.
    if (u && u->type == TokenType::Close) {
      ++i_;
    } else {
      for (;;) {
        u = Peek();
        if (!u) return Error(L"\")\" is missing after the arguments of " + call.name);
        if (u->type == TokenType::Separator || u->type == TokenType::Close) {
          Emit(Op::Missing, 0, 0);
        } else if (!ParseArgument(decl, argc)) {
          return false;
        }
        if (++argc > 255) return Error(L"too many arguments");
        u = Peek();
        if (!u) return Error(L"\")\" is missing after the arguments of " + call.name);
        if (u->type == TokenType::Separator) { ++i_; continue; }
        if (u->type == TokenType::Close) { ++i_; break; }
        return Error(L"a separator or \")\" is expected in the arguments of " + call.name);
      }
    }
    if (decl && (argc < decl->minArgs || argc > decl->maxArgs)) {
      // Back to the function's token, so the error points at its name rather than behind the ")".
      i_ = at;
      return Error(L"wrong number of arguments to " + decl->name);
    }
    if (decl && decl->isVolatile) f_.isVolatile = true;
    f_.calls.push_back(std::move(call));
    Emit(Op::Call, argc, uint32_t(f_.calls.size() - 1));
    return true;
  }

  bool ParseArray() {
    const size_t open = i_++;
    std::vector<std::vector<Value>> rows(1);
    // Each pass reads one value and then a separator or the closing brace, so an empty element or
    // an empty array is an error and no row stays empty.
    for (;;) {
      const LexToken* t = Peek();
      if (!t) return Error(L"\"}\" is missing");
      bool neg = false;
      if (t->type == TokenType::Operator && (t->text == L"-" || t->text == L"+")) {
        // The sign is folded into the constant; no u- call is emitted.
        neg = t->text == L"-";
        ++i_;
        t = Peek();
        if (!t || t->type != TokenType::Number) return Error(L"a number is expected after the sign");
      }
      switch (t->type) {
        case TokenType::Number: rows.back().push_back(Value::Num(neg ? -t->number : t->number)); break;
        case TokenType::Text: rows.back().push_back(Value::Str(t->text)); break;
        case TokenType::Boolean: rows.back().push_back(Value::Bool(t->boolean)); break;
        case TokenType::Error: rows.back().push_back(Value::Err(t->error)); break;
        default: return Error(L"an array constant holds numbers, texts, booleans and error values only");
      }
      ++i_;
      t = Peek();
      if (!t) return Error(L"\"}\" is missing");
      if (t->type == TokenType::ArrayCol) { ++i_; continue; }
      if (t->type == TokenType::ArrayRow) {
        ++i_;
        rows.emplace_back();
        continue;
      }
      if (t->type == TokenType::ArrayClose) { ++i_; break; }
      return Error(L"a separator or \"}\" is expected in the array constant");
    }
    size_t cols = rows[0].size();
    // {1,2;3} is refused: the first row sets 2 columns and the second has 1. The cursor returns to
    // the opening brace to place the error there.
    for (const auto& r : rows)
      if (r.size() != cols) {
        i_ = open;
        return Error(L"the rows of an array constant must have the same length");
      }
    auto arr = std::make_shared<ValueArray>(int32_t(rows.size()), int32_t(cols));
    for (size_t r = 0; r < rows.size(); ++r)
      for (size_t c = 0; c < cols; ++c) arr->at(int32_t(r), int32_t(c)) = rows[r][c];
    return Const(Value::Arr(std::move(arr)));
  }

  std::vector<LexToken>& toks_;
  Workbook& book_;
  Sheet* sheet_;
  Formula& f_;
  size_t i_ = 0;
  int depth_ = 0;
  size_t errPos_ = 0;
  std::wstring errWhy_;
};

}  // namespace

// Returns null with `error` filled in on failure, and the half-built formula is dropped. `base` is
// the cell the relative references are written for; evaluation and printing shift them by the
// distance from it.
std::shared_ptr<Formula> CompileFormula(std::wstring_view text, const FormulaDialect& dialect, Workbook& book,
                                        Sheet* sheet, CellPos base, CompileError& error, bool topLevelUnion) {
  // The longest accepted text has kMaxFormulaLength - 1 characters, so the reported position is
  // the first character too many.
  if (text.size() + 1 > kMaxFormulaLength) {
    error.position = kMaxFormulaLength - 1;
    error.reason = L"the formula is longer than " + std::to_wstring(kMaxFormulaLength) + L" characters";
    return nullptr;
  }
  LexResult lex = Tokenize(text, dialect, base);
  if (!lex.ok) {
    error.position = lex.errorPos;
    error.reason = lex.message;
    return nullptr;
  }
  auto f = std::make_shared<Formula>();
  f->base = base;
  f->book = &book;
  // Tokens must be in place, and shrunk, before the parser is built: it keeps a reference to this
  // vector and pointers into it.
  f->tokens = std::move(lex.tokens);
  f->tokens.shrink_to_fit();  // kept as long as the formula: no room to spare
  Parser p(f->tokens, book, sheet, *f);
  if (!p.Run(error, topLevelUnion)) return nullptr;
  return f;
}

// A structured reference was resolved to a fixed area for one base cell, and for another cell the
// same text can mean another area.
bool Shareable(const Formula& f) {
  return !f.unparsedText && std::none_of(f.tokens.begin(), f.tokens.end(), [](const LexToken& t) {
    return t.type == TokenType::Structured;
  });
}

std::wstring FormulaToText(const Formula& f, const FormulaDialect& dialect, Sheet* ownSheet, std::optional<CellPos> at) {
  std::vector<LexToken> toks = f.tokens;
  const CellPos cell = at.value_or(f.base);
  const int64_t dr = int64_t(cell.row) - f.base.row, dc = int64_t(cell.col) - f.base.col;
  // `%` keeps the sign of the left side, hence the correction: with a size of 100, -1 becomes 99
  // and 100 becomes 0.
  auto wrap = [](int64_t v, int32_t size) {
    v %= size;
    return int32_t(v < 0 ? v + size : v);
  };
  for (size_t i = 0; i < toks.size(); ++i) {
    // The relative parts of a reference move with the cell, as the evaluator moves them.
    if (toks[i].type == TokenType::Reference && (dr != 0 || dc != 0)) {
      RefArea& r = toks[i].ref.ref;
      Area& a = r.area;
      if (!r.row1Abs) a.row1 = wrap(a.row1 + dr, kMaxRows);
      if (!r.row2Abs) a.row2 = wrap(a.row2 + dr, kMaxRows);
      if (!r.col1Abs) a.col1 = wrap(a.col1 + dc, kMaxCols);
      if (!r.col2Abs) a.col2 = wrap(a.col2 + dc, kMaxCols);
      // After wrapping, one end may have passed the edge of the sheet and lie before the other.
      if (a.row1 > a.row2) std::swap(a.row1, a.row2);
      if (a.col1 > a.col2) std::swap(a.col1, a.col2);
    }
    int32_t ri = i < f.tokenRef.size() ? f.tokenRef[i] : -1;
    if (ri < 0) continue;
    const CompiledRef& r = f.refs[size_t(ri)];
    if (r.invalid && !r.deleted) continue;  // a sheet that did not exist: kept as typed
    // Tested apart from `invalid`, so a reference whose target was deleted prints as #REF! even
    // when it is also invalid.
    if (r.deleted) {
      toks[i].type = TokenType::Error;
      toks[i].error = ErrorCode::Ref;
      continue;
    }
    if (r.sheet && toks[i].ref.hasSheet) {
      // Takes the sheet's present name, so a renamed sheet shows up in the text. The book is
      // written only when it is not the formula's own.
      toks[i].ref.sheet = r.sheet->name() + (r.lastSheet ? L":" + r.lastSheet->name() : std::wstring());
      toks[i].ref.book = &r.sheet->workbook() != f.book ? r.sheet->workbook().name() : std::wstring();
    } else if (r.sheet && r.sheet != ownSheet) {
      // A reference typed without a sheet gains one when the text is produced for a different
      // sheet, since it would otherwise read as a cell of that sheet.
      toks[i].ref.hasSheet = true;
      toks[i].ref.sheet = r.sheet->name();
    }
  }
  for (const CompiledName& n : f.names)
    if (n.deleted && n.token >= 0 && size_t(n.token) < toks.size()) {
      toks[size_t(n.token)].type = TokenType::Error;
      toks[size_t(n.token)].error = ErrorCode::Ref;
    }
  return PrintTokens(toks, dialect, cell);
}

}  // namespace sheet
