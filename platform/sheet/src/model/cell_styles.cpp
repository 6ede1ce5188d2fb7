// Named cell styles of cells and of their workbook (see cell_styles.h).
#include "model/cell_styles.h"

#include <map>
#include <tuple>

#include "model/cell_store.h"
#include "sheet/extension.h"
#include "sheet/numfmt.h"

namespace sheet {
namespace {

// The address of this constant is the key of the slot, its value is not read. Every lookup has to
// go through this one object, or it would miss the styles already stored.
const int kCellStylesKey = 0;

struct CellStyles final : Extension {
  // Ordered by sheet address, then row, then column, so the cells of one sheet form one unbroken
  // run. StyledCells and ForgetCellStyles cut their ranges out of that order.
  std::map<std::tuple<const Sheet*, int32_t, int32_t>, std::wstring> names;
  std::map<std::wstring, NamedStyle> styles;  // by upper-case name
};

CellStyles* FindStyles(const Sheet& sheet) { return sheet.workbook().extensions().Find<CellStyles>(&kCellStylesKey); }
CellStyles* FindStyles(const Workbook& book) { return book.extensions().Find<CellStyles>(&kCellStylesKey); }
// Only the writing functions come here. The reading ones use FindStyles and take null to mean that
// the workbook has no styles, so asking about a cell does not create the slot.
CellStyles& EnsureStyles(Workbook& book) {
  if (CellStyles* styles = FindStyles(book)) return *styles;
  return static_cast<CellStyles&>(book.extensions().Set(&kCellStylesKey, std::make_unique<CellStyles>()));
}

bool IsNormal(std::wstring_view name) { return name.empty() || CompareTextNoCase(name, L"Normal") == 0; }

bool UsedByACell(const CellStyles& styles, std::wstring_view name) {
  for (const auto& [cell, used] : styles.names)
    if (CompareTextNoCase(used, name) == 0) return true;
  return false;
}

}  // namespace

std::wstring CellStyleName(const Sheet& sheet, int32_t row, int32_t col) {
  if (const CellStyles* styles = FindStyles(sheet)) {
    auto it = styles->names.find({&sheet, row, col});
    if (it != styles->names.end()) return it->second;
  }
  return L"Normal";
}

void SetCellStyleName(Sheet& sheet, const Area& area, std::wstring_view name) {
  CellStyles* styles = FindStyles(sheet);
  const bool normal = IsNormal(name);
  // Taking styles away comes before the size check, so kMaxStyledCells does not limit it.
  // StyledCells hands back its own list of positions, so erasing from the map does not disturb the
  // loop.
  if (normal && styles && area.Valid()) {
    // Only the cells that have a style are visited, so a whole sheet costs what it holds.
    for (const CellPos p : StyledCells(sheet, area)) styles->names.erase({&sheet, p.row, p.col});
    return;
  }
  if (!area.Valid() || area.Count() > kMaxStyledCells) return;
  if (!styles) {
    // With no slot there is nothing to take away, and none is created for it.
    if (normal) return;
    styles = &EnsureStyles(sheet.workbook());
  }
  for (int32_t r = area.row1; r <= area.row2; ++r)
    for (int32_t c = area.col1; c <= area.col2; ++c) {
      if (normal)
        styles->names.erase({&sheet, r, c});
      else
        styles->names[{&sheet, r, c}] = std::wstring(name);
    }
}

std::vector<CellPos> StyledCells(const Sheet& sheet, const Area& area) {
  std::vector<CellPos> cells;
  const CellStyles* styles = FindStyles(sheet);
  if (!styles || !area.Valid()) return cells;
  // The bounds cover whole rows, from the first possible column of row1 to the last of row2, so
  // cells beside the area are met too and Contains drops them. For B2:C3 a styled F2 is visited
  // but not returned.
  auto it = styles->names.lower_bound({&sheet, area.row1, INT32_MIN});
  const auto end = styles->names.upper_bound({&sheet, area.row2, INT32_MAX});
  for (; it != end; ++it) {
    const auto& [owner, r, c] = it->first;
    if (area.Contains(r, c)) cells.push_back({r, c});
  }
  return cells;
}

void ForgetCellStyles(const Sheet& sheet) {
  CellStyles* styles = FindStyles(sheet);
  if (!styles) return;
  // A later sheet may be given the same address: nothing of this one may stay keyed by it.
  auto from = styles->names.lower_bound({&sheet, INT32_MIN, INT32_MIN});
  // Only the cell names go. The definitions in the other map belong to the workbook and outlive
  // the sheet.
  auto to = styles->names.upper_bound({&sheet, INT32_MAX, INT32_MAX});
  styles->names.erase(from, to);
}

// Looks for a stored definition first, then the implied "Normal", then a name that only cells use.
// The last two come back with the default format, and a used name in the spelling the cell holds.
std::optional<NamedStyle> FindNamedStyle(const Workbook& book, std::wstring_view name) {
  const CellStyles* styles = FindStyles(book);
  if (styles) {
    auto it = styles->styles.find(UpperCase(name));
    if (it != styles->styles.end()) return it->second;
  }
  // IsNormal also accepts an empty name, which is no style to look up, hence the second test.
  if (IsNormal(name) && !name.empty()) return NamedStyle{L"Normal"};
  if (styles && !name.empty() && UsedByACell(*styles, name)) {
    for (const auto& [cell, used] : styles->names)
      if (CompareTextNoCase(used, name) == 0) return NamedStyle{used};
  }
  return std::nullopt;
}

std::vector<NamedStyle> NamedStyles(const Workbook& book) {
  std::map<std::wstring, NamedStyle> all;
  all[L"NORMAL"] = NamedStyle{L"Normal"};
  if (const CellStyles* styles = FindStyles(book)) {
    // The order of the layers matters: emplace keeps an entry that is already there, so two
    // spellings of one name give one style, while the assignment below lets a stored definition
    // replace the implied one. The result comes out sorted by upper-case name.
    for (const auto& [cell, used] : styles->names) all.emplace(UpperCase(used), NamedStyle{used});
    for (const auto& [key, style] : styles->styles) all[key] = style;
  }
  std::vector<NamedStyle> out;
  for (auto& [key, style] : all) out.push_back(std::move(style));
  return out;
}

bool AddNamedStyle(Workbook& book, std::wstring_view name) {
  if (name.empty() || name.size() > 255) return false;
  if (FindNamedStyle(book, name)) {
    CellStyles& styles = EnsureStyles(book);
    // A style that was only implied, as "Normal" or by a cell's use, gets a stored definition
    // here, so it remains when the last cell using it lets it go. A definition already stored is
    // left unchanged.
    if (!styles.styles.count(UpperCase(name))) styles.styles[UpperCase(name)] = *FindNamedStyle(book, name);
    return true;
  }
  EnsureStyles(book).styles[UpperCase(name)] = NamedStyle{std::wstring(name)};
  return true;
}

bool SetNamedStyle(Workbook& book, const NamedStyle& style) {
  if (!FindNamedStyle(book, style.name)) return false;
  // Replaces the whole record, format and includeNumber together, and stores one for a style that
  // was only implied until now.
  EnsureStyles(book).styles[UpperCase(style.name)] = style;
  return true;
}

std::wstring OwnNumberFormat(const Sheet& sheet, int32_t row, int32_t col) {
  if (row < 0 || col < 0 || row >= kMaxRows || col >= kMaxCols) return {};
  const CellExtra* ex = sheet.store().Extra(row, col);
  return ex ? ex->numberFormat : std::wstring();
}

std::wstring ShownNumberFormat(const Sheet& sheet, int32_t row, int32_t col) {
  return std::wstring(ShownNumberFormatView(sheet, row, col));
}

// The view points into the cell's extra data, into a stored style or at a literal. Returning a
// local string here would leave it dangling.
std::wstring_view ShownNumberFormatView(const Sheet& sheet, int32_t row, int32_t col) {
  if (row >= 0 && col >= 0 && row < kMaxRows && col < kMaxCols)
    if (const CellExtra* ex = sheet.store().Extra(row, col); ex && !ex->numberFormat.empty()) return ex->numberFormat;
  if (const CellStyles* styles = FindStyles(sheet)) {
    auto name = styles->names.find({&sheet, row, col});
    // A cell without a style looks up "Normal", so changing that style's format changes what all
    // such cells show unless they have their own. A used name without a stored definition falls
    // through to General.
    auto style = styles->styles.find(UpperCase(name != styles->names.end() ? name->second : L"Normal"));
    if (style != styles->styles.end() && style->second.includeNumber && !style->second.numberFormat.empty())
      return style->second.numberFormat;
  }
  return L"General";
}

bool DeleteNumberFormat(Workbook& book, std::wstring_view code) {
  if (code.empty() || BuiltinFormatId(code) >= 0) return false;
  for (size_t i = 0; i < book.SheetCount(); ++i) {
    Sheet& sheet = book.sheet(i);
    std::vector<CellPos> given;
    // The matching cells are gathered first and changed afterwards, so that the store is not
    // altered while it is being walked.
    sheet.store().ForEachStored(Area{0, 0, kMaxRows - 1, kMaxCols - 1}, [&](int32_t r, int32_t c) {
      if (OwnNumberFormat(sheet, r, c) == code) given.push_back({r, c});
    });
    for (CellPos p : given) sheet.SetNumberFormat(Area::Cell(p), L"General");
  }
  if (CellStyles* styles = FindStyles(book))
    for (auto& [key, style] : styles->styles)
      if (style.numberFormat == code) style.numberFormat = L"General";
  // True means that the code was one that may be deleted, even if no cell or style carried it.
  return true;
}

}  // namespace sheet
