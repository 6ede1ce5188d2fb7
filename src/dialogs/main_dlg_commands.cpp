// The Solver Parameters dialog's Add, Change and Delete commands. Each works on the variable
// blocks while their list is shown, on the constraints otherwise, and keeps the list box, the
// entry array and the hidden names in step: the model is written once before the edit (so that
// pending edits of the fields reach the names) and again after each entry (Delete: once after all).
// Each edit is recorded as the macro calls SolverAdd and SolverDelete that replay it; a change is
// the delete of the entry as it was, then the add of the entry as it is now.
#include <algorithm>
#include <memory>
#include <vector>

#include "dialogs/constraint_dialog.h"
#include "dialogs/variable_dialog.h"
#include "hostbridge/addin_module.h"
#include "model/main_dlg.h"
#include "model/recorded_macro.h"

namespace {

constexpr UINT kIdsChangeBlockCaption = 2017;
constexpr UINT kIdsNoBlockToChange = 2016;
constexpr UINT kIdsNoConstraintToChange = 2018;
constexpr UINT kIdsNoBlockToDelete = 2019;
constexpr UINT kIdsNoConstraintToDelete = 2020;
constexpr int kLastTypedRelation = 2;  // "<=", "=", ">=": the right-hand side is the user's

std::wstring Text(const CString& text) { return std::wstring(text.GetString()); }

// The relation item a stored relation code selects in the constraint dialog ("" when none).
CString RelationItem(int32_t code) {
  return code >= 1 && code <= static_cast<int32_t>(CConstraint::kRelationItems.size())
             ? CString(CConstraint::kRelationItems[static_cast<size_t>(code - 1)])
             : CString();
}

// The entry's list line from its sides and the relation text.
CString ConstraintLine(const CString& left, const CString& relation, const CString& right) {
  return left + L" " + relation + L" " + right;
}

// The only selected item of a multiple-selection list box: everything else deselected.
void SelectOnly(CListBox& list, int item) {
  list.SetSel(-1, FALSE);
  list.SetSel(item, TRUE);
}

// The entries of the list's selected items, with their item numbers, in list order.
std::vector<int> SelectedItems(const CListBox& list) {
  const int count = list.GetSelCount();
  if (count <= 0) return {};
  std::vector<int> items(static_cast<size_t>(count));
  items.resize(static_cast<size_t>(std::max(0, list.GetSelItems(count, items.data()))));
  return items;
}

// The item Change edits: the list's current item (the one with the focus) when it is selected,
// else the first selected item, so that an item the user did not select is never changed; -1
// when nothing is selected.
int ItemToChange(const CListBox& list) {
  const int current = list.GetCurSel();
  if (current >= 0 && list.GetSel(current) > 0) return current;
  const std::vector<int> selected = SelectedItems(list);
  return selected.empty() ? -1 : selected.front();
}

// Fills a new record from a sub-dialog.
std::unique_ptr<VarConInfo> EntryFrom(const CEntryDialog& dialog) {
  auto entry = std::make_unique<VarConInfo>();
  entry->report = dialog.report != 0;
  entry->comment = dialog.comment;
  entry->reference = dialog.reference;
  entry->formulaCell = dialog.zymCell;
  entry->changed = true;
  return entry;
}

}  // namespace

bool CMainDlg::BeginListCommand() {
  if (!HasWindow() || !UpdateData(TRUE)) return false;
  WriteModelNames();
  return true;
}

void CMainDlg::ShowModelMessage(UINT stringId) {
  MessageBoxW(m_hWnd, LoadAddinString(stringId).GetString(), ModelCaption().GetString(), MB_OK);
}

void CMainDlg::ShowExcelFailure(Excel::CComException& failure) {
  MessageBoxW(m_hWnd, failure.GetErrorMessage(), ModelCaption().GetString(), MB_OK | MB_ICONERROR);
}

void CMainDlg::OnAdd() {
  if (!BeginListCommand()) return;
  try {
    if (ShowsVariableBlocks()) {
      AddBlocks();
    } else {
      AddConstraints();
    }
  } catch (Excel::CComException& failure) {
    ShowExcelFailure(failure);
  }
}

void CMainDlg::OnChange() {
  if (!BeginListCommand()) return;
  try {
    if (ShowsVariableBlocks()) {
      ChangeBlock();
    } else {
      ChangeConstraint();
    }
  } catch (Excel::CComException& failure) {
    ShowExcelFailure(failure);
  }
}

void CMainDlg::OnDelete() {
  if (!BeginListCommand()) return;
  try {
    if (ShowsVariableBlocks()) {
      DeleteBlocks();
    } else {
      DeleteConstraints();
    }
  } catch (Excel::CComException& failure) {
    ShowExcelFailure(failure);
  }
}

// ----- variable blocks -----

