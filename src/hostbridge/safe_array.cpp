// CSafeArray: creation, access, element reads and the int view.
#include "hostbridge/safe_array.h"

#include <cmath>
#include <cstdint>
#include <limits>

// Holds a SAFEARRAY that it either created and destroys, or was attached to and only views; a null
// m_array is the empty wrapper. GetAsIntArray locks the data once and keeps the lock in m_data
// until ReleaseAll or Detach, which unlock before they let the array go. Element types that are
// not already 32-bit signed ints are converted into m_intCopy, and later calls return that copy
// without reading the array again.
CSafeArray::CSafeArray(LONG count, VARTYPE type) {
  if (count >= 0) m_array = SafeArrayCreateVector(type, 0, static_cast<ULONG>(count));
  m_count = m_array ? count : 0;
}

CSafeArray::CSafeArray(LONG count, const int* values) {
  if (!values || count < 0) return;
  m_array = SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(count));
  if (!m_array) return;
  m_count = count;
  void* data = nullptr;
  if (SUCCEEDED(SafeArrayAccessData(m_array, &data))) {
    auto* out = static_cast<int32_t*>(data);
    for (LONG i = 0; i < count; ++i) out[i] = values[i];
    SafeArrayUnaccessData(m_array);
  }
}

CSafeArray::CSafeArray(SAFEARRAY* array) : m_array(array), m_attached(true) {
  // Unreadable bounds give -1 here, which is stored as a count of 0.
  const LONG n = GetCount(1);
  m_count = n > 0 ? n : 0;
}

CSafeArray::~CSafeArray() { ReleaseAll(); }

void CSafeArray::ReleaseAll() {
  m_intCopy.clear();
  m_haveIntCopy = false;
  // The lock goes first: SafeArrayDestroy refuses an array that is still locked.
  if (m_data && m_array) SafeArrayUnaccessData(m_array);
  m_data = nullptr;
  if (m_array && !m_attached) SafeArrayDestroy(m_array);
  m_array = nullptr;
  m_attached = false;
  m_count = 0;
}

SAFEARRAY* CSafeArray::Detach() {
  // Unlocked so that the caller can destroy the array. An int pointer obtained earlier that points
  // straight into it no longer has a lock behind it.
  if (m_data && m_array) SafeArrayUnaccessData(m_array);
  m_data = nullptr;
  SAFEARRAY* a = m_array;
  m_array = nullptr;
  m_count = 0;
  return a;
}

// The pairs {1, 3, 0, 2} with dims 2 make a first dimension 1..3 and a second 0..1.
HRESULT CSafeArray::Create(UINT dims, VARTYPE type, const LONG* boundPairs) {
  if (!boundPairs || dims == 0) return E_FAIL;
  std::vector<SAFEARRAYBOUND> bounds(dims);
  for (UINT d = 0; d < dims; ++d) {
    if (boundPairs[2 * d + 1] < 0) return E_FAIL;
    bounds[d].lLbound = boundPairs[2 * d];
    bounds[d].cElements = static_cast<ULONG>(boundPairs[2 * d + 1]);
  }
  SAFEARRAY* made = SafeArrayCreate(type, dims, bounds.data());
  if (!made) return E_FAIL;
  // Released only once the new array exists, so a failed Create leaves the old one in place. This
  // also resets m_attached, which makes the new array owned.
  ReleaseAll();
  m_array = made;
  m_count = GetCount(1);
  return S_OK;
}

HRESULT CSafeArray::AccessData(void** data) {
  if (!data) return E_POINTER;
  *data = nullptr;
  if (!m_array) return S_OK;
  // Each success adds a lock that the caller must undo with SafeArrayUnaccessData; the wrapper
  // does not track it.
  return SafeArrayAccessData(m_array, data);
}

LONG CSafeArray::GetCount(UINT dim) const {
  if (!m_array) return 0;
  LONG lo = 0, hi = 0;
  if (FAILED(SafeArrayGetLBound(m_array, dim, &lo)) || FAILED(SafeArrayGetUBound(m_array, dim, &hi))) return -1;
  // Bounds 1..3 give 3; a vector without elements has bounds 0..-1 and gives 0.
  return hi - lo + 1;
}

