// The Add Variable Cells dialog (see variable_dialog.h).
#include "dialogs/variable_dialog.h"

namespace {

// Adds the reference box and its picker to the common entry dialog and checks what was typed. The
// base class handles the rest of the exchange, and Validate decides whether the entry is accepted.
constexpr UINT kHelpTopic = 659;
constexpr UINT kIdsBadReference = 2002;

}  // namespace

BEGIN_MESSAGE_MAP(CVariable, CEntryDialog)
  ON_BN_CLICKED(CVariable::kReferencePicker, &CVariable::OnPickReference)
END_MESSAGE_MAP()

CVariable::CVariable(CWnd* parent) : CEntryDialog(kTemplateId, kHelpTopic, parent) {
  m_referenceEdit.SetMode(RefEditAreas);
}

void CVariable::DoDataExchange(CDataExchange* dx) {
  CEntryDialog::DoDataExchange(dx);
  // Attached before the text exchange on the same control, so the reference is already written
  // through m_referenceEdit's window.
  DDX_Control(dx, kReferenceEdit, m_referenceEdit);
  DDX_Text(dx, kReferenceEdit, reference);
  DDX_Control(dx, kReferencePicker, m_referencePicker);
}

BOOL CVariable::OnInitDialog() {
  // The report box is checked on every opening, whatever the caller set.
  report = 1;
  CEntryDialog::OnInitDialog();
  CheckDlgButton(kReportCheck, BST_CHECKED);
  return TRUE;
}

bool CVariable::Validate() {
  long cells = 0, areas = 0;
  // The counts themselves are not used, only whether the text can be counted as a reference. The
  // Zym cell is looked at only once the reference has passed.
  if (!CountReferenceCells(reference, cells, areas) || ReferenceInOtherWorkbook(reference))
    return Refuse(kIdsBadReference, kReferenceEdit);
  return ValidateZymCell();
}

void CVariable::OnPickReference() { m_referenceEdit.PickWithDialogHidden(); }
