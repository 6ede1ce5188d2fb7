// The Add Constraint dialog (see constraint_dialog.h).
#include "dialogs/constraint_dialog.h"

namespace {

// Lets the user enter one constraint and keeps its right-hand side in step with the chosen
// relation. The position in the relation box drives this: items 0 to 2 take a typed right-hand
// side, while items 3 to 7 write a keyword and lock the edit. DoDataExchange moves reference and
// rhs between members and controls, Validate checks them, and OnEntryAccepted copies the relation
// out.
constexpr UINT kHelpTopic = 661;
constexpr UINT kIdsBadReference = 2002;
constexpr UINT kIdsEmptyRightSide = 2003;
constexpr UINT kIdsUnequalCells = 2004;
constexpr UINT kIdsNoRelation = 7003;
// Must stay the index of the first non-empty entry in kRelationKeywords, at present "integer".
constexpr int kFirstKeywordItem = 3;

}  // namespace

BEGIN_MESSAGE_MAP(CConstraint, CEntryDialog)
  ON_CBN_SELCHANGE(CConstraint::kRelationCombo, &CConstraint::OnRelationChange)
  ON_BN_CLICKED(CConstraint::kReferencePicker, &CConstraint::OnPickReference)
  ON_BN_CLICKED(CConstraint::kRightSidePicker, &CConstraint::OnPickRightSide)
END_MESSAGE_MAP()

CConstraint::CConstraint(CWnd* parent) : CEntryDialog(kTemplateId, kHelpTopic, parent) {
  m_referenceEdit.SetMode(RefEditSelection);
  m_rightSideEdit.SetMode(RefEditSelection);
}

// The search skips the first three entries because their keywords are empty and would match an
// empty right-hand side. Case counts: "integer" gives "int", "Integer" gives null.
const wchar_t* CConstraint::RelationItemOfKeyword(const CString& rightSide) {
  for (size_t i = kFirstKeywordItem; i < kRelationKeywords.size(); ++i)
    if (rightSide == kRelationKeywords[i]) return kRelationItems[i];
  return nullptr;
}

void CConstraint::DoDataExchange(CDataExchange* dx) {
  CEntryDialog::DoDataExchange(dx);
  DDX_Control(dx, kReferenceEdit, m_referenceEdit);
  DDX_Text(dx, kReferenceEdit, reference);
  DDX_Control(dx, kRightSideEdit, m_rightSideEdit);
  DDX_Text(dx, kRightSideEdit, rhs);
  DDX_Control(dx, kRelationCombo, m_relationCombo);
  DDX_Control(dx, kReferencePicker, m_referencePicker);
  DDX_Control(dx, kRightSidePicker, m_rightSidePicker);
}

BOOL CConstraint::OnInitDialog() {
  CEntryDialog::OnInitDialog();
  m_relationCombo.ResetContent();
  for (const wchar_t* item : kRelationItems) m_relationCombo.AddString(item);
  int selected = 0;
  if (!relationText.IsEmpty()) {
    // Text that matches no item leaves the box unselected. The edit stays enabled, since -1 is
    // below 3, and Validate refuses the entry until a relation is chosen.
    selected = -1;
    for (size_t i = 0; i < kRelationItems.size(); ++i)
      if (relationText == kRelationItems[i]) selected = static_cast<int>(i);
  }
  m_relationCombo.SetCurSel(selected);
  // A keyword relation keeps its right-hand side: the edit is not the user's to change.
  const bool typed = selected < kFirstKeywordItem;
  m_rightSideEdit.EnableWindow(typed);
  m_rightSidePicker.EnableWindow(typed);
  return TRUE;
}

void CConstraint::OnEntryAccepted() {
  relationIndex = m_relationCombo.GetCurSel();
  relationText.Empty();
  if (relationIndex >= 0) m_relationCombo.GetLBText(relationIndex, relationText);
}

void CConstraint::OnRelationChange() {
  // Reads the edits first, otherwise the UpdateData(FALSE) at the end would overwrite what the
  // user has just typed.
  UpdateData(TRUE);
  const int selected = m_relationCombo.GetCurSel();
  const bool typed = selected < kFirstKeywordItem;
  m_rightSideEdit.EnableWindow(typed);
  m_rightSidePicker.EnableWindow(typed);
  if (!typed) {
    rhs = kRelationKeywords[static_cast<size_t>(selected)];
  } else {
    // Going from "int" to "<=" clears "integer", whereas a typed "$B$1" survives a change between
    // "<=" and ">=".
    if (RelationItemOfKeyword(rhs)) rhs.Empty();
    m_rightSideEdit.SetFocus();
  }
  UpdateData(FALSE);
}

bool CConstraint::Validate() {
  long cells = 0, areas = 0;
  // The left side must be a single area in this workbook; its cell count is kept for the size test
  // below.
  if (!CountReferenceCells(reference, cells, areas) || areas != 1 || ReferenceInOtherWorkbook(reference))
    return Refuse(kIdsBadReference, kReferencePicker);
  if (rhs.IsEmpty() || ReferenceInOtherWorkbook(rhs)) return Refuse(kIdsEmptyRightSide, kRightSidePicker);
  // A relation must be chosen: an entry without one would reach the model as relation code 0.
  if (m_relationCombo.GetCurSel() < 0) return Refuse(kIdsNoRelation, kRelationCombo);
  long rightCells = 0, rightAreas = 0;
  // A reference on the right needs one cell or as many as the left: against three cells, one or
  // three pass and two are refused. When CountReferenceCells answers false, sizes are not
  // compared.
  if (CountReferenceCells(rhs, rightCells, rightAreas) && rightCells != 1 && rightCells != cells)
    return Refuse(kIdsUnequalCells, kRightSidePicker);
  return ValidateZymCell();
}

void CConstraint::OnPickReference() { m_referenceEdit.PickWithDialogHidden(); }
void CConstraint::OnPickRightSide() { m_rightSideEdit.PickWithDialogHidden(); }
