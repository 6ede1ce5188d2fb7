// The object lines of the macro runner (see object_script.h): a tokenizer, a small expression
// tree, late-bound calls through IDispatch, and loops over whole lines.
#include "sheet/object_script.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <map>
#include <set>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "ole/atl/ptr.h"
#include "om/dispatch_object.h"
#include "om/idle.h"
#include "sheet/macro_errors.h"

namespace sheet {

namespace {

// ---- values ---------------------------------------------------------------------------------------

// A failed statement: the error the macro language shows.
struct ScriptError {
  // A number of the macro language, such as 13 or 91, or the raw HRESULT where MacroErrorNumber
  // knows none.
  long number;
  std::wstring source;
  std::wstring description;
};

// Leaves the current line at once. ObjectScript::Run catches the error and decides whether the
// script goes on.
[[noreturn]] void Fail(long number, const std::wstring& description, const std::wstring& source = L"Macro") {
  throw ScriptError{number, source, description};
}

// Shared by all threads and null until SetBreakPoll is called, in which case CheckAbandoned asks
// nobody.
bool (*g_breakPoll)() = nullptr;
// The error that ends every running script (see ObjectScript::AbandonAll), and how many scripts
// run inside one another.
thread_local std::optional<ScriptError> t_abandoned;
thread_local int t_runningScripts = 0;

// The macro language's own limits and their errors: an expression nested deeper than this is "too
// complex" (error 16) before its parse or evaluation could exhaust the stack; a text or value that
// cannot be allocated is "Out of memory" (error 7), never an empty value.
constexpr int kMostExpressionDepth = 512;
constexpr long kExpressionTooComplex = 16;
[[noreturn]] void OutOfMemory() { Fail(kOutOfMemory, L"Out of memory"); }

// Owns one VARIANT: it copies deeply through VariantCopy, so texts are duplicated and objects gain
// a reference, and clears it at the end. Code that reads v directly only borrows what is in it.
struct Value {
  Value() { VariantInit(&v); }
  Value(const Value& other) : Value() {
    if (VariantCopy(&v, &other.v) == E_OUTOFMEMORY) OutOfMemory();
  }
  Value& operator=(const Value& other) {
    if (this != &other && VariantCopy(&v, &other.v) == E_OUTOFMEMORY) OutOfMemory();
    return *this;
  }
  ~Value() { VariantClear(&v); }
  static Value Number(double x) {
    Value r;
    r.v.vt = VT_R8;
    r.v.dblVal = x;
    return r;
  }
  static Value Text(const std::wstring& text) {
    // A text longer than a string's 32-bit byte count cannot be one.
    if (text.size() > 0x7FFFFFFFu / sizeof(OLECHAR)) OutOfMemory();
    Value r;
    r.v.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (!r.v.bstrVal) OutOfMemory();
    // The type is set only after the allocation has succeeded, so if OutOfMemory throws, the
    // destructor finds an empty variant.
    r.v.vt = VT_BSTR;
    return r;
  }
  static Value Bool(bool b) {
    Value r;
    r.v.vt = VT_BOOL;
    r.v.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
    return r;
  }
  static Value Object(IDispatch* object) {  // takes a new reference
    Value r;
    r.v.vt = VT_DISPATCH;
    r.v.pdispVal = object;
    if (object) object->AddRef();
    return r;
  }
  VARIANT v;
};

// The text that goes with MacroErrorNumber. Codes without a wording of their own are shown in
// hexadecimal, for example Automation error 0x80004005.
std::wstring HResultText(HRESULT hr) {
  switch (hr) {
    case DISP_E_UNKNOWNNAME:
    case DISP_E_MEMBERNOTFOUND: return L"Object doesn't support this property or method";
    case DISP_E_TYPEMISMATCH: return L"Type mismatch";
    case DISP_E_BADPARAMCOUNT:
    case DISP_E_PARAMNOTOPTIONAL: return L"Wrong number of arguments or invalid property assignment";
    case DISP_E_PARAMNOTFOUND: return L"Named argument not found";
    case DISP_E_NONAMEDARGS: return L"Object doesn't support named arguments";
    case DISP_E_OVERFLOW: return L"Overflow";
    case DISP_E_BADINDEX: return L"Subscript out of range";
    case E_NOTIMPL: return L"Not implemented";
    case E_POINTER: return L"Invalid use of Nothing";
    case E_NOINTERFACE: return L"Object doesn't support this action";
    default: {
      wchar_t text[64];
      std::swprintf(text, 64, L"Automation error 0x%08X", static_cast<unsigned>(hr));
      return text;
    }
  }
}

// The macro language's number for a failed call's HRESULT; others keep the HRESULT itself.
constexpr long kWrongArgumentCount = 450;
long MacroErrorNumber(HRESULT hr) {
  switch (hr) {
    case DISP_E_UNKNOWNNAME:
    case DISP_E_MEMBERNOTFOUND: return 438;
    case DISP_E_TYPEMISMATCH: return 13;
    case DISP_E_OVERFLOW: return 6;
    case DISP_E_BADINDEX: return 9;
    case DISP_E_BADPARAMCOUNT: return kWrongArgumentCount;
    case DISP_E_PARAMNOTOPTIONAL: return 449;
    case DISP_E_PARAMNOTFOUND: return 448;
    default: return static_cast<long>(hr);
  }
}

// The text used by Print, by & and by comparisons with a text. It does not throw for a value it
// cannot convert but gives "?", unlike NumberOf, which fails the line.
std::wstring TextOf(const VARIANT& value) {
  const VARIANT& v = value.vt == (VT_BYREF | VT_VARIANT) ? *value.pvarVal : value;
  switch (v.vt) {
    case VT_EMPTY: return L"";
    case VT_NULL: return L"Null";
    case VT_BOOL: return v.boolVal ? L"True" : L"False";
    case VT_DISPATCH:
    case VT_UNKNOWN: return v.punkVal ? L"<object>" : L"Nothing";
    case VT_ERROR: {
      wchar_t text[32];
      std::swprintf(text, 32, L"Error %ld", static_cast<long>(v.scode));
      return text;
    }
    default: break;
  }
  if (v.vt & VT_ARRAY) {
    std::wstring out;
    SAFEARRAY* array = v.parray;
    if (array == nullptr) return L"";
    // The starting bounds describe an empty range, so if neither can be read the loop does not
    // run.
    LONG lower = 0, upper = -1;
    SafeArrayGetLBound(array, 1, &lower);
    SafeArrayGetUBound(array, 1, &upper);
    for (LONG i = lower; i <= upper; ++i) {
      VARIANT element;
      VariantInit(&element);
      const VARTYPE type = static_cast<VARTYPE>(v.vt & ~VT_ARRAY);
      if (type == VT_VARIANT) {
        SafeArrayGetElement(array, &i, &element);
      } else {
        // The element's type is set before the data is read into it, so the recursive call and
        // VariantClear below know what it holds.
        element.vt = type;
        SafeArrayGetElement(array, &i, &element.lVal);
      }
      // Array(1, 2) reads as 1,2. A nested array adds its own commas without brackets, so Array(1,
      // Array(2, 3)) reads as 1,2,3.
      if (i > lower) out += L",";
      out += TextOf(element);
      VariantClear(&element);
    }
    return out;
  }
  VARIANT text;
  VariantInit(&text);
  if (FAILED(VariantChangeType(&text, &v, 0, VT_BSTR))) return L"?";
  std::wstring out = text.bstrVal ? text.bstrVal : L"";
  VariantClear(&text);
  return out;
}

// The two values joined as text, built straight into one string: a text too long for memory is
// "Out of memory" before anything is copied.
Value Concat(const Value& l, const Value& r) {
  std::wstring lt, rt;
  // A text operand is viewed in place without a copy. Other values are rendered into lt or rt,
  // which must live as long as the views a and b.
  const auto view = [](const Value& x, std::wstring& held) -> std::wstring_view {
    if (x.v.vt == VT_BSTR) return {x.v.bstrVal ? x.v.bstrVal : L"", SysStringLen(x.v.bstrVal)};
    held = TextOf(x.v);
    return held;
  };
  const std::wstring_view a = view(l, lt), b = view(r, rt);
  if (a.size() + b.size() > 0x7FFFFFFFu / sizeof(OLECHAR)) OutOfMemory();
  Value out;
  // With a null source the string is allocated at full length, including its terminator, and its
  // characters are filled by the two copies below.
  out.v.bstrVal = SysAllocStringLen(nullptr, static_cast<UINT>(a.size() + b.size()));
  if (!out.v.bstrVal) OutOfMemory();
  out.v.vt = VT_BSTR;
  std::wmemcpy(out.v.bstrVal, a.data(), a.size());
  std::wmemcpy(out.v.bstrVal + a.size(), b.data(), b.size());
  return out;
}

// Texts are converted by the user's regional settings. An empty value counts as 0 and True as -1;
// a text that is no number raises error 13.
double NumberOf(const Value& value) {
  VARIANT n;
  VariantInit(&n);
  if (FAILED(VariantChangeType(&n, &value.v, 0, VT_R8))) Fail(13, L"Type mismatch");
  return n.dblVal;
}

// Whatever converts to a number other than 0 is true, so the text "0" is false and the text "abc"
// is a type mismatch.
bool TruthOf(const Value& value) { return NumberOf(value) != 0; }

// Returns a borrowed pointer that lasts only as long as the value, so callers keep the Value alive
// through the call. An empty value or a null object raises 91; a number or text raises 424.
IDispatch* ObjectOf(const Value& value) {
  const VARIANT& v = value.v.vt == (VT_BYREF | VT_VARIANT) ? *value.v.pvarVal : value.v;
  if (v.vt == VT_DISPATCH && v.pdispVal) return v.pdispVal;
  if (v.vt == VT_UNKNOWN && v.punkVal) {
    IDispatch* d = nullptr;
    if (SUCCEEDED(v.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d)))) {
      d->Release();  // the value keeps the object alive
      return d;
    }
  }
  if (v.vt == VT_DISPATCH || v.vt == VT_UNKNOWN || v.vt == VT_EMPTY) Fail(91, L"Object variable not set");
  Fail(424, L"Object required");
}

