// The model-formula parser: the text taken apart (name, qualifier, argument texts), the argument
// counts, and each kind's getter, with references passed through a formatter that refuses texts
// that are no cell reference (as the spreadsheet would) and marks the ones it accepts.
#include <gtest/gtest.h>

#include <cwctype>

#include "model/formula_parser.h"

namespace {

// A reference here: letters then digits, "$" and ":" and "," allowed, or a name starting "Named".
bool LooksLikeReference(const CString& text) {
  if (text.IsEmpty()) return false;
  // The prefix alone decides here; the rest of the text is not looked at.
  if (text.Find(L"Named") == 0) return true;
  bool letter = false, digit = false;
  for (int i = 0; i < text.GetLength(); ++i) {
    const wchar_t c = text[i];
    if (std::iswalpha(c)) letter = true;
    else if (std::iswdigit(c)) digit = true;
    else if (c != L'$' && c != L':' && c != L',' && c != L'!') return false;
  }
  // Both kinds are needed, so "10" and "abc" are refused while "$D$1" passes. The constraint cases
  // with a number on the left depend on "10" being refused.
  return letter && digit;
}

// Gives each test a parser with the two callbacks it needs in place of a spreadsheet: one for
// references and one for engine names.
CFormulaParser Parser() {
  CFormulaParser p;
  // Idempotent, as the spreadsheet's display text of a display text is itself.
  p.SetReferenceFormatter([](const CString& text) {
    // Without this line a second pass over "<A1>" would be refused for its "<". The length test
    // keeps the operator "<=" from counting as marked text.
    if (text.GetLength() > 2 && text[0] == L'<') return text;
    // Refusal is reported by an exception, which a getter has to turn into false, as GetVariable
    // does for "not a range".
    if (!LooksLikeReference(text)) throw 1;
    return CString(L"<") + text + L">";
  });
  // One engine is known, and -1 means not found; GetEngine must then return false.
  p.SetEngineFinder([](const std::wstring& name) { return name == L"Standard LP/Quadratic" ? 1 : -1; });
  return p;
}

// Narrows character by character for comparing and printing, which keeps the text intact only for
// ASCII, as used in these tables.
std::string N(const CString& s) { return std::string(s.View().begin(), s.View().end()); }

struct ParseCase {
  const wchar_t* formula;
  bool checked;  // with the count check
  bool ok;
  const wchar_t* prefix;
  const wchar_t* name;
  // The expected argument texts. If they are empty in a row that must fail, the loop checks
  // nothing but Parse's result.
  std::vector<const wchar_t*> args;
};

TEST(FormulaParser, TakesFormulasApart) {
  // Commas and parentheses inside quotes do not split arguments, and a doubled quote inside a
  // string becomes one while the outer quotes stay. The first level of parentheses within an
  // argument is dropped and deeper ones are kept: "((A1,B1))" gives "(A1,B1)", and "SUM(A1,B1)"
  // gives "SUMA1,B1".
  const ParseCase cases[] = {
      {L"=ZymVar(A1:B3)", true, true, L"", L"ZymVar", {L"A1:B3"}},
      {L"  =  ZymVar ( A1:B3 ) ", true, true, L"", L"ZymVar", {L"A1:B3"}},
      {L"=Ambrel32.xll!ZymVar(A1)", true, true, L"Ambrel32.xll", L"ZymVar", {L"A1"}},
      {L"='my book'!ZymCon(A1,\"int\")", true, true, L"'my book'", L"ZymCon", {L"A1", L"\"int\""}},
      {L"='it''s (x)!'!ZymVar(A1)", true, true, L"'it''s (x)!'", L"ZymVar", {L"A1"}},
      {L"=zymvar(A1)", false, true, L"", L"zymvar", {L"A1"}},
      {L"=zymvar(A1)", true, false, L"", L"zymvar", {L"A1"}},  // kind -1 takes no argument
      {L"=ZymVar()", false, true, L"", L"ZymVar", {}},
      {L"=ZymVar()", true, false, L"", L"ZymVar", {}},
      {L"=ZymCon(A1,\"<=\",10)+0", true, true, L"", L"ZymCon", {L"A1", L"\"<=\"", L"10"}},
      {L"=ZymVar((A1,B1))", true, true, L"", L"ZymVar", {L"A1,B1"}},
      {L"=ZymVar(((A1,B1)))", true, true, L"", L"ZymVar", {L"(A1,B1)"}},
      {L"=ZymVar(SUM(A1,B1))", true, true, L"", L"ZymVar", {L"SUMA1,B1"}},
      {L"=ZymVar((A1,B1", true, false, L"", L"ZymVar", {L"A1,B1"}},
      {L"=ZymVar(A1", true, false, L"", L"ZymVar", {L"A1"}},
      {L"=ZymVar", true, false, L"", L"ZymVar", {}},
      {L"=ZymCon(A1, \"a, \"\"b\"\")\" , 3)", false, true, L"", L"ZymCon", {L"A1", L"\"a, \"b\")\"", L"3"}},
      {L"=ZymCon('S,1'!A1,\"=\",2)", true, true, L"", L"ZymCon", {L"'S,1'!A1", L"\"=\"", L"2"}},
      {L"=ZymCon(,\"int\")", true, true, L"", L"ZymCon", {L"", L"\"int\""}},
      {L"=ZymObj(A1,\"Max\",0,\"\",\"\",\"extra\")", true, false, L"", L"ZymObj", {}},
      {L"=ZymEngine(\"x\",\"y\",\"z\")", true, false, L"", L"ZymEngine", {}},
      {L"=ZymOption(\"x\")", true, false, L"", L"ZymOption", {}},
      {L"=ZymCon(A1 \"x\")", true, false, L"", L"ZymCon", {}},
  };
  for (const ParseCase& c : cases) {
    CFormulaParser p = Parser();
    // Some formulas stand in the table twice, with and without the count check, so the label has
    // to tell the two apart.
    const std::string label = N(CString(c.formula)) + (c.checked ? " checked" : "");
    EXPECT_EQ(p.Parse(c.formula, c.checked), c.ok) << label;
    // A failed parse that lists arguments is still compared: "=ZymVar(A1" returns false but leaves
    // the name ZymVar and the argument A1 behind.
    if (!c.ok && c.args.empty()) continue;
    EXPECT_EQ(N(p.prefix), N(CString(c.prefix))) << label;
    EXPECT_EQ(N(p.name), N(CString(c.name))) << label;
    // This has to stop the test, since the loop below indexes p.arguments by the expected count.
    ASSERT_EQ(p.arguments.size(), c.args.size()) << label;
    for (size_t i = 0; i < c.args.size(); ++i) EXPECT_EQ(N(p.arguments[i]), N(CString(c.args[i]))) << label;
  }
  CFormulaParser p = Parser();
  EXPECT_FALSE(p.Parse(nullptr, false));
}

TEST(FormulaParser, KindsAndArguments) {
  // Kinds are matched with case, so ZYMObj is as unknown as SUM and gives -1. Parse still accepts
  // both because the count check is off.
  const std::pair<const wchar_t*, int> kinds[] = {{L"=ZymObj(A1)", 0},          {L"=ZymCon(A1,\"int\")", 1},
                                                  {L"=ZymVar(A1)", 2},          {L"=ZymEngine(\"e\")", 3},
                                                  {L"=ZymOption(\"o\",1)", 4},  {L"=ZymModel(\"m\",1)", 5},
                                                  {L"=ZYMObj(A1)", -1},         {L"=SUM(A1)", -1}};
  for (const auto& [formula, kind] : kinds) {
    CFormulaParser p = Parser();
    ASSERT_TRUE(p.Parse(formula, false));
    EXPECT_EQ(p.GetFunctionKind(), kind) << N(CString(formula));
  }
  CFormulaParser p = Parser();
  ASSERT_TRUE(p.Parse(L"=ZymVar(A1,\"c\",\"Plan\")", true));
  // Indexes start at 0 and the text keeps its quotes. An index past the end gives empty text, a
  // negative one throws, and GetNameArg returns the third argument of ZymVar without quotes.
  EXPECT_EQ(N(p.GetArg(1)), "\"c\"");
  EXPECT_EQ(N(p.GetArg(3)), "");
  EXPECT_EQ(N(p.GetNameArg()), "Plan");
  bool threw = false;
  try {
    p.GetArg(-1);
  } catch (CException* e) {
    // The exception is caught by pointer, so the handler must release it with Delete, as MFC
    // requires.
    e->Delete();
    threw = true;
  }
  EXPECT_TRUE(threw);
  // Every getter refuses a formula without arguments, and one of another kind.
  ASSERT_TRUE(p.Parse(L"=ZymVar()", false));
  CString a, b, c, d, e;
  int n = 0;
  double x = 0;
  EXPECT_FALSE(p.GetVariable(a, b, c));
  EXPECT_FALSE(p.GetObjective(a, n, b, c, d));
  EXPECT_FALSE(p.GetConstraint(a, n, b, c, d));
  EXPECT_FALSE(p.GetEngine(a, b));
  EXPECT_FALSE(p.GetOption(a, x, b));
  EXPECT_FALSE(p.GetModelOption(a, x, b));
  EXPECT_EQ(N(p.GetNameArg()), "");
}

// The sense is 1 for Max, 2 for Min and 3 for ValueOf. The "<" and ">" in a target show that it
// went through the formatter, and "keep" as valueOf means the getter must leave the caller's text
// alone.
struct ObjectiveCase {
  const wchar_t* formula;
  bool ok;
  const wchar_t* target;
  int sense;
  const wchar_t* valueOf;
  const wchar_t* comment;
  const wchar_t* model;
};

TEST(FormulaParser, Objective) {
  // Without a sense argument the result is 1. The value counts only for ValueOf and stays text, so
  // "1e3" is not rewritten. "ValueOf\",)" has just two arguments and is refused, while
  // "ValueOf\",,\"\")" has an empty third one and is accepted.
  const ObjectiveCase cases[] = {
      {L"=ZymObj($D$1)", true, L"<$D$1>", 1, L"keep", L"", L""},
      {L"=ZymObj($D$1,\"min\")", true, L"<$D$1>", 2, L"keep", L"", L""},
      {L"=ZymObj($D$1, \"Max\",0, \"\", \"\")", true, L"<$D$1>", 1, L"keep", L"", L""},
      {L"=ZymObj($D$1,\"ValueOf\",125)", true, L"<$D$1>", 3, L"125", L"", L""},
      {L"=ZymObj($D$1,\"ValueOf\",12.5)", true, L"<$D$1>", 3, L"12.5", L"", L""},
      {L"=ZymObj($D$1,\"ValueOf\",-3)", true, L"<$D$1>", 3, L"-3", L"", L""},
      {L"=ZymObj($D$1,\"ValueOf\",1e3)", true, L"<$D$1>", 3, L"1e3", L"", L""},
      {L"=ZymObj($D$1,\"ValueOf\",)", false, L"<$D$1>", 3, L"keep", L"", L""},  // a trailing "," adds none
      {L"=ZymObj($D$1,\"ValueOf\",,\"\")", true, L"<$D$1>", 3, L"", L"", L""},
      {L"=ZymObj($D$1,\"ValueOf\",12x)", false, L"<$D$1>", 3, L"keep", L"", L""},
      {L"=ZymObj($D$1,\"ValueOf\")", false, L"<$D$1>", 3, L"keep", L"", L""},
      {L"=ZymObj($D$1,Max)", false, L"<$D$1>", 1, L"keep", L"", L""},
      {L"=ZymObj($D$1,\"Most\")", false, L"<$D$1>", 1, L"keep", L"", L""},
      {L"=ZymObj(10)", false, L"", 1, L"keep", L"", L""},
      {L"=ZymObj($D$1,\"Max\",0,\"profit\")", true, L"<$D$1>", 1, L"keep", L"profit", L""},
      {L"=ZymObj($D$1,\"Max\",0,profit)", false, L"<$D$1>", 1, L"keep", L"", L""},
      {L"=ZymObj($D$1,\"Max\",0,\"\",\"Plan\")", true, L"<$D$1>", 1, L"keep", L"", L"Plan"},
      {L"=ZymObj($D$1,\"Max\",0,\"\",Plan)", false, L"<$D$1>", 1, L"keep", L"", L""},
  };
  for (const ObjectiveCase& c : cases) {
    CFormulaParser p = Parser();
    const std::string label = N(CString(c.formula));
    // Every row passes the count check, so a false further down comes from the getter and not from
    // Parse.
    ASSERT_TRUE(p.Parse(c.formula, true)) << label;
    CString target, valueOf(L"keep"), comment, model;
    // 0 is no valid sense, so a getter that forgot to set it would be noticed.
    int sense = 0;
    EXPECT_EQ(p.GetObjective(target, sense, valueOf, comment, model), c.ok) << label;
    // What a refused formula leaves in the outputs is not compared, so the other columns of those
    // rows have no effect.
    if (!c.ok) continue;
    EXPECT_EQ(N(target), N(CString(c.target))) << label;
    EXPECT_EQ(sense, c.sense) << label;
    EXPECT_EQ(N(valueOf), N(CString(c.valueOf))) << label;
    EXPECT_EQ(N(comment), N(CString(c.comment))) << label;
    EXPECT_EQ(N(model), N(CString(c.model))) << label;
  }
}

// The relation is 1 for "<=", 2 for "=" and 3 for ">="; the words int, bin, dif, soc and src give
// 4 to 8.
struct ConstraintCase {
  const wchar_t* formula;
  bool ok;
  const wchar_t* lhs;
  int relation;
  const wchar_t* rhs;
  const wchar_t* comment;
};

TEST(FormulaParser, Constraint) {
  // The words need no right side and ignore one that is given, as in "bin" with 7; the operators
  // require it. For 10 "<=" A1 the formatter refuses 10 and takes A1, so the result is A1 with
  // relation 3 and right side 10. With 10 and 20 neither side is a reference and the getter fails.
  const ConstraintCase cases[] = {
      {L"=ZymCon(A1,\"int\")", true, L"<A1>", 4, L"", L""},
      {L"=ZymCon(A1,\"bin\",7)", true, L"<A1>", 5, L"", L""},
      {L"=ZymCon(A1,\"dif\")", true, L"<A1>", 6, L"", L""},
      {L"=ZymCon(A1:A3,\"soc\")", true, L"<A1:A3>", 7, L"", L""},
      {L"=ZymCon(A1:A3,\"src\")", true, L"<A1:A3>", 8, L"", L""},
      {L"=ZymCon(A1:A3,\"cone\")", false, L"", 0, L"", L""},  // an unknown word is no rotated cone
      {L"=ZymCon(A1,\"INT\")", false, L"", 0, L"", L""},
      {L"=ZymCon(A1,\"<=\")", false, L"", 0, L"", L""},
      {L"=ZymCon(A1)", false, L"", 0, L"", L""},
      {L"=ZymCon(A1,\"<=\",10)", true, L"<A1>", 1, L"10", L""},
      {L"=ZymCon(A1,\">=\",B1)", true, L"<A1>", 3, L"<B1>", L""},
      {L"=ZymCon(A1,\"=\",\"B2*2\")", true, L"<A1>", 2, L"B2*2", L""},
      {L"=ZymCon(10,\"<=\",A1)", true, L"<A1>", 3, L"10", L""},   // sides swapped, relation mirrored
      {L"=ZymCon(10,\">=\",A1)", true, L"<A1>", 1, L"10", L""},
      {L"=ZymCon(10,\"=\",A1)", true, L"<A1>", 2, L"10", L""},
      {L"=ZymCon(10,\"<=\",20)", false, L"", 0, L"", L""},
      {L"=ZymCon(A1,\"<=\",10,\"cap, \"\"hard\"\"\")", true, L"<A1>", 1, L"10", L"cap, \"hard\""},
      {L"=ZymCon(A1,\"<=\",10,\"ends in \"\"\")", true, L"<A1>", 1, L"10", L"ends in \""},
      {L"=ZymCon(A1,\"<=\",10,cap)", false, L"", 0, L"", L""},
      {L"=ZymCon(A1,\"<=\",10,\"\",Plan)", false, L"", 0, L"", L""},
      {L"=ZymCon(A1,\"int\",,\"\",\"Plan\")", true, L"<A1>", 4, L"", L""},
  };
  for (const ConstraintCase& c : cases) {
    CFormulaParser p = Parser();
    const std::string label = N(CString(c.formula));
    // The count check is off, so a short formula such as "=ZymCon(A1)" reaches the getter, which
    // must refuse it itself.
    ASSERT_TRUE(p.Parse(c.formula, false)) << label;
    CString lhs, rhs, comment, model;
    int relation = -1;
    EXPECT_EQ(p.GetConstraint(lhs, relation, rhs, comment, model), c.ok) << label;
    if (!c.ok) continue;
    EXPECT_EQ(N(lhs), N(CString(c.lhs))) << label;
    EXPECT_EQ(relation, c.relation) << label;
    EXPECT_EQ(N(rhs), N(CString(c.rhs))) << label;
    EXPECT_EQ(N(comment), N(CString(c.comment))) << label;
  }
}

TEST(FormulaParser, VariableEngineAndOptions) {
  // One parser serves all the formulas below, so each Parse must also replace what the one before
  // left.
  CFormulaParser p = Parser();
  CString a, b, c;
  double x = -1;
  ASSERT_TRUE(p.Parse(L"=ZymVar((A1:A3,C1),\"plan\",\"Sheet2\")", true));
  ASSERT_TRUE(p.GetVariable(a, b, c));
  // Parse drops the inner parentheses, and the formatter then gets the whole list "A1:A3,C1" as
  // one reference.
  EXPECT_EQ(N(a), "<A1:A3,C1>");
  EXPECT_EQ(N(b), "plan");
  EXPECT_EQ(N(c), "Sheet2");
  ASSERT_TRUE(p.Parse(L"=ZymVar(\"not a range\")", true));
  EXPECT_FALSE(p.GetVariable(a, b, c));

  ASSERT_TRUE(p.Parse(L"=ZymEngine(\"Standard LP/Quadratic\",\"Plan\")", true));
  ASSERT_TRUE(p.GetEngine(a, b));
  EXPECT_EQ(N(a), "Standard LP/Quadratic");
  EXPECT_EQ(N(b), "Plan");
  ASSERT_TRUE(p.Parse(L"=ZymEngine(\"Simulated Annealing\")", true));
  EXPECT_FALSE(p.GetEngine(a, b));

  // A quoted number is read like a plain one, so "2.5e1" gives 25, and text that is no number
  // gives 0 without failing. An unquoted model name is refused.
  const std::tuple<const wchar_t*, bool, double> options[] = {{L"=ZymOption(\"MaxTime\",100)", true, 100},
                                                              {L"=ZymOption(\"MaxTime\",\"2.5e1\")", true, 25},
                                                              {L"=ZymOption(\"MaxTime\",abc)", true, 0},
                                                              {L"=ZymOption(\"MaxTime\",7,\"Plan\")", true, 7},
                                                              {L"=ZymOption(\"MaxTime\",7,Plan)", false, 7}};
  for (const auto& [formula, ok, value] : options) {
    ASSERT_TRUE(p.Parse(formula, true));
    EXPECT_EQ(p.GetOption(a, x, b), ok) << N(CString(formula));
    // Name and value are compared for the refused row too: GetOption has already set MaxTime and 7
    // when it rejects the model name.
    EXPECT_EQ(N(a), "MaxTime");
    EXPECT_EQ(x, value) << N(CString(formula));
    EXPECT_FALSE(p.GetModelOption(a, x, b));
  }
  ASSERT_TRUE(p.Parse(L"=ZymModel(\"Interpreter\",2)", true));
  EXPECT_TRUE(p.GetModelOption(a, x, b));
  EXPECT_EQ(x, 2);
}

TEST(FormulaParser, WhichModelAFormulaBelongsTo) {
  // With a model name, that name alone is compared with the sheet and the formula's own sheet no
  // longer matters; without one, the formula's sheet decides. Case is ignored, and so are blanks
  // and quotes around the name: " \"SHEET1\" " matches Sheet1.
  struct Case {
    const wchar_t* sheet;
    const wchar_t* formulaSheet;
    const wchar_t* model;
    bool belongs;
  } cases[] = {
      {L"Sheet1", L"Sheet2", L"", false},       {L"Sheet1", L"sheet1", L"", true},
      {L"Sheet1", L"Sheet2", L"Sheet1", true},  {L"Sheet1", L"Sheet2", L" \"SHEET1\" ", true},
      {L"Sheet1", L"Sheet1", L"Plan", false},   {L"Plan", L"Sheet1", L"plan", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormulaBelongsToSheet(c.sheet, c.formulaSheet, c.model), c.belongs)
        << N(CString(c.sheet)) << " " << N(CString(c.formulaSheet)) << " " << N(CString(c.model));

  // The key is the name in capitals and the value its spelling as recorded last, so Plan and PLAN
  // share one entry that ends as "PLAN". An empty model name records the sheet instead.
  std::map<std::wstring, CString> table;
  RecordModelName(table, L"Plan", L"Sheet1");
  RecordModelName(table, L"", L"Sheet2");
  RecordModelName(table, L"PLAN", L"Sheet3");
  // The size is checked first because operator[] below would add an entry for a missing key.
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(N(table[L"PLAN"]), "PLAN");
  EXPECT_EQ(N(table[L"SHEET2"]), "Sheet2");
}

}  // namespace
