// Keys and values of the in-memory registry.
#include "registry/registry_tree.h"

#include "text/utf.h"

namespace win32::detail {

const wchar_t* const kRootNames[] = {L"HKEY_CLASSES_ROOT", L"HKEY_CURRENT_USER", L"HKEY_LOCAL_MACHINE"};

RegistryTree::RegistryTree() {
  for (int i = 0; i < static_cast<int>(RootKey::Count); ++i) {
    roots[i] = std::make_shared<RegKey>();
    roots[i]->name = kRootNames[i];
  }
}

RegValue* RegKey::FindValue(std::wstring_view valueName) {
  for (auto& v : values())
    if (EqualsNoCase(v.name, valueName)) return &v;
  return nullptr;
}

std::shared_ptr<RegKey> RegKey::FindChild(std::wstring_view childName) {
  const Children& all = children();
  auto it = all.find(childName);
  return it == all.end() ? nullptr : it->second;
}

std::shared_ptr<RegKey> RegKey::AddChild(std::wstring_view childName) {
  Children& all = children();
  // A file lists keys in order, so a new child mostly comes after every child there is.
  auto it = all.end();
  if (!all.empty() && !NoCaseLess()(all.rbegin()->first, childName)) {
    it = all.lower_bound(childName);
    if (it != all.end() && CompareNoCase(it->first, childName) == 0) return it->second;
  }
  auto child = std::make_shared<RegKey>();
  child->name = std::wstring(childName);
  child->parent = this;
  all.emplace_hint(it, child->name, child);
  return child;
}

void RegKey::RemoveChild(const RegKey& child) {
  Children& all = children();
  if (auto it = all.find(child.name); it != all.end()) all.erase(it);
}

void RegKey::Clear() {
  // Keys not built yet have no handles open on them: they are dropped unread.
  for (auto& [childName, child] : children_) child->MarkDeleted();
  children_.clear();
  values_.clear();
  unread_.clear();
  unreadValues_.clear();
  text_.reset();
}

void RegKey::MarkDeleted() {
  deleted = true;
  parent = nullptr;
  Clear();
}

}  // namespace win32::detail
