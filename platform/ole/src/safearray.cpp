// SAFEARRAY: one allocation holds a hidden prefix (the element VARTYPE, as the platform keeps it just
// before the descriptor), the descriptor and its bounds; the elements live in a separate block.
// Bounds are stored in reverse order; indices are given from the leftmost dimension, which varies
// fastest in memory.
#include <cstdlib>
#include <cstring>

#include "guard.h"
#include "variant_view.h"

namespace {

constexpr size_t kPrefix = 16;  // keeps the descriptor 16-byte aligned; the VARTYPE sits at -4
constexpr size_t kMaxBytes = size_t{1} << 40;

// Reads the bytes just below the descriptor, so it holds only for a descriptor that has the prefix
// Allocate puts in front of it.
VARTYPE& StoredVartype(SAFEARRAY* array) {
  return *reinterpret_cast<VARTYPE*>(reinterpret_cast<char*>(array) - 4);
}

// One empty dimension makes the whole product 0: bounds of 3 and 4 give 12 elements, bounds of 3
// and 0 give none.
size_t ElementCount(const SAFEARRAY* array) {
  size_t count = 1;
  for (USHORT i = 0; i < array->cDims; ++i) count *= array->rgsabound[i].cElements;
  return count;
}

// FADF_HAVEVARTYPE is set in every case because Allocate stores a VARTYPE for each array. The
// second flag marks elements that own something. The code here decides ownership by the stored
// VARTYPE and does not read these flags back.
USHORT FeaturesOf(VARTYPE vt) {
  switch (vt) {
    case VT_BSTR: return FADF_HAVEVARTYPE | FADF_BSTR;
    case VT_UNKNOWN: return FADF_HAVEVARTYPE | FADF_UNKNOWN;
    case VT_DISPATCH: return FADF_HAVEVARTYPE | FADF_DISPATCH;
    case VT_VARIANT: return FADF_HAVEVARTYPE | FADF_VARIANT;
    default: return FADF_HAVEVARTYPE;
  }
}

VARTYPE VartypeOf(SAFEARRAY* array) { return StoredVartype(array); }

// Frees what elements [first, first + count) own.
void ReleaseElements(SAFEARRAY* array, size_t first, size_t count) {
  // The data pointer is null once SafeArrayDestroyData has run, and then there is nothing left to
  // release.
  if (!array->pvData) return;
  char* base = static_cast<char*>(array->pvData) + first * array->cbElements;
  VARTYPE vt = VartypeOf(array);
  for (size_t i = 0; i < count; ++i) {
    void* element = base + i * array->cbElements;
    if (vt == VT_BSTR) {
      // SysFreeString accepts null, so slots that were never filled need no test. The slot is
      // nulled afterwards so that a second pass over it frees nothing.
      SysFreeString(*static_cast<BSTR*>(element));
      *static_cast<BSTR*>(element) = nullptr;
    } else if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
      IUnknown*& object = *static_cast<IUnknown**>(element);
      if (object) object->Release();
      object = nullptr;
    } else if (vt == VT_VARIANT) {
      // An element may itself hold an array, in which case this call leads back through
      // SafeArrayDestroy to this function.
      VariantClear(static_cast<VARIANT*>(element));
    }
  }
}

// The element's address; null when an index is out of its dimension's bounds.
void* ElementAt(SAFEARRAY* array, const LONG* indices) {
  // The multiplier is the distance, in elements, between neighbours in the current dimension. For
  // a 3 by 4 array with lower bounds of 0, indices {2, 3} give 2 * 1 + 3 * 3 = 11, the last of the
  // 12 elements.
  size_t offset = 0, multiplier = 1;
  for (USHORT d = 0; d < array->cDims; ++d) {
    const SAFEARRAYBOUND& bound = array->rgsabound[array->cDims - 1 - d];
    // The subtraction is done in 64 bits because a LONG index minus a negative lower bound may not
    // fit in 32, for example 2147483647 - (-1).
    int64_t index = static_cast<int64_t>(indices[d]) - bound.lLbound;
    if (index < 0 || index >= static_cast<int64_t>(bound.cElements)) return nullptr;
    offset += static_cast<size_t>(index) * multiplier;
    multiplier *= bound.cElements;
  }
  return static_cast<char*>(array->pvData) + offset * array->cbElements;
}

