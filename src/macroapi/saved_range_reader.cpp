// The saved-model range reader (see saved_range_reader.h). A cell's formula text comes from the
// spreadsheet in its English notation; the rules below test it in order, the first that applies
// deciding. Sides keep balanced parentheses: only a pair that encloses a whole side, or a
// parenthesis without its partner at an end, is trimmed.
#include "macroapi/saved_range_reader.h"

#include "hostbridge/com_exception.h"
#include "hostbridge/excel_application.h"
#include "hostbridge/excel_misc.h"

namespace Ambrel::Macro {
namespace {

int CountOf(const CString& text, wchar_t c) {
  int n = 0;
  for (int i = 0; i < text.GetLength(); ++i) n += text[i] == c;
  return n;
}

// The index of the ")" that closes the "(" at `open`; -1 when none.
int MatchingClose(const CString& text, int open) {
  int depth = 0;
  bool quoted = false;
  for (int i = open; i < text.GetLength(); ++i) {
    const wchar_t c = text[i];
    if (c == L'"') quoted = !quoted;
    if (quoted) continue;
    if (c == L'(') ++depth;
    else if (c == L')' && --depth == 0) return i;
  }
  return -1;
}

// A side without blanks, "=", "{" and "}" at its ends, without parentheses that enclose all of it,
// and without a parenthesis at an end that has no partner.
CString TrimSide(CString text) {
  for (;;) {
    text.Trim(L"={} ");
    if (text.IsEmpty()) return text;
    const int opens = CountOf(text, L'('), closes = CountOf(text, L')');
    if (text[0] == L'(' && MatchingClose(text, 0) == text.GetLength() - 1) {
      text = text.Mid(1, text.GetLength() - 2);
    } else if (text[0] == L'(' && opens > closes) {
      text = text.Mid(1);
    } else if (text[text.GetLength() - 1] == L')' && closes > opens) {
      text = text.Left(text.GetLength() - 1);
    } else {
      return text;
    }
  }
}

bool HasOrderRelation(const CString& formula) { return formula.Find(L"<=") >= 0 || formula.Find(L">=") >= 0; }

// The cell's comment without quotes and white space at its ends; empty when it has none.
CString CommentOf(Excel::CExcelRange& cell) {
  try {
    Excel::CExcelComment comment = cell.GetComment();
    if (!comment.GetIDispatch()) return CString();
    CString text = comment.GetText();
    text.Trim(L'"');
    text.Trim();
    return text;
  } catch (...) {
    return CString();
  }
}

// The objective: "=MAX(" or "=MIN(" with the reference up to the matching ")"; the reference after
// "=" and the target after the next "=" for a value-of goal. A formula with "<=" or ">=" is none.
bool ReadObjective(const CString& formula, SavedModelRead& out) {
  if (HasOrderRelation(formula)) return false;
  int goal = 0;
  int at = formula.Find(L"=MAX");
  if (at >= 0) {
    goal = 1;
  } else if ((at = formula.Find(L"=MIN")) >= 0) {
    goal = 2;
  }
  CString reference, target = L"0";
  if (goal != 0) {
    const int open = formula.Find(L'(', at);
    const int close = open >= 0 ? MatchingClose(formula, open) : -1;
    reference = open >= 0 ? (close > open ? formula.Mid(open + 1, close - open - 1) : formula.Mid(open + 1))
                          : CString();
  } else {
    const int equals = formula.GetLength() > 1 ? formula.Find(L'=', 1) : -1;
    if (equals < 1) return false;
    goal = 3;
    reference = formula.Mid(1, equals - 1);
    target = formula.Mid(equals + 1);
  }
  out.goal = goal;
  out.objective = reference.Trim();
  out.target = target.Trim();
  out.objectiveRead = true;
  return true;
}

// "=COUNT(" and the block's cells.
CString BlockReference(const CString& formula) {
  CString reference = formula.Mid(7);
  reference.TrimRight(L')');
  reference.TrimLeft(L'(');
  return reference;
}

// X=INT(X), (X=0)+(X=1)=1, X=COUNT(X): the shape SolvSave writes, X the part before the marker.
bool ShapedConstraint(const CString& formula, SavedEntry& entry) {
  struct Shape {
    const wchar_t* marker;
    int32_t relation;
    const wchar_t *before, *after;  // the whole formula is before + X + marker + X + after
  };
  static const Shape kShapes[] = {{L"=INT(", 4, L"=", L")"}, {L"=0)+(", 5, L"=(", L"=1)=1"}, {L"=COUNT(", 6, L"=", L")"}};
  for (const Shape& shape : kShapes) {
    const int at = formula.Find(shape.marker);
    if (at < 1) continue;
    const CString x = TrimSide(formula.Left(at));
    if (x.IsEmpty()) continue;
    if (formula != CString(shape.before) + x + shape.marker + x + shape.after) continue;
    entry.relation = shape.relation;
    entry.reference = x;
    return true;
  }
  return false;
}

// A cone: first cell, or first*second cell, then ">=SQRT(SUMSQ(" and the remaining cells "))".
// Its left-hand side is the union of the two ranges, as English external addresses joined by ",".
bool ConeConstraint(const CString& formula, SavedEntry& entry) {
  const int at = formula.Find(L">=SQRT(SUMSQ(");
  if (at < 1 || formula.Right(2) != L"))") return false;
  CString left = formula.Left(at);
  left.TrimLeft(L'=');
  CString rest = formula.Mid(at + 13);
  rest.TrimRight(L')');
  entry.relation = left.Find(L'*') >= 0 ? 8 : 7;
  left.Replace(L'*', L':');
  Excel::CExcelRange first = Excel::g_excelApp.GetRange(left.GetString());
  Excel::CExcelRange others = Excel::g_excelApp.GetRange(rest.GetString());
  // Cells that continue one another (the saved form of a one-row or one-column left-hand side)
  // become that one range again; others stay the union of the two.
  const LONG count = first.GetCount() + others.GetCount();
  Excel::CExcelWorksheet cellsSheet(first.GetWorksheet(), TRUE);
  Excel::CExcelRange whole = cellsSheet.GetRangeFromCells(first.GetItem(1), others.GetItem(static_cast<int>(others.GetCount())));
  if (first.GetAreas().GetCount() == 1 && others.GetAreas().GetCount() == 1 && whole.GetCount() == count) {
    entry.reference = whole.GetExternalAddress();
    return true;
  }
  Excel::CExcelRange all = Excel::g_excelApp.Union(first, others);
  Excel::CExcelRange areas = all.GetAreas();
  const LONG areaCount = areas.GetCount();
  CString joined;
  for (LONG a = 1; a <= areaCount; ++a) {
    if (a > 1) joined += L",";
    joined += areas.GetItem(static_cast<int>(a)).GetExternalAddress();
  }
  entry.reference = joined;
  return true;
}

// The spreadsheet's absolute A1 form of a side; throws when it answers no text.
CString Absolute(const CString& side) {
  VARIANT converted = Excel::g_excelApp.ConvertFormula(side.GetString(), Excel::xlA1, Excel::xlA1);
  if ((converted.vt & VT_TYPEMASK) != VT_BSTR) {
    VariantClear(&converted);
    throw Excel::CComException(E_INVALIDARG);
  }
  CString text(converted.bstrVal);
  VariantClear(&converted);
  return text;
}

// "=SUM(...)" relation "SUM(...)": the sums dropped; false when no relation is left.
bool SumConstraint(CString text, SavedEntry& entry) {
  text = text.Mid(1);
  text.Replace(L"SUM(", L"");
  text.Replace(L")", L"");
  struct Rel {
    const wchar_t* word;
    int32_t code;
  };
  for (const Rel& r : {Rel{L">=", 3}, Rel{L"<=", 1}, Rel{L"=", 2}}) {
    const int at = text.Find(r.word);
    if (at < 0) continue;
    entry.relation = r.code;
    entry.reference = Absolute(text.Left(at));
    entry.rhs = Absolute(text.Mid(at + static_cast<int>(wcslen(r.word))));
    return true;
  }
  return false;
}

// left "<=" right, left ">=" right, or (after the objective) left "=" right.
bool RelationConstraint(const CString& formula, bool objectiveRead, SavedEntry& entry) {
  int at = formula.Find(L"<=");
  int width = 2;
  int32_t code = 1;
  if (at < 0) {
    at = formula.Find(L">=");
    code = 3;
  }
  if (at < 0 && objectiveRead) {
    at = formula.Find(L'=', 1);
    width = 1;
    code = 2;
  }
  if (at < 0) return false;
  entry.relation = code;
  entry.reference = TrimSide(formula.Left(at));
  entry.rhs = TrimSide(formula.Mid(at + width));
  return true;
}

// Puts back the selection the walk replaced, on every path.
class SelectionKeeper {
 public:
  SelectionKeeper() {
    try {
      m_selection = Excel::g_excelApp.GetSelection();
      m_remembered = true;
      Excel::CExcelRange home = Excel::g_excelApp.GetActiveSheet().GetRangeA("$A$1");
      VARIANT ignored = home.Select();
      VariantClear(&ignored);
    } catch (...) {
    }
  }
  ~SelectionKeeper() {
    if (!m_remembered) return;
    try {
      VARIANT ignored = m_selection.Select();
      VariantClear(&ignored);
    } catch (...) {
    }
  }
  SelectionKeeper(const SelectionKeeper&) = delete;
  SelectionKeeper& operator=(const SelectionKeeper&) = delete;

