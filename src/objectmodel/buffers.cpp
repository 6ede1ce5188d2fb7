// The buffer classes and their enumerators (see buffers.h).
#include "objectmodel/buffers.h"

#include <afx.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "hostbridge/com_exception.h"
#include "objectmodel/om_object.h"

// Implements the COM objects through which a program reads and writes vectors of doubles, integers
// or texts, by index, as a whole array or by enumeration. A buffer and its owner hold the same
// vector by shared_ptr, so what one side writes the other sees until the buffer is bound to
// another vector. Buffers of doubles can read worksheet cells instead, and a bound range takes
// precedence over the vector. The Make functions create a buffer by class id and fill it through
// its CBufferView base; the Bind functions point an existing one elsewhere. Static initialisers
// register the classes before any of this is used.
AMBREL_OM_INTERFACE(IDoubleBuffer, ClassId::DoubleBuffer);
AMBREL_OM_INTERFACE(IDoubleBufferRO, ClassId::DoubleBufferRO);
AMBREL_OM_INTERFACE(IIntegerBuffer, ClassId::IntegerBuffer);
AMBREL_OM_INTERFACE(IIntegerBufferRO, ClassId::IntegerBufferRO);
AMBREL_OM_INTERFACE(IIntegerTypeBuffer, ClassId::IntegerTypeBuffer);
AMBREL_OM_INTERFACE(IConeTypeBuffer, ClassId::ConeTypeBuffer);
AMBREL_OM_INTERFACE(IDistributionTypeBuffer, ClassId::DistributionTypeBuffer);
AMBREL_OM_INTERFACE(IIIS_StatusBufferRO, ClassId::IIS_StatusBufferRO);
AMBREL_OM_INTERFACE(IDistParam_TypeBufferRO, ClassId::DistParam_TypeBufferRO);
AMBREL_OM_INTERFACE(IStringBuffer, ClassId::StringBuffer);
AMBREL_OM_INTERFACE(IStringBufferRO, ClassId::StringBufferRO);
AMBREL_OM_INTERFACE(IVariantBuffer, ClassId::VariantBuffer);