// `reversed` tells how the bounds arrive: true for the caller's leftmost-first order, which is
// turned round on storing, false for bounds taken from another descriptor, which are already in
// stored order. Null covers bad arguments, a type without an element size and lack of memory
// alike.
SAFEARRAY* Allocate(VARTYPE vt, UINT dims, const SAFEARRAYBOUND* boundsInOrder, bool reversed) {
  size_t elementSize = ole::ElementSize(vt);
  // The upper limit on dims comes from cDims, which is a USHORT.
  if (!elementSize || dims == 0 || dims > 0xFFFF || !boundsInOrder) return nullptr;
  size_t count = 1;
  for (UINT i = 0; i < dims; ++i) {
    count *= boundsInOrder[i].cElements;
    if (count * elementSize > kMaxBytes) return nullptr;
  }
  // SAFEARRAY already contains one bound, so only dims - 1 more are added; three dimensions need
  // room for two extra.
  size_t descriptor = sizeof(SAFEARRAY) + (dims - 1) * sizeof(SAFEARRAYBOUND);
  char* block = static_cast<char*>(std::calloc(1, kPrefix + descriptor));
  if (!block) return nullptr;
  auto* array = reinterpret_cast<SAFEARRAY*>(block + kPrefix);
  array->cDims = static_cast<USHORT>(dims);
  array->fFeatures = FeaturesOf(vt);
  array->cbElements = static_cast<ULONG>(elementSize);
  StoredVartype(array) = vt;
  for (UINT i = 0; i < dims; ++i) array->rgsabound[i] = boundsInOrder[reversed ? dims - 1 - i : i];
  // Zeroed storage is a valid empty state for each owning type: null text, null object, VT_EMPTY.
  // ReleaseElements can therefore run over slots nobody has filled. An empty array still gets room
  // for one element, because calloc of zero bytes may return null and would look like a failure.
  array->pvData = std::calloc(count ? count : 1, elementSize);
  if (!array->pvData) {
    std::free(block);
    return nullptr;
  }
  return array;
}

// Steps back over the prefix to the address calloc returned. The elements must be dealt with
// first, since pvData is lost with the descriptor.
void FreeDescriptor(SAFEARRAY* array) { std::free(reinterpret_cast<char*>(array) - kPrefix); }

// Copies one element into uninitialised storage `to` with ownership (text, VARIANT, reference).
HRESULT CopyElementOut(VARTYPE vt, const void* from, void* to, size_t size) {
  if (vt == VT_BSTR) {
    BSTR text = *static_cast<const BSTR*>(from);
    // The length is passed explicitly so that text with embedded null characters is copied whole.
    // Null text stays null and is not an error.
    BSTR copy = text ? SysAllocStringLen(text, SysStringLen(text)) : nullptr;
    if (text && !copy) return E_OUTOFMEMORY;
    *static_cast<BSTR*>(to) = copy;
  } else if (vt == VT_VARIANT) {
    // VariantCopy clears its destination first, so without this it would try to free whatever the
    // uninitialised bytes seem to hold.
    VariantInit(static_cast<VARIANT*>(to));
    return VariantCopy(static_cast<VARIANT*>(to), static_cast<const VARIANT*>(from));
  } else {
    // For an object this copies just the pointer; the AddRef below gives the copy its own
    // reference.
    std::memcpy(to, from, size);
    if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
      IUnknown* object = *static_cast<IUnknown* const*>(from);
      if (object) object->AddRef();
    }
  }
  return S_OK;
}

}  // namespace

WIN32_API SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, const SAFEARRAYBOUND* bounds) {
  return ole::GuardedValue<SAFEARRAY*>(nullptr, [&] { return Allocate(vt, dims, bounds, true); });
}

WIN32_API SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements) {
  // The initialiser follows the member order of SAFEARRAYBOUND: the element count first, then the
  // lower bound.
  SAFEARRAYBOUND bound{elements, lowerBound};
  return SafeArrayCreate(vt, 1, &bound);
}

// Empties the array but keeps its descriptor and bounds. Nulling pvData lets a later
// SafeArrayDestroy pass through here again and free just the descriptor.
WIN32_API HRESULT SafeArrayDestroyData(SAFEARRAY* array) {
  return ole::Guarded([&]() -> HRESULT {
    if (!array) return E_INVALIDARG;
    if (array->cLocks > 0) return DISP_E_ARRAYISLOCKED;
    ReleaseElements(array, 0, ElementCount(array));
    std::free(array->pvData);
    array->pvData = nullptr;
    return S_OK;
  });
}

