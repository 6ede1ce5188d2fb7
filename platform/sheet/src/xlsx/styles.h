// The style part (styles.xml) as far as cells' number formats go: which format code each cell
// style record (cellXfs entry) shows, and new records for cells whose format changed. Fonts, fills,
// borders and every other record of a loaded style part are kept as they are.
#pragma once
#include <map>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sheet::xlsx {

class StyleTable {
 public:
  // From a style part's XML; an empty text gives the minimal default part. False with a message.
  bool Load(const std::string& xml, std::string& error);
  // The format code of a cell style record ("" for General and for unknown records).
  std::wstring CodeOfXf(uint32_t xf) const;
  // The name of the cell style (cellStyles) a cell style record is based on; "" when none.
  std::wstring StyleNameOfXf(uint32_t xf) const;
  // The record showing `code` that is `baseXf` otherwise: baseXf itself when it shows that code.
  uint32_t XfFor(uint32_t baseXf, std::wstring_view code);
  std::string Save();

 private:
  int IdForCode(std::wstring_view code);
  std::wstring CodeOfId(int id) const;

  pugi::xml_document doc_;
  std::vector<int> xfFormat_;                 // number format id per cellXfs record
  std::vector<int> xfStyle_;                  // the xfId (cellStyleXfs record) per cellXfs record
  std::map<int, std::wstring> styleNames_;    // cellStyles names by their xfId
  std::map<int, std::wstring> custom_;        // custom number formats by id
  std::map<std::pair<uint32_t, int>, uint32_t> derived_;
};

}  // namespace sheet::xlsx
