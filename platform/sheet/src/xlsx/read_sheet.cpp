// Reading a worksheet part: cells with their values, formulas (shared formulas moved to each
// cell of their group, array formulas with their area) and style records; row attributes; and
// the part's XML without its cells, as the template its unknown elements are written back from.
#include <algorithm>
#include <unordered_map>

#include "xlsx/formula_io.h"
#include "xlsx/load_data.h"
#include "xlsx/write_parts.h"
#include "xlsx/xml_text.h"
#include "xlsx/xml_util.h"

namespace sheet::xlsx {

namespace {

// The text of a string item: <t> alone, or the <t> of each rich-text run (phonetic runs skipped).
std::wstring StringItemText(const pugi::xml_node& item) {
  std::string utf8;
  for (pugi::xml_node n = item.first_child(); n; n = n.next_sibling()) {
    std::string_view name = LocalName(n);
    if (name == "t") {
      utf8 += n.text().get();
    } else if (name == "r") {
      if (pugi::xml_node t = Child(n, "t")) utf8 += t.text().get();
    }
  }
  return DecodeEscapes(FromUtf8(utf8));
}

struct SharedGroup {
  CellPos anchor;
  std::wstring text;  // in the file's form
};

}  // namespace

bool ReadSharedStrings(const std::string& xml, std::vector<std::wstring>& out, std::string& error) {
  pugi::xml_document doc;
  if (!ParseXml(doc, xml, error)) return false;
  pugi::xml_node root = doc.document_element();
  if (LocalName(root) != "sst") {
    error = "not a shared-string part";
    return false;
  }
  for (pugi::xml_node si = root.first_child(); si; si = si.next_sibling())
    if (si.type() == pugi::node_element && LocalName(si) == "si") out.push_back(StringItemText(si));
  return true;
}

bool ReadComments(const std::string& xml, std::vector<std::pair<CellPos, std::wstring>>& out, std::string& error) {
  pugi::xml_document doc;
  if (!ParseXml(doc, xml, error)) return false;
  pugi::xml_node root = doc.document_element();
  if (LocalName(root) != "comments") {
    error = "not a comments part";
    return false;
  }
  pugi::xml_node list = Child(root, "commentList");
  for (pugi::xml_node c = list.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element || LocalName(c) != "comment") continue;
    auto pos = ParseCellName(c.attribute("ref").value());
    if (!pos) {
      error = std::string("comment on \"") + c.attribute("ref").value() + "\", which is no cell";
      return false;
    }
    out.emplace_back(*pos, StringItemText(Child(c, "text")));
  }
  return true;
}

