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
  for (auto& v : values)
    if (EqualsNoCase(v.name, valueName)) return &v;
  return nullptr;
}

std::shared_ptr<RegKey> RegKey::FindChild(std::wstring_view childName) const {
  auto it = children.find(childName);
  return it == children.end() ? nullptr : it->second;
}

std::shared_ptr<RegKey> RegKey::AddChild(std::wstring_view childName) {
  // A file lists keys in order, so a new child mostly comes after every child there is.
  auto it = children.end();
  if (!children.empty() && !NoCaseLess()(children.rbegin()->first, childName)) {
    it = children.lower_bound(childName);
    if (it != children.end() && CompareNoCase(it->first, childName) == 0) return it->second;
  }
  auto child = std::make_shared<RegKey>();
  child->name = std::wstring(childName);
  child->parent = this;
  children.emplace_hint(it, child->name, child);
  return child;
}

void RegKey::RemoveChild(const RegKey& child) {
  if (auto it = children.find(child.name); it != children.end()) children.erase(it);
}

void RegKey::MarkDeleted() {
  deleted = true;
  parent = nullptr;
  for (auto& [name, child] : children) child->MarkDeleted();
  children.clear();
  values.clear();
}

}  // namespace win32::detail