bool EqualsNoCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

// ---- tokens ---------------------------------------------------------------------------------------

enum class Tok { End, Name, Number, String, Op };
struct Token {
  // For String tokens the text is the content without its quotes; the number field is filled for
  // Number tokens only.
  Tok kind = Tok::End;
  std::wstring text;
  double number = 0;
};

// The length of the number written at `start`: digits, a decimal point and digits, and an exponent
// when one follows (E, a sign, digits).
size_t NumberLength(std::wstring_view line, size_t start) {
  size_t i = start;
  const auto digits = [&] {
    while (i < line.size() && line[i] >= L'0' && line[i] <= L'9') ++i;
  };
  digits();
  if (i < line.size() && line[i] == L'.') {
    ++i;
    digits();
  }
  if (i < line.size() && (line[i] == L'e' || line[i] == L'E')) {
    // j looks ahead and i follows only once an exponent digit is there. So 1.5E-3 has length 6,
    // while 3E+ has length 1 and its E is left for the next token.
    size_t j = i + 1;
    if (j < line.size() && (line[j] == L'+' || line[j] == L'-')) ++j;
    if (j < line.size() && line[j] >= L'0' && line[j] <= L'9') {
      i = j;
      digits();
    }
  }
  return i - start;
}

// Cuts a line into tokens, up to a comment, and always closes with an End token. The parser relies
// on that token to stop, and StartsObjectLine relies on it when it looks one token past a name.
std::vector<Token> Tokenize(std::wstring_view line) {
  std::vector<Token> tokens;
  size_t i = 0;
  while (i < line.size()) {
    const wchar_t c = line[i];
    if (std::iswspace(c)) {
      ++i;
    } else if (c == L'\'') {
      break;  // comment
    } else if (std::iswalpha(c) || c == L'_') {
      size_t j = i;
      while (j < line.size() && (std::iswalnum(line[j]) || line[j] == L'_')) ++j;
      tokens.push_back({Tok::Name, std::wstring(line.substr(i, j - i))});
      // The word Rem ends the line just as an apostrophe does, so it is taken back out of the
      // list.
      if (EqualsNoCase(tokens.back().text, L"Rem")) {
        tokens.pop_back();
        break;
      }
      i = j;
    } else if (std::iswdigit(c) || (c == L'.' && i + 1 < line.size() && std::iswdigit(line[i + 1]) &&
                                    (tokens.empty() || tokens.back().kind == Tok::Op))) {
      // Only the number's own characters are handed to the conversion, never the rest of the line.
      const std::wstring number(line.substr(i, NumberLength(line, i)));
      wchar_t* end = nullptr;
      const double x = std::wcstod(number.c_str(), &end);
      // The position moves by what the conversion really used, not by the length that was handed
      // to it.
      const size_t used = static_cast<size_t>(end - number.c_str());
      if (used == 0) Fail(1002, std::wstring(L"Syntax error: unexpected ") + c);
      tokens.push_back({Tok::Number, number.substr(0, used), x});
      i += used;
    } else if (c == L'"') {
      std::wstring text;
      size_t j = i + 1;
      for (;; ++j) {
        if (j >= line.size()) Fail(1002, L"Syntax error: a text without its closing quote");
        if (line[j] == L'"') {
          // Two quotes in a row stand for one: "a""b" is the text a"b. A single quote ends the
          // text.
          if (j + 1 < line.size() && line[j + 1] == L'"') {
            text += L'"';
            ++j;
            continue;
          }
          break;
        }
        text += line[j];
      }
      tokens.push_back({Tok::String, text});
      i = j + 1;
    } else {
      static const wchar_t* const kTwo[] = {L":=", L"<>", L"<=", L">="};
      std::wstring op(1, c);
      // Two-character operators are tried before a single one is accepted; otherwise <= would
      // arrive as < and =, and Name:=value could not be told from an assignment.
      for (const wchar_t* two : kTwo)
        if (line.substr(i, 2) == two) op = two;
      if (std::wstring_view(L"().,=&+-*/<>:").find(c) == std::wstring_view::npos && op.size() == 1)
        Fail(1002, std::wstring(L"Syntax error: unexpected ") + c);
      tokens.push_back({Tok::Op, op});
      i += op.size();
    }
  }
  tokens.push_back({Tok::End, L""});
  return tokens;
}

// ---- expressions ------------------------------------------------------------------------------------

