// Formatting objects that reports and dialogs use (Font, Style, Outline, Hyperlinks): recorded in
// the session's format log, since the stand-in draws nothing; a font's weight and slant and the
// rows an outline shows are kept with the sheet, as a saved file keeps them.
#include "model/sheet_looks.h"
#include "om/cell_writes.h"
#include "om/objects.h"

namespace sheet::om {
namespace {

using F = FormatObject;

const Member kFontMembers[] = {
    Prop<&F::GetBold, &F::PutBold>(0x60, L"Bold"),
    PutOnly<&F::PutColorIndex>(0x61, L"ColorIndex"),
    Prop<&F::GetItalic, &F::PutItalic>(0x65, L"Italic"),
    PutOnly<&F::PutSize>(0x68, L"Size"),
    Prop<&F::GetName, &F::PutName>(0x6E, L"Name"),
    Get<&F::GetApplication>(0x94, L"Application"),
};
const Member kStyleFormatMembers[] = {
    Prop<&F::GetName, &F::PutName>(0x6E, L"Name"),
    Get<&F::GetName>(0, L"_Default"),
    Get<&F::GetApplication>(0x94, L"Application"),
};
const Member kOutlineMembers[] = {
    Get<&F::ShowLevels>(0x3C0, L"ShowLevels", L"RowLevels,ColumnLevels"),
    Get<&F::GetApplication>(0x94, L"Application"),
};
const Member kHyperlinksMembers[] = {
    Get<&F::AddHyperlink>(0xB5, L"Add", L"Anchor,Address,SubAddress,ScreenTip,TextToDisplay"),
    Get<&F::GetApplication>(0x94, L"Application"),
};
const Member kHyperlinkMembers[] = {
    Get<&F::GetApplication>(0x94, L"Application"),
};

}  // namespace

std::span<const Member> FormatObject::Members() const {
  switch (kind_) {
    case Kind::Font: return kFontMembers;
    case Kind::Style: return kStyleFormatMembers;
    case Kind::Outline: return kOutlineMembers;
    case Kind::Hyperlinks: return kHyperlinksMembers;
    case Kind::Hyperlink: return kHyperlinkMembers;
  }
  return {};
}

const wchar_t* FormatObject::TypeName() const {
  switch (kind_) {
    case Kind::Font: return L"Font";
    case Kind::Style: return L"Style";
    case Kind::Outline: return L"Outline";
    case Kind::Hyperlinks: return L"Hyperlinks";
    case Kind::Hyperlink: return L"Hyperlink";
  }
  return L"Object";
}

void F::Record(Call& c, const wchar_t* member) {
  S().Log(std::wstring(TypeName()) + L"." + member + L" " + target_ + L" " + VariantText(c.PutValue()));
}
// A font's flag answers for the first cell of its range and changes every cell.
void F::GetFlag(Call& c, bool CellLook::*flag) {
  const RangeRef* first = cells_.empty() ? nullptr : &cells_.front();
  c.SetBool(first && LookOf(Live(first->sheet), first->area.row1, first->area.col1).*flag);
}
void F::PutFlag(Call& c, const wchar_t* member, bool CellLook::*flag) {
  RefuseProtected(S(), cells_);
  Record(c, member);
  Var v;
  if (FAILED(Call::Convert(c.PutValue(), VT_BOOL, v))) throw ArgError(DISP_E_TYPEMISMATCH, c.PutPosition());
  const bool on = v.boolVal != VARIANT_FALSE;
  for (const RangeRef& a : cells_) ChangeLooks(Live(a.sheet), a.area, [&](CellLook& l) { l.*flag = on; });
}
void F::GetBold(Call& c) { GetFlag(c, &CellLook::bold); }
void F::PutBold(Call& c) { PutFlag(c, L"Bold", &CellLook::bold); }
void F::GetItalic(Call& c) { GetFlag(c, &CellLook::italic); }
void F::PutItalic(Call& c) { PutFlag(c, L"Italic", &CellLook::italic); }
void F::PutColorIndex(Call& c) { Record(c, L"ColorIndex"); }
void F::PutSize(Call& c) { Record(c, L"Size"); }
void F::GetName(Call& c) { c.SetText(kind_ == Kind::Style ? styleName_ : L"Calibri"); }
void F::PutName(Call& c) { Record(c, L"Name"); }

// Rows deeper than RowLevels are hidden, the others shown; without RowLevels the rows stay as they
// are. Column outlines are not kept.
void F::ShowLevels(Call& c) {
  S().Log(L"Outline.ShowLevels " + target_ + L" " + std::to_wstring(c.Long(0, 0)) + L" " +
          std::to_wstring(c.Long(1, 0)));
  if (sheet_ && c.Has(0)) ShowRowLevels(Live(sheet_), c.Long(0, 0));
  c.SetBool(true);
}

void F::AddHyperlink(Call& c) {
  std::wstring anchor = c.Has(0) ? VariantText(*c.Arg(0)) : L"";
  S().Log(L"Hyperlinks.Add " + anchor + L" " + c.OptText(1).value_or(L"") + L" " + c.OptText(2).value_or(L""));
  c.SetObject(Make<FormatObject>(app_, Kind::Hyperlink, anchor));
}

}  // namespace sheet::om