VarConInfo* CMainDlg::ListNewBlock(const CEntryDialog& dialog) {
  VarConInfo* entry = variables.Add(EntryFrom(dialog));
  const int item = variablesList.AddString(dialog.reference.GetString());
  variablesList.SetItemDataPtr(item, entry);
  SelectOnly(variablesList, item);
  if (item == 0) byChanging = dialog.reference;
  return entry;
}

void CMainDlg::FinishBlockEntry(const CEntryDialog& dialog) {
  Excel::g_excelApp.RecordMacro(RecordedMacro::AddBlockText(Text(dialog.reference), Text(dialog.comment)).c_str());
  WriteModelNames();
  UpdateData(FALSE);
}

// The dialog again for the next block, emptied.
static bool RunAgainForNextBlock(CVariable& dialog) {
  if (!dialog.addAnother) return false;
  dialog.report = 1;
  dialog.comment.Empty();
  dialog.reference.Empty();
  dialog.zymCell.Empty();
  return dialog.DoModal() == IDOK;
}

void CMainDlg::AddBlocks() {
  CHideWindow hide(this, TRUE);
  CVariable dialog(nullptr);
  dialog.caption = L"Add Variable Cells";
  if (dialog.DoModal() != IDOK) return;
  do {
    ListNewBlock(dialog);
    FinishBlockEntry(dialog);
  } while (RunAgainForNextBlock(dialog));
}

void CMainDlg::ChangeBlock() {
  const int current = ItemToChange(variablesList);
  if (current < 0) {
    ShowModelMessage(kIdsNoBlockToChange);
    return;
  }
  auto* entry = static_cast<VarConInfo*>(variablesList.GetItemDataPtr(current));
  if (!entry) return;
  CHideWindow hide(this, TRUE);
  CVariable dialog(nullptr);
  dialog.caption = LoadAddinString(kIdsChangeBlockCaption);
  variablesList.GetText(current, dialog.reference);
  dialog.comment = entry->comment;
  dialog.report = entry->report ? 1 : 0;
  dialog.zymCell = entry->formulaCell;
  if (dialog.DoModal() != IDOK) return;
  // The first round changes the entry in its place; "&Add" goes on with new entries.
  Excel::g_excelApp.RecordMacro(RecordedMacro::DeleteBlockText(Text(entry->reference)).c_str());
  variablesList.DeleteString(static_cast<UINT>(current));
  variablesList.InsertString(current, dialog.reference.GetString());
  variablesList.SetItemDataPtr(current, entry);
  SelectOnly(variablesList, current);
  entry->reference = dialog.reference;
  entry->formulaCell = dialog.zymCell;
  entry->changed = true;
  entry->comment = dialog.comment;
  entry->report = dialog.report != 0;
  if (current == 0) byChanging = dialog.reference;
  UpdateData(FALSE);
  FinishBlockEntry(dialog);
  while (RunAgainForNextBlock(dialog)) {
    ListNewBlock(dialog);
    FinishBlockEntry(dialog);
  }
}

void CMainDlg::DeleteBlocks() {
  const std::vector<int> items = SelectedItems(variablesList);
  if (items.empty()) {
    ShowModelMessage(kIdsNoBlockToDelete);
    return;
  }
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    auto* entry = static_cast<VarConInfo*>(variablesList.GetItemDataPtr(*it));
    if (!entry) continue;
    ClearFormulaCell(*entry);
    Excel::g_excelApp.RecordMacro(RecordedMacro::DeleteBlockText(Text(entry->reference)).c_str());
    variables.Remove(entry);
    variablesList.DeleteString(static_cast<UINT>(*it));
  }
  byChanging.Empty();
  if (variablesList.GetCount() > 0) variablesList.GetText(0, byChanging);
  UpdateData(FALSE);
  WriteModelNames();
}

// ----- constraints -----

void CMainDlg::ListNewConstraint(CConstraint& dialog, const CString& line) {
  std::unique_ptr<VarConInfo> made = EntryFrom(dialog);
  made->rhs = dialog.rhs;
  made->relation = dialog.relationIndex + 1;
  VarConInfo* entry = constraints.Add(std::move(made));
  const int item = constraintsList.AddString(line.GetString());
  constraintsList.SetItemDataPtr(item, entry);
  SelectOnly(constraintsList, item);
}

void CMainDlg::FinishConstraintEntry() {
  WriteModelNames();
  UpdateData(FALSE);
}

// The dialog again for the next constraint, emptied; the Zym cell keeps its text when asked.
static bool RunAgainForNextConstraint(CConstraint& dialog, bool keepZymCell) {
  if (!dialog.addAnother) return false;
  dialog.comment.Empty();
  dialog.report = 1;
  dialog.reference.Empty();
  dialog.rhs.Empty();
  if (!keepZymCell) dialog.zymCell.Empty();
  dialog.relationText = CConstraint::kRelationItems[0];
  return dialog.DoModal() == IDOK;
}

