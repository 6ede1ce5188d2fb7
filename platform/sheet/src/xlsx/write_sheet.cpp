// Writing worksheet parts and shared strings: cells row by row with their values, formulas
// (array formulas at their anchor) and style records, in the kept template of a loaded sheet so
// that its column widths, views, merged cells and other unknown elements stay.
#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <optional>
#include <set>

#include "model/cell_store.h"
#include "model/cell_styles.h"
#include "model/sheet_looks.h"
#include "xlsx/formula_io.h"
#include "xlsx/write_parts.h"
#include "xlsx/xml_text.h"
#include "xlsx/xml_util.h"

namespace sheet::xlsx {

namespace {

// The order in which the file format wants the children of worksheet. Every EnsureChildInOrder
// call on a worksheet root here passes it, so that elements added to a kept template land where a
// strict reader accepts them.
constexpr std::array<std::string_view, 39> kWorksheetOrder = {
    "sheetPr",       "dimension",     "sheetViews",       "sheetFormatPr", "cols",
    "sheetData",     "sheetCalcPr",   "sheetProtection",  "protectedRanges", "scenarios",
    "autoFilter",    "sortState",     "dataConsolidate",  "customSheetViews", "mergeCells",
    "phoneticPr",    "conditionalFormatting", "dataValidations", "hyperlinks", "printOptions",
    "pageMargins",   "pageSetup",     "headerFooter",     "rowBreaks",     "colBreaks",
    "customProperties", "cellWatches", "ignoredErrors",   "smartTags",     "drawing",
    "legacyDrawing", "legacyDrawingHF", "drawingHF",      "picture",       "oleObjects",
    "controls",      "webPublishItems", "tableParts",     "extLst"};

// The template for a sheet that has none to keep, or whose kept one cannot be parsed. It declares
// the prefix r, so RelationshipsPrefix finds "r:" there, and its empty sheetData marks the place
// where the rows go.
constexpr const char* kNewWorksheet =
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<sheetViews><sheetView workbookViewId=\"0\"/></sheetViews><sheetFormatPr defaultRowHeight=\"15\"/>"
    "<sheetData/><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>"
    "</worksheet>";

// Tells whether a reader might trim or change the text's white space without xml:space. Spaces
// inside, as in "a  b", do not count; a leading or trailing space, or a line break or tab
// anywhere, does.
bool NeedsPreserve(std::wstring_view t) {
  return !t.empty() && (t.front() == L' ' || t.back() == L' ' || t.find_first_of(L"\n\t\r") != std::wstring_view::npos);
}

// One row's cells for both passes of WriteWorksheet. The first pass sorts cols, removes duplicates
// and adds one entry to xfs per column, so after it both vectors have the same length and xfs[i]
// belongs to cols[i].
struct Row {
  std::vector<int32_t> cols;
  std::vector<uint32_t> xfs;  // each column's style record, kSkipped for a cell not written
};

// Stands in xfs in place of a record index, so that skipped cells keep the two vectors aligned.
constexpr uint32_t kSkipped = UINT32_MAX;

void AppendNumber(std::string& out, uint64_t n) {
  // The largest 64-bit number has 20 digits, so the conversion always fits and its error code
  // needs no check.
  char text[24];
  const auto r = std::to_chars(text, text + sizeof text, n);
  out.append(text, r.ptr);
}

// Text goes to a part's sink in pieces of about this size.
constexpr size_t kSinkPiece = size_t(1) << 16;

}  // namespace

// Takes the first prefix bound to either relationships namespace. If there is none, it adds a
// declaration to the root, so the document may change; it must run before the document is saved.
std::string RelationshipsPrefix(pugi::xml_node root) {
  std::set<std::string_view> prefixes;
  for (pugi::xml_attribute a = root.first_attribute(); a; a = a.next_attribute()) {
    std::string_view name = a.name();
    if (name.substr(0, 6) != "xmlns:") continue;
    std::string_view value = a.value();
    if (value == kRelsNs || value == kStrictRelsNs) return std::string(name.substr(6)) + ":";
    prefixes.insert(name.substr(6));
  }
  std::string prefix = "r";
  // Skips prefixes that are bound to some other namespace: if r is taken the result is "r1:", and
  // if r1 is taken too, "r2:".
  for (int n = 1; prefixes.count(prefix); ++n) prefix = "r" + std::to_string(n);
  // A strict document, known by its default namespace, gets the strict relationships namespace, so
  // that the two kinds are not mixed in one part.
  bool strict = std::string_view(root.attribute("xmlns").value()) == kStrictMainNs;
  root.append_attribute(("xmlns:" + prefix).c_str()) = std::string(strict ? kStrictRelsNs : kRelsNs).c_str();
  return prefix + ":";
}

// Escapes for element content, not for attributes: a double quote stays as it is.
std::string XmlText(std::wstring_view text) {
  // Printable ASCII without '_' (the start of the format's character escapes) is its own UTF-8 and
  // needs only the markup escapes; most formulas and texts are.
  std::string out;
  out.reserve(text.size());
  for (wchar_t c : text) {
    // One character outside the simple range discards what was gathered and sends the whole text
    // through the full encoding. An underscore counts as such, because a literal "_x0041_" would
    // otherwise be read back as "A".
    if (c < 0x20 || c > 0x7E || c == L'_') return EscapeXml(EncodeStringText(text));
    switch (c) {
      case L'&': out += "&amp;"; break;
      case L'<': out += "&lt;"; break;
      case L'>': out += "&gt;"; break;
      default: out += static_cast<char>(c);
    }
  }
  return out;
}

// Works on bytes, which is right for UTF-8, since the bytes of a multi-byte character are never
// equal to an ASCII one. With attribute set, double quotes are escaped as well but single quotes
// are not, so the value has to stand between double quotes.
std::string EscapeXml(std::string_view text, bool attribute) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"':
        if (attribute) out += "&quot;";
        else out += c;
        break;
      default: out += c;
    }
  }
  return out;
}

