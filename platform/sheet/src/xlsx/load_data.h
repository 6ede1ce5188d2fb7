// What a workbook file holds beyond its constants, which go straight into the workbook being
// built: a file refused halfway closes that workbook again, so that it leaves nothing behind.
#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/sheet_looks.h"
#include "sheet/value.h"
#include "sheet/workbook.h"
#include "xlsx/file_state.h"
#include "xlsx/package.h"

namespace sheet::xlsx {

struct CellData {
  CellPos pos;
  Value value;               // the constant, or the formula's cached value
  bool hasCached = false;    // a formula came with its value
  bool hasFormula = false;
  std::wstring formula;      // without "=", in the engine's form
  bool formulaReadable = true;
  bool isArray = false;      // the anchor of an array formula
  Area arrayArea;
  uint32_t style = 0;
};

struct TableData {
  std::wstring name;
  Area area;
  int32_t headerRows = 1;
  int32_t totalsRows = 0;
  std::vector<std::wstring> columns;
  bool autoFilter = false;   // a filter is set: its hidden data rows are filtered out
  std::string part;          // where it was read from, for messages
};

struct SheetData {
  std::wstring name;
  SheetType type = SheetType::Worksheet;
  bool visible = true;
  std::vector<CellData> cells;  // formula cells (constants go straight into the sheet)
  std::vector<std::pair<CellPos, std::wstring>> comments;
  std::vector<std::pair<CellPos, std::wstring>> styleNames;  // cells of a named style other than Normal
  std::vector<TableData> tables;
  std::vector<std::pair<int32_t, bool>> hiddenRows;  // row, hidden by the sheet's autofilter
  std::vector<int32_t> hiddenColumns;
  bool protectedContents = false;  // sheetProtection with sheet="1"
  bool transitionEvaluation = false;  // sheetPr with transitionEvaluation="1"
  SheetLayout layout;        // column widths, row heights and levels, gridlines
  std::vector<std::pair<CellPos, CellLook>> looks;  // cells whose style record shows a look
  SheetFileState kept;       // its `sheet` is set once the sheet exists
  bool hasCells = false;     // a worksheet part, whose cells are read once the workbook exists
};

struct NameData {
  std::wstring name;
  int localSheetId = -1;
  bool hidden = false;
  std::wstring refersTo;     // without "=", in the engine's form
  bool readable = true;
  std::string xml;           // the element, kept for names that cannot be defined
};

struct BookData {
  std::vector<SheetData> sheets;
  std::vector<NameData> names;
  size_t activeTab = 0;
  bool date1904 = false;  // workbookPr date1904: serial 0 is 1904-01-01
  std::vector<ExternalBook> externalBooks;  // in the order formulas number them ([1], [2] ...)
  std::unique_ptr<BookFileState> kept;
};

// Reads a worksheet part of `pkg` into `target` and `sheet` as it is inflated: its constants go
// straight into the sheet; `sheet` gets the formula cells, row attributes and XML template. False
// with a message; throws PartError when the part cannot be inflated.
bool ReadWorksheet(const PackageReader& pkg, const std::string& part, const std::vector<std::wstring>& sharedStrings,
                   SheetData& sheet, Sheet& target, std::string& error);
// Reads the shared-string part of `pkg` as it is inflated.
bool ReadSharedStrings(const PackageReader& pkg, const std::string& part, std::vector<std::wstring>& out,
                       std::string& error);
// Reads a table part.
bool ReadTable(const std::string& xml, TableData& out, std::string& error);
// Reads an external link part's cached copy of the linked workbook.
bool ReadExternalLink(const std::string& xml, const std::vector<std::wstring>& sharedStrings, ExternalBook& out,
                      std::string& error);
// Reads a comments part.
bool ReadComments(const std::string& xml, std::vector<std::pair<CellPos, std::wstring>>& out, std::string& error);

}  // namespace sheet::xlsx
