// The function registry: built-in functions first, then functions added at run time.
#include "sheet/functions.h"

#include <cwctype>

namespace sheet {

FunctionRegistry::FunctionRegistry() {
  for (const FunctionSpec& s : BuiltinFunctions()) Register(s);
}

FunctionRegistry::Id FunctionRegistry::Register(FunctionSpec decl) {
  if (decl.maxArgs > 255) decl.maxArgs = 255;
  if (decl.minArgs < 0) decl.minArgs = 0;
  std::wstring key = UpperCase(decl.name);
  auto it = byName_.find(key);
  if (it != byName_.end()) {
    specs_[size_t(it->second)] = std::make_unique<FunctionSpec>(std::move(decl));
    return it->second;
  }
  Id id = Id(specs_.size());
  specs_.push_back(std::make_unique<FunctionSpec>(std::move(decl)));
  byName_.emplace(std::move(key), id);
  return id;
}

bool FunctionRegistry::Unregister(std::wstring_view name) {
  auto it = byName_.find(UpperCase(name));
  if (it == byName_.end() || !specs_[size_t(it->second)]) return false;
  specs_[size_t(it->second)].reset();
  return true;
}

FunctionRegistry::Id FunctionRegistry::Lookup(std::wstring_view name) const {
  auto it = byName_.find(UpperCase(name));
  return it == byName_.end() ? kNone : it->second;
}

const FunctionSpec* FunctionRegistry::Get(Id id) const {
  if (id < 0 || size_t(id) >= specs_.size()) return nullptr;
  return specs_[size_t(id)].get();
}

std::vector<std::wstring> FunctionRegistry::Names() const {
  std::vector<std::wstring> out;
  for (const auto& s : specs_)
    if (s && !s->name.empty() && std::iswalpha(s->name[0])) out.push_back(s->name);
  return out;
}

}  // namespace sheet
