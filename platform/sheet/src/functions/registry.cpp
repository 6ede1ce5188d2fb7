// The function registry: built-in functions first, then functions added at run time.
#include "sheet/functions.h"

#include <algorithm>
#include <cwctype>

namespace sheet {

FunctionRegistry::FunctionRegistry() {
  const std::span<const FunctionDef* const> builtins = BuiltinFunctions();
  definitions_.reserve(builtins.size() + 64);
  byName_.reserve(builtins.size() + 64);
  for (const FunctionDef* s : builtins) {
    // The table's arities are within the limits Register enforces on added functions.
    auto [it, added] = byName_.emplace(UpperCase(s->name), Id(definitions_.size()));
    if (added) definitions_.push_back(s);
    else definitions_[size_t(it->second)] = s;  // a later entry of the same name replaces the earlier
  }
}

FunctionRegistry::Id FunctionRegistry::Register(FunctionDef decl) {
  if (decl.maxArgs > 255) decl.maxArgs = 255;
  if (decl.minArgs < 0) decl.minArgs = 0;
  added_.push_back(std::make_unique<FunctionDef>(std::move(decl)));
  const FunctionDef* definition = added_.back().get();
  auto [it, added] = byName_.emplace(UpperCase(definition->name), Id(definitions_.size()));
  if (added) {
    definitions_.push_back(definition);
  } else {
    Release(definitions_[size_t(it->second)]);
    definitions_[size_t(it->second)] = definition;
  }
  return it->second;
}

void FunctionRegistry::Release(const FunctionDef* definition) {
  auto owned = std::find_if(added_.begin(), added_.end(), [&](const auto& p) { return p.get() == definition; });
  if (owned != added_.end()) added_.erase(owned);
}

bool FunctionRegistry::Unregister(std::wstring_view name) {
  auto it = byName_.find(UpperCase(name));
  if (it == byName_.end() || !definitions_[size_t(it->second)]) return false;
  Release(definitions_[size_t(it->second)]);
  definitions_[size_t(it->second)] = nullptr;
  return true;
}

FunctionRegistry::Id FunctionRegistry::Lookup(std::wstring_view name) const {
  auto it = byName_.find(UpperCase(name));
  return it == byName_.end() ? kNone : it->second;
}

const FunctionDef* FunctionRegistry::Get(Id id) const {
  if (id < 0 || size_t(id) >= definitions_.size()) return nullptr;
  return definitions_[size_t(id)];
}

std::vector<std::wstring> FunctionRegistry::Names() const {
  std::vector<std::wstring> out;
  for (const auto& s : definitions_)
    if (s && !s->name.empty() && std::iswalpha(s->name[0])) out.push_back(s->name);
  return out;
}

}  // namespace sheet
