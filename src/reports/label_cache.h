// The captions' labels: for a cell, the nearest text to its left in its row (orientation 0) or
// above it in its column (orientation 1), remembered per sheet and line so that each cell of a line
// is read from the sheet at most once while a report is written.
#pragma once

#include <afx.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "hostbridge/excel_workbook.h"

namespace Ambrel::Reports {

// What is known of one line: stretches (lo, hi] of positions whose nearest label before them lies at
// lo (0: none before hi), with that label's text. The position hi itself is the one that was asked,
// not read; the cells between lo and hi were read and hold no label.
class CRowColItems {
 public:
  CRowColItems(int32_t orientation, int32_t line) : m_orientation(orientation), m_line(line) {}
  virtual ~CRowColItems() = default;
  // The label before `position` on this line, reading the cells not yet known from `sheet`.
  std::wstring FindLabel(Excel::CExcelWorksheet& sheet, int32_t position);

 private:
  struct Stretch {
    int32_t label;  // position of the label, 0 when there is none
    std::wstring text;
  };
  bool ReadLabel(Excel::CExcelWorksheet& sheet, int32_t position, std::wstring& text);
  int32_t m_orientation;
  int32_t m_line;
  std::map<int32_t, Stretch> m_stretches;  // by the stretch's end hi
};

class CRowColCache {
 public:
  explicit CRowColCache(int32_t orientation) : m_orientation(orientation) {}
  CRowColCache(const CRowColCache&) = delete;
  CRowColCache& operator=(const CRowColCache&) = delete;
  virtual ~CRowColCache() = default;
  // The label of the range's top-left cell in the cache's direction; empty when there is none.
  std::wstring GetLabel(Excel::CExcelRange& range);

 private:
  struct CWorksheetList {
    std::wstring name;  // compared exactly
    Excel::CExcelWorksheet sheet;
    std::unordered_map<int32_t, std::unique_ptr<CRowColItems>> lines;
  };
  int32_t m_orientation;
  std::vector<std::unique_ptr<CWorksheetList>> m_sheets;  // in order of first use
};

}  // namespace Ambrel::Reports
