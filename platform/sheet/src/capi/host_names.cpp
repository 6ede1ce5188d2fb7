// Defined names through the C API: EVALUATE, GET.NAME, GET.DEF, DEFINE.NAME, and SET.NAME, which
// keeps names in the add-ins' own space rather than in a workbook.
//
// A name text is "name" (as the active sheet sees it: its sheet-level name, else the workbook's),
// "!name" (the active sheet) or "Sheet1!name" / "[Book]Sheet1!name".
#include <cstdio>

#include "capi/host_call.h"
#include "capi/host_state.h"
#include "sheet/capi/dispatcher.h"
#include "sheet/capi/records.h"

namespace sheet::capi::host {
namespace {

struct NameTarget {
  Workbook* book = nullptr;
  Sheet* sheet = nullptr;       // the sheet the text names, or the active sheet
  bool sheetGiven = false;      // "!name" or "Sheet!name"
  std::wstring name;
};

std::optional<NameTarget> ParseNameText(Application& app, std::wstring_view text) {
  NameTarget t;
  Sheet* active = CurrentSheet(app);
  if (!text.empty() && text.front() == L'!') {
    t.sheet = active;
    t.sheetGiven = true;
    t.name = std::wstring(text.substr(1));
  } else if (FindUnquoted(text, L'!')) {
    std::wstring book, sheet;
    auto after = ReadSheetPrefix(text, 0, book, sheet);
    if (!after) return std::nullopt;
    Workbook* wb = book.empty() ? (active ? &active->workbook() : nullptr) : app.FindWorkbook(book);
    if (wb == nullptr) return std::nullopt;
    t.sheet = wb->FindSheet(sheet);
    if (t.sheet == nullptr) return std::nullopt;
    t.sheetGiven = true;
    t.name = std::wstring(text.substr(*after));
  } else {
    t.sheet = active;
    t.name = std::wstring(text);
  }
  if (t.sheet == nullptr || t.name.empty()) return std::nullopt;
  t.book = &t.sheet->workbook();
  return t;
}

DefinedName* FindNamed(const NameTarget& t) {
  if (DefinedName* own = t.book->FindName(t.name, t.sheet)) return own;
  return t.book->FindName(t.name, nullptr);
}

// The English text of a definition in R1C1, in the call's dialect.
std::optional<std::wstring> DefinitionText(Call& c, const DefinedName& name) {
  const std::wstring english = name.RefersTo(RefStyle::R1C1);
  if (c.intl) return english;
  std::wstring local;
  if (!TranslateFormula(english, FormulaDialect::English(RefStyle::R1C1), c.Dialect(RefStyle::R1C1), {}, local))
    return std::nullopt;
  return local;
}

// A text that can only be a defined name: a valid name with an underscore, which no reference in any
// language's letters, truth value or number has.
bool IsPlainName(std::wstring_view text) {
  return text.find(L'_') != std::wstring_view::npos && Workbook::IsValidName(text);
}

int Evaluate(Call& c) {
  if (BaseType(c.Arg(0).xltype) != xltypeStr) {
    if (auto areas = AreasOf(c.app, c.Arg(0))) return c.Return(RecordOfAreas(*areas));
    return c.Return(CopyRecord(c.Arg(0)));
  }
  std::wstring text(Text(c.Arg(0)));
  std::size_t start = 0;
  while (start < text.size() && text[start] == L' ') ++start;
  if (start < text.size() && text[start] == L'=') ++start;
  text.erase(0, start);
  Sheet* sheet = CurrentSheet(c.app);
  if (sheet == nullptr) return c.Return(MakeErr(xlerrRef));
  // "!name" and "!A1" belong to the active sheet. A name that neither the sheet nor its workbook
  // defines is #NAME?, as the compiled text would evaluate it; the model's options are read this way
  // by the dozen, most of them never defined.
  if (!text.empty() && text.front() == L'!') {
    const std::wstring_view name = std::wstring_view(text).substr(1);
    if (IsPlainName(name) && !sheet->workbook().FindName(name, sheet) && !sheet->workbook().FindName(name, nullptr))
      return c.Return(MakeErr(xlerrName));
    text = SheetPrefix(L"", sheet->name()) + text.substr(1);
  }
  const RefStyle style = c.app.international.referenceStyle;
  const FormulaDialect from = c.Dialect(style);
  // Text already in English form (the international call, or an English spreadsheet) is compiled
  // as it stands; its compilation refuses what a translation would.
  if (!IsEnglishForm(from)) {
    std::wstring translated;
    if (!TranslateFormula(text, from, FormulaDialect::English(style), sheet->activeCell(), translated))
      return c.Return(MakeErr(xlerrValue));
    text = std::move(translated);
  }
  // Inside a macro the text may use the macro-sheet functions.
  std::optional<MacroTextScope> macroText;
  if (InMacroContext()) macroText.emplace();
  const Operand result = c.app.Evaluate(text, sheet, sheet->activeCell(), style);
  return c.Return(RecordOf(result));
}

int GetNameInfo(Call& c) {
  auto text = TextOf(c.Arg(0));
  if (!text || BaseType(c.Arg(0).xltype) != xltypeStr) return xlretInvXloper;
  auto target = ParseNameText(c.app, *text);
  DefinedName* name = target ? FindNamed(*target) : nullptr;
  if (name == nullptr) return c.Return(MakeErr(xlerrName));
  const int info = c.Has(1) ? static_cast<int>(NumberOf(c.Arg(1)).value_or(0)) : 1;
  if (info == 2) return c.Return(MakeBool(name->hidden()));
  if (info != 1) return c.Return(MakeErr(xlerrValue));
  auto definition = DefinitionText(c, *name);
  if (!definition) return c.Return(MakeErr(xlerrValue));
  return c.Return(MakeStr(*definition));
}

bool SameAreas(const std::vector<RangeRef>& a, const std::vector<RangeRef>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].sheet != b[i].sheet || !(a[i].area == b[i].area)) return false;
  return true;
}

