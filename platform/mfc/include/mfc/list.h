// CList<TYPE, ARG_TYPE>: the class library's doubly linked list with POSITION iteration
//
//   for (POSITION pos = list.GetHeadPosition(); pos; ) { TYPE& x = list.GetNext(pos); ... }
//
// Nodes come from blocks of nBlockSize nodes. A null POSITION, a position of another list or of
// a removed node, and GetHead/GetTail/RemoveHead/RemoveTail on an empty list throw
// CInvalidArgException instead of touching memory.
#pragma once

#include <optional>
#include <utility>

#include "mfc/base.h"
#include "mfc/exception.h"
#include "mfc/object.h"
#include "mfc/plex.h"

template <class TYPE, class ARG_TYPE = const TYPE&>
class CList : public CObject {
  struct Node {
    Node* next = nullptr;
    Node* prev = nullptr;
    const void* owner = nullptr;  // the list while the node holds an element
    std::optional<TYPE> data;
  };

 public:
  using BASE_TYPE = TYPE;
  using BASE_ARG_TYPE = ARG_TYPE;

  explicit CList(INT_PTR nBlockSize = 10) : m_pool(nBlockSize) {}
  ~CList() override { RemoveAll(); }

  INT_PTR GetCount() const noexcept { return m_nCount; }
  INT_PTR GetSize() const noexcept { return m_nCount; }
  BOOL IsEmpty() const noexcept { return m_nCount == 0; }

  TYPE& GetHead() { return *NonEmpty(m_pNodeHead)->data; }
  const TYPE& GetHead() const { return *NonEmpty(m_pNodeHead)->data; }
  TYPE& GetTail() { return *NonEmpty(m_pNodeTail)->data; }
  const TYPE& GetTail() const { return *NonEmpty(m_pNodeTail)->data; }

  TYPE RemoveHead() {
    Node* node = NonEmpty(m_pNodeHead);
    TYPE value(std::move(*node->data));
    Unlink(node);
    return value;
  }
  TYPE RemoveTail() {
    Node* node = NonEmpty(m_pNodeTail);
    TYPE value(std::move(*node->data));
    Unlink(node);
    return value;
  }

  POSITION AddHead(ARG_TYPE newElement) { return Link(NewNode(newElement), nullptr, m_pNodeHead); }
  POSITION AddTail(ARG_TYPE newElement) { return Link(NewNode(newElement), m_pNodeTail, nullptr); }
  void AddHead(const CList* pNewList) {
    if (!pNewList) AfxThrowInvalidArgException();
    // Walk backwards so the other list keeps its order in front of ours (and self-adding ends).
    const INT_PTR n = pNewList->m_nCount;
    POSITION pos = pNewList->GetTailPosition();
    for (INT_PTR i = 0; i < n; ++i) AddHead(pNewList->GetPrev(pos));
  }
  void AddTail(const CList* pNewList) {
    if (!pNewList) AfxThrowInvalidArgException();
    const INT_PTR n = pNewList->m_nCount;
    POSITION pos = pNewList->GetHeadPosition();
    for (INT_PTR i = 0; i < n; ++i) AddTail(pNewList->GetNext(pos));
  }

  void RemoveAll() noexcept {
    for (Node* node = m_pNodeHead; node; node = node->next) {
      node->data.reset();
      node->owner = nullptr;
    }
    m_pNodeHead = m_pNodeTail = nullptr;
    m_nCount = 0;
    m_pool.Clear();
  }

  POSITION GetHeadPosition() const noexcept { return AsPosition(m_pNodeHead); }
  POSITION GetTailPosition() const noexcept { return AsPosition(m_pNodeTail); }

  TYPE& GetNext(POSITION& rPosition) {
    Node* node = Valid(rPosition);
    rPosition = AsPosition(node->next);
    return *node->data;
  }
  const TYPE& GetNext(POSITION& rPosition) const {
    Node* node = Valid(rPosition);
    rPosition = AsPosition(node->next);
    return *node->data;
  }
  TYPE& GetPrev(POSITION& rPosition) {
    Node* node = Valid(rPosition);
    rPosition = AsPosition(node->prev);
    return *node->data;
  }
  const TYPE& GetPrev(POSITION& rPosition) const {
    Node* node = Valid(rPosition);
    rPosition = AsPosition(node->prev);
    return *node->data;
  }

  TYPE& GetAt(POSITION position) { return *Valid(position)->data; }
  const TYPE& GetAt(POSITION position) const { return *Valid(position)->data; }
  void SetAt(POSITION pos, ARG_TYPE newElement) { *Valid(pos)->data = newElement; }
  void RemoveAt(POSITION position) { Unlink(Valid(position)); }

