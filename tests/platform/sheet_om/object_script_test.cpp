// Object lines of the macro runner over the spreadsheet's own objects: a collection property
// written with arguments reaches the collection's item, while members that take their arguments
// themselves keep them.
#include <span>
#include <utility>

#include "om_support.h"
#include "sheet/object_script.h"

using namespace omtest;

namespace {

class ObjectLines : public OmTest {
 protected:
  // Runs one script; the printed lines, or the failure's text.
  std::pair<std::vector<std::wstring>, std::wstring> Run(const std::wstring& script) {
    std::vector<std::wstring> printed;
    sheet::ObjectScript lines(
        App(), [&](const std::wstring& text) { printed.push_back(text); },
        [](std::wstring_view line, std::wstring* error) {
          if (line.find_first_not_of(L" \t") == std::wstring_view::npos) return true;
          *error = L"not an object line";
          return false;
        });
    sheet::ObjectScript::Failure failure;
    if (!lines.Run(script, &failure)) return {printed, failure.description};
    return {printed, L""};
  }
  // Runs each line alone and checks the one line it prints.
  void ExpectPrinted(std::span<const std::pair<const wchar_t*, const wchar_t*>> cases) {
    for (const auto& [line, expected] : cases) {
      const auto [printed, failure] = Run(line);
      EXPECT_EQ(failure, L"") << std::wstring(line);
      ASSERT_EQ(printed.size(), 1u) << std::wstring(line);
      EXPECT_EQ(printed[0], expected) << std::wstring(line);
    }
  }
};

TEST_F(ObjectLines, ACollectionPropertyWithArgumentsGivesItsItem) {
  Sheet2().SetValue(0, 0, sheet::Value::Num(7));
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"Print Worksheets(\"Sheet2\").Name", L"Sheet2"},
      {L"Print Worksheets.Item(\"Sheet2\").Name", L"Sheet2"},
      {L"Print Worksheets(2).Name", L"Sheet2"},
      {L"Print Sheets(\"sheet2\").Name", L"Sheet2"},
      {L"Print ActiveWorkbook.Worksheets(\"Sheet2\").Name", L"Sheet2"},
      {L"Print Workbooks(\"Book1\").Worksheets(1).Name", L"Sheet1"},
      {L"Print Worksheets(\"Sheet2\").Range(\"A1\").Value", L"7"},
      // Members that read their own arguments are unchanged.
      {L"Print Range(\"A1:C3\").Cells(2, 3).Address", L"$C$2"},
      {L"Print Worksheets.Count", L"2"},
  };
  ExpectPrinted(cases);
  // The item held in a variable is the worksheet itself.
  const auto [printed, failure] = Run(L"Set w = Worksheets(\"Sheet2\")\nPrint w.Name, w.Index\n");
  EXPECT_EQ(failure, L"");
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_EQ(printed[0], L"Sheet2\t2");
}

TEST_F(ObjectLines, AMissingItemFailsAsItsCollectionSays) {
  const auto [direct, directFailure] = Run(L"Print Worksheets.Item(\"Nope\").Name");
  const auto [printed, failure] = Run(L"Print Worksheets(\"Nope\").Name");
  EXPECT_TRUE(printed.empty());
  EXPECT_FALSE(failure.empty());
  EXPECT_EQ(failure, directFailure);
}