struct Node;
using NodePtr = std::unique_ptr<Node>;
// A null value marks an argument left out, as in f(1,,3). EvalArgs passes it on as a missing
// argument.
struct Argument {
  std::wstring name;  // a named argument (Name:=value)
  NodePtr value;
};
// One step of a chain: the first names a variable, a built-in or a global member; the others are
// members (name) or the default member (empty name) of what came before.
struct Segment {
  // x.y(1)(2) becomes three segments: x, y called with 1, and an empty name called with 2.
  std::wstring name;
  bool called = false;  // written with parentheses
  std::vector<Argument> args;
};
// The kind decides which fields count: literal for Literal, chain for Chain, op and left for
// Unary, and op with both sides for Binary.
struct Node {
  enum Kind { Literal, Chain, Unary, Binary } kind = Literal;
  Value literal;
  std::vector<Segment> chain;
  std::wstring op;
  NodePtr left, right;
  int depth = 1;  // the longest path down to a leaf, arguments of a chain included
};

class Parser {
 public:
  explicit Parser(std::vector<Token> tokens) : m_tokens(std::move(tokens)) {}
  // Looking beyond the last token gives the End token again, so callers may look ahead without
  // checking the length.
  const Token& Peek(size_t ahead = 0) const { return m_tokens[std::min(m_pos + ahead, m_tokens.size() - 1)]; }
  bool AtEnd() const { return Peek().kind == Tok::End; }
  bool IsOp(const wchar_t* op, size_t ahead = 0) const { return Peek(ahead).kind == Tok::Op && Peek(ahead).text == op; }
  bool IsName(const wchar_t* name, size_t ahead = 0) const {
    return Peek(ahead).kind == Tok::Name && EqualsNoCase(Peek(ahead).text, name);
  }
  Token Next() { return m_tokens[std::min(m_pos++, m_tokens.size() - 1)]; }
  void Expect(const wchar_t* op) {
    if (!IsOp(op)) Fail(1002, std::wstring(L"Syntax error: expected ") + op);
    ++m_pos;
  }
  void ExpectName(const wchar_t* name) {
    if (!IsName(name)) Fail(1002, std::wstring(L"Syntax error: expected ") + name);
    ++m_pos;
  }
  std::wstring Name() {
    if (Peek().kind != Tok::Name) Fail(1002, L"Syntax error: expected a name");
    return Next().text;
  }
  void ExpectEnd() {
    if (!AtEnd()) Fail(1002, L"Syntax error: unexpected " + Peek().text);
  }

  // The entry to the grammar. From weakest to strongest binding the levels are comparison, &, +
  // and -, * and /, then the signs; each level calls the next for its operands.
  NodePtr Expression() {
    // Each level of parentheses or of nested arguments passes here once.
    Nesting nesting(m_nesting);
    return Comparison();
  }

  // A chain of names and members: x, x.y, x.y(1), x(0).z
  std::vector<Segment> Chain() {
    std::vector<Segment> chain;
    chain.push_back(Segment{Name(), false, {}});
    for (;;) {
      if (IsOp(L"(")) {
        Segment& last = chain.back();
        // A second pair of brackets applies to the default member of what the first pair gave, so
        // it gets a segment of its own with an empty name.
        if (last.called) chain.push_back(Segment{L"", false, {}});
        chain.back().called = true;
        chain.back().args = ArgumentList(L")");
      } else if (IsOp(L".") && Peek(1).kind == Tok::Name) {
        ++m_pos;
        chain.push_back(Segment{Next().text, false, {}});
      } else {
        return chain;
      }
    }
  }

  // Arguments up to `close` (consumed), or to the end of the line when `close` is null.
  std::vector<Argument> ArgumentList(const wchar_t* close) {
    std::vector<Argument> args;
    if (close) Expect(L"(");
    if (close ? IsOp(close) : AtEnd()) {
      if (close) Expect(close);
      return args;
    }
    for (;;) {
      Argument a;
      if (Peek().kind == Tok::Name && IsOp(L":=", 1)) {
        a.name = Next().text;
        ++m_pos;
      }
      // An argument is left out when a comma or the end of the list stands where its value should
      // be. So f(1,) has two arguments, the second without a value.
      if (IsOp(L",") || (close ? IsOp(close) : AtEnd())) {
        a.value = nullptr;  // left out
      } else {
        a.value = Expression();
      }
      args.push_back(std::move(a));
      if (IsOp(L",")) {
        ++m_pos;
        continue;
      }
      // Without a closing bracket the list simply ends at the first token that is no comma; it is
      // up to the caller to check that nothing follows.
      if (close) Expect(close);
      return args;
    }
  }

 private:
  struct Nesting {
    // A throw from this constructor skips the destructor and leaves the level raised. That has no
    // effect, since the parser is dropped along with the failed line.
    explicit Nesting(int& level) : level_(level) {
      if (++level_ > kMostExpressionDepth) Fail(kExpressionTooComplex, L"Expression too complex");
    }
    ~Nesting() { --level_; }
    int& level_;
  };
  // Bounds the height of the tree, which Nesting cannot do: 1+1+1 is parsed by a loop but grows
  // one level to the left for each operator. With 512 operands the depth is 512 and passes; one
  // more fails. Eval recurses down this tree, so the bound protects its stack.
  static NodePtr Deeper(NodePtr n) {
    if (n->depth > kMostExpressionDepth) Fail(kExpressionTooComplex, L"Expression too complex");
    return n;
  }
  NodePtr MakeBinary(std::wstring op, NodePtr l, NodePtr r) {
    auto n = std::make_unique<Node>();
    n->kind = Node::Binary;
    n->op = std::move(op);
    // Read before the two sides are moved away.
    n->depth = 1 + std::max(l->depth, r->depth);
    n->left = std::move(l);
    n->right = std::move(r);
    return Deeper(std::move(n));
  }
  // Takes at most one comparison, so a second operator is left to the caller. In x = 1 = 1 the
  // first sign is the assignment, the rest is one comparison, and x becomes True.
  NodePtr Comparison() {
    NodePtr left = Concat();
    for (const wchar_t* op : {L"=", L"<>", L"<", L">", L"<=", L">="})
      if (IsOp(op)) {
        ++m_pos;
        return MakeBinary(op, std::move(left), Concat());
      }
    return left;
  }
  // Binds more loosely than +, so "a" & 1 + 2 gives a3.
  NodePtr Concat() {
    NodePtr left = Additive();
    while (IsOp(L"&")) {
      ++m_pos;
      left = MakeBinary(L"&", std::move(left), Additive());
    }
    return left;
  }
  // The loop groups from the left: 10 - 3 - 2 is (10 - 3) - 2, which is 5. Recursion on the right
  // side would give 9.
  NodePtr Additive() {
    NodePtr left = Term();
    while (IsOp(L"+") || IsOp(L"-")) {
      const std::wstring op = Next().text;
      left = MakeBinary(op, std::move(left), Term());
    }
    return left;
  }
  NodePtr Term() {
    NodePtr left = Unary();
    while (IsOp(L"*") || IsOp(L"/")) {
      const std::wstring op = Next().text;
      left = MakeBinary(op, std::move(left), Unary());
    }
    return left;
  }
  NodePtr Unary() {
    for (const wchar_t* op : {L"-", L"Not"}) {
      if (op[0] == L'-' ? !IsOp(op) : !IsName(op)) continue;
      ++m_pos;
      // A row of signs recurses here without passing through Expression, so it has to count its
      // own levels.
      Nesting nesting(m_nesting);
      auto n = std::make_unique<Node>();
      n->kind = Node::Unary;
      n->op = op;
      n->left = Unary();
      n->depth = 1 + n->left->depth;
      return Deeper(std::move(n));
    }
    return Primary();
  }
  NodePtr Primary() {
    auto n = std::make_unique<Node>();
    const Token& t = Peek();
    if (t.kind == Tok::Number) {
      n->literal = Value::Number(Next().number);
    } else if (t.kind == Tok::String) {
      n->literal = Value::Text(Next().text);
    } else if (IsOp(L"(")) {
      ++m_pos;
      NodePtr inner = Expression();
      Expect(L")");
      // Brackets leave no node behind; the grouping is already in the shape of the tree.
      return inner;
    } else if (t.kind == Tok::Name) {
      n->kind = Node::Chain;
      n->chain = Chain();
      // Arguments are evaluated inside their chain, so f(f(f(1))) must count as depth 4 although
      // each chain is a single node.
      for (const Segment& segment : n->chain)
        for (const Argument& a : segment.args)
          if (a.value) n->depth = std::max(n->depth, 1 + a.value->depth);
      return Deeper(std::move(n));
    } else {
      Fail(1002, L"Syntax error: unexpected " + (t.kind == Tok::End ? std::wstring(L"end of line") : t.text));
    }
    return n;
  }