  // A null position inserts at the head (InsertBefore) or the tail (InsertAfter).
  POSITION InsertBefore(POSITION position, ARG_TYPE newElement) {
    if (!position) return AddHead(newElement);
    Node* at = Valid(position);
    return Link(NewNode(newElement), at->prev, at);
  }
  POSITION InsertAfter(POSITION position, ARG_TYPE newElement) {
    if (!position) return AddTail(newElement);
    Node* at = Valid(position);
    return Link(NewNode(newElement), at, at->next);
  }

  // The first element equal to searchValue after startAfter (null: from the head).
  POSITION Find(ARG_TYPE searchValue, POSITION startAfter = nullptr) const {
    Node* node = startAfter ? Valid(startAfter)->next : m_pNodeHead;
    for (; node; node = node->next)
      if (*node->data == searchValue) return AsPosition(node);
    return nullptr;
  }
  // The position of the nIndex-th element (from 0); null outside the list.
  POSITION FindIndex(INT_PTR nIndex) const noexcept {
    if (nIndex < 0 || nIndex >= m_nCount) return nullptr;
    Node* node = m_pNodeHead;
    while (nIndex-- > 0) node = node->next;
    return AsPosition(node);
  }

 private:
  static POSITION AsPosition(Node* node) noexcept { return reinterpret_cast<POSITION>(node); }

  Node* Valid(POSITION position) const {
    Node* node = reinterpret_cast<Node*>(position);
    if (!node || position == BEFORE_START_POSITION || node->owner != this || !node->data) AfxThrowInvalidArgException();
    return node;
  }
  static Node* NonEmpty(Node* node) {
    if (!node) AfxThrowInvalidArgException();
    return node;
  }

  Node* NewNode(ARG_TYPE value) {
    Node* node = m_pool.Acquire();
    try {
      node->data.emplace(value);
    } catch (...) {
      m_pool.Release(node);
      throw;
    }
    node->owner = this;
    return node;
  }

  POSITION Link(Node* node, Node* prev, Node* next) noexcept {
    node->prev = prev;
    node->next = next;
    (prev ? prev->next : m_pNodeHead) = node;
    (next ? next->prev : m_pNodeTail) = node;
    ++m_nCount;
    return AsPosition(node);
  }

  void Unlink(Node* node) noexcept {
    (node->prev ? node->prev->next : m_pNodeHead) = node->next;
    (node->next ? node->next->prev : m_pNodeTail) = node->prev;
    node->data.reset();
    node->owner = nullptr;
    node->prev = nullptr;
    m_pool.Release(node);
    --m_nCount;
  }

  mfc::detail::NodePool<Node> m_pool;
  Node* m_pNodeHead = nullptr;
  Node* m_pNodeTail = nullptr;
  INT_PTR m_nCount = 0;
};

// A list of pointers of one type over a pointer list (CPtrList, CObList).
template <class BASE_CLASS, class TYPE>
class CTypedPtrList : public BASE_CLASS {
 public:
  using Base = BASE_CLASS;

  explicit CTypedPtrList(INT_PTR nBlockSize = 10) : Base(nBlockSize) {}

  TYPE& GetHead() { return reinterpret_cast<TYPE&>(Base::GetHead()); }
  TYPE GetHead() const { return static_cast<TYPE>(Base::GetHead()); }
  TYPE& GetTail() { return reinterpret_cast<TYPE&>(Base::GetTail()); }
  TYPE GetTail() const { return static_cast<TYPE>(Base::GetTail()); }
  TYPE RemoveHead() { return static_cast<TYPE>(Base::RemoveHead()); }
  TYPE RemoveTail() { return static_cast<TYPE>(Base::RemoveTail()); }
  TYPE& GetNext(POSITION& rPosition) { return reinterpret_cast<TYPE&>(Base::GetNext(rPosition)); }
  TYPE GetNext(POSITION& rPosition) const { return static_cast<TYPE>(Base::GetNext(rPosition)); }
  TYPE& GetPrev(POSITION& rPosition) { return reinterpret_cast<TYPE&>(Base::GetPrev(rPosition)); }
  TYPE GetPrev(POSITION& rPosition) const { return static_cast<TYPE>(Base::GetPrev(rPosition)); }
  TYPE& GetAt(POSITION position) { return reinterpret_cast<TYPE&>(Base::GetAt(position)); }
  TYPE GetAt(POSITION position) const { return static_cast<TYPE>(Base::GetAt(position)); }
  void SetAt(POSITION pos, TYPE newElement) { Base::SetAt(pos, newElement); }
  POSITION AddHead(TYPE newElement) { return Base::AddHead(newElement); }
  POSITION AddTail(TYPE newElement) { return Base::AddTail(newElement); }
  void AddHead(CTypedPtrList* pNewList) { Base::AddHead(pNewList); }
  void AddTail(CTypedPtrList* pNewList) { Base::AddTail(pNewList); }
};