// Returns the text's position in the table, adding it on first use. For "a", "b", "a" the results
// are 0, 1, 0, with three uses and two items. Each call counts as one use, so call it once per
// cell written.
size_t SharedStringTable::Index(const std::wstring& text) {
  ++uses_;
  auto [it, added] = index_.try_emplace(text, items_.size());
  // Points at the map's own key instead of holding a second copy. An unordered_map leaves its
  // elements where they are when it grows, so the pointers remain valid.
  if (added) items_.push_back(&it->first);
  return it->second;
}

// Has to run after all worksheets are written, because they add the texts and the count at the
// head is fixed with the first piece. Items are written in index order, the order the cells refer
// to.
void SharedStringTable::Save(PartSink& sink) const {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<sst xmlns=\"";
  out += kMainNs;
  out += "\" count=\"" + std::to_string(uses_) + "\" uniqueCount=\"" + std::to_string(items_.size()) + "\">";
  for (const std::wstring* s : items_) {
    out += NeedsPreserve(*s) ? "<si><t xml:space=\"preserve\">" : "<si><t>";
    out += XmlText(*s);
    out += "</t></si>";
    if (out.size() >= kSinkPiece) {
      sink.Write(out);
      out.clear();
    }
  }
  out += "</sst>";
  sink.Write(out);
}

std::vector<std::pair<CellPos, std::wstring>> CollectComments(const Sheet& sheet) {
  std::vector<std::pair<CellPos, std::wstring>> out;
  if (sheet.type() != SheetType::Worksheet) return out;
  // Read from the cells' extra records, where comments are kept: the cells without one are not visited.
  sheet.store().ForEachExtra([&](int32_t r, int32_t c, const CellExtra& ex) {
    if (!ex.comment.empty()) out.emplace_back(CellPos{r, c}, ex.comment);
  });
  // Puts the comments in row order, then column order, so the result does not depend on the order
  // in which the store visits its records.
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    return a.first.row != b.first.row ? a.first.row < b.first.row : a.first.col < b.first.col;
  });
  return out;
}

