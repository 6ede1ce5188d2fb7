// AddIns and AddIn: the XLLs the spreadsheet has loaded; setting Installed to False unloads one,
// to True loads it again.
#include "om/host_services.h"
#include "om/objects.h"

namespace sheet::om {
namespace {

using Ais = AddInsObject;
using Ai = AddInObject;

// Maps dispatch ids and names to handlers. Id 0 is COM's default member, so AddIns(1) and
// AddIns.Item(1) both end in GetItem.
const Member kAddInsMembers[] = {
    Get<&Ais::GetItem>(0, L"_Default", L"Index"),
    Get<&Ais::GetCount>(0x76, L"Count"),
    Get<&Ais::GetApplication>(0x94, L"Application"),
    Get<&Ais::GetItem>(0xAA, L"Item", L"Index"),
    Get<&Ais::Add>(0xB5, L"Add", L"Filename,CopyFile"),
};

const Member kAddInMembers[] = {
    Get<&Ai::GetName>(0, L"_Default"),
    Get<&Ai::GetName>(0x6E, L"Name"),
    Get<&Ai::GetApplication>(0x94, L"Application"),
    Get<&Ai::GetFullName>(0x121, L"FullName"),
    Get<&Ai::GetPath>(0x123, L"Path"),
    Get<&Ai::GetTitle>(0xC7, L"Title"),
    Prop<&Ai::GetInstalled, &Ai::PutInstalled>(0x226, L"Installed"),
};

std::wstring FileName(const std::wstring& path) {
  size_t cut = path.find_last_of(L"\\/");
  return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

// Tries three sources in order: the title recorded in the session, a non-empty title from the
// host, then the file name without its last extension. For C:\x\tools.v2.xll the last one gives
// "tools.v2".
std::wstring Title(Session& s, const std::wstring& path) {
  auto it = s.addInTitles.find(path);
  if (it != s.addInTitles.end()) return it->second;
  if (auto title = HostXllTitle(s.app, path); title && !title->empty()) return *title;
  std::wstring name = FileName(path);
  size_t dot = name.rfind(L'.');
  return dot == std::wstring::npos ? name : name.substr(0, dot);
}

// Loaded XLLs, then add-ins known by title that are not loaded now (uninstalled ones stay listed).
std::vector<std::wstring> Known(Session& s) {
  std::vector<std::wstring> list = HostLoadedXlls(s.app);
  // The comparison ignores case, so an XLL that was loaded under a differently cased path is not
  // listed a second time. Loaded XLLs keep the front positions, which the numeric index of GetItem
  // depends on.
  for (const auto& [path, title] : s.addInTitles) {
    bool present = false;
    for (const std::wstring& p : list)
      if (CompareTextNoCase(p, path) == 0) present = true;
    if (!present) list.push_back(path);
  }
  return list;
}

}  // namespace

std::span<const Member> AddInsObject::Members() const { return kAddInsMembers; }
std::span<const Member> AddInObject::Members() const { return kAddInMembers; }

void Ais::GetCount(Call& c) { c.SetLong(static_cast<int32_t>(Known(S()).size())); }

// A text key may be the title, the file name, the name without extension or the full path, in any
// case. Any other argument is a position that starts at 1. An empty found means nothing matched,
// and the call fails.
void Ais::GetItem(Call& c) {
  Session& s = S();
  std::vector<std::wstring> list = Known(s);
  std::wstring found;
  if (c.IsText(0)) {
    std::wstring key = c.Text(0);
    for (const std::wstring& p : list) {
      std::wstring name = FileName(p);
      std::wstring title = Title(s, p);
      size_t dot = name.rfind(L'.');
      std::wstring stem = dot == std::wstring::npos ? name : name.substr(0, dot);
      if (CompareTextNoCase(key, title) == 0 || CompareTextNoCase(key, name) == 0 || CompareTextNoCase(key, stem) == 0 ||
          CompareTextNoCase(key, p) == 0)
        found = p;
    }
  } else {
    int32_t index = c.Long(0);
    // The lower bound is tested before the cast, because a negative index would turn into a huge
    // size_t.
    if (index >= 1 && size_t(index) <= list.size()) found = list[size_t(index - 1)];
  }
  if (found.empty()) Fail(L"Unable to get the Item property of the AddIns class.");
  c.SetObject(Make<AddInObject>(app_, found));
}

void Ais::Add(Call& c) {
  Session& s = S();
  std::wstring path = c.Text(0);
  // The right side is evaluated before operator[] creates the entry, so Title does not find a
  // blank title for this path. A path already recorded keeps its title.
  if (!s.addInTitles.count(path)) s.addInTitles[path] = Title(s, path);
  c.SetObject(Make<AddInObject>(app_, path));
}

void Ai::GetName(Call& c) { c.SetText(FileName(path_)); }
void Ai::GetFullName(Call& c) { c.SetText(path_); }
void Ai::GetPath(Call& c) {
  size_t cut = path_.find_last_of(L"\\/");
  c.SetText(cut == std::wstring::npos ? L"" : path_.substr(0, cut));
}
void Ai::GetTitle(Call& c) { c.SetText(Title(S(), path_)); }

// Asks the host at each call instead of keeping a flag, so the answer follows loads and unloads
// made elsewhere.
void Ai::GetInstalled(Call& c) {
  bool loaded = false;
  for (const std::wstring& p : HostLoadedXlls(S().app))
    if (CompareTextNoCase(p, path_) == 0) loaded = true;
  c.SetBool(loaded);
}

// Converts the value before touching any state, so a bad type changes nothing. The host is called
// only when the wanted state differs from the current one; setting True on a loaded XLL does not
// load it again.
void Ai::PutInstalled(Call& c) {
  Var v;
  if (FAILED(Call::Convert(c.PutValue(), VT_BOOL, v))) throw ArgError(DISP_E_TYPEMISMATCH, c.PutPosition());
  Session& s = S();
  // Stays listed (by its title) after it is uninstalled, as in the Add-Ins dialog.
  if (!s.addInTitles.count(path_)) s.addInTitles[path_] = Title(s, path_);
  bool loaded = false;
  for (const std::wstring& p : HostLoadedXlls(s.app))
    if (CompareTextNoCase(p, path_) == 0) loaded = true;
  if (v.boolVal && !loaded) {
    std::wstring error;
    if (!HostLoadXll(s.app, path_, &error)) Fail(L"Unable to set the Installed property of the AddIn class: " + error);
  } else if (!v.boolVal && loaded) {
    if (!HostUnloadXll(s.app, path_)) Fail(L"Unable to set the Installed property of the AddIn class.");
  }
}

}  // namespace sheet::om