int GetDef(Call& c) {
  auto definition = TextOf(c.Arg(0));
  if (!definition) return xlretInvXloper;
  Sheet* sheet = CurrentSheet(c.app);
  if (c.Has(1)) {
    auto document = TextOf(c.Arg(1));
    sheet = document ? SheetByText(c.app, *document) : nullptr;
  }
  if (sheet == nullptr) return c.Return(MakeErr(xlerrValue));
  const int kind = c.Has(2) ? static_cast<int>(NumberOf(c.Arg(2)).value_or(1)) : 1;  // 1 visible, 2 hidden, 3 all
  auto wanted = [&](const DefinedName& n) { return kind == 3 || (kind == 2) == n.hidden(); };

  // A reference in R1C1 is matched area by area; anything else by its definition text.
  const FormulaDialect d = c.Dialect(RefStyle::R1C1);
  std::vector<QualifiedRef> refs;
  std::optional<std::vector<RangeRef>> areas;
  if (ParseReferenceList(*definition, RefStyle::R1C1, {}, d.listSeparator, refs, nullptr, d.letters)) {
    areas.emplace();
    for (const QualifiedRef& q : refs) {
      Sheet* s = sheet;
      if (q.hasSheet) {
        Workbook* wb = q.book.empty() ? &sheet->workbook() : c.app.FindWorkbook(q.book);
        s = wb ? wb->FindSheet(q.sheet) : nullptr;
      }
      if (s == nullptr) return c.Return(MakeErr(xlerrName));
      areas->push_back({s, q.ref.area});
    }
  }
  std::wstring definitionText = *definition;
  if (definitionText.empty() || definitionText.front() != L'=') definitionText.insert(0, 1, L'=');
  auto matches = [&](const DefinedName& n) {
    if (!wanted(n)) return false;
    if (areas) {
      auto own = n.RefersToRange();
      return own && SameAreas(*own, *areas);
    }
    auto text = DefinitionText(c, n);
    return text && CompareTextNoCase(*text, definitionText) == 0;
  };
  // The sheet's own names come before the workbook's.
  std::vector<DefinedName*> names = sheet->workbook().Names();
  for (int pass = 0; pass < 2; ++pass)
    for (DefinedName* n : names)
      if ((pass == 0 ? n->scope() == sheet : n->scope() == nullptr) && matches(*n)) return c.Return(MakeStr(n->name()));
  return c.Return(MakeErr(xlerrName));
}

