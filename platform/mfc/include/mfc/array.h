// CArray<TYPE, ARG_TYPE>: the class library's growable array, on a std::vector. Indices are
// checked: GetAt, SetAt, ElementAt, operator[] and RemoveAt throw CInvalidArgException outside
// the array; SetAtGrow and InsertAt grow it; negative sizes and indices throw.
#pragma once

#include <algorithm>
#include <vector>

#include "mfc/base.h"
#include "mfc/exception.h"
#include "mfc/object.h"

// Keeps the elements in one vector, m_data, and puts MFC's index rules on top of it. Plain element
// access turns its signed index into a vector position through Checked, which throws instead of
// reading outside the storage. The growing calls do their own tests and first copy an element that
// might live in the same array, because a resize can move the storage. For the same reason a
// reference, iterator or GetData pointer must not be kept across a call that grows the array. The
// typed pointer array below adds no storage, only casts around the base's methods.
template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray : public CObject {
 public:
  using BASE_TYPE = TYPE;
  using BASE_ARG_TYPE = ARG_TYPE;

  CArray() = default;

  INT_PTR GetSize() const noexcept { return static_cast<INT_PTR>(m_data.size()); }
  INT_PTR GetCount() const noexcept { return GetSize(); }
  BOOL IsEmpty() const noexcept { return m_data.empty(); }
  // An empty array answers -1, so a loop running while i <= GetUpperBound() does nothing.
  INT_PTR GetUpperBound() const noexcept { return GetSize() - 1; }

  // nGrowBy only tunes allocation in the class library; the vector grows geometrically anyway.
  void SetSize(INT_PTR nNewSize, INT_PTR nGrowBy = -1) {
    (void)nGrowBy;
    if (nNewSize < 0) AfxThrowInvalidArgException();
    // Shrinking destroys the tail; growing adds value-initialised elements, so numbers start at 0
    // and pointers at null.
    m_data.resize(static_cast<size_t>(nNewSize));
  }
  void FreeExtra() { m_data.shrink_to_fit(); }
  // The capacity stays allocated for reuse; call FreeExtra afterwards to ask for the memory back.
  void RemoveAll() noexcept { m_data.clear(); }

  const TYPE& GetAt(INT_PTR nIndex) const { return m_data[Checked(nIndex)]; }
  TYPE& GetAt(INT_PTR nIndex) { return m_data[Checked(nIndex)]; }
  void SetAt(INT_PTR nIndex, ARG_TYPE newElement) { m_data[Checked(nIndex)] = newElement; }
  const TYPE& ElementAt(INT_PTR nIndex) const { return m_data[Checked(nIndex)]; }
  TYPE& ElementAt(INT_PTR nIndex) { return m_data[Checked(nIndex)]; }
  const TYPE& operator[](INT_PTR nIndex) const { return GetAt(nIndex); }
  TYPE& operator[](INT_PTR nIndex) { return ElementAt(nIndex); }

  // A vector emptied by clear may still have a buffer, so the explicit test is what makes null
  // mean "no elements".
  const TYPE* GetData() const noexcept { return m_data.empty() ? nullptr : m_data.data(); }
  TYPE* GetData() noexcept { return m_data.empty() ? nullptr : m_data.data(); }

  void SetAtGrow(INT_PTR nIndex, ARG_TYPE newElement) {
    // Must come before the cast to size_t, which would turn -1 into a huge index.
    if (nIndex < 0) AfxThrowInvalidArgException();
    if (static_cast<size_t>(nIndex) >= m_data.size()) {
      TYPE copy(newElement);  // the element may live in this array, which is about to move
      // With 2 elements, SetAtGrow(5, x) resizes to 6: indices 2 to 4 are value-initialised and x
      // lands at 5.
      m_data.resize(static_cast<size_t>(nIndex) + 1);
      m_data[static_cast<size_t>(nIndex)] = std::move(copy);
    } else {
      m_data[static_cast<size_t>(nIndex)] = newElement;
    }
  }
  INT_PTR Add(ARG_TYPE newElement) {
    m_data.push_back(newElement);
    return GetSize() - 1;
  }
  INT_PTR Append(const CArray& src) {
    const INT_PTR oldSize = GetSize();
    if (&src == this) {
      // A vector's range insert does not accept iterators into itself, so appending an array to
      // itself goes through a copy.
      const std::vector<TYPE> copy(src.m_data);
      m_data.insert(m_data.end(), copy.begin(), copy.end());
    } else {
      m_data.insert(m_data.end(), src.m_data.begin(), src.m_data.end());
    }
    return oldSize;
  }
  void Copy(const CArray& src) {
    if (&src != this) m_data = src.m_data;
  }

  // Inserts nCount copies at nIndex; an index past the end first grows the array to it.
  void InsertAt(INT_PTR nIndex, ARG_TYPE newElement, INT_PTR nCount = 1) {
    if (nIndex < 0 || nCount <= 0) {
      // A negative index throws even when nCount is 0; a zero count with a valid index changes
      // nothing, not even the size.
      if (nIndex < 0 || nCount < 0) AfxThrowInvalidArgException();
      return;
    }
    TYPE copy(newElement);
    // With 2 elements, InsertAt(5, x, 2) first resizes to 5, then inserts two, ending at 7.
    // begin() is taken only after this, since the resize can invalidate iterators.
    if (static_cast<size_t>(nIndex) > m_data.size()) m_data.resize(static_cast<size_t>(nIndex));
    m_data.insert(m_data.begin() + nIndex, static_cast<size_t>(nCount), copy);
  }
  void InsertAt(INT_PTR nStartIndex, const CArray* pNewArray) {
    if (!pNewArray || nStartIndex < 0) AfxThrowInvalidArgException();
    // The copy allows pNewArray to be this array. An empty source still grows the array when
    // nStartIndex is past the end.
    const std::vector<TYPE> copy(pNewArray->m_data);
    if (static_cast<size_t>(nStartIndex) > m_data.size()) m_data.resize(static_cast<size_t>(nStartIndex));
    m_data.insert(m_data.begin() + nStartIndex, copy.begin(), copy.end());
  }
  void RemoveAt(INT_PTR nIndex, INT_PTR nCount = 1) {
    const INT_PTR size = GetSize();
    // Comparing with size - nIndex avoids the overflow that nIndex + nCount could cause. With 5
    // elements and index 3, a count of 2 passes and 3 throws.
    if (nIndex < 0 || nCount < 0 || nIndex >= size || nCount > size - nIndex) AfxThrowInvalidArgException();
    m_data.erase(m_data.begin() + nIndex, m_data.begin() + nIndex + nCount);
  }

  // Iteration in the standard way, for range-for over the elements.
  auto begin() noexcept { return m_data.begin(); }
  auto end() noexcept { return m_data.end(); }
  auto begin() const noexcept { return m_data.begin(); }
  auto end() const noexcept { return m_data.end(); }

 private:
  size_t Checked(INT_PTR nIndex) const {
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_data.size()) AfxThrowInvalidArgException();
    return static_cast<size_t>(nIndex);
  }

  std::vector<TYPE> m_data;
};