// Cells(row, column) is one cell on every object that has cells; Cells(n) counts row by row;
// Cells alone is every cell. Rows and columns outside the sheet are refused.
TEST_F(ObjectLines, CellsAddressesOneCellOnEveryObject) {
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"Print ActiveSheet.Cells(30, 1).Address", L"$A$30"},
      {L"Print Cells(2, 3).Address", L"$C$2"},
      {L"Print Application.Cells(1048576, 16384).Address", L"$XFD$1048576"},
      {L"Print Worksheets(\"Sheet2\").Cells(4, 2).Address(External:=True)", L"[Book1]Sheet2!$B$4"},
      {L"Print ActiveSheet.Cells(3).Address", L"$C$1"},
      {L"Print ActiveSheet.Cells(16385).Address", L"$A$2"},
      {L"Print ActiveSheet.Cells.Address", L"$1:$1048576"},
      // On a range: counted from its top-left cell, and free to leave it.
      {L"Print Range(\"B2:D4\").Cells(1, 1).Address", L"$B$2"},
      {L"Print Range(\"B2:D4\").Cells(5).Address", L"$C$3"},
      {L"Print Range(\"B2:D4\").Cells(0, 0).Address", L"$A$1"},
      {L"Print Range(\"B2:D4\").Cells(10, 10).Address", L"$K$11"},
      {L"Print Range(\"B2:D4\").Cells.Address", L"$B$2:$D$4"},
      {L"Print Range(\"B2:D4\")(2, 2).Address", L"$C$3"},
      {L"Print ActiveSheet.Rows(3).Address", L"$3:$3"},
      {L"Print Range(\"B2:D4\").Rows(2).Cells(3).Address", L"$D$3"},
  };
  ExpectPrinted(cases);
  // Every cell of the sheet is more than a Long counts.
  EXPECT_NE(Run(L"Print ActiveSheet.Cells.Count").second, L"");
}

TEST_F(ObjectLines, CellsOutsideTheSheetAreRefusedAndNothingIsCleared) {
  Sheet1().SetValue(0, 0, sheet::Value::Num(1));
  Sheet1().SetValue(29, 0, sheet::Value::Num(30));
  const wchar_t* const refused[] = {
      L"ActiveSheet.Cells(0, 0).ClearContents",
      L"ActiveSheet.Cells(0, 1).ClearContents",
      L"ActiveSheet.Cells(1, 0).ClearContents",
      L"ActiveSheet.Cells(-1, 1).ClearContents",
      L"ActiveSheet.Cells(1048577, 1).ClearContents",
      L"ActiveSheet.Cells(1, 16385).ClearContents",
      L"Cells(0).ClearContents",
      L"Range(\"A1\").Cells(0, 0).ClearContents",
      L"ActiveSheet.Cells(1, \"A1\").ClearContents",
      L"ActiveSheet.Cells(3000000000, 1).ClearContents",
  };
  for (const wchar_t* line : refused) {
    const auto [printed, failure] = Run(line);
    EXPECT_NE(failure, L"") << std::wstring(line);
    EXPECT_EQ(Sheet1().GetValue(0, 0).number(), 1) << std::wstring(line);
    EXPECT_EQ(Sheet1().GetValue(29, 0).number(), 30) << std::wstring(line);
  }
  // The one cell named goes, the rest stays.
  const auto [printed, failure] = Run(L"ActiveSheet.Cells(30, 1).ClearContents");
  EXPECT_EQ(failure, L"");
  EXPECT_TRUE(Sheet1().GetValue(29, 0).IsBlank());
  EXPECT_EQ(Sheet1().GetValue(0, 0).number(), 1);
}

TEST_F(ObjectLines, AValueAssignedToCellsGoesToThatCell) {
  const auto [printed, failure] = Run(
      L"ActiveSheet.Cells(2, 3) = 5\nCells(3, 1) = \"x\"\nRange(\"B2:C3\")(2, 2) = 7\nPrint Range(\"C2\").Value\n");
  EXPECT_EQ(failure, L"");
  EXPECT_EQ(Sheet1().GetValue(1, 2).number(), 5);
  EXPECT_EQ(Sheet1().GetValue(2, 0).text(), L"x");
  EXPECT_EQ(Sheet1().GetValue(2, 2).number(), 7);
  EXPECT_TRUE(Sheet1().GetValue(0, 0).IsBlank());
}

