// Excel::CExcelRange: a range of cells (also the Areas collection of one), with its address texts.
#pragma once

#include "hostbridge/excel_misc.h"
#include "hostbridge/excel_wrapper_base.h"

namespace Excel {

// Look-in and look-at values of Find (the spreadsheet's published constants).
inline constexpr LONG xlFormulas = -4123;
inline constexpr LONG xlValues = -4163;
inline constexpr LONG xlWhole = 1;
inline constexpr LONG xlPart = 2;

class CExcelRange : public CDispatchDriver {
 public:
  CExcelRange() = default;
  CExcelRange(IDispatch* dispatch, BOOL autoRelease) : CDispatchDriver(dispatch, autoRelease) {}
  CExcelRange(const CExcelRange& other) : CDispatchDriver(other), m_singleArea(other.m_singleArea) {}
  CExcelRange& operator=(const CExcelRange& other) {
    AssignFrom(other);
    m_singleArea = other.m_singleArea;
    return *this;
  }
  ~CExcelRange() override = default;

  CExcelRange GetItem(int index);
  CExcelRange GetItemRC(int row, int column);
  CExcelRange GetItemA(const char* text);
  void PutFormula(const VARIANT& formula);
  void PutFormulaA(const char* formula);
  void PutFormulaW(const wchar_t* formula);
  void PutFormulaString(const CString& formula);
  CString GetFormula();
  LONG GetRow();
  LONG GetColumn();
  CExcelRange GetAreas();
  LONG GetCount();  // Count of a range or of its Areas
  void PutColumnWidth(double width);
  CExcelFont GetFont();
  VARIANT AutoFormat(const VARIANT& format, const VARIANT& number, const VARIANT& font, const VARIANT& alignment,
                     const VARIANT& border, const VARIANT& pattern, const VARIANT& width);
  VARIANT GetValue2();
  void PutValue2(const VARIANT& value);
  VARIANT GetNumberFormat();
  void PutNumberFormat(const VARIANT& format);
  VARIANT AutoFit();
  VARIANT Insert(LONG shift);
  void PutHorizontalAlignment(LONG alignment);
  VARIANT Group();
  IDispatch* GetWorksheet();  // the caller owns the reference
  VARIANT Select();
  void PutFormulaArray(const VARIANT& formula);
  CExcelRange GetCells();
  CExcelComment AddComment(const wchar_t* text);
  CExcelComment GetComment();  // empty when the cell has none
  void ClearComments();
  CExcelStyle GetStyle();
  // Searches `what` after `after` in the given look-in and look-at, case ignored; empty when none.
  CExcelRange Find(const wchar_t* what, const CExcelRange& after, LONG lookIn, LONG lookAt);
  CExcelRange FindA(const char* what, const CExcelRange& after, LONG lookIn, LONG lookAt);
  CExcelRange FindNext(const CExcelRange& after);
  BOOL GetHasFormula();
  BOOL GetMergeCells();

  // Address texts (A1 external, per area joined by the list separator; R1C1 of the range as a whole).
  CString GetExternalAddress();
  CString GetExternalAddressLocal();
  CString GetAddressR1C1();
  // AddressLocal in R1C1 style without workbook and sheet: the row and column letters of the
  // user's language, as macro functions read reference texts (GET.DEF).
  CString GetAddressLocalR1C1();
  CString GetExternalAddressLocalR1C1();

  bool IsSingleArea() const { return m_singleArea; }
  void SetSingleArea(bool single) { m_singleArea = single; }

 private:
  CString AddressOf(DISPID id, LONG style, bool external);
  CString AreasAddress(DISPID id);

  bool m_singleArea = false;
};

}  // namespace Excel