namespace Ambrel::COMSDK {

namespace {

// Unwraps one level of reference, because an Automation caller can pass a VARIANT that points to
// another one and ReadArray has to test the inner type. The result refers to the argument or its
// target and owns nothing.
const VARIANT& Deref(const VARIANT& v) {
  return v.vt == (VT_BYREF | VT_VARIANT) && v.pvarVal != nullptr ? *v.pvarVal : v;
}

// ---- element types ----------------------------------------------------------------------------------

template <class Elem>
struct Traits;

// The traits carry what differs between element types, so that CBuffer and CBufferEnum are written
// once: the SAFEARRAY type, the enumerator class and the conversions. ToElement takes in a
// put_Item argument, Put fills a VARIANT that holds nothing yet, and Out_ fills the out parameter
// of get_Item.
template <>
struct Traits<double> {
  static constexpr VARTYPE vt = VT_R8;
  static constexpr ClassId enumClass = ClassId::DoubleBufferEnum;
  using Out = double;
  using In = double;
  static double ToElement(double v) { return v; }
  static void Put(VARIANT& v, const double& x) {
    v.vt = VT_R8;
    v.dblVal = x;
  }
  static void Out_(double* out, const double& x) { *out = x; }
};
template <>
struct Traits<int32_t> {
  static constexpr VARTYPE vt = VT_I4;
  static constexpr ClassId enumClass = ClassId::IntegerBufferEnum;
  using Out = int32_t;
  using In = int32_t;
  static int32_t ToElement(int32_t v) { return v; }
  static void Put(VARIANT& v, const int32_t& x) {
    v.vt = VT_I4;
    v.lVal = x;
  }
  static void Out_(int32_t* out, const int32_t& x) { *out = x; }
};
template <>
struct Traits<std::wstring> {
  static constexpr VARTYPE vt = VT_BSTR;
  static constexpr ClassId enumClass = ClassId::StringBufferEnum;
  using Out = BSTR;
  using In = BSTR;
  // The length comes from SysStringLen and not from a terminator, so embedded null characters
  // survive. A null BSTR is the Automation form of an empty text.
  static std::wstring ToElement(BSTR v) { return v != nullptr ? std::wstring(v, SysStringLen(v)) : std::wstring(); }
  // Allocates a new BSTR that belongs to the VARIANT: whoever receives it has to clear it, as
  // get_Array does after copying it into the array.
  static void Put(VARIANT& v, const std::wstring& x) {
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocStringLen(x.data(), static_cast<UINT>(x.size()));
  }
  static void Out_(BSTR* out, const std::wstring& x) { *out = SysAllocStringLen(x.data(), static_cast<UINT>(x.size())); }
};

// One element of a SAFEARRAY of a numeric type as a double (integers: exact where they fit).
bool NumberAt(const void* data, VARTYPE type, size_t i, bool forInteger, double* out) {
  // `type` must be the array's own element type, since it decides how the raw data is cast and
  // stepped. Typed arrays of VT_BOOL, VT_DATE or VT_CY end in the default case and are refused,
  // while the same values inside an array of VARIANTs are converted.
  switch (type) {
    case VT_R8: *out = static_cast<const double*>(data)[i]; return true;
    case VT_R4: *out = static_cast<const float*>(data)[i]; return true;
    case VT_I1: *out = static_cast<const int8_t*>(data)[i]; return true;
    case VT_UI1: *out = static_cast<const uint8_t*>(data)[i]; return true;
    case VT_I2: *out = static_cast<const int16_t*>(data)[i]; return true;
    case VT_UI2: *out = static_cast<const uint16_t*>(data)[i]; return true;
    case VT_I4:
    case VT_INT: *out = static_cast<const int32_t*>(data)[i]; return true;
    case VT_UI4:
    case VT_UINT: *out = static_cast<const uint32_t*>(data)[i]; return true;
    // For an integer buffer 4294967301 (2^32 + 5) becomes 5 and so passes the range test in
    // ReadArray, whereas a VT_UI4 or VT_R8 element beyond the range is refused there. For a buffer
    // of doubles, magnitudes above 2^53 may be rounded.
    case VT_I8:
      // An integer buffer keeps the low 32 bits.
      *out = forInteger ? static_cast<double>(static_cast<int32_t>(static_cast<const int64_t*>(data)[i]))
                        : static_cast<double>(static_cast<const int64_t*>(data)[i]);
      return true;
    case VT_UI8:
      *out = forInteger ? static_cast<double>(static_cast<int32_t>(static_cast<const uint64_t*>(data)[i]))
                        : static_cast<double>(static_cast<const uint64_t*>(data)[i]);
      return true;
    case VT_VARIANT: {
      VARIANT converted;
      VariantInit(&converted);
      // Automation rules apply: an empty VARIANT gives 0, True gives -1 and a numeric text its
      // number. One element that does not convert makes ReadArray refuse the whole array. The
      // result is a plain double, so `converted` needs no VariantClear.
      if (FAILED(VariantChangeType(&converted, &static_cast<const VARIANT*>(data)[i], 0, VT_R8))) return false;
      *out = forInteger ? std::trunc(converted.dblVal) : converted.dblVal;
      return true;
    }
    default: return false;
  }
}

// The elements of a one-dimensional array of exactly `count` elements; false for anything else.
template <class Elem>
bool ReadArray(const VARIANT& argument, size_t count, std::vector<Elem>& out) {
  const VARIANT& v = Deref(argument);
  if ((v.vt & VT_ARRAY) == 0) return false;
  // With VT_BYREF the VARIANT holds the address of the array pointer, otherwise the pointer
  // itself. Either may be null, which the next test refuses together with arrays of several
  // dimensions.
  SAFEARRAY* array = (v.vt & VT_BYREF) ? (v.pparray != nullptr ? *v.pparray : nullptr) : v.parray;
  if (array == nullptr || SafeArrayGetDim(array) != 1) return false;
  LONG lower = 0, upper = -1;
  SafeArrayGetLBound(array, 1, &lower);
  SafeArrayGetUBound(array, 1, &upper);
  // Callers choose their own lower bound, so the count comes from both: an array declared 1 To 3
  // has 3 - 1 + 1 = 3 elements and fits a vector of three just as 0 To 2 does.
  const LONG n = upper - lower + 1;
  if (n != static_cast<LONG>(count)) return false;
  VARTYPE type = VT_EMPTY;
  if (FAILED(SafeArrayGetVartype(array, &type))) return false;
  void* data = nullptr;
  if (FAILED(SafeArrayAccessData(array, &data))) return false;
  // The elements are gathered aside and moved to `out` at the end, because put_Array passes the
  // live vector: an array that fails at its last element must not leave the first ones changed.
  std::vector<Elem> values(count);
  bool ok = true;
  for (size_t i = 0; i < count && ok; ++i) {
    if constexpr (std::is_same_v<Elem, std::wstring>) {
      // Texts are taken from a BSTR array alone; an array of VARIANTs that hold texts is refused,
      // unlike the numeric case.
      ok = type == VT_BSTR;
      if (ok) values[i] = Traits<std::wstring>::ToElement(static_cast<BSTR*>(data)[i]);
    } else {
      double x = 0;
      ok = NumberAt(data, type, i, std::is_same_v<Elem, int32_t>, &x);
      if constexpr (std::is_same_v<Elem, int32_t>) {
        // Reals are truncated toward zero; values beyond 32 bits cannot be stored.
        if (ok) ok = x >= -2147483648.0 && x <= 2147483647.0;
        // The range test has to come before this cast, since casting a double outside the int32_t
        // range is undefined. NaN fails the comparisons and is refused as well. 2.9 becomes 2 and
        // -2.9 becomes -2.
        if (ok) values[i] = static_cast<int32_t>(x);
      } else {
        values[i] = x;
      }
    }
  }
  // A failing element ends the loop through `ok` instead of returning, so that the lock taken by
  // SafeArrayAccessData is released here in that case too.
  SafeArrayUnaccessData(array);
  if (ok) out = std::move(values);
  return ok;
}

// The value of one cell of a range as a double: 0 when it does not read as a number.
double CellNumber(Excel::CExcelRange& range, LONG index) {
  // Excel counts a range's items from 1, row by row, while buffer indices start at 0: in a block
  // of 2 rows and 3 columns, index 3 asks for item 4, the first cell of the second row.
  Excel::CExcelRange cell = range.GetItem(static_cast<int>(index + 1));
  // Value2 gives dates and currency amounts as plain doubles, where Value would return them in
  // their own types.
  VARIANT value = cell.GetValue2();
  VARIANT number;
  VariantInit(&number);
  // An error value or a text such as "abc" does not convert and counts as 0; an empty cell
  // converts to 0, and a text such as "12" to 12.
  const double x = SUCCEEDED(VariantChangeType(&number, &value, 0, VT_R8)) ? number.dblVal : 0.0;
  // The cell's VARIANT may own a BSTR, which would leak without this call.
  VariantClear(&value);
  return x;
}

// Going through GetCells makes the count one of single cells even when the range stands for whole
// rows or columns.
LONG CellCount(Excel::CExcelRange& range) { return range.GetCells().GetCount(); }

// ---- enumerators --------------------------------------------------------------------------------------

template <class Elem>
class CBufferEnum : public CEnumVariantBase<CBufferEnum<Elem>> {
 public:
  static constexpr ClassId kClassId = Traits<Elem>::enumClass;

