// Names and Name: defined names of a workbook (every name, sheet-level ones as "Sheet!name") or of
// one sheet (its own names), with Add, Item, and each name's definition in every dialect.
#include "om/objects.h"
#include "om/value_variant.h"

namespace sheet::om {
namespace {

using Ns = NamesObject;
using N = NameObject;

// Item is listed twice, since id 0 is the default member: Names("x") and Names.Item("x") reach the
// same method. The argument names give the positions that the methods read by number.
const Member kNamesMembers[] = {
    Get<&Ns::GetItem>(0, L"_Default", L"Index,IndexLocal,RefersTo"),
    Get<&Ns::GetCount>(0x76, L"Count"),
    Get<&Ns::GetApplication>(0x94, L"Application"),
    Get<&Ns::GetItem>(0xAA, L"Item", L"Index,IndexLocal,RefersTo"),
    Get<&Ns::Add>(0xB5, L"Add", L"Name,RefersTo,Visible,MacroType,ShortcutKey,Category,NameLocal,RefersToLocal,"
                              L"CategoryLocal,RefersToR1C1,RefersToR1C1Local"),
};

const Member kNameMembers[] = {
    Get<&N::GetRefersTo>(0, L"_Default"),
    Prop<&N::GetRefersTo, &N::PutRefersTo>(6, L"Value"),
    Prop<&N::GetName, &N::PutName>(0x6E, L"Name"),
    Get<&N::Delete>(0x75, L"Delete"),
    Get<&N::GetApplication>(0x94, L"Application"),
    Get<&N::GetParent>(0x96, L"Parent"),
    Prop<&N::GetVisible, &N::PutVisible>(0x22E, L"Visible"),
    Prop<&N::GetName, &N::PutName>(0x3A9, L"NameLocal"),
    Prop<&N::GetRefersTo, &N::PutRefersTo>(0x3AA, L"RefersTo"),
    Prop<&N::GetRefersToLocal, &N::PutRefersToLocal>(0x3AB, L"RefersToLocal"),
    Prop<&N::GetRefersToR1C1, &N::PutRefersToR1C1>(0x3AC, L"RefersToR1C1"),
    Prop<&N::GetRefersToR1C1, &N::PutRefersToR1C1>(0x3AD, L"RefersToR1C1Local"),
    Get<&N::GetRefersToRange>(0x488, L"RefersToRange"),
};

// The text a name shows in the workbook's Names: sheet-level names as "Sheet1!name".
std::wstring ListName(const DefinedName& n) {
  // A null scope marks a workbook-level name, which is listed without a prefix.
  if (!n.scope()) return n.name();
  return SheetPrefix(L"", n.scope()->name()) + n.name();
}

// A definition from a value given to Add or a put: "=..." is a formula, other text a text constant,
// numbers and booleans constants, a Range a reference.
std::wstring DefinitionOf(Session& s, const VARIANT& v, size_t position, bool local, const Workbook& book) {
  VARTYPE t = v.vt & ~VT_BYREF;
  if (t == VT_DISPATCH) {
    IDispatch* d = (v.vt & VT_BYREF) ? (v.ppdispVal ? *v.ppdispVal : nullptr) : v.pdispVal;
    auto areas = RangeAreasOf(d);
    if (!areas) throw ArgError(DISP_E_TYPEMISMATCH, position);
    std::wstring text = L"=";
    for (size_t i = 0; i < areas->size(); ++i) {
      const RangeRef& a = (*areas)[i];
      if (i) text += L',';
      // The workbook's name is left out when the area lies in the book that defines the name, so
      // the reference stays internal. Several areas are joined by commas, the union operator,
      // after a single "=".
      std::wstring bookName = &a.sheet->workbook() == &book ? L"" : a.sheet->workbook().name();
      text += SheetPrefix(bookName, a.sheet->name()) + FormatArea(RefArea::Absolute(a.area), RefStyle::A1);
    }
    (void)local;
    return text;
  }
  std::optional<Value> value = FromVariant(v);
  // Arrays and values that FromVariant cannot convert are refused with the position of the
  // argument, so the caller learns which one was wrong.
  if (!value || value->IsArray()) throw ArgError(DISP_E_TYPEMISMATCH, position);
  const International& intl = s.app.international;
  switch (value->type()) {
    // Quotes inside a text constant are doubled so that the formula parses back to the same text:
    // a"b becomes ="a""b". Text that already starts with "=" passes unchanged, and an empty text
    // becomes ="".
    case Value::Type::Text: {
      const std::wstring& text = value->text();
      if (!text.empty() && text[0] == L'=') return text;
      std::wstring quoted = L"=\"";
      for (wchar_t ch : text) {
        quoted += ch;
        if (ch == L'"') quoted += L'"';
      }
      return quoted + L"\"";
    }
    // The number must be written as the parser of its dialect reads it: with a decimal comma set,
    // 1.5 becomes "=1,5" for a local definition and "=1.5" otherwise.
    case Value::Type::Number: return L"=" + NumberToText(value->number(), local ? intl.decimalSeparator : L'.');
    case Value::Type::Boolean: return value->boolean() ? L"=TRUE" : L"=FALSE";
    case Value::Type::Error: return L"=" + std::wstring(ErrorText(value->error()));
    default: return L"=\"\"";
  }
}

// A name the workbook may define: well formed and no table's (tables and names share one space).
bool IsFreeName(const Workbook& book, const std::wstring& name) {
  return Workbook::IsValidName(name) && !book.FindTable(name);
}

// DefineNameLocal takes no style, so it serves A1 only; a local R1C1 definition has to be
// translated before it gets here, as Add does. The name is examined only after a failure, to
// choose between blaming the name and blaming the formula.
void Define(Session& s, Workbook& book, const std::wstring& name, const std::wstring& definition, Sheet* scope,
            bool hidden, bool local, RefStyle style) {
  EditResult r = local && style == RefStyle::A1 ? book.DefineNameLocal(name, definition, scope, hidden)
                                                : book.DefineName(name, definition, scope, hidden, style);
  if (!r) {
    if (!IsFreeName(book, name)) Fail(L"The name that you entered is not valid: \"" + name + L"\".");
    Fail(L"The formula of the name \"" + name + L"\" contains an error: " + r.reason);
  }
  (void)s;
}

}  // namespace

std::span<const Member> NamesObject::Members() const { return kNamesMembers; }
std::span<const Member> NameObject::Members() const { return kNameMembers; }

// The order of this list is what a numeric index in GetItem counts by. Without a scope every name
// of the book is taken, sheet-level ones included; with one, only that sheet's own.
std::vector<DefinedName*> Ns::List() const {
  Workbook& book = Live(book_);
  if (scope_) Live(scope_);
  std::vector<DefinedName*> out;
  for (DefinedName* n : book.Names())
    if (!scope_ || n->scope() == scope_) out.push_back(n);
  return out;
}

void Ns::GetCount(Call& c) { c.SetLong(static_cast<int32_t>(List().size())); }

void Ns::GetItem(Call& c) {
  Workbook& book = Live(book_);
  DefinedName* found = nullptr;
  // Index goes before IndexLocal, and RefersTo is read only when both are absent.
  size_t position = c.Has(0) ? 0 : c.Has(1) ? 1 : 2;
  // A name found by its text costs one lookup; the whole list is made only where a position or a
  // definition is asked for, or the text is a sheet-level name's "Sheet!name".
  if (position == 2) {
    // By definition.
    std::wstring refersTo = c.Text(2);
    // The loop runs to the end, so among names with the same definition the last in the list is
    // returned.
    for (DefinedName* n : List())
      if (CompareTextNoCase(n->RefersTo(), refersTo) == 0) found = n;
  } else if (c.IsText(position)) {
    std::wstring key = c.Text(position);
    // A sheet's Names searches its own scope alone. The workbook's Names tries a workbook-level
    // name first and compares with the "Sheet1!name" form only when that finds nothing.
    if (scope_) {
      found = book.FindName(key, scope_);
    } else {
      found = book.FindName(key, nullptr);
      if (!found)
        for (DefinedName* n : List())
          if (CompareTextNoCase(ListName(*n), key) == 0) found = n;
    }
  } else {
    int32_t index = c.Long(position);
    std::vector<DefinedName*> list = List();
    // Positions count from 1, so index 1 reads element 0; zero, negative and too large numbers
    // leave nothing found and are refused below.
    if (index >= 1 && size_t(index) <= list.size()) found = list[size_t(index - 1)];
  }
  if (!found) return c.Refuse(L"Application-defined or object-defined error: the name was not found.");
  // The new object keeps the book, scope and name text, not the DefinedName pointer, and looks the
  // name up again at each use.
  c.SetObject(Make<NameObject>(app_, &book, found->scope(), found->name()));
}

void Ns::Add(Call& c) {
  Session& s = S();
  Workbook& book = Live(book_);
  std::wstring name = c.Text(0);
  Sheet* scope = scope_ ? &Live(scope_) : nullptr;
  // "Sheet1!name" in the workbook's Names makes a sheet-level name.
  if (!scope)
    if (auto bang = FindUnquoted(name, L'!')) {
      std::wstring sheetName = name.substr(0, *bang);
      // Quotes around a sheet name are syntax and not part of it: 'My Sheet'!rate looks for the
      // sheet My Sheet and defines rate there.
      if (sheetName.size() >= 2 && sheetName.front() == L'\'' && sheetName.back() == L'\'')
        sheetName = sheetName.substr(1, sheetName.size() - 2);
      scope = book.FindSheet(sheetName);
      if (!scope) Fail(L"The name that you entered is not valid: \"" + name + L"\".");
      name = name.substr(*bang + 1);
    }
  bool visible = c.Bool(2, true);
  std::wstring definition;
  bool local = false;
  RefStyle style = RefStyle::A1;
  // The first definition present wins, in the order RefersTo, RefersToLocal, RefersToR1C1,
  // RefersToR1C1Local. The numbers are positions in the argument list of the member table, so the
  // two must change together.
  if (const VARIANT* v = c.Arg(1)) {
    definition = DefinitionOf(s, *v, 1, false, book);
  } else if (const VARIANT* v7 = c.Arg(7)) {
    definition = DefinitionOf(s, *v7, 7, true, book);
    local = true;
  } else if (const VARIANT* v9 = c.Arg(9)) {
    definition = DefinitionOf(s, *v9, 9, false, book);
    style = RefStyle::R1C1;
  } else if (const VARIANT* v10 = c.Arg(10)) {
    definition = DefinitionOf(s, *v10, 10, true, book);
    local = true;
    style = RefStyle::R1C1;
  } else {
    Fail(L"Names.Add needs a definition (RefersTo).");
  }
  // Define has a local route for A1 only, so local R1C1 text is turned into its non-local form
  // first and the flag is cleared to match.
  if (local && style == RefStyle::R1C1) {
    auto english = s.app.FormulaFromLocal(definition, RefStyle::R1C1);
    if (!english) Fail(L"The formula of the name \"" + name + L"\" contains an error.");
    definition = *english;
    local = false;
  }
  Define(s, book, name, definition, scope, !visible, local, style);
  // By now the name has lost any sheet prefix and the scope holds that sheet, which is the pair
  // that the object's later lookups need.
  c.SetObject(Make<NameObject>(app_, &book, scope, name));
}

// The accessors come through here, so a closed book, a removed sheet or a deleted name is reported
// at the next use instead of leaving a stale pointer. The book and sheet are checked before the
// lookup uses them.
DefinedName& N::name() const {
  Workbook& book = Live(book_);
  if (scope_) Live(scope_);
  DefinedName* n = book.FindName(name_, scope_);
  if (!n) Fail(L"The name \"" + name_ + L"\" no longer exists.");
  return *n;
}

void N::GetName(Call& c) {
  DefinedName& n = name();
  c.SetText(ListName(n));
}

void N::PutName(Call& c) {
  Var v;
  if (FAILED(Call::Convert(c.PutValue(), VT_BSTR, v))) throw ArgError(DISP_E_TYPEMISMATCH, c.PutPosition());
  std::wstring newName = v.bstrVal ? std::wstring(v.bstrVal, SysStringLen(v.bstrVal)) : L"";
  DefinedName& n = name();
  if (!IsFreeName(*book_, newName)) Fail(L"The name that you entered is not valid: \"" + newName + L"\".");
  if (CompareTextNoCase(newName, n.name()) == 0 && newName == n.name()) return;
  // A change of letter case alone, such as Rate to rate, skips the duplicate test, since the name
  // found could be this very one.
  if (CompareTextNoCase(newName, n.name()) != 0 && book_->FindName(newName, scope_))
    Fail(L"The name \"" + newName + L"\" already exists.");
  // A rename is a definition under the new name and the removal of the old one.
  std::wstring definition = n.RefersTo();
  bool hidden = n.hidden();
  Workbook& book = *book_;
  std::wstring old = n.name();
  // The definition, hidden flag and old name were copied above because n refers to the entry
  // removed here and must not be used afterwards.
  book.DeleteName(old, scope_);
  EditResult r = book.DefineName(newName, definition, scope_, hidden);
  if (!r) {
    // If the new name is refused, the old one is put back from the copies. The object's own name_
    // changes only after success, so it still finds the restored name.
    book.DefineName(old, definition, scope_, hidden);
    Fail(L"The name \"" + old + L"\" cannot be renamed: " + r.reason);
  }
  name_ = newName;
}

// The object itself lives on after this, but its next use fails in name().
void N::Delete(Call&) {
  DefinedName& n = name();
  if (!book_->DeleteName(n.name(), scope_)) Fail(L"The name \"" + name_ + L"\" cannot be deleted.");
}

void N::GetRefersTo(Call& c) { c.SetText(name().RefersTo()); }
void N::GetRefersToLocal(Call& c) { c.SetText(name().RefersToLocal()); }
void N::GetRefersToR1C1(Call& c) { c.SetText(name().RefersTo(RefStyle::R1C1)); }

namespace {
// Only the definition is replaced: name, scope and hidden flag are passed back as they were, so a
// hidden name stays hidden.
void Redefine(NameObject& self, Session& s, Call& c, bool local, RefStyle style) {
  DefinedName& n = self.name();
  std::wstring definition = DefinitionOf(s, c.PutValue(), c.PutPosition(), local, n.workbook());
  Define(s, n.workbook(), n.name(), definition, n.scope(), n.hidden(), local, style);
}
}  // namespace

void N::PutRefersTo(Call& c) { Redefine(*this, S(), c, false, RefStyle::A1); }
void N::PutRefersToLocal(Call& c) { Redefine(*this, S(), c, true, RefStyle::A1); }
void N::PutRefersToR1C1(Call& c) { Redefine(*this, S(), c, false, RefStyle::R1C1); }

void N::GetRefersToRange(Call& c) {
  auto areas = name().RefersToRange();
  // A name for a constant or another formula without a range is an error here, not an empty
  // object.
  if (!areas || areas->empty()) Fail(L"The name \"" + name_ + L"\" does not refer to a range.");
  c.SetObject(MakeRange(*app_, std::move(*areas)));
}

void N::GetVisible(Call& c) { c.SetBool(!name().hidden()); }
void N::PutVisible(Call& c) {
  Var v;
  if (FAILED(Call::Convert(c.PutValue(), VT_BOOL, v))) throw ArgError(DISP_E_TYPEMISMATCH, c.PutPosition());
  // The value is stored inverted, since the name keeps a hidden flag: Visible = False sets it to
  // true. Conversion comes first, so a bad value changes nothing.
  name().set_hidden(v.boolVal == 0);
}

void N::GetParent(Call& c) {
  DefinedName& n = name();
  if (n.scope())
    c.SetObject(MakeSheetObject(*app_, *n.scope()));
  else
    c.SetObject(Make<WorkbookObject>(app_, &n.workbook()));
}

}  // namespace sheet::om
