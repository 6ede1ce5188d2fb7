// The macro runner: recorder lines, companion modules, and procedures run through CALL of a test
// module's exports, from scripts and from Application.Run.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "om_support.h"

using namespace omtest;

namespace {

// The same line object is parsed into three times with different calls, so each parse has to
// replace the earlier procedure and arguments: the second call yields 3 arguments, not 4 + 3.
TEST(RecorderLine, ReadsNamedPositionalAndSkippedArguments) {
  sheet::RecorderLine line;
  std::wstring error;
  ASSERT_TRUE(sheet::ParseRecorderLine(
      L"    SolverOk SetCell:=\"$B$5\", MaxMinVal:=1, ValueOf:=-2.5E1, ByChange:=\"$A$1:$A$3\"", line, &error))
      << std::string(error.begin(), error.end());
  EXPECT_EQ(line.procedure, L"SolverOk");
  ASSERT_EQ(line.arguments.size(), 4u);
  EXPECT_EQ(line.arguments[0].name, L"SetCell");
  EXPECT_EQ(line.arguments[0].value, sheet::Value::Str(L"$B$5"));
  // The sign and the exponent belong to the number: -2.5E1 is -25.
  EXPECT_EQ(line.arguments[2].value, sheet::Value::Num(-25));
  ASSERT_TRUE(sheet::ParseRecorderLine(L"SolverAdd \"$A$1\", 3, \"say \"\"hi\"\"\" ' comment", line));
  EXPECT_EQ(line.arguments.size(), 3u);
  // A doubled quote inside a text stands for one quote, and the apostrophe after the closing quote
  // starts a comment that is not part of the argument.
  EXPECT_EQ(line.arguments[2].value, sheet::Value::Str(L"say \"hi\""));
  ASSERT_TRUE(sheet::ParseRecorderLine(L"Call Proc(True, Array(1, 2))", line));
  EXPECT_EQ(line.arguments[0].value, sheet::Value::Bool(true));
  // The comma inside Array(1, 2) does not separate arguments of Proc, so the array is one value at
  // index 1.
  EXPECT_TRUE(line.arguments[1].value.IsArray());
  // Lines that call nothing succeed with an empty procedure name. This lets a recorded macro be
  // run together with its Sub and End Sub lines and its comments.
  for (const wchar_t* empty : {L"", L"   ' just a comment", L"Sub Macro1()", L"End Sub"}) {
    ASSERT_TRUE(sheet::ParseRecorderLine(empty, line));
    EXPECT_TRUE(line.procedure.empty());
  }
}

TEST(RecorderLine, RefusesMalformedLines) {
  sheet::RecorderLine line;
  // In order: a text that is never closed, a positional argument after a named one, a name without
  // a value, two values without a comma, and a parenthesis left open.
  for (const wchar_t* bad : {L"Proc \"open", L"Proc A:=1, 2", L"Proc A:=", L"Proc 1 2", L"Proc (1"}) {
    std::wstring error;
    EXPECT_FALSE(sheet::ParseRecorderLine(bad, line, &error)) << std::wstring(bad).size();
    EXPECT_FALSE(error.empty());
  }
}

TEST(MacroModule, ParsesAndChecksDeclarations) {
  sheet::MacroModule m;
  std::wstring error;
  // A procedure line gives the macro name, the export, the type text and the argument names. The
  // first type letter is the result and the others are one for each argument, so BBB goes with the
  // two names A and B. The library line applies to the procedures after it.
  ASSERT_TRUE(sheet::ParseMacroModule(L"; tools\nlibrary \"/x/lib.so\"\nprocedure Add2 AddTwo BBB A B\n", m, &error));
  ASSERT_EQ(m.procedures.size(), 1u);
  EXPECT_EQ(m.procedures[0].arguments, (std::vector<std::wstring>{L"A", L"B"}));
  EXPECT_EQ(m.procedures[0].library, L"/x/lib.so");
  EXPECT_FALSE(sheet::ParseMacroModule(L"procedure P E BB A\n", m, &error));          // no library
  // BB has room for a result and one argument, but two are named, so the declaration is refused
  // when it is parsed rather than when it is called.
  EXPECT_FALSE(sheet::ParseMacroModule(L"library L\nprocedure P E BB A B\n", m, &error));  // type text
  EXPECT_FALSE(sheet::ParseMacroModule(L"library L\nfunction P\n", m, &error));
  EXPECT_NE(error.find(L"line 2"), std::wstring::npos);
}

// Which module files may wait to be parsed until a macro asks for their procedures: those of
// declarations only; anything else (code, unknown words, binary files) is read as it is opened.
TEST(MacroModule, DeclarationsOnlyTextsAreToldApartBeforeParsing) {
  // True needs at least one declaration and nothing but declarations, comments and blanks. Hence
  // an empty text and a lone comment give false, and so do a longer word such as "procedures", a
  // quoted keyword and a zero byte. The explicit length 16 keeps that zero byte: the text before
  // it has 15 characters, and a plain literal would end there.
  const struct {
    std::string text;
    bool declarations;
  } cases[] = {
      {"library \"x.so\"\nprocedure P E JB A\n", true},
      {"; a comment\r\n\r\n  LIBRARY \"x.so\"\r\n\tDeclare Function F Lib \"x.so\" () as long", true},
      {"' only a comment\n", false},
      {"", false},
      {"library \"x.so\"\nmodule Module1\nFunction F()\nEnd Function\n", false},
      {"library \"x.so\"\nprocedures P E JB A\n", false},
      {"\"library\" \"x.so\"\n", false},
      {std::string("library \"x.so\"\n\0", 16), false},
      {"PK\x03\x04 a zip file", false},
  };
  for (const auto& c : cases) EXPECT_EQ(sheet::DeclaresProceduresOnly(c.text), c.declarations) << c.text;
}

TEST(MacroModule, ReadsDeclaredFunctionsWithVariantArguments) {
  sheet::MacroModule m;
  // The folder has to be set before parsing, because relative library names are joined to it:
  // "Add.xll" becomes "/lib/Add.xll".
  m.folder = L"/lib";
  std::wstring error;
  ASSERT_TRUE(sheet::ParseMacroModule(
      L"declare function SolverAdd lib \"Add.xll\" alias \"SolvAdd\" (ByVal CellRef As Variant, "
      L"Optional ByVal Relation As Variant) as long\n"
      L"Declare PtrSafe Function Count Lib \"/x/c.so\" () As Variant ' none\n",
      m, &error))
      << std::string(error.begin(), error.end());
  ASSERT_EQ(m.procedures.size(), 2u);
  const sheet::MacroProcedure& add = m.procedures[0];
  EXPECT_TRUE(add.declared);
  EXPECT_FALSE(add.returnsVariant);
  // The alias names the export when there is one. Without it, as for Count below, the export has
  // the function's own name.
  EXPECT_EQ(add.exportName, L"SolvAdd");
  EXPECT_EQ(add.library, L"/lib/Add.xll");
  EXPECT_EQ(add.arguments, (std::vector<std::wstring>{L"CellRef", L"Relation"}));
  EXPECT_TRUE(m.procedures[1].returnsVariant);
  EXPECT_EQ(m.procedures[1].exportName, L"Count");
  // In order: an argument by reference, an argument that is not a Variant, a result type other
  // than long or variant, a library without quotes, a sub instead of a function, and an argument
  // list that is not closed.
  for (const wchar_t* bad : {L"declare function F lib \"l\" (ByRef A As Variant) as long",
                             L"declare function F lib \"l\" (ByVal A As Double) as long",
                             L"declare function F lib \"l\" (ByVal A As Variant) as string",
                             L"declare function F lib l () as long", L"declare sub F lib \"l\" ()",
                             L"declare function F lib \"l\" (ByVal A As Variant as long"}) {
    EXPECT_FALSE(sheet::ParseMacroModule(bad, m, &error)) << std::wstring(bad).size();
    EXPECT_NE(error.find(L"line 1"), std::wstring::npos);
  }
}

// A line is a module heading whatever the case of `module`, the blanks before it or its quoting;
// a longer first word is no heading.
TEST(MacroModule, ModuleHeadingsAreKnownInAnyCaseAndSpacing) {
  struct Case {
    const wchar_t* heading;
    const wchar_t* name;
    bool document;
  };
  // The samples vary the case, leading blanks, a tab as separator, quotes around the keyword and a
  // trailing comment. The word Document after the name sets the document flag; the others leave it
  // false.
  for (const Case& c : {Case{L"module Module1", L"Module1", false}, Case{L"  MODULE\tSheet1 Document", L"Sheet1", true},
                        Case{L"\"module\" Quoted", L"Quoted", false}, Case{L"Module A_1 ; note", L"A_1", false}}) {
    sheet::MacroModule m;
    std::wstring error;
    ASSERT_TRUE(sheet::ParseMacroModule(std::wstring(c.heading) + L"\nSub S()\nEnd Sub\n", m, &error)) << c.heading;
    ASSERT_EQ(m.code.size(), 1u) << c.heading;
    EXPECT_EQ(m.code[0].name, c.name);
    EXPECT_EQ(m.code[0].document, c.document) << c.heading;
    // The heading itself is not kept among the lines; the code starts with the line after it.
    EXPECT_EQ(m.code[0].lines, (std::vector<std::wstring>{L"Sub S()", L"End Sub"})) << c.heading;
  }
  sheet::MacroModule m;
  std::wstring error;
  EXPECT_FALSE(sheet::ParseMacroModule(L"modules Module1\n", m, &error));
  EXPECT_NE(error.find(L"unknown declaration 'modules'"), std::wstring::npos);
}

// Writes a companion module into a temporary folder for each test. It declares its procedures in
// both styles, with type text and as declared functions with Variant arguments, against one test
// library.
class Runner : public OmTest {
 protected:
  void SetUp() override {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's files.
    dir = std::filesystem::temp_directory_path() / ("sheet_om_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // A companion module is found by its name, the workbook's file name with ".macros" added. The
    // stream closes at the end of SetUp, so the text is complete on disk before a test opens it.
    std::ofstream module(dir / "Tools.xla.macros");
    module << "; companion module of Tools.xla\n"
           << "library \"" << SHEET_OM_TEST_MACROS << "\"\n"
           << "procedure Add2 AddTwo BBB A B\n"
           << "procedure Weigh Weighted BBBB One Ten Hundred\n"
           << "procedure Len TextLength JC Text\n"
           << "declare function Describe lib \"" << SHEET_OM_TEST_MACROS
           << "\" alias \"DescribeVariants\" (ByVal A As Variant, ByVal B As Variant, ByVal C As Variant, "
              "ByVal D As Variant) as variant\n"
           << "declare function CountGiven lib \"" << SHEET_OM_TEST_MACROS
           << "\" (ByVal First As Variant, ByVal Second As Variant) as long\n";
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::wstring Path(const char* file) {
    std::string s = (dir / file).string();
    return std::wstring(s.begin(), s.end());
  }
  std::filesystem::path dir;
};

TEST_F(Runner, OpeningTheWorkbookLoadsItsModule) {
  CComPtr<IDispatch> books = GetObj(App(), 0x23C);
  // Only the companion file exists here, no Tools.xla itself, and Open still gives a workbook of
  // that name.
  CComPtr<IDispatch> tools = Obj(Call(books, 0x783, {Var::Text(Path("Tools.xla"))}));
  EXPECT_EQ(Get(tools, 0x6E).AsText(), L"Tools.xla");
  ASSERT_NE(model.runner().Find(L"Tools.xla!Weigh"), nullptr);
  // Recorder lines: named arguments in any order, left-out ones empty (0 for a number).
  std::vector<sheet::MacroResult> results = model.runner().RunScript(
      app, L"Sub Replay()\n  Weigh Hundred:=3, One:=1\n  Add2 2.5, 4\n  Len Text:=\"abcd\"\nEnd Sub\n");
  // Five lines give three results, since the Sub and End Sub lines call nothing.
  ASSERT_EQ(results.size(), 3u);
  for (const auto& r : results) EXPECT_TRUE(r.ok) << std::string(r.error.begin(), r.error.end());
  // Weighted adds One, 10 times Ten and 100 times Hundred. Ten is left out and counts as 0, so the
  // sum is 1 + 0 + 300 = 301.
  EXPECT_EQ(results[0].value, sheet::Value::Num(301));
  EXPECT_EQ(results[1].value, sheet::Value::Num(6.5));
  EXPECT_EQ(results[2].value, sheet::Value::Num(4));
  // Application.Run reaches the same procedures by workbook-qualified name.
  EXPECT_EQ(Call(App(), 0x103, {Var::Text(L"Tools.xla!Add2"), Var::Double(1), Var::Double(2)}).AsDouble(), 3);
  // Closing the workbook removes its procedures.
  Call(tools, 0x115, {Var::Bool(false)});
  EXPECT_EQ(model.runner().Find(L"Add2"), nullptr);
}

// A workbook file with its macro module beside it: the opener reads the file's sheets, and the
// module's procedures come with the workbook.
TEST_F(Runner, AWorkbookFileWithItsModuleBesideItKeepsItsSheetsAndGetsItsMacros) {
  // The temporary stream closes at the end of this statement, so the file is on disk before Open
  // looks for it.
  std::ofstream(dir / "Tools.xla") << "a workbook file";
  std::wstring opened;
  // The opener adds the workbook to the application it is given and returns a pointer to it. It
  // also notes the path, which shows below that it was called, and with the full path.
  model.SetWorkbookOpener([&opened](sheet::Application& a, const std::wstring& path, std::wstring*) {
    opened = path;
    sheet::Workbook& book = a.AddWorkbook(L"Tools.xla");
    book.AddSheet(L"Reports");
    return &book;
  });
  CComPtr<IDispatch> books = GetObj(App(), 0x23C);
  CComPtr<IDispatch> tools = Obj(Call(books, 0x783, {Var::Text(Path("Tools.xla"))}));
  EXPECT_EQ(opened, Path("Tools.xla"));
  EXPECT_EQ(Get(tools, 0x6E).AsText(), L"Tools.xla");
  ASSERT_NE(app.FindWorkbook(L"Tools.xla"), nullptr);
  EXPECT_NE(app.FindWorkbook(L"Tools.xla")->FindSheet(L"Reports"), nullptr);
  EXPECT_EQ(Call(App(), 0x103, {Var::Text(L"Tools.xla!Add2"), Var::Double(1), Var::Double(2)}).AsDouble(), 3);
}

TEST_F(Runner, CallTextFollowsTheLocalSettings) {
  // Loads the module for a workbook name directly, without opening a workbook.
  ASSERT_TRUE(model.LoadCompanionModule(L"Tools.xla", Path("Tools.xla.macros")));
  const sheet::MacroProcedure* p = model.runner().Find(L"Weigh");
  ASSERT_NE(p, nullptr);
  // Both separators have to change together: with a decimal comma, a list separated by commas
  // would make 1,5 look like two arguments.
  app.international.listSeparator = L';';
  app.international.decimalSeparator = L',';
  // An argument left out is passed as nullopt and becomes an empty place between two separators,
  // so the 2 stays in third position: 1,5;;2.
  std::wstring text = sheet::MacroRunner::CallText(app, *p, {sheet::Value::Num(1.5), std::nullopt, sheet::Value::Num(2)});
  std::wstring lib(SHEET_OM_TEST_MACROS, SHEET_OM_TEST_MACROS + std::strlen(SHEET_OM_TEST_MACROS));
  EXPECT_EQ(text, L"CALL(\"" + lib + L"\";\"Weighted\";\"BBBB\";1,5;;2)");
  // Recorder lines keep the point and the comma whatever the local settings are; only the CALL
  // text built from them follows the settings. The result is 1.5 + 0 + 200 = 201.5.
  sheet::MacroResult r = model.runner().RunLine(app, L"Weigh 1.5, , 2");
  ASSERT_TRUE(r.ok) << std::string(r.error.begin(), r.error.end());
  EXPECT_EQ(r.value, sheet::Value::Num(201.5));
}

TEST_F(Runner, DeclaredFunctionsTakeEachValueAsAVariant) {
  ASSERT_TRUE(model.LoadCompanionModule(L"Tools.xla", Path("Tools.xla.macros")));
  // Names match without case; a left-out argument is the missing-argument error VARIANT.
  sheet::MacroResult r = model.runner().RunLine(app, L"describe d:=Array(1, \"x\"), a:=1.5, B:=\"t\"");
  ASSERT_TRUE(r.ok) << std::string(r.error.begin(), r.error.end());
  // The values appear in declared order although d was written first. C was not given and is
  // missing, and the two-element array has the bounds 0 to 1.
  EXPECT_EQ(r.value, sheet::Value::Str(L"R8 1.500000|BSTR t|missing|ARRAY 0..1"));
  r = model.runner().RunLine(app, L"Describe True, , False");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.value, sheet::Value::Str(L"BOOL true|missing|BOOL false|missing"));
  r = model.runner().RunLine(app, L"CountGiven Second:=2");
  ASSERT_TRUE(r.ok);
  // Second is given and First is not, so one argument counts as present.
  EXPECT_EQ(r.value, sheet::Value::Num(1));
  r = model.runner().RunLine(app, L"CountGiven Third:=2");
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find(L"Third"), std::wstring::npos);
}

TEST_F(Runner, FailuresStopTheScript) {
  ASSERT_TRUE(model.LoadCompanionModule(L"Tools.xla", Path("Tools.xla.macros")));
  std::vector<sheet::MacroResult> results =
      model.runner().RunScript(app, L"Add2 1, 1\nNoSuch 1\nAdd2 2, 2\n");
  // The script has three lines but two results: the failing line is reported and the one after it
  // does not run.
  ASSERT_EQ(results.size(), 2u);
  EXPECT_TRUE(results[0].ok);
  EXPECT_FALSE(results[1].ok);
  EXPECT_NE(results[1].error.find(L"NoSuch"), std::wstring::npos);
  EXPECT_FALSE(model.runner().RunLine(app, L"Add2 C:=1").ok);  // unknown argument name
  EXPECT_FALSE(model.runner().RunLine(app, L"Add2 1, 2, 3").ok);
}

// An add-in workbook file of declarations only opens at once and is parsed when a macro first asks
// for a procedure; it keeps its place before modules opened after it, so an unqualified name still
// finds its procedure first.
TEST_F(Runner, AnAddInWorkbookOfDeclarationsIsParsedWhenFirstUsedInTheOrderItWasOpened) {
  // Kit's Add2 has the same name as the one in Tools but calls Weighted instead of AddTwo, so the
  // result of a call tells which module answered.
  std::ofstream(dir / "Kit.xla") << "library \"" << SHEET_OM_TEST_MACROS << "\"\n"
                                 << "procedure Add2 Weighted BBBB One Ten Hundred\n";
  CComPtr<IDispatch> books = GetObj(App(), 0x23C);
  const double count = Get(books, 0x76).AsDouble();
  CComPtr<IDispatch> kit = Obj(Call(books, 0x783, {Var::Text(Path("Kit.xla"))}));
  EXPECT_EQ(Get(kit, 0x6E).AsText(), L"Kit.xla");
  EXPECT_EQ(Get(GetObj(books, 0xAA, {Var::Text(L"Kit.xla")}), 0x6E).AsText(), L"Kit.xla");
  EXPECT_EQ(Get(books, 0x76).AsDouble(), count);  // an add-in workbook is no member by position
  // This module is loaded after Kit was opened but before Kit is parsed, which is the case where
  // the order could be lost.
  ASSERT_TRUE(model.LoadCompanionModule(L"Tools.xla", Path("Tools.xla.macros")));
  sheet::MacroResult r = model.runner().RunLine(app, L"Add2 1, 2");
  ASSERT_TRUE(r.ok) << std::string(r.error.begin(), r.error.end());
  // Weighted gives 1 + 10 * 2 + 0 = 21, where AddTwo would give 3.
  EXPECT_EQ(r.value, sheet::Value::Num(21));  // Kit's Weighted(1, 2), not Tools' AddTwo
  ASSERT_EQ(model.runner().modules().size(), 2u);
  // Kit is first in the list although it was parsed last, because it holds the place from when it
  // was opened.
  EXPECT_EQ(model.runner().modules()[0].workbook, L"Kit.xla");
  EXPECT_EQ(Call(App(), 0x103, {Var::Text(L"Tools.xla!Add2"), Var::Double(1), Var::Double(2)}).AsDouble(), 3);
  // Closed before any use: its procedures are gone and its text is never read.
  std::ofstream(dir / "Unused.xla") << "library \"" << SHEET_OM_TEST_MACROS << "\"\nprocedure Only AddTwo BBB A B\n";
  CComPtr<IDispatch> unused = Obj(Call(books, 0x783, {Var::Text(Path("Unused.xla"))}));
  Call(unused, 0x115, {Var::Bool(false)});
  // Asking for a procedure is what gets a waiting module parsed, so finding nothing here shows
  // that closing the workbook also dropped its pending text.
  EXPECT_EQ(model.runner().Find(L"Only"), nullptr);
  EXPECT_TRUE(model.runner().unreadModule().empty());
}

// A declaration found malformed at that first use is the failure of the macro that asked, naming
// the workbook and the line; the workbook stays open and other modules keep working.
TEST_F(Runner, AMalformedDeclarationFoundAtFirstUseFailsThatMacroAndNamesTheLine) {
  std::ofstream(dir / "Bad.xla") << "library \"" << SHEET_OM_TEST_MACROS << "\"\n"
                                 << "procedure Fine AddTwo BBB A B\n"
                                 << "procedure Short AddTwo\n";
  CComPtr<IDispatch> books = GetObj(App(), 0x23C);
  // Opening succeeds because the text holds nothing but declaration lines, and their details are
  // checked later, when a macro asks.
  CComPtr<IDispatch> bad = Obj(Call(books, 0x783, {Var::Text(Path("Bad.xla"))}));
  EXPECT_EQ(Get(bad, 0x6E).AsText(), L"Bad.xla");
  ASSERT_TRUE(model.LoadCompanionModule(L"Tools.xla", Path("Tools.xla.macros")));
  const Outcome run =
      Invoke(App(), 0x103, DISPATCH_METHOD, {Var::Text(L"Bad.xla!Fine"), Var::Double(1), Var::Double(2)});
  EXPECT_EQ(run.hr, DISP_E_EXCEPTION);
  EXPECT_NE(run.description.find(L"The macro module of 'Bad.xla' cannot be read: line 3"), std::wstring::npos)
      << std::string(run.description.begin(), run.description.end());
  // The name has no workbook, and no readable module has it. The error therefore tells of the
  // module that could not be read, instead of calling the procedure undefined.
  sheet::MacroResult r = model.runner().RunLine(app, L"Fine 1, 2");
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find(L"line 3"), std::wstring::npos) << std::string(r.error.begin(), r.error.end());
  EXPECT_EQ(Get(GetObj(books, 0xAA, {Var::Text(L"Bad.xla")}), 0x6E).AsText(), L"Bad.xla");
  // Add2 is found in Tools, so the failure of Bad.xla does not get in its way.
  r = model.runner().RunLine(app, L"Add2 1, 2");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.value, sheet::Value::Num(3));
  // Once the workbook is closed its failure is no longer told.
  Call(bad, 0x115, {Var::Bool(false)});
  r = model.runner().RunLine(app, L"Fine 1, 2");
  EXPECT_FALSE(r.ok);
  // With Bad.xla closed, the same call now gets the ordinary message for an unknown procedure.
  EXPECT_EQ(r.error, L"Sub or Function not defined: Fine");
}

}  // namespace