static void RecordConstraintAdd(const CConstraint& dialog) {
  Excel::g_excelApp.RecordMacro(RecordedMacro::AddConstraintText(Text(dialog.reference), dialog.relationIndex + 1,
                                                                 Text(dialog.rhs), Text(dialog.comment))
                                    .c_str());
}

void CMainDlg::AddConstraints() {
  CHideWindow hide(this, TRUE);
  CConstraint dialog(nullptr);
  dialog.caption = L"Add Constraint";
  if (dialog.DoModal() != IDOK) return;
  Excel::CExcelApplication& app = Excel::g_excelApp;
  do {
    if (dialog.relationIndex > kLastTypedRelation) dialog.relationText = L"=";
    // The list line shows both sides as the user should see them. The spreadsheet may fail here or
    // in the recording: then the command ends with nothing listed, stored or written for the entry.
    const Excel::CExcelWorksheet noSheet;
    const CString line = ConstraintLine(app.FormatReference(dialog.reference.GetString(), noSheet),
                                        dialog.relationText, app.FormatReference(dialog.rhs.GetString(), noSheet));
    RecordConstraintAdd(dialog);
    ListNewConstraint(dialog, line);
    FinishConstraintEntry();
  } while (RunAgainForNextConstraint(dialog, false));
}

void CMainDlg::ChangeConstraint() {
  const int current = ItemToChange(constraintsList);
  if (current < 0) {
    ShowModelMessage(kIdsNoConstraintToChange);
    return;
  }
  auto* entry = static_cast<VarConInfo*>(constraintsList.GetItemDataPtr(current));
  if (!entry) return;
  // The fields come from the entry's stored sides and relation, never from the list line (a
  // right-hand side holding " <= ", or a name "integer" on an "=" constraint, would be misread).
  CHideWindow hide(this, TRUE);
  CConstraint dialog(nullptr);
  dialog.reference = entry->reference;
  dialog.rhs = entry->rhs;
  dialog.relationText = RelationItem(entry->relation);
  dialog.caption = L"Change Constraint";
  dialog.comment = entry->comment;
  dialog.report = entry->report ? 1 : 0;
  dialog.zymCell = entry->formulaCell;
  if (dialog.DoModal() != IDOK) return;
  Excel::g_excelApp.RecordMacro(
      RecordedMacro::DeleteConstraintText(Text(entry->reference), entry->relation, Text(entry->rhs)).c_str());
  if (dialog.relationIndex > kLastTypedRelation) dialog.relationText = L"=";
  constraintsList.DeleteString(static_cast<UINT>(current));
  const int item = constraintsList.AddString(ConstraintLine(dialog.reference, dialog.relationText, dialog.rhs).GetString());
  constraintsList.SetItemDataPtr(item, entry);
  SelectOnly(constraintsList, item);
  entry->reference = dialog.reference;
  entry->rhs = dialog.rhs;
  entry->relation = dialog.relationIndex + 1;
  entry->comment = dialog.comment;
  entry->report = dialog.report != 0;
  entry->formulaCell = dialog.zymCell;
  entry->changed = true;
  RecordConstraintAdd(dialog);
  FinishConstraintEntry();
  while (RunAgainForNextConstraint(dialog, true)) {
    if (dialog.relationIndex > kLastTypedRelation) dialog.relationText = L"=";
    RecordConstraintAdd(dialog);
    ListNewConstraint(dialog, ConstraintLine(dialog.reference, dialog.relationText, dialog.rhs));
    FinishConstraintEntry();
  }
}

void CMainDlg::DeleteConstraints() {
  const std::vector<int> items = SelectedItems(constraintsList);
  if (items.empty()) {
    ShowModelMessage(kIdsNoConstraintToDelete);
    return;
  }
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    auto* entry = static_cast<VarConInfo*>(constraintsList.GetItemDataPtr(*it));
    if (!entry) continue;
    ClearFormulaCell(*entry);
    Excel::g_excelApp.RecordMacro(
        RecordedMacro::DeleteConstraintText(Text(entry->reference), entry->relation, Text(entry->rhs)).c_str());
    constraintsList.DeleteString(static_cast<UINT>(*it));
    constraints.Remove(entry);
  }
  WriteModelNames();
}

void CMainDlg::ClearFormulaCell(const VarConInfo& entry) {
  if (!formulaMode || entry.formulaCell.IsEmpty()) return;
  // A protected cell or a reference no longer valid does not stop the delete.
  try {
    Excel::g_excelApp.GetRange(entry.formulaCell.GetString()).PutFormulaW(L"");
  } catch (...) {
  }
}