// Writes the sheet's hidden columns and column widths into the template's column records: a record
// whose columns differ in either is split, columns hidden or of a width of their own without a
// record get one. Records stay in order.
void WriteColumns(const Sheet& sheet, pugi::xml_node root, const std::string& prefix) {
  // Columns are counted from 0 in the sheet and from 1 in the min and max of a record, both ends
  // included. The conversions by one below all come from that.
  const std::map<int32_t, double>& widths = LayoutOf(sheet).columnWidths;
  pugi::xml_node cols = Child(root, "cols");
  if (!cols && sheet.hiddenColumns().empty() && widths.empty()) return;
  if (!cols) cols = EnsureChildInOrder(root, "cols", kWorksheetOrder);
  const auto widthOf = [&](int32_t col) -> std::optional<double> {
    auto it = widths.find(col);
    return it == widths.end() ? std::nullopt : std::optional<double>(it->second);
  };
  // No width of its own and a width set explicitly are different here, even if both would look the
  // same on screen.
  const auto alike = [&](int32_t a, int32_t b) {
    return sheet.ColumnHidden(a) == sheet.ColumnHidden(b) && widthOf(a) == widthOf(b);
  };
  // Removes the three attributes before setting them, so that a copied record carries nothing over
  // from its source; other attributes, such as the column's style, stay.
  const auto describe = [&](pugi::xml_node record, int32_t col) {
    record.remove_attribute("hidden");
    record.remove_attribute("width");
    record.remove_attribute("customWidth");
    if (const std::optional<double> width = widthOf(col)) {
      record.append_attribute("width") = FormatDouble(*width).c_str();
      record.append_attribute("customWidth") = 1;
    }
    if (sheet.ColumnHidden(col)) record.append_attribute("hidden") = 1;
  };
  std::vector<std::pair<int32_t, pugi::xml_node>> records;  // first column, record
  std::vector<bool> covered(size_t(kMaxCols), false);
  for (pugi::xml_node col = cols.first_child(); col;) {
    // Fetched before the record is changed or copied. Copies go in front of col, so the loop does
    // not meet them again.
    pugi::xml_node next = col.next_sibling();
    const int first = col.attribute("min").as_int(), last = col.attribute("max").as_int();
    // Records with an unusable range are passed over and do not count as covering any column. The
    // check also keeps the indexes into covered within bounds.
    if (col.type() != pugi::node_element || LocalName(col) != "col" || first < 1 || last < first || last > kMaxCols) {
      col = next;
      continue;
    }
    // One record per run of columns alike in being hidden and in width.
    for (int start = first; start <= last;) {
      // As end counts from 1, it is also the 0-based index of the column after it, which is the
      // one the loop tests. A record for 2 to 5 where just column 4 is hidden becomes 2 to 3, 4 to
      // 4 and 5 to 5.
      int end = start;
      while (end < last && alike(end, start - 1)) ++end;
      // The first run reuses the record itself, later runs get copies of it.
      pugi::xml_node record = start == first ? col : cols.insert_copy_before(col, col);
      record.attribute("min") = start;
      record.attribute("max") = end;
      describe(record, start - 1);
      records.emplace_back(start, record);
      start = end + 1;
    }
    for (int c = first; c <= last; ++c) covered[size_t(c - 1)] = true;
    col = next;
  }
  // A set, so a column that is both hidden and of its own width appears once, and the columns come
  // in ascending order for joining neighbours.
  std::set<int32_t> uncovered;
  for (int32_t c : sheet.hiddenColumns())
    if (!covered[size_t(c)]) uncovered.insert(c);
  for (const auto& [c, width] : widths)
    if (c >= 0 && c < kMaxCols && !covered[size_t(c)]) uncovered.insert(c);
  // Joins adjacent columns that are alike into one record. Hidden columns 3, 4 and 7, counted from
  // 0, give the records 4 to 5 and 8 to 8.
  for (auto it = uncovered.begin(); it != uncovered.end();) {
    const int32_t first = *it;
    int32_t last = first;
    for (++it; it != uncovered.end() && *it == last + 1 && alike(*it, first); ++it) last = *it;
    pugi::xml_node record = cols.append_child((prefix + "col").c_str());
    record.append_attribute("min") = first + 1;
    record.append_attribute("max") = last + 1;
    describe(record, first);
    records.emplace_back(first + 1, record);
  }
  // Split copies and new records are scattered by now, and readers expect ascending ranges. Moving
  // each record to the end in sorted order puts them right without copying.
  std::stable_sort(records.begin(), records.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [first, record] : records) cols.append_move(record);
  // The format does not allow a cols element without records.
  if (!cols.first_child()) root.remove_child(cols);
}

