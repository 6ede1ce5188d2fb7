// Wrappers of the command bars, their controls and pop-ups (the Tools menu item).
#pragma once

#include "hostbridge/excel_wrapper_base.h"

namespace Excel {

// Declares typed wrappers over IDispatch for walking Office's command bars: the collection gives a
// bar, a bar gives its controls, and a control can be viewed as a pop-up to reach the controls
// nested in it. The classes add methods but no data of their own, so their state is the pointer
// and release flag of the base.
class CExcelCommandBarControls;

class CExcelCommandBarControl : public CDispatchDriver {
 public:
  EXCEL_WRAPPER_BASICS(CExcelCommandBarControl, CDispatchDriver)
  LONG GetId();
  void Delete();
  void PutCaption(const wchar_t* caption);
};

class CExcelCommandBarPopup : public CExcelCommandBarControl {
 public:
  // Reads a control as a pop-up through the same dispatch pointer, without asking the object for
  // its type. With no default constructor, a pop-up has to start from a control or another pop-up.
  explicit CExcelCommandBarPopup(const CExcelCommandBarControl& control) : CExcelCommandBarControl(control) {}
  CExcelCommandBarPopup(const CExcelCommandBarPopup& other) = default;
  CExcelCommandBarPopup& operator=(const CExcelCommandBarPopup& other) {
    AssignFrom(other);
    return *this;
  }
  ~CExcelCommandBarPopup() override = default;
  CExcelCommandBarControls GetControls();
};

class CExcelCommandBarControls : public CDispatchDriver {
 public:
  EXCEL_WRAPPER_BASICS(CExcelCommandBarControls, CDispatchDriver)
  CExcelCommandBarControl Add();
  LONG GetCount();
  CExcelCommandBarControl GetItemByIndex(int index);
  CExcelCommandBarControl GetItem(const wchar_t* caption);
  bool TryGetItem(const wchar_t* caption, CExcelCommandBarControl& item);  // false, no exception, when none has it
};

class CExcelCommandBar : public CDispatchDriver {
 public:
  EXCEL_WRAPPER_BASICS(CExcelCommandBar, CDispatchDriver)
  CExcelCommandBarControls GetControls();
  CString GetName();
};

class CExcelCommandBars : public CDispatchDriver {
 public:
  EXCEL_WRAPPER_BASICS(CExcelCommandBars, CDispatchDriver)
  LONG GetCount();
  CExcelCommandBar GetItem(int index);
};

}  // namespace Excel
