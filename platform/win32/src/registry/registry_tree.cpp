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
  auto it = children.find(Folded(childName));
  return it == children.end() ? nullptr : it->second;
}

std::shared_ptr<RegKey> RegKey::AddChild(std::wstring_view childName) {
  auto& slot = children[Folded(childName)];
  if (!slot) {
    slot = std::make_shared<RegKey>();
    slot->name = std::wstring(childName);
    slot->parent = this;
  }
  return slot;
}

void RegKey::RemoveChild(const RegKey& child) { children.erase(Folded(child.name)); }

void RegKey::MarkDeleted() {
  deleted = true;
  parent = nullptr;
  for (auto& [folded, child] : children) child->MarkDeleted();
  children.clear();
  values.clear();
}

}  // namespace win32::detail
