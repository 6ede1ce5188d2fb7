// Model queries and the check before a solve (see model_queries.h).
#include "model/model_queries.h"

#include <cwchar>
#include <cwctype>

#include "hostbridge/addin_module.h"
#include "hostbridge/excel_application.h"
#include "hostbridge/excel_invoke.h"
#include "hostbridge/text_helpers.h"
#include "model/model_addin.h"
#include "modelformat/model_format.h"
#include "modelformat/name_reads.h"

namespace {

// The name's integer: its RefersToLocal text after the first character, leading digits as the C
// library reads them (0 when none). Throws when the name cannot be read.
long NameInteger(Excel::CExcelNameCollection& names, const std::wstring& name) {
  // The +1 steps over the leading "=", so a name defined as =12 gives 12 and one defined as
  // =Sheet1!$A$1 gives 0, its text starting with no digit. The empty test keeps the pointer from
  // moving past the terminating zero.
  const CString text = names.GetItem(name.c_str()).GetRefersToLocal();
  return text.IsEmpty() ? 0 : std::wcstol(text.GetString() + 1, nullptr, 10);
}

// Exceptions from reading the name are left to the caller; CheckModelDefined uses them to tell
// that the variable or objective name cannot be read.
CString Definition(Excel::CExcelNameCollection& names, const std::wstring& name) {
  const CString text = names.GetItem(name.c_str()).GetRefersToLocal();
  return text.IsEmpty() ? text : text.Mid(1);
}

// Both bounds are inclusive. Constraints are numbered from 1, and the scan stops at the first
// match. An exception in any read ends it with false, so a sheet whose constraint count cannot be
// read counts as having no such constraint.
bool HasRelation(int32_t first, int32_t last) {
  try {
    Excel::CExcelWorksheet sheet = Excel::g_excelApp.GetActiveSheet();
    Excel::CExcelNameCollection names = sheet.GetNames();
    const long count = NameInteger(names, ModelFormat::Name(kOptNum));
    for (long k = 1; k <= count; ++k) {
      const long relation = NameInteger(names, ModelFormat::RelationName(static_cast<int>(k)));
      if (relation >= first && relation <= last) return true;
    }
  } catch (...) {
  }
  return false;
}

// One rectangular area of cells on one sheet.
struct Block {
  // The bare sheet name without its workbook; the four bounds below are inclusive cell numbers.
  CString sheet;
  LONG top, left, bottom, right;
  // Two inclusive intervals overlap when each starts no later than the other ends, and this must
  // hold for rows and columns alike. Rows 1-3 and 3-5 meet (1 <= 5 and 3 <= 3); rows 1-2 and 3-5
  // do not (3 <= 2 fails).
  bool Meets(const Block& other) const {
    return sheet == other.sheet && top <= other.bottom && other.top <= bottom && left <= other.right &&
           other.left <= right;
  }
};

void AddBlocks(Excel::CExcelRange& range, std::vector<Block>& blocks) {
  Excel::CExcelRange areas = range.GetAreas();
  const LONG count = areas.GetCount();
  for (LONG i = 1; i <= count; ++i) {
    Excel::CExcelRange area = areas.GetItem(static_cast<int>(i));
    // Cells of an area are numbered row by row, so the item whose number is the cell count is the
    // bottom right corner: B2:C4 has 6 cells and item 6 is C4.
    Excel::CExcelRange last = area.GetItem(static_cast<int>(area.GetCount()));
    Excel::CExcelWorksheet owner(area.GetWorksheet(), TRUE);
    blocks.push_back({owner.GetName(), area.GetRow(), area.GetColumn(), last.GetRow(), last.GetColumn()});
  }
}

// The spreadsheet's text of an error value (VT_ERROR codes 0x800A07D0 + its number).
const wchar_t* ErrorValueText(SCODE code) {
  // The mask keeps the low 16 bits: 0x800A07D7 leaves 0x07D7, which is 2007, the division error.
  switch (code & 0xFFFF) {
    case 2000: return L"#NULL!";
    case 2007: return L"#DIV/0!";
    case 2015: return L"#VALUE!";
    case 2023: return L"#REF!";
    case 2029: return L"#NAME?";
    case 2036: return L"#NUM!";
    case 2042: return L"#N/A";
    default: return L"#VALUE!";
  }
}

// An objective that is an error value at the start point: the cell and its error are named.
void ErrorObjectiveBox(const CString& objective, SCODE code) {
  // Starts as the raw reference, so the box still names the cell when formatting it fails.
  CString cell = objective;
  try {
    cell = Excel::g_excelApp.FormatReference(objective.GetString(), Excel::CExcelWorksheet());
  } catch (...) {
  }
  CString text;
  text.Format(LoadAddinString(kErrorObjectiveString).GetString(), cell.GetString(), ErrorValueText(code));
  MessageBoxW(nullptr, text.GetString(), ModelCaption().GetString(), MB_OK | MB_ICONERROR);
}

void NoModelBox() {
  MessageBoxW(nullptr, LoadAddinString(kNoModelDefinedString).GetString(), ModelCaption().GetString(), MB_OK);
}

}  // namespace