WIN32_API HRESULT SafeArrayDestroy(SAFEARRAY* array) {
  return ole::Guarded([&]() -> HRESULT {
    // Null counts as success, which VariantClear depends on for an array VARIANT whose parray is
    // null.
    if (!array) return S_OK;
    HRESULT hr = SafeArrayDestroyData(array);
    // A locked array is left whole, descriptor included, so the caller still owns it and can retry
    // after unlocking.
    if (FAILED(hr)) return hr;
    FreeDescriptor(array);
    return S_OK;
  });
}

WIN32_API HRESULT SafeArrayLock(SAFEARRAY* array) {
  if (!array) return E_INVALIDARG;
  if (array->cLocks >= 0xFFFF) return E_UNEXPECTED;
  ++array->cLocks;
  return S_OK;
}

WIN32_API HRESULT SafeArrayUnlock(SAFEARRAY* array) {
  if (!array) return E_INVALIDARG;
  // cLocks is unsigned: going below zero would wrap to a huge count and the array could then no
  // longer be destroyed or resized.
  if (array->cLocks == 0) return E_UNEXPECTED;
  --array->cLocks;
  return S_OK;
}

// On success the caller holds a lock and must give it back through SafeArrayUnaccessData. Until
// then destroying and resizing are refused, so the pointer stays valid.
WIN32_API HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data) {
  if (!array || !data) return E_INVALIDARG;
  HRESULT hr = SafeArrayLock(array);
  *data = SUCCEEDED(hr) ? array->pvData : nullptr;
  return hr;
}

WIN32_API HRESULT SafeArrayUnaccessData(SAFEARRAY* array) { return SafeArrayUnlock(array); }

// Takes no lock and hands out no ownership: the pointer leads into the array's own storage and
// goes stale when SafeArrayRedim moves the block or the array is destroyed.
WIN32_API HRESULT SafeArrayPtrOfIndex(SAFEARRAY* array, const LONG* indices, void** element) {
  if (!array || !indices || !element) return E_INVALIDARG;
  *element = ElementAt(array, indices);
  return *element ? S_OK : DISP_E_BADINDEX;
}

// The result belongs to the caller, who must free the text, release the object or clear the
// VARIANT. Whatever `value` held before is overwritten without being released.
WIN32_API HRESULT SafeArrayGetElement(SAFEARRAY* array, const LONG* indices, void* value) {
  return ole::Guarded([&]() -> HRESULT {
    if (!array || !indices || !value) return E_INVALIDARG;
    void* element = ElementAt(array, indices);
    if (!element) return DISP_E_BADINDEX;
    SafeArrayLock(array);
    HRESULT hr = CopyElementOut(VartypeOf(array), element, value, array->cbElements);
    SafeArrayUnlock(array);
    return hr;
  });
}

// As on the platform, a text or an object is passed as itself, any other element through a pointer.
WIN32_API HRESULT SafeArrayPutElement(SAFEARRAY* array, const LONG* indices, const void* value) {
  return ole::Guarded([&]() -> HRESULT {
    if (!array || !indices) return E_INVALIDARG;
    VARTYPE vt = VartypeOf(array);
    // Null is a legal value for text and objects, where it empties the slot; the other types are
    // read through the pointer.
    if (!value && vt != VT_BSTR && vt != VT_UNKNOWN && vt != VT_DISPATCH) return E_INVALIDARG;
    void* element = ElementAt(array, indices);
    if (!element) return DISP_E_BADINDEX;
    SafeArrayLock(array);
    HRESULT hr = S_OK;
    if (vt == VT_BSTR) {
      auto text = static_cast<const OLECHAR*>(value);
      // SysStringLen reads the length stored in front of the characters, so `value` must be a real
      // BSTR and not a plain wide string.
      BSTR copy = text ? SysAllocStringLen(text, SysStringLen(const_cast<BSTR>(text))) : nullptr;
      if (text && !copy) {
        hr = E_OUTOFMEMORY;
      } else {
        // The old text goes only after the copy exists, so running out of memory leaves the
        // element unchanged, and an element's own text can be put back into it.
        SysFreeString(*static_cast<BSTR*>(element));
        *static_cast<BSTR*>(element) = copy;
      }
    } else if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
      auto object = static_cast<IUnknown*>(const_cast<void*>(value));
      // The new reference is taken before the old one is dropped. If the slot already holds this
      // object with its last reference, the other order would destroy it.
      if (object) object->AddRef();
      IUnknown*& slot = *static_cast<IUnknown**>(element);
      if (slot) slot->Release();
      slot = object;
    } else if (vt == VT_VARIANT) {
      hr = VariantCopy(static_cast<VARIANT*>(element), static_cast<const VARIANT*>(value));
    } else {
      std::memcpy(element, value, array->cbElements);
    }
    SafeArrayUnlock(array);
    return hr;
  });
}

