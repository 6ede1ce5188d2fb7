// The style part (styles.xml) as far as cells' number formats and looks go: which format code,
// font weight and slant, horizontal alignment and thin borders each cell style record (cellXfs
// entry) shows, and new records for cells whose format or look changed. Every record of a loaded
// style part is kept as it is; changed cells get copies.
#pragma once
#include <map>
#include <tuple>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/sheet_looks.h"

namespace sheet::xlsx {

class StyleTable {
 public:
  // From a style part's XML; an empty text gives the minimal default part. False with a message.
  bool Load(const std::string& xml, std::string& error);
  // The format code of a cell style record ("" for General and for unknown records).
  std::wstring CodeOfXf(uint32_t xf) const;
  // The name of the cell style (cellStyles) a cell style record is based on; "" when none.
  std::wstring StyleNameOfXf(uint32_t xf) const;
  // The look of a cell style record.
  CellLook LookOfXf(uint32_t xf) const;
  // The record showing `code` and `look` that is `baseXf` otherwise: baseXf itself when it shows
  // them.
  uint32_t XfFor(uint32_t baseXf, std::wstring_view code, const CellLook& look);
  std::string Save();

 private:
  int IdForCode(std::wstring_view code);
  std::wstring CodeOfId(int id) const;
  // A font like `baseFont` with the weight and slant asked; a border with the thin edges asked.
  uint32_t FontFor(uint32_t baseFont, bool bold, bool italic);
  uint32_t BorderFor(uint8_t edges);

  pugi::xml_document doc_;
  std::vector<int> xfFormat_;                 // number format id per cellXfs record
  std::vector<int> xfStyle_;                  // the xfId (cellStyleXfs record) per cellXfs record
  std::map<int, std::wstring> styleNames_;    // cellStyles names by their xfId
  std::map<int, std::wstring> custom_;        // custom number formats by id
  std::vector<uint32_t> xfFont_, xfBorder_;   // fontId and borderId per cellXfs record
  std::vector<int32_t> xfAlign_;              // horizontal alignment code per cellXfs record
  std::vector<std::pair<bool, bool>> fonts_;  // bold, italic per font record
  std::vector<uint8_t> borders_;              // thin edges per border record
  std::map<std::tuple<uint32_t, bool, bool>, uint32_t> derivedFonts_;
  std::map<uint8_t, uint32_t> derivedBorders_;
  std::map<std::tuple<uint32_t, int, bool, bool, int32_t, uint8_t>, uint32_t> derived_;
};

}  // namespace sheet::xlsx