// A value record as the English A1 text of a definition; nullopt when it has none.
std::optional<std::wstring> DefinitionOf(Call& c, const XLOPER12& value, Sheet& home, RefStyle& style) {
  style = RefStyle::A1;
  if (auto areas = AreasOf(c.app, value)) {
    std::wstring text = L"=";
    for (std::size_t i = 0; i < areas->size(); ++i) {
      const RangeRef& r = (*areas)[i];
      if (i > 0) text += L',';
      const bool otherBook = &r.sheet->workbook() != &home.workbook();
      text += SheetPrefix(otherBook ? r.sheet->workbook().name() : L"", r.sheet->name());
      text += FormatArea(RefArea::Absolute(r.area), RefStyle::A1);
    }
    return text;
  }
  auto literal = [](const Value& v) -> std::wstring {
    if (v.IsText()) {
      std::wstring quoted = L"\"";
      for (wchar_t ch : v.text()) quoted += ch == L'"' ? std::wstring(L"\"\"") : std::wstring(1, ch);
      return quoted + L"\"";
    }
    if (v.IsNumber()) {
      wchar_t buffer[40];
      std::swprintf(buffer, std::size(buffer), L"%.17g", v.number());
      return buffer;
    }
    if (v.IsBlank()) return L"0";
    return ValueToText(v);  // TRUE, FALSE, #N/A ...
  };
  if (BaseType(value.xltype) == xltypeStr) {
    std::wstring_view text = Text(value);
    if (!text.empty() && text.front() == L'=') {
      // A formula, written in R1C1 as macro sheets write them.
      std::wstring english;
      if (!TranslateFormula(text, c.Dialect(RefStyle::R1C1), FormulaDialect::English(RefStyle::R1C1), {}, english))
        return std::nullopt;
      style = RefStyle::R1C1;
      return english;
    }
  }
  std::optional<Value> v = ValueOf(value);
  if (!v) return std::nullopt;
  if (!v->IsArray()) return L"=" + literal(*v);
  const ValueArray& a = v->array();
  std::wstring text = L"={";
  for (int32_t r = 0; r < a.rows; ++r) {
    if (r > 0) text += L';';
    for (int32_t k = 0; k < a.cols; ++k) {
      if (k > 0) text += L',';
      text += literal(a.at(r, k));
    }
  }
  return text + L"}";
}

int DefineName(Call& c) {
  auto text = TextOf(c.Arg(0));
  if (!text || BaseType(c.Arg(0).xltype) != xltypeStr) return xlretInvXloper;
  auto target = ParseNameText(c.app, *text);
  if (!target || !Workbook::IsValidName(target->name)) return xlretFailed;
  // "!name" and "Sheet!name" are the sheet's; a bare name replaces the one the active sheet sees
  // (so that a value written back is the one EVALUATE reads), and is new at workbook level.
  Sheet* scope = nullptr;
  if (target->sheetGiven) scope = target->sheet;
  else if (DefinedName* seen = target->book->ResolveName(target->name, target->sheet)) scope = seen->scope();
  std::optional<std::wstring> definition;
  RefStyle style = RefStyle::A1;
  if (c.Has(1)) {
    definition = DefinitionOf(c, c.Arg(1), *target->sheet, style);
  } else {
    // Without a definition: the selection of the active sheet.
    Sheet* active = c.app.activeSheet();
    if (active == nullptr) return xlretFailed;
    std::vector<RangeRef> selection;
    for (const Area& a : active->selection()) selection.push_back({active, a});
    auto ref = RefRecordOf(selection);
    if (!ref) return xlretFailed;
    Record12 owned(*ref);
    definition = DefinitionOf(c, owned.get(), *target->sheet, style);
  }
  if (!definition) return xlretInvXloper;
  const bool hidden = c.Has(4) && BooleanOf(c.Arg(4)).value_or(false);
  if (!target->book->DefineName(target->name, *definition, scope, hidden, style)) return xlretFailed;
  return c.Return(MakeBool(true));
}

int SetName(Call& c) {
  auto text = TextOf(c.Arg(0));
  if (!text || BaseType(c.Arg(0).xltype) != xltypeStr || text->empty()) return xlretInvXloper;
  HostState& state = StateOf(c.app);
  if (!c.Has(1)) {
    state.addinNames.erase(*text);
    return c.Return(MakeBool(true));
  }
  std::optional<Value> v;
  if (auto areas = AreasOf(c.app, c.Arg(1))) v = ValueOfAreas(*areas);
  else v = ValueOf(c.Arg(1));
  if (!v) return xlretInvXloper;
  state.addinNames[*text] = *v;
  return c.Return(MakeBool(true));
}

const HandlerEntry kNames[] = {
    {xlfEvaluate, Evaluate, 1, 1, false},   {xlfGetName, GetNameInfo, 1, 2, false},
    {xlfGetDef, GetDef, 1, 3, false},       {xlcDefineName & ~xlIntl, DefineName, 1, 7, false},
    {xlfSetName, SetName, 1, 2, false},
};

}  // namespace

std::span<const HandlerEntry> NameHandlers() { return kNames; }

}  // namespace sheet::capi::host
