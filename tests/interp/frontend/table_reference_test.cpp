// Table references as the workbook reader hands them to the spreadsheet: which texts are table
// references, and the own-row forms given as the data rows (the reader then keeps the formula's row).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interp/frontend/workbook_reader.h"

using namespace interp;

TEST(TableReferenceText, TablesOfThisWorkbookAreToldFromOtherReferences) {
  EXPECT_TRUE(IsTableReferenceText(L"items[cost]"));
  EXPECT_TRUE(IsTableReferenceText(L"[@cost]"));
  EXPECT_TRUE(IsTableReferenceText(L"items[[#this row],[cost]]"));
  EXPECT_FALSE(IsTableReferenceText(L"[1]sheet1!a1"));
  EXPECT_FALSE(IsTableReferenceText(L"'[book2.xlsx]data'!a1"));
  EXPECT_FALSE(IsTableReferenceText(L"c:c"));
  EXPECT_FALSE(IsTableReferenceText(L"rate"));
}

TEST(TableReferenceText, OwnRowFormsBecomeTheDataRows) {
  struct Case {
    std::wstring given, expected;
    bool thisRow;
  };
  const std::vector<Case> cases = {
      {L"[@cost]", L"[[#data],[cost]]", true},
      {L"[@[unit price]]", L"[[#data],[unit price]]", true},
      {L"[@[jan]:[mar]]", L"[[#data],[jan]:[mar]]", true},
      {L"[@]", L"[#data]", true},
      {L"[[#this row],[cost]]", L"[[#data],[cost]]", true},
      {L"[[#This Row],[Jan]:[Mar]]", L"[[#data],[Jan]:[Mar]]", true},
      {L"[#this row]", L"[#data]", true},
      // Not the own row: as written.
      {L"[cost]", L"[cost]", false},
      {L"[[#totals],[cost]]", L"[[#totals],[cost]]", false},
      {L"[#all]", L"[#all]", false},
      {L"[[#headers],[#data],[cost]]", L"[[#headers],[#data],[cost]]", false},
      {L"[[jan]:[mar]]", L"[[jan]:[mar]]", false},
      // A column named "#this row" is written escaped.
      {L"['#this row]", L"['#this row]", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.given.begin(), c.given.end()));
    bool thisRow = !c.thisRow;
    EXPECT_EQ(TableRowAsData(c.given, thisRow), c.expected);
    EXPECT_EQ(thisRow, c.thisRow);
  }
}