bool ReadWorksheet(const std::string& xml, const std::vector<std::wstring>& sharedStrings, SheetData& sheet,
                   std::string& error) {
  pugi::xml_document doc;
  if (!ParseXml(doc, xml, error)) return false;
  pugi::xml_node root = doc.document_element();
  std::string_view rootName = LocalName(root);
  if (rootName != "worksheet" && rootName != "macrosheet" && rootName != "dialogsheet") {
    error = "not a worksheet part";
    return false;
  }
  std::unordered_map<std::string, SharedGroup> shared;
  // Hidden columns, and the rows an autofilter with a filter set covers (below its header row):
  // hidden rows there are filtered out, others were hidden by hand.
  if (pugi::xml_node cols = Child(root, "cols")) {
    std::vector<bool> hidden(size_t(kMaxCols), false);  // records may overlap: each column once
    for (pugi::xml_node col = cols.first_child(); col; col = col.next_sibling()) {
      if (col.type() != pugi::node_element || LocalName(col) != "col") continue;
      auto first = ParseInteger(col.attribute("min").value()), last = ParseInteger(col.attribute("max").value());
      if (!first || !last || *first < 1 || *last < *first || *last > kMaxCols) continue;  // no columns
      const bool hides = col.attribute("hidden").as_bool();
      const double width = col.attribute("width").as_double(-1);
      // A width the file asks for; a record spanning every column sets the sheet's default only.
      const bool sized = width >= 0 && width <= 255 && col.attribute("customWidth").as_bool() && *last - *first < 16384;
      for (int64_t c = *first; c <= *last; ++c) {
        if (hides) hidden[size_t(c - 1)] = true;
        if (sized) sheet.layout.columnWidths[int32_t(c - 1)] = width;
      }
    }
    for (int32_t c = 0; c < kMaxCols; ++c)
      if (hidden[size_t(c)]) sheet.hiddenColumns.push_back(c);
  }
  if (pugi::xml_node view = Child(Child(root, "sheetViews"), "sheetView"))
    if (pugi::xml_attribute grid = view.attribute("showGridLines")) sheet.layout.showGridLines = grid.as_bool(true);
  std::optional<Area> filtered;
  if (pugi::xml_node filter = Child(root, "autoFilter"); Child(filter, "filterColumn")) {
    if (auto area = ParseAreaName(filter.attribute("ref").value()); area && area->row2 > area->row1)
      filtered = Area{area->row1 + 1, area->col1, area->row2, area->col2};
  }
  if (pugi::xml_node protection = Child(root, "sheetProtection"))
    sheet.protectedContents = protection.attribute("sheet").as_bool();
  pugi::xml_node data = Child(root, "sheetData");
  int32_t nextRow = 0;
  for (pugi::xml_node row = data.first_child(); row; row = row.next_sibling()) {
    if (row.type() != pugi::node_element || LocalName(row) != "row") continue;
    int32_t r = nextRow;
    if (pugi::xml_attribute ra = row.attribute("r")) {
      auto n = ParseInteger(ra.value());
      if (!n || *n < 1 || *n > kMaxRows) {
        error = std::string("row number \"") + ra.value() + "\" out of range";
        return false;
      }
      r = int32_t(*n - 1);
    } else if (r >= kMaxRows) {
      error = "a row lies beyond the last row (" + std::to_string(kMaxRows) + ")";
      return false;
    }
    nextRow = r + 1;
    std::vector<std::pair<std::string, std::string>> attrs;
    for (pugi::xml_attribute a = row.first_attribute(); a; a = a.next_attribute())
      if (std::string_view(a.name()) != "r" && std::string_view(a.name()) != "spans") attrs.emplace_back(a.name(), a.value());
    if (!attrs.empty()) sheet.kept.rowAttributes[r] = std::move(attrs);
    if (row.attribute("hidden").as_bool())
      sheet.hiddenRows.emplace_back(r, filtered && r >= filtered->row1 && r <= filtered->row2);
    if (const double height = row.attribute("ht").as_double(-1); height >= 0 && height <= 409 &&
                                                                 row.attribute("customHeight").as_bool())
      sheet.layout.rowHeights[r] = height;
    if (const int level = row.attribute("outlineLevel").as_int(); level > 0)
      sheet.layout.rowLevels[r] = std::min(level, kMaxOutlineLevel);

    int32_t nextCol = 0;
    for (pugi::xml_node c = row.first_child(); c; c = c.next_sibling()) {
      if (c.type() != pugi::node_element || LocalName(c) != "c") continue;
      CellData cell;
      cell.pos = {r, nextCol};
      if (pugi::xml_attribute ref = c.attribute("r")) {
        auto p = ParseCellName(ref.value());
        if (!p) {
          error = std::string("cell reference \"") + ref.value() + "\" is not a cell";
          return false;
        }
        cell.pos = *p;
      }
      if (cell.pos.col >= kMaxCols) {
        error = "a cell lies beyond the last column";
        return false;
      }
      nextCol = cell.pos.col + 1;
      cell.style = c.attribute("s").as_uint();
      std::string_view type = c.attribute("t").value();
      pugi::xml_node v = Child(c, "v");
      std::string vtext = v.text().get();
      auto where = [&] { return " in cell " + CellName(cell.pos); };  // for a refusal only
      if (type == "s") {
        if (v && !vtext.empty()) {  // an empty <v/> is an empty cell, as other readers take it
          auto idx = ParseInteger(vtext);
          if (!idx || *idx < 0 || size_t(*idx) >= sharedStrings.size()) {
            error = "shared string \"" + vtext + "\"" + where() + " does not exist";
            return false;
          }
          cell.value = Value::Str(sharedStrings[size_t(*idx)]);
        }
      } else if (type == "inlineStr") {
        cell.value = Value::Str(StringItemText(Child(c, "is")));
      } else if (type == "str" || type == "d") {
        if (v) cell.value = Value::Str(DecodeEscapes(FromUtf8(vtext)));
      } else if (type == "b") {
        if (v) cell.value = Value::Bool(vtext == "1" || vtext == "true");
      } else if (type == "e") {
        if (v) cell.value = Value::Err(ErrorFromText(FromUtf8(vtext)).value_or(ErrorCode::NA));
      } else if (type.empty() || type == "n") {
        if (v && !vtext.empty()) {
          auto d = ParseDouble(vtext);
          if (!d) {
            error = "number \"" + vtext + "\"" + where() + " cannot be read";
            return false;
          }
          cell.value = Value::Num(*d);
        }
      } else {
        error = "cell type \"" + std::string(type) + "\"" + where() + " is unknown";
        return false;
      }
      // openpyxl and others write an empty <v/> for formulas they did not compute.
      cell.hasCached = (v && (!vtext.empty() || type == "str")) || type == "inlineStr";

      if (pugi::xml_node f = Child(c, "f")) {
        std::string_view ft = f.attribute("t").value();
        std::wstring text = DecodeEscapes(FromUtf8(f.text().get()));
        if (ft == "shared") {
          std::string si = f.attribute("si").value();
          if (!text.empty()) {
            shared[si] = {cell.pos, text};
          } else if (auto it = shared.find(si); it != shared.end()) {
            auto moved = MoveFormula(it->second.text, it->second.anchor, cell.pos);
            if (moved) text = *moved;
            else text = it->second.text;  // kept unparsed below
          }
        } else if (ft == "array") {
          auto area = ParseAreaName(f.attribute("ref").value());
          cell.isArray = true;
          cell.arrayArea = area ? *area : Area::Cell(cell.pos);
          if (!cell.arrayArea.Contains(cell.pos.row, cell.pos.col)) cell.arrayArea = Area::Cell(cell.pos);
        } else if (ft == "dataTable") {
          // What-if tables are not computed here: their values stay as constants, and the
          // table's definition is kept for a save.
          text.clear();
          std::string element = "<f";
          for (pugi::xml_attribute a : f.attributes())
            element += " " + std::string(LocalName(a)) + "=\"" + EscapeXml(a.value(), true) + "\"";
          sheet.kept.dataTables[CellKey(cell.pos.row, cell.pos.col)] = element + "/>";
        }
        if (!text.empty()) {
          cell.hasFormula = true;
          auto engineText = FormulaFromFile(text);
          cell.formulaReadable = engineText.has_value();
          cell.formula = engineText ? *engineText : text;
        }
      }
      if (cell.style != 0) sheet.kept.cellStyles[CellKey(cell.pos.row, cell.pos.col)] = cell.style;
      if (cell.hasFormula || !cell.value.IsBlank()) sheet.cells.push_back(std::move(cell));
    }
  }
  // The template: everything but the cells.
  if (data) {
    while (data.first_child()) data.remove_child(data.first_child());
  }
  sheet.kept.xml = SaveXml(doc);
  return true;
}

}  // namespace sheet::xlsx
