// Room for what other parts of the library keep with a workbook or the application (what a
// workbook's file held beyond the model, the C API's state of an application). An extension lives
// and dies with its owner, so nothing has to be matched by an address that may be reused; it is
// told when its owner is closing, while the owner is still whole.
#pragma once
#include <memory>
#include <utility>
#include <vector>

namespace sheet {

class Extension {
 public:
  virtual ~Extension() = default;
  // The owner is closing: the workbook and the application are still intact. It may take this
  // extension out of its slots (and so destroy it).
  virtual void OnOwnerClosing() {}
};

// Extensions by key: the address of a static object of the part that owns the extension.
class ExtensionSlots {
 public:
  ExtensionSlots() = default;
  ~ExtensionSlots() { Clear(); }
  ExtensionSlots(const ExtensionSlots&) = delete;
  ExtensionSlots& operator=(const ExtensionSlots&) = delete;

  Extension* Find(const void* key) const;
  template <class T>
  T* Find(const void* key) const {
    return static_cast<T*>(Find(key));
  }
  // Replaces the extension of `key`; returns the new one.
  Extension& Set(const void* key, std::unique_ptr<Extension> extension);
  std::unique_ptr<Extension> Take(const void* key);
  // Tells every extension that the owner is closing (the last added first), then destroys them.
  void Clear();

 private:
  std::vector<std::pair<const void*, std::unique_ptr<Extension>>> slots_;
};

}  // namespace sheet
