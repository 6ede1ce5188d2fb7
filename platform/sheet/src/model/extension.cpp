// Extension slots of workbooks and the application (see sheet/extension.h).
#include "sheet/extension.h"

namespace sheet {

Extension* ExtensionSlots::Find(const void* key) const {
  for (const auto& [k, e] : slots_)
    if (k == key) return e.get();
  return nullptr;
}

Extension& ExtensionSlots::Set(const void* key, std::unique_ptr<Extension> extension) {
  std::unique_ptr<Extension> old = Take(key);
  slots_.emplace_back(key, std::move(extension));
  return *slots_.back().second;
}

std::unique_ptr<Extension> ExtensionSlots::Take(const void* key) {
  for (auto it = slots_.begin(); it != slots_.end(); ++it)
    if (it->first == key) {
      std::unique_ptr<Extension> out = std::move(it->second);
      slots_.erase(it);
      return out;
    }
  return nullptr;
}

void ExtensionSlots::Clear() {
  // Each is told by key, since an extension may take itself (or another) out while it is told.
  std::vector<const void*> keys;
  for (const auto& slot : slots_) keys.push_back(slot.first);
  for (auto k = keys.rbegin(); k != keys.rend(); ++k)
    if (Extension* e = Find(*k)) e->OnOwnerClosing();
  while (!slots_.empty()) {
    std::unique_ptr<Extension> last = std::move(slots_.back().second);
    slots_.pop_back();
  }
}

}  // namespace sheet