namespace {

// The cell data, row by row, into `out` in pieces; the style records come from the first pass.
void WriteRows(const Sheet& sheet, const SheetFileState* kept, const SheetLayout& layout, const std::map<int32_t, Row>& rows,
               SharedStringTable& strings, PartSink& out) {
  // Declared outside the loops so that their memory is reused from row to row.
  std::string cells, rowXml, value;
  for (const auto& [r, row] : rows) {
    rowXml.clear();
    for (size_t i = 0; i < row.cols.size(); ++i) {
      const uint32_t xf = row.xfs[i];
      if (xf == kSkipped) continue;
      const int32_t c = row.cols[i];
      bool formula = sheet.HasFormula(r, c);
      // Cells of an array formula all count as formulas, but the formula text is written at the
      // top left cell of the area alone; the others carry just their value.
      std::optional<Area> array = formula ? sheet.ArrayArea(r, c) : std::nullopt;
      Value v = sheet.GetValue(r, c);
      rowXml += "<c r=\"";
      AppendCellName(rowXml, {r, c});
      rowXml += '"';
      if (xf != 0) {
        rowXml += " s=\"";
        AppendNumber(rowXml, xf);
        rowXml += '"';
      }
      // The type attribute belongs in the start tag, so the value is prepared here, before the tag
      // is closed, and written after the formula.
      value.clear();
      switch (v.type()) {
        case Value::Type::Number: AppendDouble(value, v.number()); break;
        case Value::Type::Boolean: rowXml += " t=\"b\""; value = v.boolean() ? "1" : "0"; break;
        case Value::Type::Error: rowXml += " t=\"e\""; value = ToUtf8(ErrorText(v.error())); break;
        case Value::Type::Text:
          // Text computed by a formula is written in place as "str"; constant text goes to the
          // shared strings and the cell holds its index.
          if (formula) {
            rowXml += " t=\"str\"";
            value = XmlText(v.text());
          } else {
            rowXml += " t=\"s\"";
            AppendNumber(value, strings.Index(v.text()));
          }
          break;
        default: break;
      }
      rowXml += '>';
      if (formula && (!array || (array->row1 == r && array->col1 == c))) {
        const std::wstring text = sheet.GetFormula(r, c);
        // The file stores formulas without the leading equals sign, so the first character is cut
        // off. The test for an empty text matters, since substr(1) on an empty view throws.
        std::string f = XmlText(FormulaToFile(std::wstring_view(text).substr(text.empty() ? 0 : 1)));
        if (array) {
          rowXml += "<f t=\"array\" ref=\"";
          rowXml += AreaName(*array);
          rowXml += "\">";
        } else {
          rowXml += "<f>";
        }
        rowXml += f;
        rowXml += "</f>";
      } else if (!formula && kept) {
        // The kept text is inserted unescaped between the start tag and the value, so it has to be
        // finished XML.
        if (auto it = kept->dataTables.find(CellKey(r, c)); it != kept->dataTables.end()) rowXml += it->second;
      }
      // A blank cell gets this far for its style, formula or data table, and is written without a
      // value element.
      if (v.type() != Value::Type::Blank) {
        rowXml += "<v>";
        rowXml += value;
        rowXml += "</v>";
      }
      rowXml += "</c>";
    }
    const std::vector<std::pair<std::string, std::string>>* attrs = nullptr;
    if (kept)
      if (auto it = kept->rowAttributes.find(r); it != kept->rowAttributes.end()) attrs = &it->second;
    const bool hidden = sheet.RowHidden(r);
    auto height = layout.rowHeights.find(r);
    auto level = layout.rowLevels.find(r);
    const bool shaped = height != layout.rowHeights.end() || level != layout.rowLevels.end();
    // A row whose cells were all skipped and that has no attributes, height, level or hidden state
    // of its own needs no element.
    if (rowXml.empty() && !attrs && !hidden && !shaped) continue;
    cells += "<row r=\"";
    AppendNumber(cells, uint64_t(r) + 1);
    cells += '"';
    // Height, outline level and hidden state come from the sheet; other attributes as read.
    if (attrs)
      for (const auto& [name, val] : *attrs)
        if (name != "hidden" && name != "ht" && name != "customHeight" && name != "outlineLevel")
          cells += " " + name + "=\"" + EscapeXml(val, true) + "\"";
    if (height != layout.rowHeights.end()) cells += " ht=\"" + FormatDouble(height->second) + "\" customHeight=\"1\"";
    if (hidden) cells += " hidden=\"1\"";
    if (level != layout.rowLevels.end() && level->second > 0)
      cells += " outlineLevel=\"" + std::to_string(level->second) + "\"";
    if (rowXml.empty()) {
      cells += "/>";
    } else {
      cells += '>';
      cells += rowXml;
      cells += "</row>";
    }
    // Hands over whole rows once about 64 KiB have gathered, so a large sheet is never held in
    // memory as one text.
    if (cells.size() >= kSinkPiece) {
      out.Write(cells);
      cells.clear();
    }
  }
  out.Write(cells);
}

}  // namespace

