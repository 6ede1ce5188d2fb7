// CMainDlg::ScanModelFormulas: in the Zym style, the model formulas of every worksheet of the
// workbook are found with the spreadsheet's search and merged into the in-memory model.
#include "hostbridge/excel_invoke.h"
#include "model/formula_parser.h"
#include "model/main_dlg.h"
#include "modelformat/model_format.h"
#include "modelformat/name_reads.h"
#include "solve/engine_list.h"

namespace {

// The text the model shows for a cell: its local external address as the user sees it.
CString CellDisplay(Excel::CExcelApplication& app, Excel::CExcelRange& cell, const Excel::CExcelWorksheet& modelSheet) {
  return app.FormatReference(cell.GetExternalAddressLocal(), modelSheet);
}

// The type is masked first, so flag bits such as VT_BYREF do not hide an error. VariantClear then
// frees whatever the returned value owns, for example the string of a text cell.
bool IsErrorValue(Excel::CExcelRange& cell) {
  VARIANT value = cell.GetValue2();
  const bool error = (value.vt & VT_TYPEMASK) == VT_ERROR;
  VariantClear(&value);
  return error;
}

}  // namespace

// Merges into the members as they stand, so ReadModelNames calls it only after taking over the
// model read from the names. The pending options and formulaEngine are cleared before the style
// check, so a sheet outside the Zym style keeps none from an earlier scan.
bool CMainDlg::ScanModelFormulas(Excel::CExcelApplication& app, const Excel::CExcelWorksheet& modelSheetGiven) {
  engineOptions.clear();
  modelOptions.clear();
  formulaEngine = nullptr;
  Excel::CExcelWorksheet modelSheet(modelSheetGiven);
  formulaMode = GetNameNumber(ModelFormat::kFormulaStyleName, modelSheet, 0) != 0 ? 1 : 0;
  if (!formulaMode) return true;

  std::map<std::wstring, CString> modelNameTable;
  // The marks start cleared; ReadModelFormulaCell sets them again for each entry whose formula it
  // merges, and what stays unmarked can be dropped at the end.
  for (int i = 0; i < variables.GetSize(); ++i) variables[i]->seen = false;
  for (int i = 0; i < constraints.GetSize(); ++i) constraints[i]->seen = false;
  bool completed = false;
  try {
    Excel::CExcelWorkbook book(modelSheet.GetParent(), TRUE);
    Excel::CExcelWorksheetCollection sheets = book.GetWorksheets();
    // Sheets count from 1 and are walked from last to first: 3, 2, 1 for three sheets. The
    // objective and engine are overwritten by each formula that sets them, so the sheet nearest
    // the front wins.
    for (LONG index = sheets.GetCount(); index >= 1; --index) {
      Excel::CExcelWorksheet sheet = sheets.GetItemByIndex(static_cast<int>(index));
      Excel::CExcelRange cells = sheet.GetRows();
      Excel::CExcelRange first = cells.GetItem(1);
      // Formulas, any part of them: a model formula may sit inside a longer one.
      Excel::CExcelRange hit = cells.Find(L"Zym*", first, Excel::xlFormulas, Excel::xlPart);
      if (!hit.GetIDispatch()) continue;
      // FindNext wraps round to the start of the sheet, so meeting the first address again is what
      // ends the loop.
      const CString firstAddress = hit.GetExternalAddress();
      while (hit.GetIDispatch()) {
        // A cell showing an error is not parsed, so its entry stays unmarked and is dropped after
        // a completed scan.
        if (!IsErrorValue(hit)) ReadModelFormulaCell(hit, modelSheet, app, modelNameTable);
        hit = cells.FindNext(hit);
        if (!hit.GetIDispatch() || hit.GetExternalAddress() == firstAddress) break;
      }
    }
    completed = true;
  } catch (Excel::CComException& failure) {
    MessageBoxW(nullptr, failure.GetErrorMessage(), ModelCaption().GetString(), MB_OK | MB_ICONERROR);
  }
  // Entries whose formula is gone are dropped, but only after a scan that saw every sheet.
  if (completed) {
    // An entry read from the names without a formula cell is never marked, so it goes too.
    variables.RemoveUnseen();
    constraints.RemoveUnseen();
  }
  modelNames.clear();
  // The map yields its keys in sorted order, which fixes the order of modelNames.
  for (const auto& [key, spelling] : modelNameTable) modelNames.push_back(spelling);
  return true;
}

