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

std::shared_ptr<RegKey> RegKey::InsertChild(std::wstring_view childName) {
  // A file lists keys in order, so a new child mostly comes after every child there is.
  auto it = children_.end();
  if (!children_.empty() && !NoCaseLess()(children_.rbegin()->first, childName)) {
    it = children_.lower_bound(childName);
    if (it != children_.end() && CompareNoCase(it->first, childName) == 0) return it->second;
  }
  auto child = std::make_shared<RegKey>();
  child->name = std::wstring(childName);
  child->parent = this;
  children_.emplace_hint(it, child->name, child);
  return child;
}

void RegKey::RemoveChild(const RegKey& child) {
  // A child that exists was built with everything the file says below it: none of it is unread.
  if (auto it = children_.find(child.name); it != children_.end()) children_.erase(it);
}

void RegKey::Clear() {
  // Keys not built yet have no handles open on them: they are dropped unread.
  for (auto& [childName, child] : children_) child->MarkDeleted();
  children_.clear();
  values_.clear();
  unread_.clear();
  lastRun_ = 0;
  unreadValues_.clear();
  text_.reset();
}

void RegKey::MarkDeleted() {
  deleted = true;
  parent = nullptr;
  Clear();
}

}  // namespace win32::detail
