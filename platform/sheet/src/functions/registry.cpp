// The function registry: the built-in functions, shared by every registry and made when first asked
// for, then the functions added at run time.
#include "sheet/functions.h"

#include <algorithm>
#include <atomic>
#include <cwctype>
#include <mutex>

#include "sheet/locale_data.h"

namespace sheet {

namespace {

// FoldCase with its ASCII case inline: the names of functions are nearly always ASCII.
wchar_t FoldNameChar(wchar_t c) {
  const auto u = static_cast<char32_t>(c);
  if (u < 0x80) return (u >= 'a' && u <= 'z') ? static_cast<wchar_t>(u - 32) : c;
  return FoldCase(c);
}

// The built-in functions by name, case-insensitive: an open-addressing table of their places in
// BuiltinFunctions(), filled once and searched without allocating.
class BuiltinIndex {
 public:
  // Out of line, so that the callers' path past the first call stays a test of the guard.
  [[gnu::noinline]] BuiltinIndex()
      : entries_(BuiltinFunctions()), made_(new std::atomic<const FunctionDef*>[entries_.size()]()) {
    size_t slots = 64;
    while (slots < 2 * entries_.size()) slots *= 2;
    slots_.assign(slots, kEmpty);
    for (size_t i = 0; i < entries_.size(); ++i) {
      const BuiltinDef::Name& name = entries_[i]->name;
      size_t slot = name.hash & Mask();
      while (slots_[slot] != kEmpty && !SameName(entries_[slots_[slot]]->name, name.view())) slot = (slot + 1) & Mask();
      slots_[slot] = uint16_t(i);  // a later entry of the same name replaces the earlier
    }
  }

  FunctionRegistry::Id Find(std::wstring_view name) const {
    uint32_t hash = BuiltinDef::Name::kSeed;
    for (wchar_t c : name) hash = BuiltinDef::Name::Mix(hash, FoldNameChar(c));
    for (size_t slot = hash & Mask(); slots_[slot] != kEmpty; slot = (slot + 1) & Mask())
      if (SameName(entries_[slots_[slot]]->name, name)) return FunctionRegistry::Id(slots_[slot]);
    return FunctionRegistry::kNone;
  }

  size_t size() const { return entries_.size(); }
  const BuiltinDef& operator[](size_t i) const { return *entries_[i]; }

  // The definition of built-in function `i`, made the first time any registry asks for it.
  const FunctionDef* Definition(size_t i) const {
    const FunctionDef* definition = made_[i].load(std::memory_order_acquire);
    return definition ? definition : Make(i);
  }

 private:
  static constexpr uint16_t kEmpty = 0xFFFF;

  size_t Mask() const { return slots_.size() - 1; }
  // Whether a query spells an entry's name, in any case.
  static bool SameName(const BuiltinDef::Name& entry, std::wstring_view name) {
    if (entry.size != name.size()) return false;
    for (size_t i = 0; i < name.size(); ++i)
      if (entry.text[i] != name[i] && FoldNameChar(entry.text[i]) != FoldNameChar(name[i])) return false;
    return true;
  }

  // Definitions are kept to the end of the process, so that nothing is built for functions no
  // formula uses and nothing is torn down at exit.
  [[gnu::noinline]] const FunctionDef* Make(size_t i) const {
    static std::mutex making;
    const std::lock_guard lock(making);
    if (const FunctionDef* definition = made_[i].load(std::memory_order_relaxed)) return definition;
    const BuiltinDef& b = *entries_[i];
    auto* definition = new FunctionDef;
    definition->name = b.name.view();
    definition->minArgs = b.minArgs;
    definition->maxArgs = b.maxArgs;
    definition->args.assign(b.args.kinds, b.args.kinds + b.args.count);
    definition->isVolatile = b.isVolatile;
    definition->impl = b.impl;
    definition->repeat = b.repeat;
    definition->arrayRaw = b.arrayRaw;
    made_[i].store(definition, std::memory_order_release);
    return definition;
  }

  std::span<const BuiltinDef* const> entries_;
  std::vector<uint16_t> slots_;
  std::atomic<const FunctionDef*>* made_;  // by place; never freed, like the definitions
};

const BuiltinIndex& Builtins() {
  static const BuiltinIndex index;
  return index;
}

}  // namespace

FunctionRegistry::Id FunctionRegistry::Register(FunctionDef decl) {
  if (decl.maxArgs > 255) decl.maxArgs = 255;
  if (decl.minArgs < 0) decl.minArgs = 0;
  added_.push_back(std::make_unique<FunctionDef>(std::move(decl)));
  const FunctionDef* definition = added_.back().get();
  Id id = Builtins().Find(definition->name);
  if (id == kNone) {
    auto [it, fresh] = byName_.emplace(UpperCase(definition->name), Id(Builtins().size() + definitions_.size()));
    if (fresh) {
      definitions_.push_back(definition);
      return it->second;
    }
    id = it->second;
  }
  const FunctionDef*& slot = Own(id);
  Release(slot);
  slot = definition;
  return id;
}

const FunctionDef*& FunctionRegistry::Own(Id id) {
  const size_t builtins = Builtins().size();
  if (size_t(id) >= builtins) return definitions_[size_t(id) - builtins];
  for (auto& [replacedId, definition] : replaced_)
    if (replacedId == id) return definition;
  return replaced_.emplace_back(id, Builtins().Definition(size_t(id))).second;
}

void FunctionRegistry::Release(const FunctionDef* definition) {
  auto owned = std::find_if(added_.begin(), added_.end(), [&](const auto& p) { return p.get() == definition; });
  if (owned != added_.end()) added_.erase(owned);
}

bool FunctionRegistry::Unregister(std::wstring_view name) {
  const Id id = Lookup(name);
  if (Get(id) == nullptr) return false;
  const FunctionDef*& slot = Own(id);
  Release(slot);
  slot = nullptr;
  return true;
}

FunctionRegistry::Id FunctionRegistry::Lookup(std::wstring_view name) const {
  const Id id = Builtins().Find(name);
  if (id != kNone || byName_.empty()) return id;
  auto it = byName_.find(UpperCase(name));
  return it == byName_.end() ? kNone : it->second;
}

const FunctionDef* FunctionRegistry::Get(Id id) const {
  if (id < 0) return nullptr;
  const BuiltinIndex& builtins = Builtins();
  if (size_t(id) >= builtins.size())
    return size_t(id) - builtins.size() < definitions_.size() ? definitions_[size_t(id) - builtins.size()] : nullptr;
  for (const auto& [replacedId, definition] : replaced_)
    if (replacedId == id) return definition;
  return builtins.Definition(size_t(id));
}

std::vector<std::wstring> FunctionRegistry::Names() const {
  std::vector<std::wstring> out;
  auto add = [&](std::wstring_view name) {
    if (!name.empty() && std::iswalpha(name[0])) out.emplace_back(name);
  };
  const BuiltinIndex& builtins = Builtins();
  for (size_t i = 0; i < builtins.size(); ++i) {
    const auto replaced =
        std::find_if(replaced_.begin(), replaced_.end(), [&](const auto& r) { return size_t(r.first) == i; });
    if (replaced != replaced_.end()) {
      if (replaced->second) add(replaced->second->name);
    } else if (builtins.Find(builtins[i].name.view()) == Id(i)) {  // not shadowed by a later entry of its name
      add(builtins[i].name.view());
    }
  }
  for (const FunctionDef* definition : definitions_)
    if (definition) add(definition->name);
  return out;
}

}  // namespace sheet