WIN32_API UINT SafeArrayGetDim(SAFEARRAY* array) { return array ? array->cDims : 0; }
WIN32_API UINT SafeArrayGetElemsize(SAFEARRAY* array) { return array ? array->cbElements : 0; }

// Dimensions count from 1 at the leftmost, which is stored last: with three dimensions, dim 1
// reads rgsabound[2] and dim 3 reads rgsabound[0].
WIN32_API HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound) {
  if (!array || !bound) return E_INVALIDARG;
  if (dim < 1 || dim > array->cDims) return DISP_E_BADINDEX;
  *bound = array->rgsabound[array->cDims - dim].lLbound;
  return S_OK;
}

// The upper bound is inclusive. Lower bound 1 with 5 elements gives 5, and an empty dimension
// gives one less than its lower bound, such as -1 for a lower bound of 0.
WIN32_API HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound) {
  if (!array || !bound) return E_INVALIDARG;
  if (dim < 1 || dim > array->cDims) return DISP_E_BADINDEX;
  const SAFEARRAYBOUND& b = array->rgsabound[array->cDims - dim];
  *bound = static_cast<LONG>(static_cast<int64_t>(b.lLbound) + b.cElements - 1);
  return S_OK;
}

WIN32_API HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt) {
  if (!array || !vt) return E_INVALIDARG;
  *vt = VartypeOf(array);
  return S_OK;
}

WIN32_API HRESULT SafeArrayCopy(SAFEARRAY* array, SAFEARRAY** copy) {
  return ole::Guarded([&]() -> HRESULT {
    if (!array || !copy) return E_INVALIDARG;
    *copy = nullptr;
    VARTYPE vt = VartypeOf(array);
    SAFEARRAY* fresh = Allocate(vt, array->cDims, array->rgsabound, false);
    if (!fresh) return E_OUTOFMEMORY;
    size_t count = ElementCount(array);
    for (size_t i = 0; i < count; ++i) {
      size_t at = i * array->cbElements;
      // Both arrays have the same bounds in the same order, so an element sits at the same byte
      // offset in each and no index arithmetic is needed.
      HRESULT hr = CopyElementOut(vt, static_cast<char*>(array->pvData) + at, static_cast<char*>(fresh->pvData) + at,
                                  array->cbElements);
      // The slots not yet reached are still zero, so destroying the partial copy releases exactly
      // what was copied so far.
      if (FAILED(hr)) {
        SafeArrayDestroy(fresh);
        return hr;
      }
    }
    *copy = fresh;
    return S_OK;
  });
}

// Only rgsabound[0], the rightmost dimension, can change. It varies slowest in memory, so the
// remaining elements keep their offsets and the block just grows or shrinks at its end.
WIN32_API HRESULT SafeArrayRedim(SAFEARRAY* array, SAFEARRAYBOUND* bound) {
  return ole::Guarded([&]() -> HRESULT {
    if (!array || !bound) return E_INVALIDARG;
    if (array->cLocks > 0) return DISP_E_ARRAYISLOCKED;
    size_t oldCount = ElementCount(array);
    // `others` is the product of the dimensions that stay. For 3 by 4 it is 12 / 4 = 3, so a new
    // bound of 6 elements gives 18. When the old rightmost dimension is empty the division is
    // impossible, and the loop below multiplies the other bounds instead.
    size_t others = array->rgsabound[0].cElements ? oldCount / array->rgsabound[0].cElements : 1;
    for (USHORT i = 1; i < array->cDims && array->rgsabound[0].cElements == 0; ++i) others *= array->rgsabound[i].cElements;
    size_t newCount = others * bound->cElements;
    if (newCount * array->cbElements > kMaxBytes) return E_OUTOFMEMORY;
    // Owned contents must be released before realloc cuts their slots off. The slots are left
    // empty, so if realloc then fails the old bounds still describe valid elements.
    if (newCount < oldCount) ReleaseElements(array, newCount, oldCount - newCount);
    void* data = std::realloc(array->pvData, (newCount ? newCount : 1) * array->cbElements);
    if (!data) return E_OUTOFMEMORY;
    // realloc leaves the added tail undefined; zeroing it gives new elements the same empty state
    // Allocate provides.
    if (newCount > oldCount)
      std::memset(static_cast<char*>(data) + oldCount * array->cbElements, 0, (newCount - oldCount) * array->cbElements);
    array->pvData = data;
    array->rgsabound[0] = *bound;
    return S_OK;
  });
}