// Works in two passes over the same row map: the first settles each cell's style record and the
// used area, then the template is brought up to date, and WriteRows puts the cells between its two
// halves. StyleTable::Save and SharedStringTable::Save must come later, as this adds to both
// tables.
void WriteWorksheet(const Sheet& sheet, const SheetFileState* kept, SharedStringTable& strings, StyleTable& styles,
                    bool active, const std::string& drawingRelId, PartSink& out) {
  // Every cell to write, row by row.
  std::map<int32_t, Row> rows;
  sheet.store().ForEachStored({0, 0, kMaxRows - 1, kMaxCols - 1},
                              [&](int32_t r, int32_t c) { rows[r].cols.push_back(c); });
  if (kept) {
    // The key holds the row in its upper 32 bits and the column in its lower ones:
    // 0x0000000200000005 is row 2, column 5, counted from 0. Cells known just by a kept style are
    // included, or their formatting would be lost.
    for (const auto& [key, xf] : kept->cellStyles) rows[int32_t(key >> 32)].cols.push_back(int32_t(key & 0xFFFFFFFF));
    for (const auto& [r, attrs] : kept->rowAttributes) rows[r];
  }
  // Naming rows[r] creates an empty entry, which is enough for WriteRows to visit a row without
  // cells and write its attributes. The same goes for kept attributes, heights and levels.
  for (const auto& [r, byFilter] : sheet.hiddenRows()) rows[r];
  std::map<uint64_t, CellLook> looks;
  for (const auto& [pos, look] : CellLooks(sheet)) {
    looks.emplace(CellKey(pos.row, pos.col), look);
    rows[pos.row].cols.push_back(pos.col);
  }
  const SheetLayout& layout = LayoutOf(sheet);
  for (const auto& [r, height] : layout.rowHeights) rows[r];
  for (const auto& [r, level] : layout.rowLevels) rows[r];

  // First the style record of every cell and the used area, which the template's dimension
  // shows before the cells; the style record of the last cell is remembered, as neighbouring cells
  // mostly share theirs.
  std::optional<Area> used;
  struct {
    // Needed for the first cell: the other fields start out equal to a plain cell's, and without
    // this flag such a cell would take record 0 unasked, even if record 0 shows a format of its
    // own.
    bool valid = false;
    uint32_t base = 0;
    std::wstring code;
    CellLook look;
    uint32_t xf = 0;
  } lastStyle;
  for (auto& [r, row] : rows) {
    // A cell can come from the store, the kept styles and the looks at once. Without removing
    // duplicates it would be written several times, and the format wants a row's cells in column
    // order.
    std::sort(row.cols.begin(), row.cols.end());
    row.cols.erase(std::unique(row.cols.begin(), row.cols.end()), row.cols.end());
    row.xfs.reserve(row.cols.size());
    for (int32_t c : row.cols) {
      std::wstring_view code = ShownNumberFormatView(sheet, r, c);
      // StyleTable reports General as an empty text, so both spellings are brought to one form
      // before they are compared.
      if (code == L"General") code = {};
      // A cell without a kept style starts from record 0; XfFor then looks for or makes a record
      // that shows the code and look.
      uint32_t base = 0;
      if (kept)
        if (auto it = kept->cellStyles.find(CellKey(r, c)); it != kept->cellStyles.end()) base = it->second;
      auto found = looks.find(CellKey(r, c));
      const CellLook look = found == looks.end() ? CellLook{} : found->second;
      if (!lastStyle.valid || lastStyle.base != base || lastStyle.code != code || !(lastStyle.look == look)) {
        lastStyle = {true, base, std::wstring(code), look, styles.XfFor(base, code, look)};
      }
      const uint32_t xf = lastStyle.xf;
      // An empty cell with record 0 says nothing that its absence would not, so it is left out and
      // does not widen the used area either.
      if (xf == 0 && !sheet.HasFormula(r, c) && sheet.store().Kind(r, c) == CellKind::Blank) {
        row.xfs.push_back(kSkipped);
        continue;
      }
      row.xfs.push_back(xf);
      if (!used) used = Area::Cell(r, c);
      used->row1 = std::min(used->row1, r);
      used->col1 = std::min(used->col1, c);
      used->row2 = std::max(used->row2, r);
      used->col2 = std::max(used->col2, c);
    }
  }

  pugi::xml_document doc;
  std::string error;
  // Without a kept text, or if it fails to parse, the sheet is built on the plain template, which
  // parses by construction.
  if (!kept || kept->xml.empty() || !ParseXml(doc, kept->xml, error)) ParseXml(doc, kNewWorksheet, error);
  pugi::xml_node root = doc.document_element();
  std::string prefix = PrefixOf(root);
  std::string rels = RelationshipsPrefix(root);

  // Transition formula evaluation is the sheet's, whatever the template said.
  if (pugi::xml_node properties = Child(root, "sheetPr")) properties.remove_attribute("transitionEvaluation");
  if (sheet.transitionEvaluation())
    EnsureChildInOrder(root, "sheetPr", kWorksheetOrder).append_attribute("transitionEvaluation") = 1;

  // Protection is the sheet's, whether a file or Protect gave it; the template's other settings
  // of a protected sheet stay.
  if (!sheet.protectedContents) {
    if (pugi::xml_node protection = Child(root, "sheetProtection")) root.remove_child(protection);
  } else {
    pugi::xml_node protection = Child(root, "sheetProtection");
    if (!protection) {
      protection = EnsureChildInOrder(root, "sheetProtection", kWorksheetOrder);
      protection.append_attribute("objects") = 1;
      protection.append_attribute("scenarios") = 1;
    }
    // Removed and set anew so that sheet is "1" exactly once, whatever the template had. The
    // objects and scenarios defaults above apply just to an element created here.
    protection.remove_attribute("sheet");
    protection.prepend_attribute("sheet") = 1;
  }

  pugi::xml_node dim = EnsureChildInOrder(root, "dimension", kWorksheetOrder);
  if (!dim.attribute("ref")) dim.append_attribute("ref");
  // An empty sheet gets "A1". The text from AreaName lives until the end of the statement, by
  // which time pugixml has copied it.
  dim.attribute("ref") = used ? AreaName(*used).c_str() : "A1";

  if (pugi::xml_node views = Child(root, "sheetViews"))
    if (pugi::xml_node view = Child(views, "sheetView")) {
      // Both attributes are cleared first, so a template that was saved as the active sheet does
      // not leave a second tab selected. Grid lines are shown by default and get an attribute just
      // when turned off.
      view.remove_attribute("tabSelected");
      view.remove_attribute("showGridLines");
      if (!layout.showGridLines) view.prepend_attribute("showGridLines") = 0;
      if (active) view.append_attribute("tabSelected") = 1;
    }
  // The deepest row level, so that a reader shows the outline's buttons.
  int32_t deepest = 0;
  for (const auto& [r, level] : layout.rowLevels) deepest = std::max(deepest, level);
  // Cleared first, so that a sheet whose outline was removed does not keep the old depth.
  if (pugi::xml_node format = Child(root, "sheetFormatPr")) format.remove_attribute("outlineLevelRow");
  if (deepest > 0) {
    pugi::xml_node format = EnsureChildInOrder(root, "sheetFormatPr", kWorksheetOrder);
    // The format requires defaultRowHeight on this element, so a newly created one needs it too.
    if (!format.attribute("defaultRowHeight")) format.append_attribute("defaultRowHeight") = 15;
    format.append_attribute("outlineLevelRow") = deepest;
  }

  WriteColumns(sheet, root, prefix);
  // The template's old cells are removed; the empty element stays as the marker at which the saved
  // text is split.
  pugi::xml_node data = EnsureChildInOrder(root, "sheetData", kWorksheetOrder);
  while (data.first_child()) data.remove_child(data.first_child());

  // The legacy drawing: the kept one when it is not the old comments' drawing, else ours.
  for (pugi::xml_node n = Child(root, "legacyDrawing"); n;) {
    // Taken before n may be removed, after which its sibling could no longer be asked for.
    pugi::xml_node next = n.next_sibling();
    std::string id = Attr(n, "id", true).value();
    bool keptRel = kept && std::any_of(kept->rels.begin(), kept->rels.end(), [&](const auto& r) { return r.id == id; });
    // An old legacy drawing stays just if its relationship is kept and no comments' drawing is to
    // be written. A worksheet may hold one such element, so ours replaces it.
    if (LocalName(n) == "legacyDrawing" && (!keptRel || !drawingRelId.empty())) root.remove_child(n);
    n = next;
  }
  if (!drawingRelId.empty()) {
    pugi::xml_node ld = EnsureChildInOrder(root, "legacyDrawing", kWorksheetOrder);
    ld.append_attribute((rels + "id").c_str()) = drawingRelId.c_str();
  }

  // SaveXmlAround sets the offset at which the rows belong. The part before it is written, then
  // the rows, then the rest, so the cells never pass through the XML document. If no offset is
  // found, the text goes out whole and without rows.
  size_t at = 0;
  const std::string around = SaveXmlAround(doc, data, at);
  const std::string_view head = std::string_view(around).substr(0, at == std::string::npos ? around.size() : at);
  out.Write(head);
  if (at != std::string::npos) {
    WriteRows(sheet, kept, layout, rows, strings, out);
    out.Write(std::string_view(around).substr(at));
  }
}