  // Shared with the buffer at the time get__NewEnum ran. A later put_Item or put_Array is visible
  // to a running enumeration, but binding the buffer to another vector is not.
  std::shared_ptr<std::vector<Elem>> storage;
  Excel::CExcelRange range;
  using CEnumVariantBase<CBufferEnum<Elem>>::position;

  // Copies the pointer and not the elements, so both enumerators read the same vector. The
  // position is not carried over here.
  void ShareStorage(CBufferEnum& copy) const {
    copy.storage = storage;
    copy.range = range;
  }

  // Hands out the elements that remain, up to `count`; S_FALSE when fewer than asked were left.
  STDMETHOD(Next)(ULONG count, VARIANT* items, ULONG* fetched) override {
    return Guarded(kClassId, [&]() -> HRESULT {
      if (fetched != nullptr) *fetched = 0;
      if (count == 0) return S_OK;
      if (items == nullptr) return E_POINTER;
      const ULONG total = Total();
      // The total is taken afresh on each call and may have dropped below the position, since the
      // owner can shorten the vector; the plain unsigned subtraction would then wrap to a huge
      // number.
      const ULONG left = position < total ? total - position : 0;
      const ULONG n = std::min(count, left);
      // Initialises the slots beyond `n` too, so the caller can clear the whole array it passed.
      // With 5 elements, position 3 and count 4, two slots are filled, two stay empty, the
      // position becomes 5 and the result is S_FALSE.
      for (ULONG i = 0; i < count; ++i) VariantInit(&items[i]);
      for (ULONG i = 0; i < n; ++i) {
        if constexpr (std::is_same_v<Elem, double>) {
          // Cells are read at the moment they are handed out, so an enumeration shows changes made
          // in the sheet since it began.
          if (range.GetIDispatch() != nullptr) {
            Traits<double>::Put(items[i], CellNumber(range, static_cast<LONG>(position + i)));
            continue;
          }
        }
        Traits<Elem>::Put(items[i], (*storage)[position + i]);
      }
      position += n;
      if (fetched != nullptr) *fetched = n;
      return n == count ? S_OK : S_FALSE;
    });
  }
 private:
  // Must choose between range and vector by the same test as Next; otherwise the limit would
  // belong to one source and the elements to the other.
  ULONG Total() {
    if constexpr (std::is_same_v<Elem, double>)
      if (range.GetIDispatch() != nullptr) return static_cast<ULONG>(std::max<LONG>(0, CellCount(range)));
    return storage ? static_cast<ULONG>(storage->size()) : 0;
  }
};

using DoubleBufferEnum = CBufferEnum<double>;
using IntegerBufferEnum = CBufferEnum<int32_t>;
using StringBufferEnum = CBufferEnum<std::wstring>;

// ---- buffers ------------------------------------------------------------------------------------------

// What every buffer of one element type shares, reached from the owner's side by dynamic_cast.
template <class Elem>
class CBufferView {
 public:
  // MakeBuffer and the Bind functions hold only an IDispatch pointer and cross over to this base
  // with dynamic_cast, which finds it for a matching element type and gives null for another.
  virtual ~CBufferView() = default;
  std::shared_ptr<std::vector<Elem>> storage = std::make_shared<std::vector<Elem>>();
  // Tested by the setters of ReadWriteWithFlag buffers alone; the other kinds carry the flag
  // without looking at it.
  bool readOnly = false;
  Excel::CExcelRange range;   // a DoubleBufferRO over cells
  Excel::CExcelRange second;  // subtracted when set
};

// With ReadWriteWithFlag the setters obey the readOnly flag at run time, and with ReadWrite they
// ignore it. With ReadOnly the setters still exist in C++ but are left out of the member table
// that Description returns.
enum class Access { ReadWriteWithFlag, ReadWrite, ReadOnly };

// One body serves the different buffer classes: Elem selects the traits, Id the COM identity and
// Kind the write access. The members rely on `storage` never being null, which the default in
// CBufferView and the replacement in MakeBuffer and the Bind functions ensure.
template <class Elem, class Interface, ClassId Id, Access Kind>
class CBuffer : public CDispatchObject<CBuffer<Elem, Interface, Id, Kind>, Interface, Id>, public CBufferView<Elem> {
  using Base = CDispatchObject<CBuffer<Elem, Interface, Id, Kind>, Interface, Id>;
  using T = Traits<Elem>;

