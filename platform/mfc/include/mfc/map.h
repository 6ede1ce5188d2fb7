// CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>: the class library's hash map, with its fixed-size table
// (17 buckets unless InitHashTable says otherwise), chains that take new keys at their front,
// and POSITION iteration in table order:
//
//   for (POSITION pos = map.GetStartPosition(); pos; ) { map.GetNextAssoc(pos, key, value); ... }
//
// Keys are hashed by HashKey<ARG_KEY> (integers, enums, pointers, texts; specialise it for other
// key types) and compared with ==. A null text key is the empty text.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

#include "mfc/base.h"
#include "mfc/exception.h"
#include "mfc/object.h"
#include "mfc/plex.h"
#include "mfc/string.h"

namespace mfc::detail {

inline UINT HashBits(uint64_t v) noexcept {
  v ^= v >> 33;
  v *= 0xff51afd7ed558ccdULL;
  v ^= v >> 33;
  return static_cast<UINT>(v);
}

template <typename CharT>
UINT HashText(std::basic_string_view<CharT> text) noexcept {
  uint32_t h = 2166136261u;  // FNV-1a over the code units
  for (CharT ch : text) {
    h ^= static_cast<uint32_t>(static_cast<std::make_unsigned_t<CharT>>(ch));
    h *= 16777619u;
  }
  return h;
}

}  // namespace mfc::detail

template <class ARG_KEY>
inline UINT AFXAPI HashKey(ARG_KEY key) {
  using K = std::remove_cvref_t<ARG_KEY>;
  if constexpr (std::is_enum_v<K>) {
    return mfc::detail::HashBits(static_cast<uint64_t>(key));
  } else if constexpr (std::is_integral_v<K>) {
    return mfc::detail::HashBits(static_cast<uint64_t>(key));
  } else if constexpr (std::is_pointer_v<K>) {
    return mfc::detail::HashBits(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key)));
  } else if constexpr (std::is_same_v<K, CStringW> || std::is_same_v<K, CStringA>) {
    return mfc::detail::HashText(key.View());
  } else {
    return static_cast<UINT>(std::hash<K>()(key));
  }
}

