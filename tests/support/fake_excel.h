// A scripted spreadsheet object model for the bridge's tests, built of recording dispatches: an
// Application with International settings, LanguageSettings, the state switches and
// ExecuteExcel4Macro (which carries out CALL by loading the named module and calling its export),
// one workbook with sheets, Names collections, defined names and single-cell ranges.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/excel_fixture.h"
#include "support/recording_dispatch.h"

namespace testsupport {

class FakeExcel : public ExcelFixture {
 public:
  FakeExcel();
  ~FakeExcel() override;

  IDispatch* Application() override { return app_; }
  IDispatch* Sheet(const std::wstring& name) override;
  void Activate(const std::wstring& sheet) override { active_ = sheet; }
  std::wstring ActiveSheetName() override { return active_; }
  void SetName(const std::wstring& sheet, const std::wstring& name, const std::wstring& refersToLocal) override;
  std::optional<std::wstring> NameRefersTo(const std::wstring& sheet, const std::wstring& name) override;
  std::optional<bool> NameVisible(const std::wstring& sheet, const std::wstring& name) override;
  void SetCellNumber(const std::wstring& sheet, const std::wstring& cell, double value) override;
  void SetListSeparator(wchar_t separator) override { listSeparator_ = separator; }
  void SetDecimalSeparator(wchar_t separator) override;
  void SetLanguage(LONG languageId) override { language_ = languageId; }
  LONG ScreenUpdating() override;
  LONG Calculation() override;
  void SetCalculation(LONG mode) override;
  LONG EnableEvents() override;
  bool DisplayAlerts() override;

  RecordingDispatch& App() { return *app_; }
  RecordingDispatch& SheetObject(const std::wstring& name);
  // Every macro text ExecuteExcel4Macro received, and how many CALLs reached a module.
  const std::vector<std::wstring>& Macros() const { return macros_; }
  int CallsMade() const { return callsMade_; }
  // The cells whose comments were cleared, as "Sheet!A1".
  const std::vector<std::wstring>& ClearedComments() const { return clearedComments_; }
  // Makes the next n calls of a member of the Application fail with `hr`.
  void FailAppMember(DISPID id, HRESULT hr, int times = 1000);

 private:
  struct NameState {
    std::wstring refersTo;
    bool visible = true;
  };
  struct SheetState {
    CComPtr<RecordingDispatch> object;
    CComPtr<RecordingDispatch> names;
    std::map<std::wstring, NameState> definedNames;  // keys in upper case
    std::map<std::wstring, double> cells;
  };

  CComPtr<RecordingDispatch> MakeNames(std::map<std::wstring, NameState>* names, const std::wstring& sheet);
  CComPtr<RecordingDispatch> MakeName(std::map<std::wstring, NameState>* names, const std::wstring& key);
  CComPtr<RecordingDispatch> MakeRange(const std::wstring& sheet, const std::wstring& cell);
  Answer ExecuteMacro(const std::wstring& text);
  std::map<std::wstring, NameState>* NamesOf(const std::wstring& sheet);

  CComPtr<RecordingDispatch> app_;
  CComPtr<RecordingDispatch> book_;
  CComPtr<RecordingDispatch> bookNames_;
  CComPtr<RecordingDispatch> language_settings_;
  std::map<std::wstring, NameState> workbookNames_;
  std::map<std::wstring, SheetState> sheets_;
  std::wstring active_ = L"Sheet1";
  wchar_t listSeparator_ = L',';
  LONG language_ = 1033;
  std::vector<std::wstring> macros_;
  int callsMade_ = 0;
  std::vector<std::wstring> clearedComments_;
};

std::wstring Upper(const std::wstring& text);

}  // namespace testsupport