// More arguments than a member takes fail; none is dropped. A member that takes none hands its
// arguments to the default member of what it gives, which may refuse them in turn.
TEST_F(ObjectLines, ArgumentsBeyondAMembersParametersAreAnError) {
  const wchar_t* const refused[] = {
      L"Print ActiveSheet.Cells(1, 2, 3).Address",
      L"Print Range(\"A1\", \"B2\", \"C3\").Address",
      L"Print Range(\"A1:B2\").Address(True, True, 1, False, Range(\"A1\"), 6)",
      L"Print ActiveSheet.Name(1)",
      L"Print Worksheets(1, 2).Name",
      L"Print Range(\"A1:B2\")(1, 1, 1).Address",
      L"ActiveSheet.Calculate 1",
  };
  for (const wchar_t* line : refused) {
    const auto [printed, failure] = Run(line);
    EXPECT_TRUE(printed.empty()) << std::wstring(line);
    EXPECT_NE(failure, L"") << std::wstring(line);
  }
  sheet::ObjectScript::Failure failure;
  sheet::ObjectScript lines(App(), [](const std::wstring&) {}, [](std::wstring_view, std::wstring*) { return false; });
  ASSERT_FALSE(lines.Run(L"Print ActiveSheet.Cells(1, 2, 3).Address", &failure));
  EXPECT_EQ(failure.number, 450);
  EXPECT_EQ(failure.description, L"Wrong number of arguments or invalid property assignment");
  // A member without parameters, written with arguments: its result's default member takes them.
  const auto [printed, none] = Run(L"Print ActiveSheet.UsedRange(1, 1).Address");
  EXPECT_EQ(none, L"");
}

// Evaluate reads a reference without computing anything, and computes any other text once.
TEST_F(ObjectLines, EvaluateComputesItsTextOnce) {
  Sheet1().SetValue(0, 0, sheet::Value::Num(4));
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"Print Evaluate(\"A1\").Address", L"$A$1"},
      {L"Print Evaluate(\"Sheet2!B2:C3\").Address", L"$B$2:$C$3"},
      {L"Print Evaluate(\"A1*2\")", L"8"},
      {L"Print ActiveSheet.Evaluate(\"SUM(A1,1)\")", L"5"},
      {L"Print Evaluate(\"OFFSET(A1,1,1)\").Address", L"$B$2"},
  };
  ExpectPrinted(cases);
}

// A long line is read once, in time that grows with its length: a sum of 200,000 terms ends with
// the language's nesting limit, an argument list of 200,000 with the member's parameter count.
TEST_F(ObjectLines, ALongLineEndsWithItsOwnError) {
  std::wstring sum = L"Print 1";
  for (int i = 0; i < 200000; ++i) sum += L"+1";
  sheet::ObjectScript::Failure failure;
  sheet::ObjectScript lines(App(), [](const std::wstring&) {}, [](std::wstring_view, std::wstring*) { return false; });
  ASSERT_FALSE(lines.Run(sum, &failure));
  EXPECT_EQ(failure.number, 16);
  EXPECT_EQ(failure.description, L"Expression too complex");
  std::wstring run = L"Print Run(\"Nothing\"";
  for (int i = 0; i < 200000; ++i) run += L",1.5E+2";
  ASSERT_FALSE(lines.Run(run + L")", &failure));
  EXPECT_EQ(failure.number, 450);
  const auto [printed, none] = Run(L"Print 1.5E+2 + .5 + 2E-1 + 3e2, 7");
  EXPECT_EQ(none, L"");
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_EQ(printed[0], L"450.7\t7");
}

// The break key stops a script before its next line with error 18, also inside an endless loop.
TEST_F(ObjectLines, TheBreakKeyStopsARunningScript) {
  static int polls = 0;
  polls = 0;
  sheet::ObjectScript::SetBreakPoll([] { return ++polls == 1000; });
  sheet::ObjectScript::Failure failure;
  sheet::ObjectScript lines(App(), [](const std::wstring&) {}, [](std::wstring_view, std::wstring*) { return false; });
  const bool ran = lines.Run(L"On Error Resume Next\nFor i = 1 To 1E300\nx = i\nNext i\n", &failure);
  sheet::ObjectScript::SetBreakPoll(nullptr);
  ASSERT_FALSE(ran);
  EXPECT_EQ(failure.number, 18);
  EXPECT_EQ(failure.description, L"Code execution has been interrupted");
  EXPECT_EQ(polls, 1000);
  // The next script runs as usual.
  const auto [printed, none] = Run(L"Print 1");
  EXPECT_EQ(none, L"");
}

}  // namespace