HRESULT CSafeArray::GetElementVariant(const LONG* indices, VARIANT* out) {
  if (!out) return E_POINTER;
  VariantInit(out);
  if (!m_array || !indices) return E_INVALIDARG;
  VARTYPE vt = VT_EMPTY;
  // From here on an element that cannot be read, such as one out of range, gives S_OK with
  // VT_EMPTY in out, so callers must look at the type too.
  if (FAILED(SafeArrayGetVartype(m_array, &vt))) return S_OK;
  VARIANT element;
  VariantInit(&element);
  if (vt == VT_VARIANT) {
    if (FAILED(SafeArrayGetElement(m_array, indices, &element))) return S_OK;
  } else {
    // Read into the value part, typed by the array's element type.
    if (FAILED(SafeArrayGetElement(m_array, indices, &element.llVal))) return S_OK;
    element.vt = vt;
  }
  // SafeArrayGetElement returned a copy of its own, so that one is cleared after out has received
  // another.
  const HRESULT hr = VariantCopy(out, &element);
  VariantClear(&element);
  return hr;
}

namespace {

template <class Int>
bool TruncFits(double x, int& out) {
  // 2.9 gives 2 and -2.9 gives -2; NaN, infinities and values beyond 32 bits are refused.
  if (!std::isfinite(x)) return false;
  const double t = std::trunc(x);
  if (t < static_cast<double>(std::numeric_limits<int32_t>::min()) || t > static_cast<double>(std::numeric_limits<int32_t>::max()))
    return false;
  out = static_cast<int>(t);
  return true;
}

}  // namespace

const int* CSafeArray::GetAsIntArray(LONG expectedCount) {
  if (!m_array || SafeArrayGetDim(m_array) != 1) return nullptr;
  const LONG count = GetCount(1);
  // A negative expectedCount turns the length check off.
  if (count < 0 || (expectedCount >= 0 && count != expectedCount)) return nullptr;
  if (!m_data && FAILED(SafeArrayAccessData(m_array, &m_data))) {
    m_data = nullptr;
    return nullptr;
  }
  VARTYPE vt = VT_EMPTY;
  if (FAILED(SafeArrayGetVartype(m_array, &vt))) return nullptr;
  // This points into the array itself, so later changes to the elements show through it, unlike
  // the converted copy.
  if (vt == VT_I4 || vt == VT_INT) return static_cast<const int*>(m_data);
  if (m_haveIntCopy) return m_intCopy.data();
  std::vector<int> copy(static_cast<size_t>(count));
  const auto* bytes = static_cast<const BYTE*>(m_data);
  for (LONG i = 0; i < count; ++i) {
    int& out = copy[static_cast<size_t>(i)];
    switch (vt) {
      case VT_I2: out = reinterpret_cast<const int16_t*>(bytes)[i]; break;
      case VT_I1: out = reinterpret_cast<const int8_t*>(bytes)[i]; break;
      case VT_UI1: out = reinterpret_cast<const uint8_t*>(bytes)[i]; break;
      case VT_UI2: out = reinterpret_cast<const uint16_t*>(bytes)[i]; break;
      case VT_R4:
        if (!TruncFits<int>(reinterpret_cast<const float*>(bytes)[i], out)) return nullptr;
        break;
      case VT_R8:
        if (!TruncFits<int>(reinterpret_cast<const double*>(bytes)[i], out)) return nullptr;
        break;
      case VT_UI4:
      case VT_UINT: out = static_cast<int>(reinterpret_cast<const uint32_t*>(bytes)[i]); break;
      case VT_I8:
      // Keeps the low 32 bits: 4294967297 becomes 1.
      case VT_UI8: out = static_cast<int>(static_cast<uint32_t>(reinterpret_cast<const uint64_t*>(bytes)[i])); break;
      case VT_VARIANT: {
        VARIANT v;
        VariantInit(&v);
        // VariantChangeType rounds where TruncFits cuts: 2.9 gives 3 inside a VT_VARIANT array but
        // 2 in a VT_R8 one.
        if (FAILED(VariantChangeType(&v, &reinterpret_cast<const VARIANT*>(bytes)[i], 0, VT_I4))) {
          VariantClear(&v);
          return nullptr;
        }
        out = v.lVal;
        break;
      }
      default: return nullptr;  // user-defined records and every other type cannot be seen as ints
    }
  }
  // Stored only after every element converted; a failure above returns null and caches nothing.
  m_intCopy = std::move(copy);
  m_haveIntCopy = true;
  return m_intCopy.data();
}