  std::vector<Token> m_tokens;
  size_t m_pos = 0;
  int m_nesting = 0;
};

// ---- calls ------------------------------------------------------------------------------------------

Value CallMember(IDispatch* object, const std::wstring& name, WORD flags, std::vector<std::pair<std::wstring, Value>>& args) {
  // An empty name means the object's default member, which has a fixed id and needs no look-up.
  // The arguments are pairs of name and value, with an empty name for a positional one.
  DISPID id = DISPID_VALUE;
  std::vector<std::wstring> names{name};
  for (const auto& a : args)
    if (!a.first.empty()) names.push_back(a.first);
  std::vector<DISPID> ids(names.size(), DISPID_UNKNOWN);
  // Argument names are resolved in the same request as the member's, which comes first. When the
  // default member gets named arguments, "Item" stands in as the member so that their ids can be
  // found, while the call still uses the default id.
  if (!name.empty() || names.size() > 1) {
    std::vector<LPOLESTR> raw;
    for (std::wstring& n : names) raw.push_back(n.data());
    if (name.empty()) raw[0] = const_cast<LPOLESTR>(L"Item");
    const HRESULT hr = object->GetIDsOfNames(IID_NULL, raw.data(), static_cast<UINT>(raw.size()), LOCALE_USER_DEFAULT, ids.data());
    // If the member's own id came back, the unknown name must belong to an argument, which is
    // error 448. Otherwise the member itself is missing, which is 438.
    if (FAILED(hr)) Fail(hr == DISP_E_UNKNOWNNAME && names.size() > 1 && ids[0] != DISPID_UNKNOWN ? 448 : 438,
                         hr == DISP_E_UNKNOWNNAME && names.size() > 1 && ids[0] != DISPID_UNKNOWN
                             ? L"Named argument not found"
                             : L"Object doesn't support this property or method");
    if (!name.empty()) id = ids[0];
  }
  // Named arguments first (in reverse), then positional ones last to first.
  std::vector<VARIANT> values;
  std::vector<DISPID> named;
  // ids[0] belongs to the member, so argument ids start at 1 and follow the order in which the
  // named arguments appear.
  size_t namedIndex = 1;
  std::vector<std::pair<DISPID, VARIANT>> namedValues;
  std::vector<VARIANT> positional;
  // The variants are copied bit by bit and still belong to args. They are not cleared here, and
  // args must outlive the call.
  for (auto& a : args) {
    if (a.first.empty())
      positional.push_back(a.second.v);
    else
      namedValues.push_back({ids[namedIndex++], a.second.v});
  }
  const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
  if (put) {  // the value is the last argument, named DISPID_PROPERTYPUT
    // The caller must have appended the new value as the last unnamed argument, as Assign does.
    // Putting 5 into Item(1, 2) sends the values 5, 2, 1, with only the first one named.
    namedValues.insert(namedValues.begin(), {DISPID_PROPERTYPUT, positional.back()});
    positional.pop_back();
  }
  for (auto& nv : namedValues) {
    values.push_back(nv.second);
    named.push_back(nv.first);
  }
  for (auto it = positional.rbegin(); it != positional.rend(); ++it) values.push_back(*it);
  // Automation expects the named values in front and the positional ones backwards: for f(1, 2,
  // k:=3) the array is 3, 2, 1 with one id, that of k.
  DISPPARAMS params{values.data(), named.data(), static_cast<UINT>(values.size()), static_cast<UINT>(named.size())};
  EXCEPINFO info{};
  Value result;
  UINT argErr = 0;
  const HRESULT hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, put ? nullptr : &result.v,
                                    &info, &argErr);
  // A call that came back through a formula that hid the error in a value may have ended every
  // script: this line ends here.
  if (SUCCEEDED(hr) && t_abandoned) throw *t_abandoned;
  if (FAILED(hr)) {
    ScriptError error{MacroErrorNumber(hr), L"", HResultText(hr)};
    if (hr == DISP_E_EXCEPTION) {
      // An object may put off writing its error text until it is asked for; the fields must be
      // completed before they are read.
      if (info.pfnDeferredFillIn) info.pfnDeferredFillIn(&info);
      error.number = info.scode != 0 ? static_cast<long>(info.scode) : static_cast<long>(info.wCode);
      // An error of the macro language itself, passed through a call, keeps its own number.
      if ((static_cast<uint32_t>(info.scode) & 0xFFFF0000u) == 0x800A0000u)
        error.number = static_cast<long>(info.scode & 0xFFFF);
      // The strings are copied first, because they belong to the caller of Invoke and are freed
      // just below. Where the call gave none, the text from HResultText and the source "Macro"
      // remain.
      if (info.bstrSource) error.source = info.bstrSource;
      if (info.bstrDescription) error.description = info.bstrDescription;
    }
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
    if (error.source.empty()) error.source = L"Macro";
    throw error;
  }
  return result;
}

// The spreadsheet's own member that `name` names on `object`; nullptr for other objects.
const om::Member* SheetMember(IDispatch* object, const std::wstring& name) {
  const om::OmObject* own = om::As<om::OmObject>(object);
  if (!own) return nullptr;
  LPOLESTR raw[] = {const_cast<LPOLESTR>(name.c_str())};
  DISPID id = DISPID_UNKNOWN;
  if (object->GetIDsOfNames(IID_NULL, raw, 1, LOCALE_USER_DEFAULT, &id) != S_OK) return nullptr;
  return own->FindMember(id);
}

// A property get or method call. The arguments go to the member when it takes parameters (more
// than it takes fail); a member of the spreadsheet that takes none, written with arguments
// (Worksheets("Sheet1"), ActiveSheet.UsedRange(2, 1)), is read without them and they go to the
// default member of what it gives, as the macro language applies them.
Value CallGet(IDispatch* object, const std::wstring& name, std::vector<std::pair<std::wstring, Value>>& args) {
  constexpr WORD kGet = DISPATCH_PROPERTYGET | DISPATCH_METHOD;
  // The member is looked up only when there are both a name and arguments, as only then is it in
  // question where the arguments belong.
  const om::Member* member = args.empty() || name.empty() ? nullptr : SheetMember(object, name);
  if (member && om::ParamCount(*member) == 0) {
    std::vector<std::pair<std::wstring, Value>> none;
    Value result = CallMember(object, name, kGet, none);
    const VARIANT& v = result.v;
    // The arguments need an object to go to; if the member gives a plain value, they were too many
    // and error 450 is raised.
    if (v.vt != VT_DISPATCH || !v.pdispVal) Fail(kWrongArgumentCount, HResultText(DISP_E_BADPARAMCOUNT));
    return CallMember(v.pdispVal, L"", kGet, args);
  }
  return CallMember(object, name, kGet, args);
}

}  // namespace

