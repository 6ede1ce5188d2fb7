// The function registry: built-in functions first, then functions added at run time.
#include "sheet/functions.h"

#include <algorithm>
#include <cwctype>

namespace sheet {

FunctionRegistry::FunctionRegistry() {
  const std::span<const FunctionSpec* const> builtins = BuiltinFunctions();
  specs_.reserve(builtins.size() + 64);
  byName_.reserve(builtins.size() + 64);
  for (const FunctionSpec* s : builtins) {
    // The table's arities are within the limits Register enforces on added functions.
    auto [it, added] = byName_.emplace(UpperCase(s->name), Id(specs_.size()));
    if (added) specs_.push_back(s);
    else specs_[size_t(it->second)] = s;  // a later entry of the same name replaces the earlier
  }
}

FunctionRegistry::Id FunctionRegistry::Register(FunctionSpec decl) {
  if (decl.maxArgs > 255) decl.maxArgs = 255;
  if (decl.minArgs < 0) decl.minArgs = 0;
  added_.push_back(std::make_unique<FunctionSpec>(std::move(decl)));
  const FunctionSpec* spec = added_.back().get();
  auto [it, added] = byName_.emplace(UpperCase(spec->name), Id(specs_.size()));
  if (added) {
    specs_.push_back(spec);
  } else {
    Release(specs_[size_t(it->second)]);
    specs_[size_t(it->second)] = spec;
  }
  return it->second;
}

void FunctionRegistry::Release(const FunctionSpec* spec) {
  auto owned = std::find_if(added_.begin(), added_.end(), [&](const auto& p) { return p.get() == spec; });
  if (owned != added_.end()) added_.erase(owned);
}

bool FunctionRegistry::Unregister(std::wstring_view name) {
  auto it = byName_.find(UpperCase(name));
  if (it == byName_.end() || !specs_[size_t(it->second)]) return false;
  Release(specs_[size_t(it->second)]);
  specs_[size_t(it->second)] = nullptr;
  return true;
}

FunctionRegistry::Id FunctionRegistry::Lookup(std::wstring_view name) const {
  auto it = byName_.find(UpperCase(name));
  return it == byName_.end() ? kNone : it->second;
}

const FunctionSpec* FunctionRegistry::Get(Id id) const {
  if (id < 0 || size_t(id) >= specs_.size()) return nullptr;
  return specs_[size_t(id)];
}

std::vector<std::wstring> FunctionRegistry::Names() const {
  std::vector<std::wstring> out;
  for (const auto& s : specs_)
    if (s && !s->name.empty() && std::iswalpha(s->name[0])) out.push_back(s->name);
  return out;
}

}  // namespace sheet