 public:
  using Base::kClassId;
  using _DefaultInterface = Interface;
  BEGIN_COM_MAP(CBuffer)
  COM_INTERFACE_ENTRY_IID(kIidOf<Id>, Interface)
  COM_INTERFACE_ENTRY2(IDispatch, Interface)
  COM_INTERFACE_ENTRY(IProvideClassInfo)
  COM_INTERFACE_ENTRY(ISupportErrorInfo)
  END_COM_MAP()

  // A DoubleBuffer that a program makes starts read-only (it has no owner to write to).
  CBuffer() { this->readOnly = Id == ClassId::DoubleBuffer; }

  HRESULT get_Item(int32_t index, typename T::Out* value) {
    if (value == nullptr) return E_POINTER;
    return this->Guard([&]() -> HRESULT {
      if constexpr (std::is_same_v<Elem, double>) {
        if (this->range.GetIDispatch() != nullptr) {
          // The size of the range is asked again on each access, so the check follows the cells as
          // they are now. Valid indices run from 0 to the count less 1.
          if (index < 0 || index >= CellCount(this->range)) return this->SDKError(43);
          double x = CellNumber(this->range, index);
          // With a second range the element is a difference: 7 in the first range and 5 at the
          // same index in the second give 2. The index is checked against the first range alone,
          // so the second should have at least as many cells.
          if (this->second.GetIDispatch() != nullptr) x -= CellNumber(this->second, index);
          *value = x;
          return S_OK;
        }
      }
      if (index < 0 || static_cast<size_t>(index) >= this->storage->size()) return this->SDKError(43);
      T::Out_(value, (*this->storage)[static_cast<size_t>(index)]);
      return S_OK;
    });
  }
  // Writes into the shared vector, so the owner sees the value at once. The vector never grows
  // here: an index equal to its size is an error, and a buffer with no elements accepts no index.
  HRESULT put_Item(int32_t index, typename T::In value) {
    return this->Guard([&]() -> HRESULT {
      if (Kind == Access::ReadWriteWithFlag && this->readOnly) return this->Error(L"Collection is in read only mode.");
      if (index < 0 || static_cast<size_t>(index) >= this->storage->size()) return this->SDKError(43);
      (*this->storage)[static_cast<size_t>(index)] = T::ToElement(value);
      return S_OK;
    });
  }
  HRESULT get_Array(VARIANT* value) {
    if (value == nullptr) return E_POINTER;
    // Done before anything can fail, so a caller gets an empty VARIANT, not leftovers, when
    // reading a cell fails below.
    VariantInit(value);
    return this->Guard([&]() -> HRESULT {
      std::vector<Elem> elements;
      bool present = true;
      if constexpr (std::is_same_v<Elem, double>) {
        if (this->range.GetIDispatch() != nullptr) {
          const LONG n = CellCount(this->range);
          elements.resize(static_cast<size_t>(std::max<LONG>(0, n)));
          for (LONG i = n - 1; i >= 0; --i) {
            double x = 0;
            // Going through get_Item applies the subtraction of the second range to the array as
            // well, at the cost of several host calls for each cell.
            const HRESULT hr = get_Item(i, &x);
            if (FAILED(hr)) return hr;
            elements[static_cast<size_t>(i)] = x;
          }
        } else {
          present = !this->storage->empty();  // no elements: a null array
          elements = *this->storage;
        }
      } else if constexpr (std::is_same_v<Elem, int32_t>) {
        present = !this->storage->empty();
        elements = *this->storage;
      } else {
        elements = *this->storage;  // texts: an empty array when there are none
      }
      // The type is set even when there is no array, so an empty numeric vector gives a typed
      // VARIANT with a null array pointer. A range without cells leaves `present` true and gives
      // an array of zero elements instead.
      value->vt = VT_ARRAY | T::vt;
      value->parray = nullptr;
      if (!present) return S_OK;
      SAFEARRAYBOUND bound{static_cast<ULONG>(elements.size()), 0};
      value->parray = SafeArrayCreate(T::vt, 1, &bound);
      if (value->parray == nullptr) return this->SDKError(1);
      for (LONG i = static_cast<LONG>(elements.size()) - 1; i >= 0; --i) {
        VARIANT element;
        VariantInit(&element);
        T::Put(element, elements[static_cast<size_t>(i)]);
        // SafeArrayPutElement expects the BSTR itself for texts but the address of the value for
        // numbers. The members of the VARIANT's union share one address, so &element.lVal serves
        // doubles too, and the array's type decides how many bytes are copied.
        if constexpr (std::is_same_v<Elem, std::wstring>)
          SafeArrayPutElement(value->parray, &i, element.bstrVal);
        else
          SafeArrayPutElement(value->parray, &i, &element.lVal);
        // The array has made its own copy of a text, so the one allocated by Put is freed here.
        VariantClear(&element);
      }
      return S_OK;
    });
  }
  HRESULT put_Array(VARIANT value) {
    return this->Guard([&]() -> HRESULT {
      if (Kind == Access::ReadWriteWithFlag && this->readOnly) return this->Error(L"Collection is in read only mode.");
      // The new array must have exactly as many elements as the vector, and its contents replace
      // those of the shared vector, so the owner keeps its pointer and sees the new values. On
      // failure the old values stay.
      if (!ReadArray<Elem>(value, this->storage->size(), *this->storage)) return this->SDKError(44);
      return S_OK;
    });
  }
  HRESULT get__NewEnum(IUnknown** value) {
    if (NullOut(value)) return E_POINTER;
    return this->Guard([&]() -> HRESULT {
      CComPtr<CComObject<CBufferEnum<Elem>>> made;
      const HRESULT hr = ole::atl::MakeObject(made);
      if (FAILED(hr)) return hr;
      // Sharing the vector keeps it alive for the enumerator even after the buffer is released or
      // bound elsewhere.
      made->storage = this->storage;
      if constexpr (std::is_same_v<Elem, double>) made->range = this->range;  // the first range alone
      return made->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(value));
    });
  }

