// The seam between the bridge's tests and the spreadsheet they run against: a test asks the
// fixture for the Application object, sheets and their hidden names, and sets the International
// settings, without knowing whether the objects are the scripted fakes of fake_excel.h or the
// stand-in spreadsheet's own object model.
#pragma once

#include <ole2.h>

#include <optional>
#include <string>

namespace testsupport {

class ExcelFixture {
 public:
  virtual ~ExcelFixture() = default;

  virtual IDispatch* Application() = 0;  // not AddRef'd: the fixture keeps it
  // The sheet of that name in the active workbook, added when missing (not AddRef'd).
  virtual IDispatch* Sheet(const std::wstring& name) = 0;
  virtual void Activate(const std::wstring& sheet) = 0;
  virtual std::wstring ActiveSheetName() = 0;

  // Defined names: `sheet` empty means workbook level. `refersToLocal` as the user would type it.
  virtual void SetName(const std::wstring& sheet, const std::wstring& name, const std::wstring& refersToLocal) = 0;
  virtual std::optional<std::wstring> NameRefersTo(const std::wstring& sheet, const std::wstring& name) = 0;
  virtual std::optional<bool> NameVisible(const std::wstring& sheet, const std::wstring& name) = 0;
  virtual void SetCellNumber(const std::wstring& sheet, const std::wstring& cell, double value) = 0;

  virtual void SetListSeparator(wchar_t separator) = 0;
  virtual void SetDecimalSeparator(wchar_t separator) = 0;
  virtual void SetLanguage(LONG languageId) = 0;

  virtual LONG ScreenUpdating() = 0;
  virtual LONG Calculation() = 0;
  virtual void SetCalculation(LONG mode) = 0;
  virtual LONG EnableEvents() = 0;
  virtual bool DisplayAlerts() = 0;
};

}  // namespace testsupport
