// Worksheet.ListObjects and the ListObject: the tables of a sheet, each with its name and the areas
// of its parts (the whole table, the header row, the data rows, the totals row).
#include "om/objects.h"
#include "om/value_variant.h"

namespace sheet::om {
namespace {

using LOs = ListObjectsObject;
using LO = ListObjectObject;

// Id 0 and Item share a handler, so ListObjects(1) and ListObjects.Item(1) give the same table.
const Member kListObjectsMembers[] = {
    Get<&LOs::GetItem>(0, L"_Default", L"Index"),
    Get<&LOs::GetCount>(0x76, L"Count"),
    Get<&LOs::GetApplication>(0x94, L"Application"),
    Get<&LOs::GetItem>(0xAA, L"Item", L"Index"),
};

const Member kListObjectMembers[] = {
    Get<&LO::GetName>(0, L"_Default"),
    Get<&LO::GetName>(0x6E, L"Name"),
    Get<&LO::GetApplication>(0x94, L"Application"),
    Get<&LO::GetRange>(0xC5, L"Range"),
    Get<&LO::GetDataBodyRange>(0x2C1, L"DataBodyRange"),
    Get<&LO::GetHeaderRowRange>(0x2C2, L"HeaderRowRange"),
    Get<&LO::GetTotalsRowRange>(0x2C3, L"TotalsRowRange"),
    Get<&LO::GetShowTotals>(0x2C4, L"ShowTotals"),
    Get<&LO::GetShowHeaders>(0x8D4, L"ShowHeaders"),
};

}  // namespace

std::span<const Member> ListObjectsObject::Members() const { return kListObjectsMembers; }
std::span<const Member> ListObjectObject::Members() const { return kListObjectMembers; }

void WorksheetObject::GetListObjects(Call& c) {
  // With an index the collection answers the call itself, reading the same argument 0.
  CComPtr<ListObjectsObject> tables = Make<ListObjectsObject>(app_, &sheet());
  if (c.Has(0)) tables->GetItem(c);
  else c.SetObject(CComPtr<IDispatch>(tables.p));
}

// The pointers lead to the workbook's own table entries, so use them within the call and do not
// store them. The position in this list is the order among this sheet's tables only.
std::vector<const Table*> LOs::List() const {
  Sheet& sheet = Live(sheet_);
  std::vector<const Table*> out;
  for (const Table& t : sheet.workbook().Tables())
    if (t.sheet == &sheet) out.push_back(&t);
  return out;
}

void LOs::GetCount(Call& c) { c.SetLong(static_cast<int32_t>(List().size())); }

void LOs::GetItem(Call& c) {
  Sheet& sheet = Live(sheet_);
  const Table* found = nullptr;
  if (c.IsText(0)) {
    // Table names are unique in a workbook.
    const std::wstring name = c.Text(0);
    found = sheet.workbook().FindTable(name);
    // The search covers the whole workbook, so a table that exists on another sheet has to be
    // turned away here.
    if (!found || found->sheet != &sheet)
      Fail(L"Subscript out of range: no table of this sheet is named \"" + name + L"\".");
  } else {
    const std::vector<const Table*> list = List();
    const int32_t index = c.Long(0);
    if (index < 1 || size_t(index) > list.size()) Fail(L"Subscript out of range.");
    found = list[size_t(index - 1)];
  }
  // The object keeps the sheet and the table's name, not the pointer; table() looks the table up
  // again on each use.
  c.SetObject(Make<ListObjectObject>(app_, sheet_, found->name));
}

const Table& LO::table() const {
  Sheet& sheet = Live(sheet_);
  const Table* t = sheet.workbook().FindTable(name_);
  // A table that was deleted or renamed since, or that now belongs to another sheet, ends here
  // with an error.
  if (!t || t->sheet != &sheet) Fail(L"The table \"" + name_ + L"\" no longer exists.");
  return *t;
}

void LO::GetName(Call& c) { c.SetText(table().name); }

// The rows row1..row2 of the table across its columns; Nothing when the part has no rows.
void LO::AreaOf(Call& c, int32_t row1, int32_t row2) {
  const Table& t = table();
  // Callers rely on this test and pass the bounds of an absent part without checking them first.
  if (row1 > row2) {
    c.SetObject(nullptr);
    return;
  }
  c.SetObject(MakeRange(*app_, {RangeRef{t.sheet, Area{row1, t.area.col1, row2, t.area.col2}}}));
}

void LO::GetRange(Call& c) { AreaOf(c, table().area.row1, table().area.row2); }
void LO::GetHeaderRowRange(Call& c) {
  const Table& t = table();
  // For a table in rows 4 to 9 with one header row this gives 4 to 4. With no header row it gives
  // 4 to 3, which AreaOf answers with Nothing.
  AreaOf(c, t.area.row1, t.area.row1 + t.headerRows - 1);
}
void LO::GetDataBodyRange(Call& c) { AreaOf(c, table().FirstDataRow(), table().LastDataRow()); }
void LO::GetTotalsRowRange(Call& c) {
  const Table& t = table();
  // With a last row of 9, one totals row gives 9 to 9, and none gives 10 to 9, so Nothing.
  AreaOf(c, t.area.row2 - t.totalsRows + 1, t.area.row2);
}
void LO::GetShowHeaders(Call& c) { c.SetBool(table().headerRows > 0); }
void LO::GetShowTotals(Call& c) { c.SetBool(table().totalsRows > 0); }

}  // namespace sheet::om
