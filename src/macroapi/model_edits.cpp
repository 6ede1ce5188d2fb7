// Adding, changing and deleting model entries by macro (see model_edits.h). Every argument is
// checked before the first change is queued, so a refused call leaves the model as it was; the
// queue is then written in one batch, and an add or change the spreadsheet refuses in part is put
// back whole. Comments are
// stored as text constants, so a comment that looks like a formula stays a text.
#include "macroapi/model_edits.h"

#include <optional>
#include <string>

#include "macroapi/formula_notation.h"
#include "macroapi/macro_args.h"
#include "model/model_queries.h"
#include "modelformat/model_format.h"
#include "modelformat/name_reads.h"

namespace Ambrel::Macro {
namespace {

constexpr int32_t kDone = 0;
constexpr int32_t kFailed = 1;
constexpr int32_t kBadRelation = 2;
constexpr int32_t kBadRightSide = 3;
constexpr int32_t kBadComment = 4;
constexpr int32_t kBadReport = 5;

enum Arg { kCellRef, kRelation, kFormulaText, kComment, kReport };

// A report flag as SetNameOption takes it: True 1, False 0, a number rounded to 0 or 1.
std::optional<int32_t> ReportFlag(VARIANT& value) {
  if (value.vt == VT_BOOL) {
    const bool on = value.boolVal != VARIANT_FALSE;
    value.vt = VT_I4;
    value.lVal = on ? 1 : 0;
  }
  const std::optional<int32_t> flag = IntegerForm(value);
  if (!flag || *flag < 0 || *flag > 1) return std::nullopt;
  return flag;
}

// A right-hand side: the cells of a range, or a formula text.
struct RightSide {
  std::optional<Excel::CExcelRange> range;
  CString text;
};

enum class RhsCheck { kOk, kBadRange, kNoText };

// A right-hand-side range has one area and one cell or as many as the left-hand side.
bool FitsLeftSide(Excel::CExcelRange& range, Excel::CExcelRange& cells) {
  if (range.GetAreas().GetCount() != 1) return false;
  const LONG count = range.GetCount();
  return count == 1 || count == cells.GetCount();
}

// A right-hand-side text as a formula the solve reads: "10" is the number 10, "=B2*2" a formula.
CString RightSideFormula(const CString& text) { return (!text.IsEmpty() && text[0] == L'=') ? text : L"=" + text; }

// FormulaText as a range of this workbook that fits the left-hand side, or else its text as a
// formula. The macro gives the text in the user's notation ("2,5" under a "," decimal); the name
// keeps the spreadsheet's own, so the text is converted here and one it cannot read is refused.
RhsCheck ReadRightSide(Excel::CExcelWorksheet& sheet, VARIANT& formulaText, Excel::CExcelRange& cells,
                       RightSide& out) {
  if (std::optional<Excel::CExcelRange> range = ResolveReference(formulaText)) {
    if (!FitsLeftSide(*range, cells) || !Excel::InWorkbookOf(*range, sheet)) return RhsCheck::kBadRange;
    out.range = *range;
    return RhsCheck::kOk;
  }
  const std::optional<CString> text = TextForm(formulaText);
  if (!text || !IsPresent(formulaText)) return RhsCheck::kNoText;
  try {
    out.text = EnglishFormula(sheet, RightSideFormula(*text));
  } catch (const Excel::CComException&) {
    return RhsCheck::kNoText;
  }
  return RhsCheck::kOk;
}

void QueueRightSide(CExcelNamesUpdater& updater, const std::wstring& name, const RightSide& rhs) {
  if (rhs.range) updater.AddRange(name.c_str(), *rhs.range);
  else updater.AddText(name.c_str(), rhs.text.GetString());
}

bool NameExists(Excel::CExcelWorksheet& sheet, const std::wstring& name) {
  Excel::CExcelName item;
  return sheet.GetNames().TryGetItem(name.c_str(), item);
}

// The comment, when given, as its text; false when it has none.
bool ReadComment(VARIANT& comment, std::optional<CString>& out) {
  if (!IsPresent(comment)) return true;
  out = TextForm(comment);
  return out.has_value();
}

// Ends a call: the queue written, a refused batch answering 1.
int32_t Finish(CExcelNamesUpdater& updater, int32_t result) { return Flush(updater) ? result : kFailed; }

// Ends an add or change: the queue written whole or not at all. When the spreadsheet refuses an
// entry, the model is put back as it was and the answer points at the argument that entry came
// from: a comment too long for a name answers 4, as a comment without a text form does.
int32_t FinishWhole(CExcelNamesUpdater& updater, const std::wstring& comment, const std::wstring& rightSide,
                    const std::wstring& report) {
  CString refused;
  if (FlushWhole(updater, refused)) return kDone;
  if (refused.CompareNoCase(comment.c_str()) == 0) return kBadComment;
  if (refused.CompareNoCase(rightSide.c_str()) == 0) return kBadRightSide;
  if (refused.CompareNoCase(report.c_str()) == 0) return kBadReport;
  return kFailed;
}
int32_t FinishBlock(CExcelNamesUpdater& updater, int k) {
  return FinishWhole(updater, ModelFormat::BlockCommentName(k), std::wstring(), ModelFormat::BlockReportName(k));
}
int32_t FinishConstraint(CExcelNamesUpdater& updater, int n) {
  return FinishWhole(updater, ModelFormat::ConstraintCommentName(n), ModelFormat::RightSideName(n),
                     ModelFormat::ConstraintReportName(n));
}

int32_t AddEntry(CArgCopies& args) {
  Excel::CExcelWorksheet sheet = Excel::g_excelApp.GetActiveSheet();
  if (!IsPresent(args[kCellRef])) return kFailed;
  std::optional<Excel::CExcelRange> cells = ResolveReference(args[kCellRef]);
  if (!cells || !Excel::InWorkbookOf(*cells, sheet)) return kFailed;
  std::optional<CString> comment;
  CExcelNamesUpdater updater(sheet, 0);

  if (!IsPresent(args[kRelation])) {
    // A variable block, at the end of the run of blocks; it may have several areas.
    if (!ReadComment(args[kComment], comment)) return kBadComment;
    int32_t report = 1;
    if (IsPresent(args[kReport])) {
      const std::optional<int32_t> flag = ReportFlag(args[kReport]);
      if (!flag) return kBadReport;
      report = *flag;
    }
    const int k = CountVariableNames(sheet);
    updater.AddRange(ModelFormat::VariableBlockName(k).c_str(), *cells);
    updater.AddText(ModelFormat::BlockCommentName(k).c_str(), TextConstant(comment.value_or(CString())).GetString());
    updater.AddDouble(ModelFormat::BlockReportName(k).c_str(), report);
    return FinishBlock(updater, k);
  }

  // A constraint: one area on the left, a relation 1 to 8, a right-hand side for 1 to 3.
  if (cells->GetAreas().GetCount() != 1) return kFailed;
  const std::optional<int32_t> relation = IntegerForm(args[kRelation]);
  if (!relation) return kFailed;
  if (*relation < ModelFormat::kLessEqual || *relation > ModelFormat::kRotatedCone) return kBadRelation;
  RightSide rhs;
  const bool needsRightSide = *relation <= ModelFormat::kGreaterEqual;
  if (needsRightSide && ReadRightSide(sheet, args[kFormulaText], *cells, rhs) != RhsCheck::kOk) return kBadRightSide;
  if (!ReadComment(args[kComment], comment)) return kBadComment;
  std::optional<int32_t> report;
  if (IsPresent(args[kReport]) && !(report = ReportFlag(args[kReport]))) return kBadReport;

  const int n = ReadConstraintCount(sheet) + 1;
  updater.AddInt(ModelFormat::Name(kOptNum).c_str(), n);
  updater.AddRange(ModelFormat::LeftSideName(n).c_str(), *cells);
  updater.AddDouble(ModelFormat::RelationName(n).c_str(), *relation);
  if (needsRightSide) QueueRightSide(updater, ModelFormat::RightSideName(n), rhs);
  updater.AddText(ModelFormat::ConstraintCommentName(n).c_str(), TextConstant(comment.value_or(CString())).GetString());
  if (report) updater.AddDouble(ModelFormat::ConstraintReportName(n).c_str(), *report);
  return FinishConstraint(updater, n);
}

int32_t ChangeEntry(CArgCopies& args) {
  Excel::CExcelWorksheet sheet = Excel::g_excelApp.GetActiveSheet();
  if (!IsPresent(args[kCellRef])) return kFailed;
  std::optional<Excel::CExcelRange> cells = ResolveReference(args[kCellRef]);
  if (!cells) return kFailed;
  std::optional<CString> comment;
  std::optional<int32_t> report;
  CExcelNamesUpdater updater(sheet, 0);

  // A Relation that names cells changes a block; any other one a constraint.
  std::optional<Excel::CExcelRange> newCells;
  if ((args[kRelation].vt & VT_TYPEMASK) == VT_DISPATCH) {
    newCells = ResolveReference(args[kRelation]);
    if (!newCells) return kFailed;
  } else {
    if (!IsPresent(args[kRelation])) return kFailed;
    const std::optional<CString> text = TextForm(args[kRelation]);
    if (!text) return kFailed;
    try {
      newCells = Excel::g_excelApp.GetRange(text->GetString());
    } catch (const Excel::CComException&) {
    }
  }

  if (newCells) {
    if (!Excel::InWorkbookOf(*newCells, sheet)) return kFailed;
    const int k = FindVariableBlock(sheet, Excel::g_excelApp, cells->GetExternalAddress().GetString());
    if (k < 0) return kFailed;
    if (!ReadComment(args[kComment], comment)) return kBadComment;
    if (IsPresent(args[kReport]) && !(report = ReportFlag(args[kReport]))) return kBadReport;
    updater.AddRange(ModelFormat::VariableBlockName(k).c_str(), *newCells);
    if (comment) updater.AddText(ModelFormat::BlockCommentName(k).c_str(), TextConstant(*comment).GetString());
    if (report) updater.AddDouble(ModelFormat::BlockReportName(k).c_str(), *report);
    return FinishBlock(updater, k);
  }

  const CString address = cells->GetExternalAddressLocal();
  const std::optional<int32_t> relation = IntegerForm(args[kRelation]);
  if (!relation) return kBadRelation;
  const int i = FindConstraintForCell(Excel::g_excelApp, sheet, address.GetString(), *relation);
  if (i < 0) return kFailed;
  const int k = i + 1;
  RightSide rhs;
  const bool newRightSide = IsPresent(args[kFormulaText]);
  if (newRightSide) {
    if (ReadRightSide(sheet, args[kFormulaText], *cells, rhs) != RhsCheck::kOk) return kBadRightSide;
    // A text replaces only a right-hand side the constraint has.
    if (!rhs.range && !NameExists(sheet, ModelFormat::RightSideName(k))) return kFailed;
  }
  if (!ReadComment(args[kComment], comment)) return kBadComment;
  if (IsPresent(args[kReport]) && !(report = ReportFlag(args[kReport]))) return kBadReport;
  if (newRightSide) QueueRightSide(updater, ModelFormat::RightSideName(k), rhs);
  if (comment) updater.AddText(ModelFormat::ConstraintCommentName(k).c_str(), TextConstant(*comment).GetString());
  if (report) updater.AddDouble(ModelFormat::ConstraintReportName(k).c_str(), *report);
  return FinishConstraint(updater, k);
}

// The names of a constraint entry, numbered n.
std::wstring EntryName(int field, int n) {
  switch (field) {
    case 0: return ModelFormat::LeftSideName(n);
    case 1: return ModelFormat::RelationName(n);
    case 2: return ModelFormat::RightSideName(n);
    case 3: return ModelFormat::ConstraintCommentName(n);
    case 4: return ModelFormat::ConstraintReportName(n);
    default: return ModelFormat::ConstraintFormulaCellName(n);
  }
}
constexpr int kEntryFields = 6;
constexpr int kRequiredFields = 2;  // solver_lhs and solver_rel

std::wstring BlockEntryName(int field, int k) {
  switch (field) {
    case 0: return ModelFormat::VariableBlockName(k);
    case 1: return ModelFormat::BlockCommentName(k);
    case 2: return ModelFormat::BlockReportName(k);
    default: return ModelFormat::BlockFormulaCellName(k);
  }
}
constexpr int kBlockFields = 4;

int32_t DeleteBlock(Excel::CExcelWorksheet& sheet, Excel::CExcelRange& cells) {
  const int k = FindVariableBlock(sheet, Excel::g_excelApp, cells.GetExternalAddress().GetString());
  if (k < 0) return kFailed;
  const int count = CountVariableNames(sheet);
  CExcelNamesUpdater updater(sheet, 0);
  Excel::CExcelNameCollection names = sheet.GetNames();
  for (int field = 0; field < kBlockFields; ++field) {
    const std::wstring name = BlockEntryName(field, k);
    Excel::CExcelName item;
    if (!names.TryGetItem(name.c_str(), item)) continue;
    // In the formula style the block's model formula goes with it (solver_zym missing counts as on).
    if (field == 3 && GetNameNumber(ModelFormat::kFormulaStyleName, sheet, 1) == 1) {
      try {
        const CString cell = item.GetRefersTo();
        Excel::g_excelApp.GetRange(cell.Mid(1).GetString()).PutFormulaW(L"");
      } catch (const Excel::CComException&) {
      }
    }
    updater.QueueDeleteName(name.c_str());
  }
  // The blocks above move down one place, each name on its own (a missing one is passed over).
  for (int i = k; i <= count - 2; ++i)
    for (int field = 0; field < kBlockFields; ++field) {
      const std::wstring source = BlockEntryName(field, i + 1);
      if (NameExists(sheet, source)) updater.QueueRename(source.c_str(), BlockEntryName(field, i).c_str());
    }
  return Finish(updater, kDone);
}

int32_t DeleteConstraint(Excel::CExcelWorksheet& sheet, Excel::CExcelRange& cells, CArgCopies& args) {
  const CString address = cells.GetExternalAddressLocal();
  const std::optional<int32_t> relation = IntegerForm(args[kRelation]);
  if (!relation) return kBadRelation;
  CString rightSide;
  if (IsPresent(args[kFormulaText])) {
    if (std::optional<Excel::CExcelRange> range = ResolveReference(args[kFormulaText])) {
      if (!FitsLeftSide(*range, cells)) return kBadRightSide;
      rightSide = Excel::g_excelApp.FormatReference(range->GetExternalAddressLocal().GetString(), Excel::CExcelWorksheet());
    } else {
      const std::optional<CString> text = TextForm(args[kFormulaText]);
      if (!text) return kFailed;
      rightSide = *text;
    }
  } else if (*relation <= ModelFormat::kGreaterEqual) {
    return kBadRightSide;
  }
  const int i = FindConstraintWithRhs(sheet, Excel::g_excelApp, address.GetString(), *relation, rightSide.GetString());
  const int n = ReadConstraintCount(sheet);
  if (i < 0) return kFailed;

  // Each constraint above moves down one place, every name with its presence: a name the higher
  // constraint lacks is removed from the lower one, so nothing of the deleted one stays.
  Excel::CExcelNameCollection names = sheet.GetNames();
  CExcelNamesUpdater updater(sheet, 0);
  for (int j = i + 1; j <= n - 1; ++j)
    for (int field = 0; field < kEntryFields; ++field) {
      const std::wstring source = EntryName(field, j + 1);
      const std::wstring target = EntryName(field, j);
      Excel::CExcelName item;
      if (names.TryGetItem(source.c_str(), item)) {
        updater.AddText(target.c_str(), item.GetRefersTo().GetString());
      } else if (field < kRequiredFields) {
        return kFailed;  // a constraint without its cells or relation: the model is broken
      } else if (NameExists(sheet, target)) {
        updater.QueueDeleteName(target.c_str());
      }
    }
  // The old last position goes whole, so no later constraint written there inherits from it.
  for (int field = 0; field < kEntryFields; ++field)
    if (NameExists(sheet, EntryName(field, n))) updater.QueueDeleteName(EntryName(field, n).c_str());
  updater.AddInt(ModelFormat::Name(kOptNum).c_str(), n - 1);
  return Finish(updater, kDone);
}

}  // namespace

int32_t RunSolvAdd(const VARIANT* arguments) {
  try {
    CArgCopies args(arguments, 5);
    return AddEntry(args);
  } catch (...) {
    return kFailed;
  }
}

int32_t RunSolvChange(const VARIANT* arguments) {
  try {
    CArgCopies args(arguments, 5);
    return ChangeEntry(args);
  } catch (...) {
    return kFailed;
  }
}

int32_t RunSolvDelete(const VARIANT* arguments) {
  try {
    CArgCopies args(arguments, 3);
    Excel::CExcelWorksheet sheet = Excel::g_excelApp.GetActiveSheet();
    if (!IsPresent(args[kCellRef])) return kFailed;
    std::optional<Excel::CExcelRange> cells = ResolveReference(args[kCellRef]);
    if (!cells) return kFailed;
    if (!IsPresent(args[kRelation])) return DeleteBlock(sheet, *cells);
    return DeleteConstraint(sheet, *cells, args);
  } catch (...) {
    return kFailed;
  }
}

int32_t FindVariableBlock(Excel::CExcelWorksheet& worksheet, Excel::CExcelApplication& application,
                          const wchar_t* address) {
  try {
    const CString target = application.GetRange(address).GetExternalAddress();
    Excel::CExcelNameCollection names = worksheet.GetNames();
    for (int k = 0;; ++k) {
      const CString stored = names.GetItem(ModelFormat::VariableBlockName(k).c_str()).GetRefersToLocal();
      const CString cells = application.GetRange(stored.Mid(1).GetString()).GetExternalAddress();
      if (cells.CompareNoCase(target) == 0) return k;
    }
  } catch (...) {
    return -1;
  }
}

int32_t FindConstraintWithRhs(Excel::CExcelWorksheet& worksheet, Excel::CExcelApplication& application,
                              const wchar_t* address, int32_t relation, const wchar_t* rightSide) {
  try {
    const CString target = application.GetRange(address).GetExternalAddressLocal();
    const int n = ReadConstraintCount(worksheet);
    for (int i = 1; i <= n; ++i) {
      const CString lhs = StoredText(worksheet, ModelFormat::LeftSideName(i).c_str());
      if (application.GetRange(lhs.GetString()).GetExternalAddressLocal().CompareNoCase(target) != 0) continue;
      if (StoredInteger(StoredText(worksheet, ModelFormat::RelationName(i).c_str())) != relation) continue;
      if (relation <= ModelFormat::kGreaterEqual) {
        const CString rhs = StoredText(worksheet, ModelFormat::RightSideName(i).c_str());
        if (application.FormatReference(rhs.GetString(), Excel::CExcelWorksheet()) != rightSide) continue;
      }
      return i - 1;
    }
  } catch (...) {
  }
  return -1;
}

}  // namespace Ambrel::Macro
