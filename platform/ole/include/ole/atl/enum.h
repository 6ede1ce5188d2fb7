// Enumerators over a snapshot of items (IEnumVARIANT, IEnumConnections, IEnumConnectionPoints):
// Next hands out copies the caller owns, Clone keeps the position.
#pragma once

#include <memory>
#include <vector>

#include "ole/atl/object.h"
#include "ole/connection.h"
#include "ole/dispatch.h"

namespace ole::atl {

// How an item is copied out and released.
template <class Item>
struct EnumCopy;
template <>
struct EnumCopy<VARIANT> {
  static HRESULT Copy(VARIANT* to, const VARIANT* from) {
    // VariantCopy clears its destination first, and the caller's array may hold garbage, so the
    // slot must become VT_EMPTY beforehand.
    VariantInit(to);
    return VariantCopy(to, from);
  }
  static void Destroy(VARIANT* item) { VariantClear(item); }
};
template <>
struct EnumCopy<CONNECTDATA> {
  static HRESULT Copy(CONNECTDATA* to, const CONNECTDATA* from) {
    *to = *from;
    if (to->pUnk) to->pUnk->AddRef();
    return S_OK;
  }
  static void Destroy(CONNECTDATA* item) {
    if (item->pUnk) item->pUnk->Release();
    // Nulled so that destroying the same slot twice releases only once.
    item->pUnk = nullptr;
  }
};
template <class Interface>
struct EnumCopy<Interface*> {
  static HRESULT Copy(Interface** to, Interface* const* from) {
    *to = *from;
    if (*to) (*to)->AddRef();
    return S_OK;
  }
  static void Destroy(Interface** item) {
    if (*item) (*item)->Release();
    *item = nullptr;
  }
};

// The items, shared by an enumerator and its clones; copies owned by the snapshot.
template <class Item>
class EnumItems {
 public:
  EnumItems() = default;
  // A memberwise copy would hold the same references without adding to them, and both destructors
  // would release them.
  EnumItems(const EnumItems&) = delete;
  EnumItems& operator=(const EnumItems&) = delete;
  ~EnumItems() {
    for (Item& item : items) EnumCopy<Item>::Destroy(&item);
  }
  HRESULT Add(const Item& item) {
    Item copy{};
    HRESULT hr = EnumCopy<Item>::Copy(&copy, &item);
    // The bitwise push hands the references in `copy` to the vector; Item has no destructor here,
    // so the destructor of EnumItems is what gives them back.
    if (SUCCEEDED(hr)) items.push_back(copy);
    return hr;
  }
  std::vector<Item> items;
};

template <class Interface, class Item>
class CComEnum : public CComObjectRootEx<CComSingleThreadModel>, public Interface {
 public:
  BEGIN_COM_MAP(CComEnum)
  COM_INTERFACE_ENTRY(Interface)
  END_COM_MAP()

  void Init(std::shared_ptr<EnumItems<Item>> items, size_t position = 0) {
    m_items = std::move(items);
    m_position = position;
  }
  STDMETHOD(Next)(ULONG count, Item* out, ULONG* fetched) override {
    if (fetched) *fetched = 0;
    // `fetched` may be null only when at most one item is asked for, since S_OK or S_FALSE then
    // tells the whole result.
    if (!out || (count > 1 && !fetched)) return E_POINTER;
    ULONG done = 0;
    while (done < count && m_items && m_position < m_items->items.size()) {
      HRESULT hr = EnumCopy<Item>::Copy(&out[done], &m_items->items[m_position]);
      if (FAILED(hr)) {
        // A failed call leaves the caller nothing to free: the copies already written are released
        // and `fetched` still reads 0.
        for (ULONG i = 0; i < done; ++i) EnumCopy<Item>::Destroy(&out[i]);
        return hr;
      }
      ++done;
      ++m_position;
    }
    if (fetched) *fetched = done;
    // With 3 items and the position at 2, Next(5) copies one item, reports 1 and returns S_FALSE;
    // Next(0) returns S_OK.
    return done == count ? S_OK : S_FALSE;
  }
  STDMETHOD(Skip)(ULONG count) override {
    size_t size = m_items ? m_items->items.size() : 0;
    // Init takes any position, so it is capped at the size to keep the unsigned subtraction from
    // wrapping. With 3 items at position 2, one is left: Skip(5) moves to 3 and returns S_FALSE.
    size_t left = size - std::min(m_position, size);
    m_position += std::min<size_t>(count, left);
    return count <= left ? S_OK : S_FALSE;
  }
  STDMETHOD(Reset)() override {
    m_position = 0;
    return S_OK;
  }
  STDMETHOD(Clone)(Interface** copy) override {
    if (!copy) return E_POINTER;
    *copy = nullptr;
    CComObject<CComEnum>* clone = nullptr;
    HRESULT hr = CComObject<CComEnum>::CreateInstance(&clone);
    if (FAILED(hr)) return hr;
    // The clone shares the snapshot but advances its own position; the items live until the last
    // enumerator lets go.
    clone->Init(m_items, m_position);
    // CreateInstance returns a count of 0, so this QueryInterface takes the first reference, which
    // belongs to the caller.
    return clone->QueryInterface(__uuidof(Interface), reinterpret_cast<void**>(copy));
  }

 private:
  std::shared_ptr<EnumItems<Item>> m_items;
  size_t m_position = 0;
};

// A new enumerator over copies of `items`.
template <class Interface, class Item>
HRESULT CreateEnumerator(const Item* items, size_t count, Interface** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  auto snapshot = std::make_shared<EnumItems<Item>>();
  for (size_t i = 0; i < count; ++i) {
    HRESULT hr = snapshot->Add(items[i]);
    // Dropping `snapshot` here releases the items copied so far.
    if (FAILED(hr)) return hr;
  }
  CComObject<CComEnum<Interface, Item>>* created = nullptr;
  HRESULT hr = CComObject<CComEnum<Interface, Item>>::CreateInstance(&created);
  if (FAILED(hr)) return hr;
  created->Init(std::move(snapshot));
  return created->QueryInterface(__uuidof(Interface), reinterpret_cast<void**>(out));
}

}  // namespace ole::atl