  // The tables are function-local statics, built at the first call, so Bind can use them during
  // static initialisation whatever the order of the other globals. They last for the whole run, as
  // the pointer given to BindClass needs. Item has dispatch id 0, the default member, and
  // DISPID_NEWENUM is what For Each looks for.
  static const OleTypeDesc& Description() {
    using ole::atl::PropGet;
    using ole::atl::PropPut;
    static const OleMemberDesc writable[] = {
        PropGet<&CBuffer::get_Item>(0, L"Item", L"Index"),
        PropPut<&CBuffer::put_Item>(0, L"Item", L"Index,Value"),
        PropGet<&CBuffer::get_Array>(1, L"Array", L"pVal"),
        PropPut<&CBuffer::put_Array>(1, L"Array", L"pVal"),
        PropGet<&CBuffer::get__NewEnum>(DISPID_NEWENUM, L"_NewEnum", L"ppunkEnum"),
    };
    static const OleMemberDesc readOnly[] = {
        PropGet<&CBuffer::get_Item>(0, L"Item", L"Index"),
        PropGet<&CBuffer::get_Array>(1, L"Array", L"pVal"),
        PropGet<&CBuffer::get__NewEnum>(DISPID_NEWENUM, L"_NewEnum", L"ppunkEnum"),
    };
    static const OleTypeDesc writableDesc = AMBREL_OM_INTERFACE_DESC(Id, writable, nullptr);
    static const OleTypeDesc readOnlyDesc = AMBREL_OM_INTERFACE_DESC(Id, readOnly, nullptr);
    return Kind == Access::ReadOnly ? readOnlyDesc : writableDesc;
  }
};

using DoubleBuffer = CBuffer<double, IDoubleBuffer, ClassId::DoubleBuffer, Access::ReadWriteWithFlag>;
using DoubleBufferRO = CBuffer<double, IDoubleBufferRO, ClassId::DoubleBufferRO, Access::ReadOnly>;
using IntegerBuffer = CBuffer<int32_t, IIntegerBuffer, ClassId::IntegerBuffer, Access::ReadWriteWithFlag>;
using IntegerBufferRO = CBuffer<int32_t, IIntegerBufferRO, ClassId::IntegerBufferRO, Access::ReadOnly>;
using IntegerTypeBuffer = CBuffer<int32_t, IIntegerTypeBuffer, ClassId::IntegerTypeBuffer, Access::ReadWriteWithFlag>;
using ConeTypeBuffer = CBuffer<int32_t, IConeTypeBuffer, ClassId::ConeTypeBuffer, Access::ReadWriteWithFlag>;
using DistributionTypeBuffer =
    CBuffer<int32_t, IDistributionTypeBuffer, ClassId::DistributionTypeBuffer, Access::ReadWrite>;
using IIS_StatusBufferRO = CBuffer<int32_t, IIIS_StatusBufferRO, ClassId::IIS_StatusBufferRO, Access::ReadOnly>;
using DistParam_TypeBufferRO =
    CBuffer<int32_t, IDistParam_TypeBufferRO, ClassId::DistParam_TypeBufferRO, Access::ReadOnly>;
using StringBuffer = CBuffer<std::wstring, IStringBuffer, ClassId::StringBuffer, Access::ReadWrite>;
using StringBufferRO = CBuffer<std::wstring, IStringBufferRO, ClassId::StringBufferRO, Access::ReadOnly>;

// Registers a buffer class under its own id with its factory and member table. The enumerators are
// registered separately with a null table, having no members for a program to call by name.
template <class C>
bool Bind() {
  return BindClass(C::kClassId, &ole::atl::CreateInstance<C>, &C::Description());
}
// Exists for the side effect of its initialiser. The && chain stops at the first registration that
// returns false, and the classes after it then stay unregistered.
const bool kBuffersBound = Bind<DoubleBuffer>() && Bind<DoubleBufferRO>() && Bind<IntegerBuffer>() &&
                           Bind<IntegerBufferRO>() && Bind<IntegerTypeBuffer>() && Bind<ConeTypeBuffer>() &&
                           Bind<DistributionTypeBuffer>() && Bind<IIS_StatusBufferRO>() &&
                           Bind<DistParam_TypeBufferRO>() && Bind<StringBuffer>() && Bind<StringBufferRO>() &&
                           BindClass(ClassId::DoubleBufferEnum, &ole::atl::CreateInstance<DoubleBufferEnum>, nullptr) &&
                           BindClass(ClassId::IntegerBufferEnum, &ole::atl::CreateInstance<IntegerBufferEnum>, nullptr) &&
                           BindClass(ClassId::StringBufferEnum, &ole::atl::CreateInstance<StringBufferEnum>, nullptr);

// ---- VariantBuffer: no storage; every member succeeds and gives nothing ---------------------------------

class VariantBuffer : public CDispatchObject<VariantBuffer, IVariantBuffer, ClassId::VariantBuffer> {
 public:
  AMBREL_OM_COM_MAP(VariantBuffer)
  HRESULT get_Item(int32_t, VARIANT* value) {
    if (value != nullptr) VariantInit(value);
    return S_OK;
  }
  HRESULT put_Item(int32_t, VARIANT) { return S_OK; }
  HRESULT get_Array(VARIANT* value) {
    if (value != nullptr) {
      VariantInit(value);
      // Gives the same shape as an empty numeric buffer: an array type with a null array pointer,
      // here with VARIANT elements.
      value->vt = VT_ARRAY | VT_VARIANT;
      value->parray = nullptr;
    }
    return S_OK;
  }
  HRESULT put_Array(VARIANT) { return S_OK; }
  HRESULT get__NewEnum(IUnknown** value) {
    if (value != nullptr) *value = nullptr;
    return S_OK;
  }
};

// An enumeration that is at its end from the start: Next reports 0 elements with S_FALSE and
// leaves the caller's slots untouched.
class VariantBufferEnum : public CComObjectRootEx<CComSingleThreadModel>, public IEnumVARIANT, public IProvideClassInfo {
 public:
  BEGIN_COM_MAP(VariantBufferEnum)
  COM_INTERFACE_ENTRY(IEnumVARIANT)
  COM_INTERFACE_ENTRY(IProvideClassInfo)
  END_COM_MAP()
  STDMETHOD(Next)(ULONG, VARIANT*, ULONG* fetched) override {
    if (fetched != nullptr) *fetched = 0;
    return S_FALSE;
  }
  STDMETHOD(Skip)(ULONG) override { return S_OK; }
  STDMETHOD(Reset)() override { return S_OK; }
  STDMETHOD(Clone)(IEnumVARIANT** copy) override {
    if (copy != nullptr) *copy = nullptr;
    return S_OK;
  }
  STDMETHOD(GetClassInfo)(ITypeInfo** info) override { return GetCoclassTypeInfo(ClassId::VariantBufferEnum, info); }
};

const OleMemberDesc kVariantMembers[] = {
    ole::atl::PropGet<&VariantBuffer::get_Item>(0, L"Item", L"Index"),
    ole::atl::PropPut<&VariantBuffer::put_Item>(0, L"Item", L"Index,Value"),
    ole::atl::PropGet<&VariantBuffer::get_Array>(1, L"Array", L"pVal"),
    ole::atl::PropPut<&VariantBuffer::put_Array>(1, L"Array", L"pVal"),
    ole::atl::PropGet<&VariantBuffer::get__NewEnum>(DISPID_NEWENUM, L"_NewEnum", L"ppunkEnum"),
};
const OleTypeDesc kVariantBuffer = AMBREL_OM_INTERFACE_DESC(ClassId::VariantBuffer, kVariantMembers, nullptr);
const bool kVariantEnumBound =
    BindClass(ClassId::VariantBufferEnum, &ole::atl::CreateInstance<VariantBufferEnum>, nullptr);

template <class Elem>
HRESULT MakeBuffer(ClassId id, std::shared_ptr<std::vector<Elem>> storage, bool readOnly, IDispatch** buffer) {
  if (NullOut(buffer)) return E_POINTER;
  CComPtr<IDispatch> made;
  HRESULT hr = CreateObject(id, IID_IDispatch, reinterpret_cast<void**>(&made));
  if (FAILED(hr)) return hr;
  // The id is chosen by the caller and may name a class of another element type, such as an
  // IntegerBuffer asked for with doubles. The cast then gives null, the smart pointer releases the
  // new object and the caller gets E_INVALIDARG.
  auto* view = dynamic_cast<CBufferView<Elem>*>(static_cast<IDispatch*>(made));
  if (view == nullptr) return E_INVALIDARG;
  // A null vector is replaced by an empty one, because get_Item and the setters dereference the
  // pointer without a test.
  view->storage = storage ? std::move(storage) : std::make_shared<std::vector<Elem>>();
  // Overrides the constructor's default, so a DoubleBuffer made here for an owner is writable when
  // `readOnly` is false.
  view->readOnly = readOnly;
  *buffer = made.Detach();
  return S_OK;
}

}  // namespace

