// CVariable: the Add Variable Cells dialog (template 105): one block of variable cells (one or
// several areas), a comment and, in the Zym style, the cell holding the block's formula.
#pragma once

#include "dialogs/entry_dialog.h"

class CVariable : public CEntryDialog {
 public:
  explicit CVariable(CWnd* parent = nullptr);

  enum : int { kTemplateId = 105, kReferenceEdit = 1031, kCommentEdit = 1027, kReferencePicker = 1040 };

 protected:
  int CommentEditId() const override { return kCommentEdit; }
  bool Validate() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  afx_msg void OnPickReference();
  DECLARE_MESSAGE_MAP()

 private:
  CRefEdit m_referenceEdit;
  CRefEditButton m_referencePicker;
};