// All comments refer to a single author with an empty name, id 0. White space is marked as
// preserved for each text without testing it.
std::string WriteComments(const std::vector<std::pair<CellPos, std::wstring>>& comments) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<comments xmlns=\"";
  out += kMainNs;
  out += "\"><authors><author></author></authors><commentList>";
  for (const auto& [pos, text] : comments) {
    out += "<comment ref=\"" + CellName(pos) + "\" authorId=\"0\"><text><t xml:space=\"preserve\">";
    out += XmlText(text);
    out += "</t></text></comment>";
  }
  out += "</commentList></comments>";
  return out;
}

std::string WriteCommentsDrawing(const std::vector<std::pair<CellPos, std::wstring>>& comments, int sheetNumber) {
  std::string out =
      "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
      "xmlns:x=\"urn:schemas-microsoft-com:office:excel\">"
      "<o:shapelayout v:ext=\"edit\"><o:idmap v:ext=\"edit\" data=\"" + std::to_string(sheetNumber) + "\"/></o:shapelayout>"
      "<v:shapetype id=\"_x0000_t202\" coordsize=\"21600,21600\" o:spt=\"202\" path=\"m,l,21600r21600,l21600,xe\">"
      "<v:stroke joinstyle=\"miter\"/><v:path gradientshapeok=\"t\" o:connecttype=\"rect\"/></v:shapetype>";
  // Every sheet starts its ids 1024 apart, matching the block number in idmap above: sheet 2
  // starts at 2049 and sheet 3 at 3073.
  int shape = sheetNumber * 1024 + 1;
  // Just the position is used here; the text itself is in the part that WriteComments makes, and
  // the Row and Column elements tie a box to its cell.
  for (const auto& [pos, text] : comments) {
    // The box starts one column to the right and one row above the cell, or in row 0 for a cell of
    // the first row. For C5, row 4 and column 2 counted from 0, the anchor runs from column 3, row
    // 3 to column 5, row 7.
    int32_t col = pos.col + 1, row = pos.row > 0 ? pos.row - 1 : 0;
    out += "<v:shape id=\"_x0000_s" + std::to_string(shape++) +
           "\" type=\"#_x0000_t202\" style=\"position:absolute;margin-left:80pt;margin-top:2pt;width:108pt;"
           "height:60pt;z-index:1;visibility:hidden\" fillcolor=\"#ffffe1\" o:insetmode=\"auto\">"
           "<v:fill color2=\"#ffffe1\"/><v:shadow on=\"t\" color=\"black\" obscured=\"t\"/>"
           "<v:path o:connecttype=\"none\"/><v:textbox style=\"mso-direction-alt:auto\"><div style=\"text-align:left\"/>"
           "</v:textbox><x:ClientData ObjectType=\"Note\"><x:MoveWithCells/><x:SizeWithCells/><x:Anchor>" +
           std::to_string(col) + ", 15, " + std::to_string(row) + ", 10, " + std::to_string(col + 2) + ", 15, " +
           std::to_string(row + 4) + ", 4</x:Anchor><x:AutoFill>False</x:AutoFill><x:Row>" + std::to_string(pos.row) +
           "</x:Row><x:Column>" + std::to_string(pos.col) + "</x:Column></x:ClientData></v:shape>";
  }
  out += "</xml>";
  return out;
}

}  // namespace sheet::xlsx