// A range test is enough because the three integer relations have consecutive numbers, as the two
// cone relations have.
bool HasIntegerConstraints() { return HasRelation(ModelFormat::kInteger, ModelFormat::kAllDifferent); }
bool HasConicConstraints() { return HasRelation(ModelFormat::kCone, ModelFormat::kRotatedCone); }

// The running count is also the index of the next name to try, so the first missing name both ends
// the loop and leaves the right total.
int CountVariableNames(const Excel::CExcelWorksheet& worksheetGiven) {
  int count = 0;
  try {
    Excel::CExcelWorksheet worksheet(worksheetGiven);
    Excel::CExcelNameCollection names = worksheet.GetNames();
    while (true) {
      Excel::CExcelName item;
      if (!names.TryGetItem(ModelFormat::VariableBlockName(count).c_str(), item)) break;
      // The text is not used. An exception from this read leaves the loop before the increment, so
      // a block whose definition cannot be read is not counted.
      item.GetRefersToLocal();
      ++count;
    }
  } catch (...) {
  }
  return count;
}

int ModelEngineNumber(const Excel::CDispatchDriver& names, int engineCount) {
  // The limit is applied last, so it also covers the automatic choice: with solver_lin 1 and a
  // single engine, 2 becomes 1. The result is at least 1 even when engineCount is 0.
  int n = static_cast<int>(GetNameNumber(ModelFormat::Name(kOptEng).c_str(), names, -1));
  if (n <= 0) n = GetNameNumber(ModelFormat::Name(kOptLin).c_str(), names, 0) == 1 ? ModelFormat::kLinearEngine : 1;
  if (n > engineCount) n = 1;
  return n;
}

CEngineInfo* GetSelectedEngine() {
  const std::vector<CEngineInfo*> engines = GetModelAddin().GetEngineList();
  const int n = ModelEngineNumber(Excel::g_excelApp.GetActiveSheet(), static_cast<int>(engines.size()));
  // For an empty list ModelEngineNumber still gives 1, which this test turns into the exception
  // instead of an access outside the vector.
  if (n < 1 || n > static_cast<int>(engines.size())) AfxThrowInvalidArgException();
  return engines[static_cast<size_t>(n - 1)];
}

int FindConstraintForCell(Excel::CExcelApplication& application, Excel::CExcelWorksheet& worksheet, const wchar_t* cell,
                          int32_t relation) {
  try {
    const int count = ReadConstraintCount(worksheet);
    // Both sides are compared as external addresses, so different spellings of one range, such as
    // A1 and $A$1, match.
    const CString target = application.GetRange(cell).GetExternalAddressLocal();
    Excel::CExcelNameCollection names = worksheet.GetNames();
    for (int k = 1; k <= count; ++k) {
      const CString lhs = names.GetItem(ModelFormat::LeftSideName(k).c_str()).GetRefersToLocal();
      const CString address = application.GetRange(lhs.GetString()).GetExternalAddressLocal();
      // The relation name is read only once the address matches. Names count from 1 and positions
      // from 0, so a match at k = 3 returns 2.
      if (address.CompareNoCase(target) == 0 && NameInteger(names, ModelFormat::RelationName(k)) == relation)
        return k - 1;
    }
  } catch (...) {
  }
  return -1;
}

