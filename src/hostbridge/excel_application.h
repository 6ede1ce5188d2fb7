// Excel::CExcelApplication: the spreadsheet's Application object, and the one process-wide
// instance through which the whole add-in reaches it.
#pragma once

#include <optional>

#include "hostbridge/excel_commandbars.h"
#include "hostbridge/excel_misc.h"
#include "hostbridge/excel_range.h"
#include "hostbridge/excel_workbook.h"
#include "hostbridge/excel_wrapper_base.h"

namespace Excel {

inline constexpr LONG xlA1 = 1;
inline constexpr LONG xlR1C1 = -4150;
inline constexpr LONG xlCalculationAutomatic = -4105;
inline constexpr LONG xlCalculationManual = -4135;
inline constexpr LONG xlDecimalSeparator = 3;
inline constexpr LONG xlListSeparator = 5;

class CExcelApplication : public CDispatchDriver {
 public:
  CExcelApplication() = default;
  CExcelApplication(IDispatch* dispatch, BOOL autoRelease) : CDispatchDriver(dispatch, autoRelease) {}
  CExcelApplication(const CExcelApplication& other) : CDispatchDriver(other), m_useNames(other.m_useNames) {}
  CExcelApplication& operator=(const CExcelApplication& other) {
    AssignFrom(other);
    m_useNames = other.m_useNames;
    return *this;
  }
  ~CExcelApplication() override = default;

  VARIANT ExecuteExcel4Macro(const wchar_t* formula);
  VARIANT Run(const VARIANT& macro);
  VARIANT Run1(const VARIANT& macro, const VARIANT& a1);
  VARIANT Run3(const VARIANT& macro, const VARIANT& a1, const VARIANT& a2, const VARIANT& a3);
  VARIANT Run4(const VARIANT& macro, const VARIANT& a1, const VARIANT& a2, const VARIANT& a3, const VARIANT& a4);
  VARIANT Run6(const VARIANT& macro, const VARIANT& a1, const VARIANT& a2, const VARIANT& a3, const VARIANT& a4,
               const VARIANT& a5, const VARIANT& a6);
  VARIANT ConvertFormula(const wchar_t* formula, LONG fromStyle, LONG toStyle);
  CExcelWorkbook GetActiveWorkbook();
  CExcelWorksheet GetActiveSheet();
  CExcelWorkbookCollection GetWorkbooks();
  CExcelRange GetRangeFromCells(const CExcelRange& first, const CExcelRange& last);
  // A reference text in either style (the user's style first), relative or absolute, or a name.
  CExcelRange GetRange(const wchar_t* reference);
  CExcelRange GetRangeA(const char* reference);
  LONG GetEnableEvents();
  void PutEnableEvents(LONG enable);
  void Calculate();
  LONG GetScreenUpdating();
  void PutScreenUpdating(LONG update);
  CExcelRange GetActiveCell();
  LONG GetReferenceStyle();
  CExcelRange Union(const CExcelRange& a, const CExcelRange& b);
  LONG GetCalculation();
  void PutCalculation(LONG mode);
  void RecordMacro(const wchar_t* text);
  VARIANT GetInternational(LONG index);
  CString GetListSeparator();  // International(5) as text
  CExcelRange GetSelection();  // E_NOINTERFACE when nothing is selected
  CExcelWindow GetActiveWindow();
  void PutStatusBar(const VARIANT& value);
  BOOL GetDisplayAlerts();
  void PutDisplayAlerts(BOOL display);
  CExcelAddIns GetAddIns();
  VARIANT Evaluate(const VARIANT& formula);
  CExcelCommandBars GetCommandBars();
  CExcelLanguageSettings GetLanguageSettings();
  CString GetVersion();
  // The reference text as the user should see it (see reference_text.cpp).
  CString FormatReference(const wchar_t* reference, const CExcelWorksheet& worksheet);

  void SetUseNames(int useNames) { m_useNames = useNames; }
  int GetUseNames() const { return m_useNames; }

 private:
  // The range of a text read in A1 style (refused when it names none).
  CExcelRange RangeOfA1Text(const CString& text);
  // Under the A1 style, the range the text names read in A1; nothing under R1C1 or when A1 fails.
  std::optional<CExcelRange> RangeInTheUsersStyle(const CString& text);
  int m_useNames = 1;
};

// The process-wide application wrapper: empty until the add-in connects to the spreadsheet.
extern CExcelApplication g_excelApp;

}  // namespace Excel
