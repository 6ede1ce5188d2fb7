// A worksheet's tables through Worksheet.ListObjects: count, items by position and by name, each
// table's name and the areas of its parts; a part the table lacks is Nothing.
#include "om_support.h"

using namespace omtest;

namespace {

class TableObjects : public OmTest {};

TEST_F(TableObjects, ListObjectsNameTheSheetsTablesAndTheirParts) {
  // Items over B2:D6 of Sheet1 (header, three data rows, totals); Other on Sheet2 without a header.
  ASSERT_TRUE(book.AddTable({L"Items", &Sheet1(), sheet::Area{1, 1, 5, 3}, 1, 1, {L"Name", L"Cost", L"Qty"}}));
  ASSERT_TRUE(book.AddTable({L"Other", &Sheet2(), sheet::Area{0, 0, 1, 0}, 0, 0, {L"X"}}));
  CComPtr<IDispatch> ws = GetObj(App(), 0x133);  // ActiveSheet: Sheet1
  const DISPID listObjects = IdOf(ws, L"ListObjects");
  CComPtr<IDispatch> tables = GetObj(ws, listObjects);
  EXPECT_EQ(Get(tables, IdOf(tables, L"Count")).AsDouble(), 1);
  CComPtr<IDispatch> items = GetObj(tables, IdOf(tables, L"Item"), {Var::Long(1)});
  EXPECT_EQ(Get(items, IdOf(items, L"Name")).AsText(), L"Items");
  EXPECT_EQ(Address(GetObj(items, IdOf(items, L"Range"))), L"$B$2:$D$6");
  EXPECT_EQ(Address(GetObj(items, IdOf(items, L"HeaderRowRange"))), L"$B$2:$D$2");
  EXPECT_EQ(Address(GetObj(items, IdOf(items, L"DataBodyRange"))), L"$B$3:$D$5");
  EXPECT_EQ(Address(GetObj(items, IdOf(items, L"TotalsRowRange"))), L"$B$6:$D$6");
  EXPECT_EQ(Get(items, IdOf(items, L"ShowTotals")).boolVal, VARIANT_TRUE);
  // By name, case-insensitive, and as ListObjects(Index).
  CComPtr<IDispatch> byName = GetObj(ws, listObjects, {Var::Text(L"ITEMS")});
  EXPECT_EQ(Get(byName, IdOf(byName, L"Name")).AsText(), L"Items");

  CComPtr<IDispatch> second = GetObj(GetObj(App(), IdOf(App(), L"Sheets")), 0xAA, {Var::Long(2)});
  CComPtr<IDispatch> other = GetObj(second, listObjects, {Var::Long(1)});
  EXPECT_EQ(Get(other, IdOf(other, L"ShowHeaders")).boolVal, VARIANT_FALSE);
  Var header = Get(other, IdOf(other, L"HeaderRowRange"));
  EXPECT_EQ(header.vt, VT_DISPATCH);
  EXPECT_EQ(header.pdispVal, nullptr);
  EXPECT_EQ(Address(GetObj(other, IdOf(other, L"DataBodyRange"))), L"$A$1:$A$2");

  // Beyond the count, or a name the sheet lacks: an error, not a table.
  EXPECT_EQ(Invoke(tables, IdOf(tables, L"Item"), DISPATCH_METHOD, {Var::Long(2)}).hr, DISP_E_EXCEPTION);
  EXPECT_EQ(Invoke(tables, IdOf(tables, L"Item"), DISPATCH_METHOD, {Var::Text(L"Other")}).hr, DISP_E_EXCEPTION);
}

}  // namespace
