// Reading a table part (xl/tables/tableN.xml): the table's name, area, header and totals rows and
// column names. The part itself is kept as the file had it and written back by a save.
#include "xlsx/load_data.h"
#include "xlsx/xml_text.h"
#include "xlsx/xml_util.h"

namespace sheet::xlsx {

bool ReadTable(const std::string& xml, TableData& out, std::string& error) {
  pugi::xml_document doc;
  if (!ParseXml(doc, xml, error)) return false;
  pugi::xml_node root = doc.document_element();
  if (LocalName(root) != "table") {
    error = "is not a table part";
    return false;
  }
  out.name = DecodeEscapes(FromUtf8(root.attribute("displayName").value()));
  if (out.name.empty()) out.name = DecodeEscapes(FromUtf8(root.attribute("name").value()));
  auto area = ParseAreaName(root.attribute("ref").value());
  if (!area) {
    error = std::string("gives the table area \"") + root.attribute("ref").value() + "\", which is no area";
    return false;
  }
  out.area = *area;
  out.headerRows = root.attribute("headerRowCount").as_int(1);
  out.totalsRows = root.attribute("totalsRowCount").as_int(0);
  out.autoFilter = bool(Child(Child(root, "autoFilter"), "filterColumn"));
  for (pugi::xml_node c : Child(root, "tableColumns").children())
    if (LocalName(c) == "tableColumn") out.columns.push_back(DecodeEscapes(FromUtf8(c.attribute("name").value())));
  return true;
}

}  // namespace sheet::xlsx