bool CheckModelDefined() {
  CModelAddin& addin = GetModelAddin();
  // Set before any check, so each failure below except overlapping cones leaves this code behind.
  // A true return leaves it in place too.
  addin.SetLastResult(kResultNoModel);
  try {
    Excel::CExcelWorksheet sheet = Excel::g_excelApp.GetActiveSheet();
    Excel::CExcelNameCollection names = sheet.GetNames();
    try {
      // Only the read itself matters: an exception means that there are no variable cells to solve
      // for.
      Definition(names, ModelFormat::Name(kOptAdj));
    } catch (...) {
      NoModelBox();
      return false;
    }
    try {
      // The objective's refers-to text without its "=", as a reference on the sheet.
      const CString objective = Definition(names, ModelFormat::Name(kOptOpt));
      VARIANT value = sheet.GetRange(objective).GetValue2();
      if (value.vt == VT_ERROR) {
        // The model is defined: the user learns which cell holds which error, and the solve goes
        // on to its own answer (an error value, or the interpreter's text for the formula).
        ErrorObjectiveBox(objective, value.scode);
        addin.SetObjectiveValue(0);
        VariantClear(&value);
      } else {
        addin.SetObjectiveValue(Excel::detail::TakeDouble(value));
      }
    } catch (...) {
      // A model may do without a readable objective as long as it has constraints. With solver_num
      // 0 or missing there is nothing to solve; with 3 the check goes on.
      if (GetNameNumber(ModelFormat::Name(kOptNum).c_str(), sheet, 0) == 0) {
        NoModelBox();
        return false;
      }
    }
    if (HasConicConstraints()) {
      // Every area of every cone's left-hand side; two that meet on one sheet share a cell.
      const long count = NameInteger(names, ModelFormat::Name(kOptNum));
      std::vector<Block> blocks;
      for (long k = 1; k <= count; ++k) {
        const long relation = NameInteger(names, ModelFormat::RelationName(static_cast<int>(k)));
        if (relation != ModelFormat::kCone && relation != ModelFormat::kRotatedCone) continue;
        Excel::CExcelRange cone = sheet.GetRange(Definition(names, ModelFormat::LeftSideName(static_cast<int>(k))));
        // Blocks from this index on belong to the current cone and are compared only with those of
        // earlier cones, so areas within one cone are not tested against each other.
        const size_t first = blocks.size();
        AddBlocks(cone, blocks);
        for (size_t a = first; a < blocks.size(); ++a)
          for (size_t b = 0; b < first; ++b)
            if (blocks[a].Meets(blocks[b])) {
              // No box is shown here; the caller learns the reason from the result code.
              addin.SetLastResult(kResultOverlappingCones);
              return false;
            }
      }
    }
    return true;
  } catch (...) {
    // Reached when a read outside the inner handlers throws, for instance a cone's left-hand side;
    // no box is shown.
    return false;
  }
}

void ParseNumberList(const wchar_t* textGiven, std::vector<VARIANT>& values) {
  // Old elements are dropped without VariantClear, so the vector passed in must hold only plain
  // values such as the VT_R8 ones made here.
  values.clear();
  CString text(textGiven ? textGiven : L"");
  // Strips the outer characters in whatever order they come: ={1, 2.5, TRUE} becomes 1, 2.5, TRUE
  // and yields 1, 2.5 and 1.
  text.Trim(L"{}= ");
  while (!text.IsEmpty()) {
    const int comma = text.Find(L',');
    const CString item = comma >= 0 ? text.Left(comma) : text;
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    // Trim changes its string in place, hence the temporary copies; wcstod skips leading blanks by
    // itself.
    if (CString(item).Trim().CompareNoCase(L"TRUE") == 0) v.dblVal = 1;
    else if (CString(item).Trim().CompareNoCase(L"FALSE") == 0) v.dblVal = 0;
    else v.dblVal = std::wcstod(item.GetString(), nullptr);
    values.push_back(v);
    // Without a further comma the rest becomes empty and ends the loop. An empty item in the
    // middle counts as 0, while a trailing comma adds nothing: "1,,2" gives 1, 0, 2 and "1," gives
    // only 1.
    text = comma >= 0 ? text.Mid(comma + 1) : CString();
    text.Trim();
  }
}

const wchar_t* BoolToText(bool value) { return value ? L"TRUE" : L"FALSE"; }

CStringA WideToNarrow(const wchar_t* text) { return NarrowString(text ? text : L""); }

LONG GetWorksheetIndex(Excel::CExcelApplication& application, const wchar_t* sheetGiven) {
  CString sheet(sheetGiven ? sheetGiven : L"");
  // ReverseFind gives -1 when there is no bracket, and the whole text is then the sheet name;
  // [Book1]Data leaves Data.
  const int bracket = sheet.ReverseFind(L']');
  if (bracket >= 0) sheet = sheet.Mid(bracket + 1);
  return application.GetActiveWorkbook().GetWorksheets().GetItem(sheet.GetString()).GetIndex();
}