// ---- the script ---------------------------------------------------------------------------------------

struct ObjectScript::State {
  CComPtr<IDispatch> application;
  std::function<void(const std::wstring&)> print;
  // Runs a line that is no object line. False makes Run fail that line with error 1004 and the
  // text handed back.
  std::function<bool(std::wstring_view, std::wstring*)> recorderLine;
  std::map<std::wstring, Value> variables;  // keys in lower case
  // The enumeration constants of the type libraries of the objects the script created, as a
  // program referencing those libraries knows them (keys in lower case).
  std::map<std::wstring, Value> constants;
  std::set<std::wstring> librariesRead;
  // Set by On Error lines. Like the variables and err, it is not reset by Run, so it carries over
  // to the next Run on the same ObjectScript.
  bool resumeNext = false;
  // The last failure, read through Err. A line that succeeds does not clear it; Err.Clear does.
  ScriptError err{0, L"", L""};

  // Names are matched without case by storing them in lower case, so every access to the
  // variables, constants and library names has to go through this.
  static std::wstring Key(const std::wstring& name) {
    std::wstring key = name;
    for (wchar_t& c : key) c = static_cast<wchar_t>(std::towlower(c));
    return key;
  }

  // Evaluates from left to right. An argument left out becomes the error value by which Automation
  // marks a missing parameter, so the called member can use its default.
  std::vector<std::pair<std::wstring, Value>> EvalArgs(const std::vector<Argument>& args) {
    std::vector<std::pair<std::wstring, Value>> out;
    for (const Argument& a : args) {
      Value v;
      if (a.value) {
        v = Eval(*a.value);
      } else {
        v.v.vt = VT_ERROR;
        v.v.scode = DISP_E_PARAMNOTFOUND;
      }
      out.emplace_back(a.name, v);
    }
    return out;
  }

  // Reads the enumerations of the library that describes `object`, once per library.
  void LearnConstants(IDispatch* object) {
    // Each step that fails just ends the reading: a script can work without the constants, so no
    // error is raised.
    CComPtr<ITypeInfo> info;
    CComPtr<ITypeLib> library;
    UINT count = 0, index = 0;
    if (!object || FAILED(object->GetTypeInfoCount(&count)) || count != 1 || FAILED(object->GetTypeInfo(0, 0, &info)) ||
        !info || FAILED(info->GetContainingTypeLib(&library, &index)) || !library)
      return;
    BSTR name = nullptr;
    // The index -1 asks for the documentation of the library itself rather than of one of its
    // types.
    if (FAILED(library->GetDocumentation(-1, &name, nullptr, nullptr, nullptr)) || !name) return;
    const std::wstring libraryName = name;
    SysFreeString(name);
    // Marked as read before the reading starts, so creating a second object from the same library
    // costs nothing more.
    if (!librariesRead.insert(Key(libraryName)).second) return;
    for (UINT t = 0; t < library->GetTypeInfoCount(); ++t) {
      TYPEKIND kind{};
      CComPtr<ITypeInfo> type;
      if (FAILED(library->GetTypeInfoType(t, &kind)) || kind != TKIND_ENUM || FAILED(library->GetTypeInfo(t, &type))) continue;
      TYPEATTR* attr = nullptr;
      if (FAILED(type->GetTypeAttr(&attr)) || !attr) continue;
      // The count is copied out because the attributes are released before the loop that uses it.
      const WORD vars = attr->cVars;
      type->ReleaseTypeAttr(attr);
      for (UINT v = 0; v < vars; ++v) {
        VARDESC* desc = nullptr;
        if (FAILED(type->GetVarDesc(v, &desc)) || !desc) continue;
        BSTR member = nullptr;
        UINT got = 0;
        if (desc->lpvarValue && SUCCEEDED(type->GetNames(desc->memid, &member, 1, &got)) && got == 1 && member) {
          Value value;
          VariantCopy(&value.v, desc->lpvarValue);
          // emplace does not replace an existing entry, so if two libraries share a constant's
          // name, the one read first keeps it.
          constants.emplace(Key(member), value);
        }
        if (member) SysFreeString(member);
        type->ReleaseVarDesc(desc);
      }
    }
  }