// The parsed parts go into locals first; the model's entries and goal change only once the formula
// has parsed and belongs to the model's sheet.
bool CMainDlg::ReadModelFormulaCell(Excel::CExcelRange& cell, const Excel::CExcelWorksheet& modelSheet,
                                    Excel::CExcelApplication& app, std::map<std::wstring, CString>& modelNameTable) {
  // The search also hits plain text constants containing the pattern; they are no failure, just
  // nothing to merge.
  if (!cell.GetHasFormula()) return true;
  const CString formula = cell.GetFormula();
  Excel::CExcelWorksheet cellSheet(cell.GetWorksheet(), TRUE);
  const CString cellSheetName = cellSheet.GetName();

  CFormulaParser parser;
  // A formula's references belong to the sheet it stands on, and are shown relative to the model's.
  parser.SetReferenceFormatter([&](const CString& reference) {
    Excel::CExcelRange range = cellSheet.GetRange(reference.GetString());
    return app.FormatReference(range.GetExternalAddressLocal(), modelSheet);
  });
  if (!parser.Parse(formula.GetString(), true)) return false;
  const int kind = parser.GetFunctionKind();
  if (kind == CFormulaParser::kNone) return false;

  CString reference, rhs, text, comment, modelName;
  int sense = 1, relation = 0;
  double value = 0;
  bool ok = false;
  switch (kind) {
    case CFormulaParser::kObjective: text = valueOf; ok = parser.GetObjective(reference, sense, text, comment, modelName); break;
    case CFormulaParser::kConstraint: ok = parser.GetConstraint(reference, relation, rhs, comment, modelName); break;
    case CFormulaParser::kVariable: ok = parser.GetVariable(reference, comment, modelName); break;
    case CFormulaParser::kEngine: ok = parser.GetEngine(text, modelName); break;
    case CFormulaParser::kOption: ok = parser.GetOption(text, value, modelName); break;
    case CFormulaParser::kModelOption: ok = parser.GetModelOption(text, value, modelName); break;
  }
  if (!ok) return false;
  // Recorded before the sheet test, so modelNames also lists models that belong to other sheets.
  RecordModelName(modelNameTable, modelName, cellSheetName);
  if (!FormulaBelongsToSheet(Excel::CExcelWorksheet(modelSheet).GetName(), cellSheetName, modelName)) return false;

  const CString cellText = CellDisplay(app, cell, modelSheet);
  switch (kind) {
    case CFormulaParser::kObjective:
      objective.formulaCell = cellText;
      goalMax = sense == ModelFormat::kMaximise;
      // All three flags are set from one sense, so the old goal is cleared: kMinimise gives 0, 1,
      // 0.
      goalMin = sense == ModelFormat::kMinimise;
      goalValueOf = sense == ModelFormat::kValueOf;
      if (goalValueOf) {
        // The formula writes its number with "."; the model holds the user's notation.
        valueOf = text;
        // With a decimal comma, "2.5" becomes "2,5".
        valueOf.Replace(L'.', NameDecimalSeparator());
      }
      objective.reference = reference;
      break;
    case CFormulaParser::kConstraint:
    case CFormulaParser::kVariable: {
      CVarConInfoArray& entries = kind == CFormulaParser::kConstraint ? constraints : variables;
      // The cell's address is the key: a known cell updates its entry and leaves its report flag
      // alone, while an unknown one appends a new entry.
      VarConInfo* entry = entries.FindByFormulaCell(cellText);
      if (!entry) {
        entry = entries.Add();
        entry->formulaCell = cellText;
      }
      entry->seen = true;
      entry->reference = reference;
      entry->comment = comment;
      if (kind == CFormulaParser::kConstraint) {
        entry->relation = relation;
        entry->rhs = rhs;
      }
      break;
    }
    case CFormulaParser::kEngine: {
      const std::vector<CEngineInfo*> engines = GetModelAddin().GetEngineList();
      const int position = GetModelAddin().FindEngine(std::wstring(text.View()));
      // A name not in the engine list leaves formulaEngine and the selection unchanged.
      if (position >= 0 && position < static_cast<int>(engines.size())) {
        formulaEngine = engines[static_cast<size_t>(position)];
        if (HasWindow()) SelectEngineItem(FindEngineComboIndex(formulaEngine));
      }
      break;
    }
    case CFormulaParser::kOption: engineOptions.push_back({text, value}); break;
    case CFormulaParser::kModelOption: modelOptions.push_back({text, value}); break;
  }
  return true;
}
