// The ExcelFixture seam over the stand-in spreadsheet itself: a sheet::Application with one
// workbook, its object model's Application handed out as the IDispatch, the International settings
// switched in the spreadsheet and in the user's locale together, and the C API offered on a chosen
// entry road for the life of the fixture.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include <ole/atl/ptr.h>
#include <sheet/capi/entry_roads.h>
#include <sheet/object_model.h>
#include <sheet/workbook.h>
#include <win32/testing.h>

#include "support/excel_fixture.h"

namespace testsupport {

class LiveExcel : public ExcelFixture {
 public:
  // `road` empty: no C API is offered (the object model alone).
  explicit LiveExcel(std::optional<sheet::capi::EntryRoad> road = sheet::capi::EntryRoad::host);
  ~LiveExcel() override;
  LiveExcel(const LiveExcel&) = delete;
  LiveExcel& operator=(const LiveExcel&) = delete;

  IDispatch* Application() override { return model_->Dispatch(); }
  IDispatch* Sheet(const std::wstring& name) override;
  void Activate(const std::wstring& sheet) override;
  std::wstring ActiveSheetName() override;
  void SetName(const std::wstring& sheet, const std::wstring& name, const std::wstring& refersToLocal) override;
  std::optional<std::wstring> NameRefersTo(const std::wstring& sheet, const std::wstring& name) override;
  std::optional<bool> NameVisible(const std::wstring& sheet, const std::wstring& name) override;
  void SetCellNumber(const std::wstring& sheet, const std::wstring& cell, double value) override;
  void SetListSeparator(wchar_t separator) override;
  void SetDecimalSeparator(wchar_t separator) override;
  void SetLanguage(LONG languageId) override;
  LONG ScreenUpdating() override { return app_.screenUpdating ? 1 : 0; }
  LONG Calculation() override;
  void SetCalculation(LONG mode) override;
  LONG EnableEvents() override { return app_.enableEvents ? 1 : 0; }
  bool DisplayAlerts() override { return app_.displayAlerts; }

  sheet::Application& App() { return app_; }
  sheet::Workbook& Book() { return *book_; }
  sheet::ObjectModel& Model() { return *model_; }
  sheet::Sheet& CoreSheet(const std::wstring& name);

 private:
  sheet::Application app_;
  sheet::Workbook* book_ = nullptr;
  std::unique_ptr<sheet::ObjectModel> model_;
  std::map<std::wstring, CComPtr<IDispatch>> sheets_;
  win32::LocaleSettings savedLocale_;
  bool offered_ = false;
};

}  // namespace testsupport