 private:
  Excel::CExcelRange m_selection;
  bool m_remembered = false;
};

}  // namespace

void ReadSavedModelRange(Excel::CExcelRange& range, OptionListState& state, SavedModelRead& out) {
  SelectionKeeper selection;
  for (LONG i = 1; i <= range.GetCount(); ++i) {
    Excel::CExcelRange cell = range.GetItem(static_cast<int>(i));
    const CString formula = cell.GetFormula();
    if (formula.IsEmpty()) continue;

    if (!out.objectiveRead && ReadObjective(formula, out)) continue;

    SavedEntry entry;
    if (formula.GetLength() >= 7 && formula.Left(6) == L"=COUNT") {
      if (!out.objectiveRead) {
        out.goal = 1;
        out.objective.Empty();
        out.target = L"0";
        out.objectiveRead = true;
      }
      entry.reference = BlockReference(formula);
      entry.comment = CommentOf(cell);
      out.blocks.push_back(entry);
      continue;
    }

    bool constraint = ConeConstraint(formula, entry) || ShapedConstraint(formula, entry);
    if (!constraint && formula.Left(5) == L"=SUM(") {
      constraint = SumConstraint(formula, entry);
      if (!constraint) {
        CString changed = formula.Mid(1);
        changed.Replace(L"SUM(", L"");
        changed.Replace(L")", L"");
        if (!DecodeOptionCell(changed, false, state, out.options)) return;
        continue;
      }
    }
    if (!constraint && formula.Left(4) == L"=VAR") {
      CString list = formula;
      list.Replace(L"=VAR(", L"");
      list.Replace(L"=VARP(", L"");
      list.Replace(L")", L"");
      if (!DecodeOptionCell(list, true, state, out.options)) return;
      continue;
    }
    // An array constant is an option list, never a relation between its items.
    if (!constraint && formula.Left(2) != L"={") constraint = RelationConstraint(formula, out.objectiveRead, entry);
    if (constraint) {
      entry.comment = CommentOf(cell);
      out.constraints.push_back(entry);
      continue;
    }
    if (!DecodeOptionCell(formula, false, state, out.options)) return;
  }
}

}  // namespace Ambrel::Macro
