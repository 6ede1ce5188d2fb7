// Reading an external link part (xl/externalLinks/externalLinkN.xml): the linked workbook's sheet
// names, names and the cell values the file keeps of it. The part stays as the file had it and is
// written back by a save.
#include "xlsx/load_data.h"
#include "xlsx/xml_text.h"
#include "xlsx/xml_util.h"

namespace sheet::xlsx {

// Fills an ExternalBook from the part's XML in three passes over externalBook: sheet names,
// defined names, then stored cell values. Only text that does not parse or a foreign root element
// is an error; an entry that cannot be used is left out and reading goes on. Results are appended
// to `out`, whose cells run parallel to its sheets, so the sheet names have to be read before the
// values.
bool ReadExternalLink(const std::string& xml, const std::vector<std::wstring>& sharedStrings, ExternalBook& out,
                      std::string& error) {
  pugi::xml_document doc;
  if (!ParseXml(doc, xml, error)) return false;
  pugi::xml_node root = doc.document_element();
  if (LocalName(root) != "externalLink") {
    error = "is not an external link part";
    return false;
  }
  pugi::xml_node book = Child(root, "externalBook");
  if (!book) return true;  // a link to something other than a workbook (DDE, OLE): nothing to read
  for (pugi::xml_node n : Child(book, "sheetNames").children())
    if (LocalName(n) == "sheetName") out.sheets.push_back(DecodeEscapes(FromUtf8(n.attribute("val").value())));
  // Gives each sheet its own cell map, so a sheetId below this size can index it directly further
  // down.
  out.cells.resize(out.sheets.size());
  for (pugi::xml_node n : Child(book, "definedNames").children()) {
    if (LocalName(n) != "definedName") continue;
    ExternalBook::Name name;
    name.name = FromUtf8(n.attribute("name").value());
    name.refersTo = DecodeEscapes(FromUtf8(n.attribute("refersTo").value()));
    if (pugi::xml_attribute a = n.attribute("sheetId")) name.sheet = a.as_int(-1);
    out.names.push_back(std::move(name));
  }
  for (pugi::xml_node data : Child(book, "sheetDataSet").children()) {
    if (LocalName(data) != "sheetData") continue;
    // A missing sheetId becomes the largest unsigned number and fails the range check, rather than
    // landing on sheet 0.
    unsigned sheet = data.attribute("sheetId").as_uint(~0u);
    if (sheet >= out.cells.size()) continue;
    for (pugi::xml_node row : data.children()) {
      if (LocalName(row) != "row") continue;
      for (pugi::xml_node c : row.children()) {
        if (LocalName(c) != "cell") continue;
        auto pos = ParseCellName(c.attribute("r").value());
        pugi::xml_node v = Child(c, "v");
        if (!pos || !v) continue;
        std::string type = c.attribute("t").value();
        std::string text = v.text().get();
        Value value;
        if (type == "str" || type == "inlineStr") {
          value = Value::Str(DecodeEscapes(FromUtf8(text)));
        } else if (type == "s") {
          auto index = ParseInteger(text);
          // An index outside the table falls back to its own digits as text: with three strings,
          // "2" takes the last one and "3" becomes the text "3".
          value = index && *index >= 0 && size_t(*index) < sharedStrings.size() ? Value::Str(sharedStrings[size_t(*index)])
                                                                                : Value::Str(FromUtf8(text));
        } else if (type == "b") {
          value = Value::Bool(text == "1" || text == "true");
        } else if (type == "e") {
          auto e = ErrorFromText(FromUtf8(text));
          value = e ? Value::Err(*e) : Value::Err(ErrorCode::NA);
        } else if (auto number = ParseDouble(text)) {
          value = Value::Num(*number);
        } else {
          continue;
        }
        // The key holds the row in the upper 32 bits and the column in the lower: row 2, column 1
        // gives 8589934593. A repeated cell overwrites the earlier one.
        out.cells[sheet][(uint64_t(uint32_t(pos->row)) << 32) | uint32_t(pos->col)] = std::move(value);
      }
    }
  }
  return true;
}

}  // namespace sheet::xlsx