// An array of pointers of one type over a pointer array (CPtrArray, CObArray).
template <class BASE_CLASS, class TYPE>
class CTypedPtrArray : public BASE_CLASS {
 public:
  using Base = BASE_CLASS;
  using Elem = typename BASE_CLASS::BASE_TYPE;

  TYPE GetAt(INT_PTR nIndex) const { return static_cast<TYPE>(Base::GetAt(nIndex)); }
  // Reinterprets the slot itself so that callers can assign through it; this relies on TYPE and
  // the base's element pointer having the same representation and address.
  TYPE& ElementAt(INT_PTR nIndex) { return reinterpret_cast<TYPE&>(Base::ElementAt(nIndex)); }
  void SetAt(INT_PTR nIndex, TYPE ptr) { Base::SetAt(nIndex, ptr); }
  void SetAtGrow(INT_PTR nIndex, TYPE newElement) { Base::SetAtGrow(nIndex, newElement); }
  INT_PTR Add(TYPE newElement) { return Base::Add(newElement); }
  INT_PTR Append(const CTypedPtrArray& src) { return Base::Append(src); }
  void Copy(const CTypedPtrArray& src) { Base::Copy(src); }
  void InsertAt(INT_PTR nIndex, TYPE newElement, INT_PTR nCount = 1) { Base::InsertAt(nIndex, newElement, nCount); }
  void InsertAt(INT_PTR nStartIndex, CTypedPtrArray* pNewArray) { Base::InsertAt(nStartIndex, pNewArray); }
  TYPE* GetData() { return reinterpret_cast<TYPE*>(Base::GetData()); }
  const TYPE* GetData() const { return reinterpret_cast<const TYPE*>(Base::GetData()); }
  // Const access yields a copy of the pointer; the non-const form below yields the slot, so a[i] =
  // p works.
  TYPE operator[](INT_PTR nIndex) const { return GetAt(nIndex); }
  TYPE& operator[](INT_PTR nIndex) { return ElementAt(nIndex); }
};