  // The value of the first segment of a chain.
  Value First(const Segment& s) {
    // The order of look-up is: the fixed words and built-in functions, then constants, then
    // variables, then members of the application. A variable with the name of a fixed word, such
    // as True, can be assigned but is not found here.
    const std::wstring key = Key(s.name);
    if (key == L"nothing") return Value::Object(nullptr);
    if (key == L"empty") return Value();
    if (key == L"true") return Value::Bool(true);
    if (key == L"false") return Value::Bool(false);
    if (key == L"createobject") {
      auto args = EvalArgs(s.args);
      if (args.size() != 1) Fail(450, L"Wrong number of arguments or invalid property assignment");
      const std::wstring progId = TextOf(args[0].second.v);
      CLSID clsid{};
      CComPtr<IDispatch> object;
      // Only classes that load into this process are created. An unknown name and a failed
      // creation both end in error 429.
      if (FAILED(CLSIDFromProgID(progId.c_str(), &clsid)) ||
          FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&object))))
        Fail(429, L"ActiveX component can't create object: " + progId);
      LearnConstants(object);
      // The value takes its own reference, since the local pointer gives up its reference on
      // return.
      return Value::Object(object);
    }
    if (key == L"array") {
      auto args = EvalArgs(s.args);
      SAFEARRAYBOUND bound{static_cast<ULONG>(args.size()), 0};
      Value r;
      r.v.vt = VT_ARRAY | VT_VARIANT;
      r.v.parray = SafeArrayCreate(VT_VARIANT, 1, &bound);
      // SafeArrayPutElement stores a copy of each value, so args may go away afterwards. Indexes
      // start at 0.
      for (LONG i = 0; i < static_cast<LONG>(args.size()); ++i) SafeArrayPutElement(r.v.parray, &i, &args[i].second.v);
      return r;
    }
    if (key == L"typename") {
      auto args = EvalArgs(s.args);
      if (args.size() != 1) Fail(450, L"Wrong number of arguments or invalid property assignment");
      const VARIANT& v = args[0].second.v;
      switch (v.vt) {
        case VT_EMPTY: return Value::Text(L"Empty");
        case VT_R8: return Value::Text(L"Double");
        case VT_I4:
        case VT_INT: return Value::Text(L"Long");
        case VT_BSTR: return Value::Text(L"String");
        case VT_BOOL: return Value::Text(L"Boolean");
        case VT_DISPATCH: {
          if (!v.pdispVal) return Value::Text(L"Nothing");
          CComPtr<ITypeInfo> info;
          UINT count = 0;
          if (SUCCEEDED(v.pdispVal->GetTypeInfoCount(&count)) && count == 1 &&
              SUCCEEDED(v.pdispVal->GetTypeInfo(0, 0, &info)) && info) {
            BSTR name = nullptr;
            if (SUCCEEDED(info->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr)) && name) {
              std::wstring text = name;
              SysFreeString(name);
              if (text.size() > 1 && text[0] == L'I') text.erase(0, 1);
              return Value::Text(text);
            }
          }
          return Value::Text(L"Object");
        }
        default: return Value::Text(v.vt & VT_ARRAY ? L"Variant()" : L"Variant");
      }
    }
    if (key == L"err") return Value();  // members of Err are read in Walk
    // A variable hides a constant of the same name, and a name with brackets is never taken as a
    // constant.
    if (!s.called && !variables.count(key))
      if (auto constant = constants.find(key); constant != constants.end()) return constant->second;
    if (auto found = variables.find(key); found != variables.end()) {
      // Brackets after a variable call the default member of the object in it: d("k") asks d for
      // its item k. A variable that holds no object fails in ObjectOf.
      if (s.called) {
        auto args = EvalArgs(s.args);
        return CallMember(ObjectOf(found->second), L"", DISPATCH_PROPERTYGET | DISPATCH_METHOD, args);
      }
      return found->second;
    }
    // What is neither built-in, constant nor variable is tried as a member of the application,
    // which is how Range("A1") works without a prefix. A misspelt variable also ends here,
    // normally with error 438.
    auto args = EvalArgs(s.args);
    return CallGet(application, s.name, args);
  }

  // Evaluates segments [0, count) of a chain.
  Value Walk(const std::vector<Segment>& chain, size_t count) {
    if (count == 0) return Value();
    // Err is answered here from the kept error, as no real object stands behind it. A variable
    // named err takes its place.
    if (EqualsNoCase(chain[0].name, L"Err") && !variables.count(L"err")) {
      if (count == 1) return Value::Number(err.number);
      if (count != 2) Fail(438, L"Object doesn't support this property or method");
      const std::wstring member = Key(chain[1].name);
      if (member == L"number") return Value::Number(err.number);
      if (member == L"source") return Value::Text(err.source);
      if (member == L"description") return Value::Text(err.description);
      if (member == L"clear") {
        err = {0, L"", L""};
        return Value();
      }
      Fail(438, L"Object doesn't support this property or method");
    }
    Value current = First(chain[0]);
    for (size_t i = 1; i < count; ++i) {
      auto args = EvalArgs(chain[i].args);
      // The object pointer is borrowed from current, which is overwritten only after the call has
      // returned, so each object lives through the call made on it.
      current = CallGet(ObjectOf(current), chain[i].name, args);
    }
    return current;
  }

  Value Eval(const Node& n) {
    switch (n.kind) {
      case Node::Literal: return n.literal;
      case Node::Chain: return Walk(n.chain, n.chain.size());
      case Node::Unary: {
        Value v = Eval(*n.left);
        if (n.op == L"-") return Value::Number(-NumberOf(v));
        return Value::Bool(!TruthOf(v));
      }
      case Node::Binary: {
        // Both sides are evaluated before the operator is looked at, so a failure on either side
        // fails the expression.
        Value l = Eval(*n.left);
        Value r = Eval(*n.right);
        // + joins only two texts: "1" + "2" is "12", but "1" + 2 goes on to the arithmetic below
        // and is 3.
        if (n.op == L"&" || (n.op == L"+" && l.v.vt == VT_BSTR && r.v.vt == VT_BSTR)) return Concat(l, r);
        if (n.op == L"=" || n.op == L"<>" || n.op == L"<" || n.op == L">" || n.op == L"<=" || n.op == L">=") {
          int order = 0;
          // One text is enough to compare both sides as text, by character code and with case. So
          // 10 < "9" is True, because the character 1 comes before 9.
          if (l.v.vt == VT_BSTR || r.v.vt == VT_BSTR) {
            order = TextOf(l.v).compare(TextOf(r.v));
          } else {
            const double a = NumberOf(l), b = NumberOf(r);
            order = a < b ? -1 : a > b ? 1 : 0;
          }
          const bool result = n.op == L"=" ? order == 0 : n.op == L"<>" ? order != 0 : n.op == L"<" ? order < 0
                              : n.op == L">" ? order > 0 : n.op == L"<=" ? order <= 0 : order >= 0;
          return Value::Bool(result);
        }
        const double a = NumberOf(l), b = NumberOf(r);
        if (n.op == L"+") return Value::Number(a + b);
        if (n.op == L"-") return Value::Number(a - b);
        if (n.op == L"*") return Value::Number(a * b);
        // Checked beforehand, because dividing doubles would give infinity rather than an error.
        if (b == 0) Fail(11, L"Division by zero");
        return Value::Number(a / b);
      }
    }
    return Value();
  }

  // Assigns to a chain: a variable, or a property put on the last member.
  void Assign(const std::vector<Segment>& chain, const Value& value) {
    // A plain name always sets a variable, even if the application has a member of that name; to
    // set the member, the script has to write its object in front.
    if (chain.size() == 1 && !chain[0].called) {
      variables[Key(chain[0].name)] = value;
      return;
    }
    // Everything before the last segment is evaluated to the object that takes the value. A single
    // name with brackets, as in Cells(1, 2) = 5, belongs to the application.
    Value object = chain.size() == 1 ? Value::Object(application) : Walk(chain, chain.size() - 1);
    const Segment& last = chain.back();
    auto args = EvalArgs(last.args);
    // A member of the spreadsheet that only reads (Cells(1, 2) = 5) takes the value on the default
    // member of what it gives.
    const om::Member* member = SheetMember(ObjectOf(object), last.name);
    // For Cells(1, 2) = 5 the cell is fetched first and then 5 is put on its default member.
    // Objects that are not the spreadsheet's own have no member record here and take the direct
    // put below.
    if (member && !member->put && member->get) {
      Value target = CallGet(ObjectOf(object), last.name, args);
      std::vector<std::pair<std::wstring, Value>> put{{L"", value}};
      CallMember(ObjectOf(target), L"", DISPATCH_PROPERTYPUT, put);
      return;
    }
    // The new value goes last and unnamed, which is where CallMember looks for it on a put.
    args.emplace_back(L"", value);
    CallMember(ObjectOf(object), last.name, DISPATCH_PROPERTYPUT, args);
  }

  // A member called as a statement, with its arguments in parentheses or after it.
  void CallStatement(Parser& p, const std::vector<Segment>& chain) {
    std::vector<Argument> trailing = p.ArgumentList(nullptr);
    const Segment& last = chain.back();
    auto args = EvalArgs(last.called ? last.args : trailing);
    if (last.called && !trailing.empty()) Fail(1002, L"Syntax error: arguments after a call in parentheses");
    if (chain.size() == 1) {
      const std::wstring key = Key(last.name);
      if (variables.count(key)) {
        CallMember(ObjectOf(variables[key]), L"", DISPATCH_METHOD, args);
        return;
      }
      Walk(chain, 1);
      return;
    }
    if (EqualsNoCase(chain[0].name, L"Err")) {
      Walk(chain, chain.size());
      return;
    }
    // All segments but the last are read to find the object. The last one is invoked as method or
    // property, since the script's text does not tell which it is, and its result is dropped.
    Value object = Walk(chain, chain.size() - 1);
    CallMember(ObjectOf(object), last.name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args);
  }
};