AMBREL_OM_CLASS(VariantBuffer, kVariantBuffer)

HRESULT MakeDoubleBuffer(ClassId id, DoubleStorage storage, bool readOnly, IDispatch** buffer) {
  return MakeBuffer<double>(id, std::move(storage), readOnly, buffer);
}
HRESULT MakeIntegerBuffer(ClassId id, IntegerStorage storage, bool readOnly, IDispatch** buffer) {
  return MakeBuffer<int32_t>(id, std::move(storage), readOnly, buffer);
}
// Takes no read-only flag, since neither text buffer class consults it: StringBuffer is always
// writable and StringBufferRO offers no setters.
HRESULT MakeStringBuffer(ClassId id, StringStorage storage, IDispatch** buffer) {
  return MakeBuffer<std::wstring>(id, std::move(storage), false, buffer);
}

// Lets an owner keep one buffer object and point it at another vector; references a program
// already holds then show the new values. A bound range is left in place and still takes
// precedence. A null buffer or one of another element type gives false and changes nothing.
bool BindDoubleBuffer(IDispatch* buffer, DoubleStorage storage, bool readOnly) {
  auto* view = dynamic_cast<CBufferView<double>*>(buffer);
  if (view == nullptr) return false;
  view->storage = storage ? std::move(storage) : std::make_shared<std::vector<double>>();
  view->readOnly = readOnly;
  return true;
}
bool BindIntegerBuffer(IDispatch* buffer, IntegerStorage storage, bool readOnly) {
  auto* view = dynamic_cast<CBufferView<int32_t>*>(buffer);
  if (view == nullptr) return false;
  view->storage = storage ? std::move(storage) : std::make_shared<std::vector<int32_t>>();
  view->readOnly = readOnly;
  return true;
}
// From here on reads go to the cells and the vector is ignored, though it stays attached. Passing
// a range without an object makes the buffer read its vector again; `second` without an object
// means that nothing is subtracted.
bool BindRangeBuffer(IDispatch* buffer, const Excel::CExcelRange& range, const Excel::CExcelRange& second) {
  auto* view = dynamic_cast<CBufferView<double>*>(buffer);
  if (view == nullptr) return false;
  view->range = range;
  view->second = second;
  return true;
}

}  // namespace Ambrel::COMSDK
