// CSafeArray: owner (or, attached, a viewer) of a SAFEARRAY exchanged with the spreadsheet and with
// COM clients, with a view of a one-dimensional array as ints.
#pragma once

#include <ole2.h>

#include <vector>

class CSafeArray {
 public:
  CSafeArray(LONG count, VARTYPE type);              // a new 1-D array, lower bound 0
  CSafeArray(LONG count, const int* values);         // a new 1-D VT_I4 array of the values; null: empty wrapper
  explicit CSafeArray(SAFEARRAY* array);             // attaches without owning
  CSafeArray() = default;
  CSafeArray(const CSafeArray&) = delete;
  CSafeArray& operator=(const CSafeArray&) = delete;
  virtual ~CSafeArray();

  // SafeArrayCreate with (lower bound, element count) pairs, one per dimension. E_FAIL when none made.
  HRESULT Create(UINT dims, VARTYPE type, const LONG* boundPairs);
  HRESULT AccessData(void** data);
  LONG GetCount(UINT dim = 1) const;                 // -1 when a bound cannot be read; 0 without array
  HRESULT GetElementVariant(const LONG* indices, VARIANT* out);
  // The array as ints (see the source for the element types taken); null when it cannot be viewed so.
  const int* GetAsIntArray(LONG expectedCount = -1);
  void ReleaseAll();

  SAFEARRAY* GetArray() const { return m_array; }
  // Hands the array to the caller, who then destroys it.
  SAFEARRAY* Detach();

 private:
  SAFEARRAY* m_array = nullptr;
  bool m_attached = false;
  std::vector<int> m_intCopy;
  bool m_haveIntCopy = false;
  void* m_data = nullptr;
  LONG m_count = 0;
};
