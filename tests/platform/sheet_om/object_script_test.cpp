// Object lines of the macro runner over the spreadsheet's own objects: a collection property
// written with arguments reaches the collection's item, while members that take their arguments
// themselves keep them.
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
  for (const auto& [line, expected] : cases) {
    const auto [printed, failure] = Run(line);
    EXPECT_EQ(failure, L"") << std::wstring(line);
    ASSERT_EQ(printed.size(), 1u) << std::wstring(line);
    EXPECT_EQ(printed[0], expected) << std::wstring(line);
  }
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

}  // namespace
