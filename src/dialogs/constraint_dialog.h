// CConstraint: the Add Constraint dialog (template 104): a cell reference, a relation and a
// right-hand side, a comment and, in the Zym style, the cell holding the constraint's formula.
#pragma once

#include <array>

#include "dialogs/entry_dialog.h"

class CConstraint : public CEntryDialog {
 public:
  explicit CConstraint(CWnd* parent = nullptr);

  enum : int {
    kTemplateId = 104, kReferenceEdit = 1029, kRightSideEdit = 1030, kRelationCombo = 1026, kCommentEdit = 1064,
    kReferencePicker = 1039, kRightSidePicker = 1040,
  };

  // The relation box's items in order; an entry's relation code is its position + 1. The last five
  // write their keyword into the right-hand side.
  static constexpr std::array<const wchar_t*, 8> kRelationItems{L"<=", L"=", L">=", L"int", L"bin", L"dif", L"soc", L"src"};
  static constexpr std::array<const wchar_t*, 8> kRelationKeywords{L"", L"", L"", L"integer", L"binary", L"alldifferent",
                                                                  L"conic", L"conic-r"};
  // The relation item of a right-hand side keyword ("int" for "integer" ...), or null.
  static const wchar_t* RelationItemOfKeyword(const CString& rightSide);

  CString rhs;
  CString relationText;    // selects the relation item when the dialog opens
  int relationIndex = -1;  // the relation box's selection when OK or "&Add" ended the dialog

 protected:
  int CommentEditId() const override { return kCommentEdit; }
  bool Validate() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  // The relation box's selection into relationIndex and relationText.
  void OnEntryAccepted() override;
  afx_msg void OnRelationChange();
  afx_msg void OnPickReference();
  afx_msg void OnPickRightSide();
  DECLARE_MESSAGE_MAP()

 private:
  CRefEdit m_referenceEdit;
  CRefEdit m_rightSideEdit;
  CComboBox m_relationCombo;
  CRefEditButton m_referencePicker;
  CRefEditButton m_rightSidePicker;
};
