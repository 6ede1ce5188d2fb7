// CEntryDialog: what the Add Constraint and Add Variable Cells dialogs share. Each edits one entry
// of the model (a cell reference, a comment, the report flag and, in the Zym style, the cell that
// holds the entry's model formula), is run by the Solver Parameters dialog with the caption it
// sets, and ends with IDOK from both OK and "&Add"; addAnother tells which (the caller then runs it
// again for the next entry). Checks of the typed references keep the dialog open with a message.
#pragma once

#include "afxwin.h"
#include "dialogbase/ref_edit.h"
#include "dialogbase/solver_dialog.h"

class CEntryDialog : public CSolverDialog {
 public:
  CEntryDialog(UINT templateId, UINT helpTopic, CWnd* parent);

  // Control ids both templates share.
  enum : int {
    kAddButton = 1021, kHelpButton = 1005, kReportCheck = 1065, kCommentLabel = 1188, kZymLabel = 1190,
    kZymEdit = 1191, kZymPicker = 1192,
  };

  CString caption;
  bool addAnother = false;  // set by "&Add", cleared by OK and Cancel
  CString reference;
  CString comment;
  int report = 1;
  CString zymCell;

 protected:
  // The edit of the comment (1064 or 1027): without the Zym style it takes the Zym cell's place.
  virtual int CommentEditId() const = 0;
  // The dialog's own checks after the controls were read; false after a message.
  virtual bool Validate() = 0;
  // After the checks passed, before the dialog ends: what the dialog takes besides its exchange.
  virtual void OnEntryAccepted() {}

  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnCancel() override;
  // OK and "&Add": the checks, then the end with IDOK.
  void EndWithEntry(bool another);
  // A message box of the checks (caption string 2001, error icon) and the focus to a control.
  bool Refuse(UINT stringId, int focusId);
  // The check of a non-empty Zym cell: it must name exactly one cell.
  bool ValidateZymCell();

  afx_msg void OnOK() override;
  afx_msg void OnAdd();
  afx_msg void OnHelp();
  afx_msg void OnPickZymCell();
  afx_msg LRESULT OnRefEditCheck(WPARAM, LPARAM);
  afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);
  DECLARE_MESSAGE_MAP()

  CRefEdit m_zymEdit;
  CRefEditButton m_zymPicker;

 private:
  UINT m_helpTopic;
};

// Whether the active worksheet's model is written as formulas in cells (its hidden name solver_zym
// is a number other than 0); false when it cannot be read.
bool ActiveSheetUsesZymStyle();
// The cells of a reference text on the spreadsheet (its Range), and of its areas; false when the
// text names no range.
bool CountReferenceCells(const CString& text, long& cells, long& areas);
// Whether the text names cells of another workbook than the active sheet's: a model cannot take them.
bool ReferenceInOtherWorkbook(const CString& text);
// The colour answer of the add-in's dialogs: a read-only edit asking for the static-control colours
// is drawn transparent on white. Null when the default answer stands.
HBRUSH WhiteStaticEditBrush(CDC* dc, CWnd* control, UINT kind);
