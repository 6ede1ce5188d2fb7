// Formatting objects that reports and dialogs use (Font, Style, Outline, Hyperlinks): accepted and
// recorded in the session's format log, since the stand-in draws nothing.
#include "om/objects.h"

namespace sheet::om {
namespace {

using F = FormatObject;

const Member kFontMembers[] = {
    PutOnly<&F::PutBold>(0x60, L"Bold"),
    PutOnly<&F::PutColorIndex>(0x61, L"ColorIndex"),
    PutOnly<&F::PutItalic>(0x65, L"Italic"),
    PutOnly<&F::PutSize>(0x68, L"Size"),
    Prop<&F::GetName, &F::PutName>(0x6E, L"Name"),
    Get<&F::GetApplication>(0x94, L"Application"),
};
const Member kStyleMembers[] = {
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
    case Kind::Style: return kStyleMembers;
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
void F::PutBold(Call& c) { Record(c, L"Bold"); }
void F::PutItalic(Call& c) { Record(c, L"Italic"); }
void F::PutColorIndex(Call& c) { Record(c, L"ColorIndex"); }
void F::PutSize(Call& c) { Record(c, L"Size"); }
void F::GetName(Call& c) { c.SetText(kind_ == Kind::Style ? styleName_ : L"Calibri"); }
void F::PutName(Call& c) { Record(c, L"Name"); }

void F::ShowLevels(Call& c) {
  S().Log(L"Outline.ShowLevels " + target_ + L" " + std::to_wstring(c.Long(0, 0)) + L" " +
          std::to_wstring(c.Long(1, 0)));
  c.SetBool(true);
}

void F::AddHyperlink(Call& c) {
  std::wstring anchor = c.Has(0) ? VariantText(*c.Arg(0)) : L"";
  S().Log(L"Hyperlinks.Add " + anchor + L" " + c.OptText(1).value_or(L"") + L" " + c.OptText(2).value_or(L""));
  c.SetObject(Make<FormatObject>(app_, Kind::Hyperlink, anchor));
}

}  // namespace sheet::om