namespace {

struct Loop {
  size_t bodyStart;  // index of the first line of the body
  std::wstring variable;
  // Set for For Each only. It is declared as a smart pointer, so dropping the loop releases the
  // enumerator.
  CComPtr<IEnumVARIANT> items;  // For Each
  // The value for the coming pass, not the current one: after For i = 1 To 3 has been read, next
  // is 2 and last is 3.
  double next = 0, last = 0;    // For ... To
  bool counted = false;
};

// The line index of the Next that closes the loop opened at `open`, or lines.size().
size_t MatchingNext(const std::vector<std::wstring>& lines, size_t open) {
  // The scan includes the opening line, so the depth starts at 1. For two nested loops it goes 1,
  // 2, 1, 0, and the outer loop gets the second Next.
  int depth = 0;
  for (size_t i = open; i < lines.size(); ++i) {
    std::vector<Token> t;
    try {
      t = Tokenize(lines[i]);
    } catch (const ScriptError&) {
      // A line that cannot be cut into tokens is no For or Next. Its error is reported when the
      // script reaches it, not here.
      continue;
    }
    if (t[0].kind != Tok::Name) continue;
    if (EqualsNoCase(t[0].text, L"For")) ++depth;
    if (EqualsNoCase(t[0].text, L"Next") && --depth == 0) return i;
  }
  return lines.size();
}

}  // namespace

ObjectScript::ObjectScript(IDispatch* application, std::function<void(const std::wstring&)> print,
                           std::function<bool(std::wstring_view, std::wstring*)> recorderLine)
    : m_state(new State) {
  m_state->application = application;
  m_state->print = std::move(print);
  m_state->recorderLine = std::move(recorderLine);
}

ObjectScript::~ObjectScript() { delete m_state; }

void ObjectScript::SetVariable(std::wstring_view name, const VARIANT& value) {
  Value v;
  // Follows a by-reference argument and copies its value, so assignments in the script do not
  // reach the caller's variant.
  VariantCopyInd(&v.v, &value);
  m_state->variables[State::Key(std::wstring(name))] = v;
}

// When the name is unknown, out is left untouched. Otherwise it receives a copy that the caller
// must clear; what out held before is overwritten without being freed.
bool ObjectScript::GetVariable(std::wstring_view name, VARIANT* out) const {
  auto found = m_state->variables.find(State::Key(std::wstring(name)));
  if (found == m_state->variables.end()) return false;
  VariantInit(out);
  return SUCCEEDED(VariantCopy(out, &found->second.v));
}

namespace {

// A running script is stopped by the break key, or by an error that ends every caller.
void CheckAbandoned() {
  // The break is stored, not just thrown, so that the scripts which called this one stop too when
  // they reach their next check.
  if (!t_abandoned && g_breakPoll && g_breakPoll())
    t_abandoned = ScriptError{kCodeInterrupted, L"Macro", L"Code execution has been interrupted"};
  if (t_abandoned) throw *t_abandoned;
}

// A workbook-qualified procedure ("Book.xlsm!Proc", "'My Book'!Proc") starts a recorder line.
bool QualifiedProcedure(std::wstring_view line) {
  const size_t first = line.find_first_not_of(L" \t");
  if (first == std::wstring_view::npos) return false;
  const size_t word = line.find_first_of(L" \t", first);
  const std::wstring_view head = line.substr(first, word == std::wstring_view::npos ? word : word - first);
  // An exclamation mark in the first word marks a book name, but not if the word has a bracket: in
  // Range("A!B") it is part of an argument.
  if (head.find(L'!') != std::wstring_view::npos && head.find(L'(') == std::wstring_view::npos) return true;
  // 'My Book'!Go begins with an apostrophe and has a space in its name, so it is recognised by the
  // '! further on. Any other line that begins with an apostrophe is left to Tokenize, which drops
  // it as a comment.
  return !head.empty() && head[0] == L'\'' && line.find(L"'!", first + 1) != std::wstring_view::npos;
}

// Whether the tokens of a line make an object line: a keyword, an assignment or a member call.
bool StartsObjectLine(const std::vector<Token>& t) {
  // A line that starts with a number or sign counts as an object line, so the parser reports it.
  // An empty line or a comment has only the End token and goes to the recorder handler.
  if (t[0].kind != Tok::Name) return t[0].kind != Tok::End;
  static const wchar_t* const kKeywords[] = {L"Set", L"Print", L"For", L"Next", L"Dim", L"On", L"Debug", L"Call"};
  for (const wchar_t* k : kKeywords)
    if (EqualsNoCase(t[0].text, k)) return true;
  // What follows the first name decides: Go 1, 2 is a recorder line, while Go.Run, Go = 1 and
  // Go(1) are object lines.
  return t[1].kind == Tok::Op && (t[1].text == L"." || t[1].text == L"=" || t[1].text == L"(");
}

}  // namespace

void ObjectScript::SetBreakPoll(bool (*poll)()) { g_breakPoll = poll; }

void ObjectScript::AbandonAll(long number, const std::wstring& description) {
  // The first error stays. A later one, raised while the scripts are being ended, does not replace
  // it.
  if (!t_abandoned) t_abandoned = ScriptError{number, L"Macro", description};
}