template <>
inline UINT AFXAPI HashKey<LPCWSTR>(LPCWSTR key) {
  return mfc::detail::HashText(CStringW::ViewOf(key));
}
template <>
inline UINT AFXAPI HashKey<LPWSTR>(LPWSTR key) {
  return mfc::detail::HashText(CStringW::ViewOf(key));
}
template <>
inline UINT AFXAPI HashKey<LPCSTR>(LPCSTR key) {
  return mfc::detail::HashText(CStringA::ViewOf(key));
}
template <>
inline UINT AFXAPI HashKey<LPSTR>(LPSTR key) {
  return mfc::detail::HashText(CStringA::ViewOf(key));
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap : public CObject {
  struct Pair {
    KEY key;
    VALUE value;
  };
  struct Node {
    Node* next = nullptr;
    UINT hash = 0;
    const void* owner = nullptr;
    std::optional<Pair> pair;
  };

 public:
  using BASE_KEY = KEY;
  using BASE_ARG_KEY = ARG_KEY;
  using BASE_VALUE = VALUE;
  using BASE_ARG_VALUE = ARG_VALUE;

  explicit CMap(INT_PTR nBlockSize = 10) : m_pool(nBlockSize) {}
  ~CMap() override { RemoveAll(); }

  INT_PTR GetCount() const noexcept { return m_nCount; }
  INT_PTR GetSize() const noexcept { return m_nCount; }
  BOOL IsEmpty() const noexcept { return m_nCount == 0; }

  BOOL Lookup(ARG_KEY key, VALUE& rValue) const {
    const Node* node = Find(key);
    if (!node) return FALSE;
    rValue = node->pair->value;
    return TRUE;
  }
  // The value of `key`, added with a value-initialised VALUE when missing.
  VALUE& operator[](ARG_KEY key) {
    if (Node* node = Find(key)) return node->pair->value;
    if (m_table.empty()) m_table.assign(m_nHashTableSize, nullptr);
    const UINT hash = HashKey<ARG_KEY>(key);
    Node* node = m_pool.Acquire();
    try {
      node->pair.emplace(Pair{KEY(key), VALUE()});
    } catch (...) {
      m_pool.Release(node);
      throw;
    }
    node->hash = hash;
    node->owner = this;
    Node*& head = m_table[hash % m_table.size()];
    node->next = head;
    head = node;
    ++m_nCount;
    return node->pair->value;
  }
  void SetAt(ARG_KEY key, ARG_VALUE newValue) {
    VALUE copy(newValue);  // the value may be one of this map's own
    (*this)[key] = std::move(copy);
  }
  BOOL RemoveKey(ARG_KEY key) {
    if (m_table.empty()) return FALSE;
    const UINT hash = HashKey<ARG_KEY>(key);
    for (Node** link = &m_table[hash % m_table.size()]; *link; link = &(*link)->next) {
      Node* node = *link;
      if (node->hash == hash && node->pair->key == key) {
        *link = node->next;
        node->pair.reset();
        node->owner = nullptr;
        m_pool.Release(node);
        --m_nCount;
        return TRUE;
      }
    }
    return FALSE;
  }
  void RemoveAll() noexcept {
    for (Node* head : m_table)
      for (Node* node = head; node; node = node->next) {
        node->pair.reset();
        node->owner = nullptr;
      }
    m_table.clear();
    m_nCount = 0;
    m_pool.Clear();
  }

  POSITION GetStartPosition() const noexcept { return m_nCount == 0 ? nullptr : BEFORE_START_POSITION; }
  void GetNextAssoc(POSITION& rNextPosition, KEY& rKey, VALUE& rValue) const {
    const Node* node;
    if (rNextPosition == BEFORE_START_POSITION) {
      node = FirstFrom(0);
      if (!node) AfxThrowInvalidArgException();
    } else {
      node = reinterpret_cast<const Node*>(rNextPosition);
      if (!node || node->owner != this || !node->pair) AfxThrowInvalidArgException();
    }
    const Node* next = node->next ? node->next : FirstFrom(node->hash % m_table.size() + 1);
    rNextPosition = reinterpret_cast<POSITION>(const_cast<Node*>(next));
    rKey = node->pair->key;
    rValue = node->pair->value;
  }

  UINT GetHashTableSize() const noexcept { return m_nHashTableSize; }
  // Sets the number of buckets (the class library calls it before the first insertion; here
  // existing entries are kept and rehashed).
  void InitHashTable(UINT hashSize, BOOL bAllocNow = TRUE) {
    if (hashSize == 0) AfxThrowInvalidArgException();
    std::vector<Node*> old;
    old.swap(m_table);
    m_nHashTableSize = hashSize;
    if (bAllocNow || !old.empty()) m_table.assign(hashSize, nullptr);
    for (Node* head : old) {
      for (Node* node = head; node;) {
        Node* next = node->next;
        Node*& bucket = m_table[node->hash % m_table.size()];
        node->next = bucket;
        bucket = node;
        node = next;
      }
    }
  }

 private:
  const Node* Find(ARG_KEY key) const {
    if (m_table.empty()) return nullptr;
    const UINT hash = HashKey<ARG_KEY>(key);
    for (const Node* node = m_table[hash % m_table.size()]; node; node = node->next)
      if (node->hash == hash && node->pair->key == key) return node;
    return nullptr;
  }
  Node* Find(ARG_KEY key) { return const_cast<Node*>(std::as_const(*this).Find(key)); }

  const Node* FirstFrom(size_t bucket) const noexcept {
    for (; bucket < m_table.size(); ++bucket)
      if (m_table[bucket]) return m_table[bucket];
    return nullptr;
  }

  mfc::detail::NodePool<Node> m_pool;
  std::vector<Node*> m_table;
  UINT m_nHashTableSize = 17;
  INT_PTR m_nCount = 0;
};

// A map whose keys or values are pointers of one type, over a pointer map (CMapPtrToPtr,
// CMapStringToPtr, CMapWordToPtr, CMapStringToOb ...).
template <class BASE_CLASS, class KEY, class VALUE>
class CTypedPtrMap : public BASE_CLASS {
 public:
  using Base = BASE_CLASS;
  using BaseKey = typename BASE_CLASS::BASE_KEY;
  using BaseArgKey = typename BASE_CLASS::BASE_ARG_KEY;
  using BaseValue = typename BASE_CLASS::BASE_VALUE;

  explicit CTypedPtrMap(INT_PTR nBlockSize = 10) : Base(nBlockSize) {}

  BOOL Lookup(BaseArgKey key, VALUE& rValue) const {
    BaseValue value{};
    if (!Base::Lookup(key, value)) return FALSE;
    rValue = static_cast<VALUE>(value);
    return TRUE;
  }
  VALUE& operator[](BaseArgKey key) { return reinterpret_cast<VALUE&>(Base::operator[](key)); }
  void SetAt(KEY key, VALUE newValue) { Base::SetAt(key, newValue); }
  BOOL RemoveKey(KEY key) { return Base::RemoveKey(key); }
  void GetNextAssoc(POSITION& rPosition, KEY& rKey, VALUE& rValue) const {
    BaseKey key{};
    BaseValue value{};
    Base::GetNextAssoc(rPosition, key, value);
    rKey = static_cast<KEY>(key);
    rValue = static_cast<VALUE>(value);
  }
};
