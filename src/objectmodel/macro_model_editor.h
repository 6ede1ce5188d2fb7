// The ModelEditor of a problem's worksheet: the macro interface's exports called as a macro calls
// them (VARIANT arguments, omitted ones as missing parameters) and the worksheet's hidden names and
// ranges read through the spreadsheet. The caller makes the worksheet active for the edit.
#pragma once

#include "hostbridge/excel_workbook.h"
#include "objectmodel/block_edits.h"

namespace Ambrel::COMSDK {

class CMacroModelEditor : public ModelEditor {
 public:
  explicit CMacroModelEditor(Excel::CExcelWorksheet worksheet) : m_worksheet(std::move(worksheet)) {}

  int32_t Add(const std::wstring& cells, std::optional<int32_t> relation, std::optional<double> rightSide) override;
  int32_t Delete(const std::wstring& cells, std::optional<int32_t> relation,
                 const std::optional<std::wstring>& rightSide) override;
  int32_t SetObjective(const std::wstring& cell, int32_t goal, double valueOf) override;
  std::optional<std::wstring> NameText(const std::wstring& name) override;
  bool DeleteName(const std::wstring& name) override;
  std::optional<CellRect> Rectangle(const std::wstring& reference) override;
  std::optional<std::wstring> ExternalAddress(const std::wstring& reference) override;

 private:
  Excel::CExcelWorksheet m_worksheet;
};

}  // namespace Ambrel::COMSDK