// Works through the lines by index; For and Next move that index to repeat or pass over a body.
// Each line is checked for a stop, told apart as recorder or object line, parsed and carried out
// before the next is read, so a syntax error shows only when its line is reached.
bool ObjectScript::Run(std::wstring_view script, Failure* failure) {
  std::vector<std::wstring> lines;
  // Even an empty script yields one empty line, so lines.size() - 1 further down cannot wrap
  // around.
  for (size_t pos = 0; pos <= script.size();) {
    const size_t end = script.find(L'\n', pos);
    std::wstring line(script.substr(pos, end == std::wstring_view::npos ? std::wstring_view::npos : end - pos));
    pos = end == std::wstring_view::npos ? script.size() + 1 : end + 1;
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    lines.push_back(line);
  }
  State& s = *m_state;
  std::vector<Loop> loops;
  struct Running {
    // Scripts nest when a line calls something that runs another script on the same thread. Once
    // the outermost one ends, the stored error is cleared so that the next script can start.
    Running() { ++t_runningScripts; }
    ~Running() {
      if (--t_runningScripts == 0) t_abandoned.reset();
    }
  } running;
  // A line failed: the error is kept for Err; true when the script stops there (no On Error Resume
  // Next, or an error that ends every script), with `failure` filled. Running out of stack or memory
  // ends the scripts that run this one, and the outermost may go on after it (On Error Resume
  // Next); the break key ends them all.
  const auto failed = [&](const ScriptError& e, size_t index) {
    s.err = e;
    const bool outermost = t_runningScripts == 1;
    // If an inner script runs out of stack, the error is stored here and every script above fails
    // in turn. The outermost then clears it and may resume with its next line. An interrupt is
    // stored at any level and not cleared here, so no level resumes.
    if (e.number == kCodeInterrupted || (!outermost && (e.number == kOutOfStackSpace || e.number == kOutOfMemory)))
      AbandonAll(e.number, e.description);
    else if (outermost && t_abandoned && t_abandoned->number != kCodeInterrupted)
      t_abandoned.reset();
    if (s.resumeNext && !t_abandoned) return false;
    // Line numbers reported to the caller start at 1.
    if (failure) *failure = {index + 1, e.number, e.source, e.description};
    return true;
  };
  // One turn more than there are lines: it lets CheckAbandoned see an error stored during the last
  // line.
  for (size_t index = 0; index <= lines.size(); ++index) {
    try {
      CheckAbandoned();
      if (index == lines.size()) break;  // the end, reached without an error that ends every script
    } catch (const ScriptError& e) {
      // The script ends here even under On Error Resume Next; failed is called to fill in Err and
      // the failure. On the extra turn the last line is the one reported.
      failed(e, std::min(index, lines.size() - 1));
      return false;
    }
    const std::wstring& line = lines[index];
    try {
      om::CallScope scope;  // the spreadsheet goes idle after each line
      // Each line is read once: its tokens decide what it is and are then parsed.
      std::vector<Token> tokens;
      // A qualified line is not cut into tokens, since the apostrophe of 'My Book'!Go would make
      // all of it a comment. Its empty token list sends it to the recorder handler.
      if (!QualifiedProcedure(line)) tokens = Tokenize(line);
      if (tokens.empty() || !StartsObjectLine(tokens)) {
        std::wstring error;
        if (!s.recorderLine(line, &error)) Fail(1004, error);
        continue;
      }
      Parser p(std::move(tokens));
      if (p.IsName(L"Dim") || (p.IsName(L"End") && p.IsName(L"Sub", 1)) || p.IsName(L"Sub")) continue;
      if (p.IsName(L"On")) {
        p.Next();
        p.ExpectName(L"Error");
        if (p.IsName(L"Resume")) {
          p.Next();
          p.ExpectName(L"Next");
          s.resumeNext = true;
        } else {
          p.ExpectName(L"GoTo");
          // Error handlers at a label do not exist here, so 0 is the only target taken; it turns
          // Resume Next off again.
          if (p.Peek().kind != Tok::Number || p.Peek().number != 0) Fail(1002, L"Syntax error: only On Error GoTo 0");
          p.Next();
          s.resumeNext = false;
        }
        p.ExpectEnd();
        continue;
      }
      if (p.IsName(L"Print") || (p.IsName(L"Debug") && p.IsOp(L".", 1) && p.IsName(L"Print", 2))) {
        if (p.IsName(L"Debug")) {
          p.Next();
          p.Next();
        }
        p.Next();
        std::wstring out;
        bool first = true;
        while (!p.AtEnd()) {
          // Values are separated by commas in the script and by tabs in the output; Print with
          // nothing after it prints an empty line.
          if (!first) p.Expect(L",");
          Value v = s.Eval(*p.Expression());
          if (!first) out += L'\t';
          out += TextOf(v.v);
          first = false;
        }
        s.print(out);
        continue;
      }
      if (p.IsName(L"For")) {
        p.Next();
        Loop loop;
        loop.bodyStart = index + 1;
        // The closing Next is sought before the loop starts, both to report a missing one and to
        // know where to go on if the body runs no pass.
        const size_t close = MatchingNext(lines, index);
        if (close == lines.size()) Fail(1002, L"For without Next");
        Value first;
        bool any = false;
        if (p.IsName(L"Each")) {
          p.Next();
          loop.variable = p.Name();
          p.ExpectName(L"In");
          Value collection = s.Eval(*p.Expression());
          p.ExpectEnd();
          std::vector<std::pair<std::wstring, Value>> none;
          // The collection is asked for its enumerator by the member name that Automation
          // collections use for this purpose.
          Value enumerator = CallMember(ObjectOf(collection), L"_NewEnum", DISPATCH_PROPERTYGET | DISPATCH_METHOD, none);
          if ((enumerator.v.vt != VT_UNKNOWN && enumerator.v.vt != VT_DISPATCH) || !enumerator.v.punkVal ||
              FAILED(enumerator.v.punkVal->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&loop.items))))
            Fail(451, L"Object not a collection");
          ULONG fetched = 0;
          // The first item is fetched here, so that an empty collection passes over the body; the
          // Next line fetches the others.
          const HRESULT hr = loop.items->Next(1, &first.v, &fetched);
          if (FAILED(hr)) Fail(static_cast<long>(hr), HResultText(hr));
          any = fetched == 1;
        } else {
          loop.variable = p.Name();
          p.Expect(L"=");
          const double from = NumberOf(s.Eval(*p.Expression()));
          p.ExpectName(L"To");
          // The limit is evaluated once, when the loop starts, so changing its variables inside
          // the body has no effect on the number of passes.
          loop.last = NumberOf(s.Eval(*p.Expression()));
          p.ExpectEnd();
          loop.counted = true;
          loop.next = from + 1;
          first = Value::Number(from);
          // The step is always 1, so For i = 3 To 1 runs no pass and For i = 3 To 3 runs one.
          any = from <= loop.last;
        }
        if (!any) {
          // The loop header's ++index then steps beyond the Next line, which must not run because
          // no loop was pushed for it.
          index = close;
          continue;
        }
        s.variables[State::Key(loop.variable)] = first;
        loops.push_back(std::move(loop));
        continue;
      }
      if (p.IsName(L"Next")) {
        if (loops.empty()) Fail(1002, L"Next without For");
        // The innermost open loop is meant; a variable name written after Next is not compared
        // with it.
        Loop& loop = loops.back();
        Value item;
        bool any = false;
        if (loop.counted) {
          // For i = 1 To 3 the first Next sets 2, the second sets 3, and the third finds 4 > 3 and
          // ends the loop.
          item = Value::Number(loop.next);
          any = loop.next <= loop.last;
          loop.next += 1;
        } else {
          ULONG fetched = 0;
          const HRESULT hr = loop.items->Next(1, &item.v, &fetched);
          if (FAILED(hr)) Fail(static_cast<long>(hr), HResultText(hr));
          any = fetched == 1;
        }
        if (any) {
          s.variables[State::Key(loop.variable)] = item;
          // One less than the first body line, because the for header adds 1 before the line is
          // read.
          index = loop.bodyStart - 1;
        } else {
          loops.pop_back();
        }
        continue;
      }
      const bool isSet = p.IsName(L"Set");
      // Set and Call are passed over; what remains is read as a chain, and an = after it tells an
      // assignment from a call.
      if (isSet || p.IsName(L"Call")) p.Next();
      std::vector<Segment> chain = p.Chain();
      if (p.IsOp(L"=")) {
        p.Next();
        Value value = s.Eval(*p.Expression());
        p.ExpectEnd();
        // Nothing is an object value with a null pointer, so Set x = Nothing is accepted.
        if (isSet && value.v.vt != VT_DISPATCH && value.v.vt != VT_UNKNOWN) Fail(424, L"Object required");
        s.Assign(chain, value);
        continue;
      }
      if (isSet) Fail(1002, L"Syntax error: Set needs =");
      s.CallStatement(p, chain);
      p.ExpectEnd();
    } catch (const ScriptError& e) {
      if (failed(e, index)) return false;
    } catch (const std::bad_alloc&) {
      // A failed allocation in the interpreter's own strings or lists becomes error 7, so it
      // follows the same rules as a failed line.
      if (failed(ScriptError{kOutOfMemory, L"Macro", L"Out of memory"}, index)) return false;
    } catch (const std::length_error&) {
      if (failed(ScriptError{kOutOfMemory, L"Macro", L"Out of memory"}, index)) return false;
    }
  }
  // Also reached when lines failed under On Error Resume Next; the last such error stays in Err.
  return true;
}

}  // namespace sheet
