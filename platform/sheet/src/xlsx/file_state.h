// What a workbook's file held beyond the workbook model (parts it does not understand, the XML of
// worksheets and of the workbook part as templates for their unknown elements, the cells' style
// records, row attributes, names that could not be defined), kept per open workbook so that a save
// writes it back unchanged.
//
// It is kept as an extension of the workbook, so it goes when the workbook is closed;
// ForgetWorkbook drops it earlier.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "sheet/workbook.h"
#include "sheet/xlsx.h"
#include "xlsx/package.h"

namespace sheet::xlsx {

inline uint64_t CellKey(int32_t row, int32_t col) { return (uint64_t(uint32_t(row)) << 32) | uint32_t(col); }

struct SheetFileState {
  const Sheet* sheet = nullptr;
  std::string part;                 // the sheet's part name
  std::string relId;                // its relationship id in the workbook part
  unsigned sheetId = 0;             // its sheetId in the workbook part
  std::string contentType;          // its content type when the file gave one
  std::string xml;                  // the worksheet XML (template) or the chart sheet's bytes
  std::vector<Relationship> rels;   // relationships kept (those of comments are rewritten)
  std::string state;                // "veryHidden" when so
  std::unordered_map<uint64_t, uint32_t> cellStyles;  // cell -> style record (cellXfs index), non-zero only
  // What-if data tables: the anchor cell -> its <f t="dataTable" .../> element. Their cells are
  // kept as the constants the file held; a save writes the element back while the anchor holds
  // no formula of its own, so the spreadsheet finds its table again.
  std::unordered_map<uint64_t, std::string> dataTables;
  // Row attributes other than r and spans, by row; rows listed here are written even when empty.
  std::map<int32_t, std::vector<std::pair<std::string, std::string>>> rowAttributes;
};

// A defined name whose formula the engine could not read, written back as the file had it.
struct RawName {
  std::wstring name;
  const Sheet* scope = nullptr;
  std::string xml;                  // the whole definedName element
};

struct BookFileState : Extension {
  std::string workbookPart;
  std::string workbookType;          // content type of the workbook part
  std::string workbookXml;           // template of the workbook part
  std::vector<Relationship> workbookRels;  // relationships kept (sheets, strings and styles are rewritten)
  std::string stringsPart;
  std::string stylesPart;
  std::string stylesXml;
  ContentTypes types;
  std::vector<PackagePart> unknownParts;  // copied from the source file, in archive order
  std::vector<SheetFileState> sheets;
  std::vector<RawName> rawNames;
  CalcProperties calc;

  SheetFileState* FindSheet(const Sheet* s) {
    for (auto& st : sheets)
      if (st.sheet == s) return &st;
    return nullptr;
  }
};

// What was kept from an open workbook's file, or nullptr.
BookFileState* FindFileState(const Workbook& book);
// Replaces what is kept with a workbook.
void StoreFileState(Workbook& book, std::unique_ptr<BookFileState> state);

}  // namespace sheet::xlsx
