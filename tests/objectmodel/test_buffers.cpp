// Buffers and their enumerators through IDispatch and IEnumVARIANT, made in process over storage
// as an owner makes them: bounds, read-only mode, Array get and put (lengths, types, truncation),
// For Each, Clone, and a buffer and an enumerator that outlive their owner.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "om_fixture.h"
#include "objectmodel/buffers.h"
#include "objectmodel/sdk_errors.h"

namespace omtest {
namespace {

using Ambrel::COMSDK::ClassId;

// Exercises the double, integer and string buffers through IDispatch, using the fixture's
// late-bound Get, Put and Invoke. Storage is handed over as a shared_ptr, and the helpers turn
// arrays and enumerated items into doubles so that results of different element types compare with
// one plain vector. The tests use TEST and not the ObjectModelTest fixture, so no spreadsheet is
// started and each test makes its own buffers.
const std::wstring kError43 = L"AmbrelSDK: Array is being accessed outside its bounds.";
const std::wstring kError44 = L"AmbrelSDK: Invalid value.";

CComPtr<IDispatch> Doubles(std::vector<double> values, bool readOnly, ClassId id = ClassId::DoubleBuffer) {
  CComPtr<IDispatch> buffer;
  // EXPECT_EQ is needed here because ASSERT_EQ returns without a value, which does not compile in
  // a function that returns one. The test therefore goes on after a failed make.
  EXPECT_EQ(Ambrel::COMSDK::MakeDoubleBuffer(id, std::make_shared<std::vector<double>>(std::move(values)), readOnly,
                                             &buffer),
            S_OK);
  return buffer;
}
CComPtr<IDispatch> Integers(std::vector<int32_t> values, ClassId id = ClassId::IntegerTypeBuffer) {
  CComPtr<IDispatch> buffer;
  EXPECT_EQ(Ambrel::COMSDK::MakeIntegerBuffer(id, std::make_shared<std::vector<int32_t>>(std::move(values)), false,
                                              &buffer),
            S_OK);
  return buffer;
}

// A one-dimensional SAFEARRAY of `type` holding the values.
Var ArrayOf(VARTYPE type, const std::vector<double>& values) {
  Var v;
  SAFEARRAYBOUND bound{static_cast<ULONG>(values.size()), 0};
  v.v.vt = VT_ARRAY | type;
  v.v.parray = SafeArrayCreate(type, 1, &bound);
  for (LONG i = 0; i < static_cast<LONG>(values.size()); ++i) {
    VARIANT element;
    VariantInit(&element);
    element.vt = VT_R8;
    element.dblVal = values[static_cast<size_t>(i)];
    if (type == VT_VARIANT) {
      SafeArrayPutElement(v.v.parray, &i, &element);
    } else {
      VARIANT converted;
      VariantInit(&converted);
      VariantChangeType(&converted, &element, 0, type);
      // SafeArrayPutElement takes a BSTR itself, not its address, and stores a copy, so
      // `converted` is still cleared below. Other types are passed by address; the members of the
      // VARIANT's value union share one address, so &lVal also serves VT_R8, VT_R4 and VT_UI1.
      if (type == VT_BSTR)
        SafeArrayPutElement(v.v.parray, &i, converted.bstrVal);
      else
        SafeArrayPutElement(v.v.parray, &i, &converted.lVal);
      VariantClear(&converted);
    }
  }
  return v;
}

std::vector<double> ArrayValues(const Var& array) {
  std::vector<double> out;
  if (!(array.v.vt & VT_ARRAY) || array.v.parray == nullptr) return out;
  // The upper bound starts below the lower one, so the loop does not run if the bounds cannot be
  // read.
  LONG lower = 0, upper = -1;
  SafeArrayGetLBound(array.v.parray, 1, &lower);
  SafeArrayGetUBound(array.v.parray, 1, &upper);
  for (LONG i = lower; i <= upper; ++i) {
    VARIANT element;
    VariantInit(&element);
    element.vt = static_cast<VARTYPE>(array.v.vt & ~VT_ARRAY);
    // The raw element lands in the value union of a VARIANT already marked with the array's
    // element type, which lets VariantChangeType read it. This suits arrays of plain numbers,
    // which own nothing and need no clearing.
    SafeArrayGetElement(array.v.parray, &i, &element.lVal);
    VARIANT number;
    VariantInit(&number);
    VariantChangeType(&number, &element, 0, VT_R8);
    out.push_back(number.dblVal);
  }
  return out;
}

std::vector<double> Walk(IDispatch* buffer) {
  Call e = Get(buffer, L"_NewEnum");
  std::vector<double> out;
  CComPtr<IEnumVARIANT> items;
  if (e.value.v.vt != VT_UNKNOWN || !e.value.v.punkVal ||
      FAILED(e.value.v.punkVal->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&items))))
    return out;
  for (;;) {
    // A new Var for each round, because Next fills its VARIANT as an output and does not release
    // what was there; the destructor clears the item.
    Var item;
    ULONG fetched = 0;
    if (items->Next(1, &item.v, &fetched) != S_OK || fetched != 1) break;
    VARIANT n;
    VariantInit(&n);
    VariantChangeType(&n, &item.v, 0, VT_R8);
    out.push_back(n.dblVal);
  }
  return out;
}

TEST(Buffers, ItemInsideAndOutsideTheBounds) {
  CComPtr<IDispatch> b = Doubles({1.5, 2.5, 3.5}, false);
  EXPECT_EQ(Get(b, L"Item", {Var(1)}).value.v.dblVal, 2.5);
  EXPECT_EQ(Get(b, L"item", {Var(2)}).value.v.dblVal, 3.5) << "case-blind names";
  // -1 and 3 are the nearest indices outside 0 to 2. The failure arrives as DISP_E_EXCEPTION, with
  // the text and the source in the error information.
  for (int index : {-1, 3}) {
    Call bad = Get(b, L"Item", {Var(index)});
    EXPECT_EQ(bad.hr, DISP_E_EXCEPTION) << index;
    EXPECT_EQ(bad.description, kError43);
    EXPECT_EQ(bad.source, L"Ambrel32.DoubleBuffer.1");
  }
  EXPECT_TRUE(FAILED(Put(b, L"Item", Var(7.0)).hr)) << "an index is needed";
  // The arguments stand in written order, index and then value. Invoke reverses them, so the value
  // comes first and carries the property put name.
  EXPECT_EQ(Invoke(b, L"Item", DISPATCH_PROPERTYPUT, {Var(0), Var(9.0)}).hr, S_OK);
  EXPECT_EQ(Get(b, L"Item", {Var(0)}).value.v.dblVal, 9.0);
}

TEST(Buffers, ReadOnlyModeRefusesWritesAndChangesNothing) {
  CComPtr<IDispatch> b = Doubles({1, 2}, true);
  Call write = Invoke(b, L"Item", DISPATCH_PROPERTYPUT, {Var(0), Var(5.0)});
  EXPECT_EQ(write.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(write.description, L"Collection is in read only mode.");
  EXPECT_EQ(Put(b, L"Array", ArrayOf(VT_R8, {8, 9})).description, L"Collection is in read only mode.");
  // Both refused writes, one to an element and one to the whole array, must have left 1 and 2 in
  // place.
  EXPECT_EQ(ArrayValues(Get(b, L"Array").value), (std::vector<double>{1, 2}));
}

TEST(Buffers, ArrayPutTakesExactlyTheLengthAndNumericTypes) {
  struct Case {
    VARTYPE type;
    std::vector<double> values;
    bool accepted;
  };
  // The accepted values are exact in their element type, so comparing doubles for equality works:
  // 0.5, 1.5 and 2.5 have exact VT_R4 forms, and 250 fits VT_UI1, where a signed byte would read
  // -6.
  const Case cases[] = {
      {VT_R8, {4, 5, 6}, true},     {VT_I4, {7, 8, 9}, true},   {VT_R4, {0.5, 1.5, 2.5}, true},
      {VT_UI1, {1, 2, 250}, true},  {VT_VARIANT, {3, 2, 1}, true}, {VT_R8, {1, 2}, false},
      {VT_R8, {1, 2, 3, 4}, false}, {VT_BSTR, {1, 2, 3}, false},
  };
  for (const Case& c : cases) {
    // A new buffer for each case, so a refused put must show the zeros it started with and not the
    // values of the case before.
    CComPtr<IDispatch> b = Doubles({0, 0, 0}, false);
    Call put = Put(b, L"Array", ArrayOf(c.type, c.values));
    EXPECT_EQ(put.hr == S_OK, c.accepted) << c.type << " of " << c.values.size();
    const std::vector<double> expected = c.accepted ? c.values : std::vector<double>{0, 0, 0};
    EXPECT_EQ(ArrayValues(Get(b, L"Array").value), expected);
    if (!c.accepted) {
      EXPECT_EQ(put.description, kError44);
    }
  }
  CComPtr<IDispatch> b = Doubles({0, 0}, false);
  EXPECT_EQ(Put(b, L"Array", Var(3.0)).description, kError44) << "not an array";
}

TEST(Buffers, IntegerBuffersTruncateRealsAndStoreAnyValue) {
  CComPtr<IDispatch> b = Integers({0, 0, 0});
  // The array carries the fractions, so the cut happens in the buffer. It goes toward zero: -2.9
  // gives -2, where rounding would give -3.
  ASSERT_EQ(Put(b, L"Array", ArrayOf(VT_R8, {2.9, -2.9, 7})).hr, S_OK);
  EXPECT_EQ(ArrayValues(Get(b, L"Array").value), (std::vector<double>{2, -2, 7}));
  EXPECT_EQ(Get(b, L"Array").value.v.vt, VT_ARRAY | VT_I4);
  EXPECT_EQ(Get(b, L"Item", {Var(2)}).value.v.lVal, 7) << "7 is no Integer_Type value and is kept";
}

TEST(Buffers, EmptyBuffersAProgramMakes) {
  CComPtr<IDispatch> doubles = Doubles({}, true);
  EXPECT_EQ(Get(doubles, L"Item", {Var(0)}).description, kError43);
  // The two empty forms differ: a double buffer gives a null parray, a string buffer an allocated
  // array.
  Call array = Get(doubles, L"Array");
  EXPECT_EQ(array.hr, S_OK);
  EXPECT_EQ(array.value.v.parray, nullptr) << "a null array";
  CComPtr<IDispatch> texts;
  // A null storage pointer is accepted here and reads as a buffer with no elements.
  ASSERT_EQ(Ambrel::COMSDK::MakeStringBuffer(ClassId::StringBuffer, nullptr, &texts), S_OK);
  EXPECT_EQ(Get(texts, L"Item", {Var(0)}).description, kError43);
  Call textArray = Get(texts, L"Array");
  EXPECT_EQ(textArray.value.v.vt, VT_ARRAY | VT_BSTR);
  ASSERT_NE(textArray.value.v.parray, nullptr) << "an empty text array";
  EXPECT_TRUE(Walk(texts).empty());
}

TEST(Buffers, ForEachNextCountsAndClone) {
  CComPtr<IDispatch> b = Doubles({10, 20, 30}, false);
  EXPECT_EQ(Walk(b), (std::vector<double>{10, 20, 30}));
  Call e = Get(b, L"_NewEnum");
  CComPtr<IEnumVARIANT> items;
  ASSERT_EQ(e.value.v.punkVal->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&items)), S_OK);
  VARIANT got[5];
  ULONG fetched = 99;
  // Five asked at position 0: the three that remain, S_FALSE.
  EXPECT_EQ(items->Next(5, got, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 3u);
  EXPECT_EQ(got[2].dblVal, 30);
  for (VARIANT& v : got) VariantClear(&v);
  EXPECT_EQ(items->Next(1, got, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u);
  ASSERT_EQ(items->Reset(), S_OK);
  // Next may be given a null count when one element is asked for. After two steps the original
  // stands at 30, so the clone's 10 shows that the position is not copied.
  items->Next(1, got, nullptr);
  items->Next(1, got, nullptr);
  CComPtr<IEnumVARIANT> clone;
  ASSERT_EQ(items->Clone(&clone), S_OK);
  ASSERT_EQ(clone->Next(1, got, &fetched), S_OK);
  EXPECT_EQ(got[0].dblVal, 10) << "a clone starts at the first element";
  // One element remains and five are skipped. The call still answers S_OK, and the Next after it
  // finds nothing.
  ASSERT_EQ(items->Skip(5), S_OK);
  EXPECT_EQ(items->Next(1, got, &fetched), S_FALSE);
}

TEST(Buffers, AnEnumeratorOutlivesItsBufferAndTheOwnersStorage) {
  CComPtr<IEnumVARIANT> items;
  {
    // `storage`, the buffer and the Call all end with this block. Only `items` remains, so the
    // enumerator itself has to keep the values alive.
    auto storage = std::make_shared<std::vector<double>>(std::vector<double>{4, 5});
    CComPtr<IDispatch> b;
    ASSERT_EQ(Ambrel::COMSDK::MakeDoubleBuffer(ClassId::DoubleBufferRO, storage, false, &b), S_OK);
    Call e = Get(b, L"_NewEnum");
    ASSERT_EQ(e.value.v.punkVal->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&items)), S_OK);
  }  // the owner's storage and the buffer are gone from the owner's side
  Var item;
  ULONG fetched = 0;
  ASSERT_EQ(items->Next(1, &item.v, &fetched), S_OK);
  EXPECT_EQ(item.v.dblVal, 4);
}

TEST(Buffers, NameTableAnswersParameterNamesAndAccessors) {
  CComPtr<IDispatch> b = Doubles({1}, false);
  struct Case {
    const wchar_t* name;
    HRESULT hr;
    DISPID id;
  };
  // The get_ and put_ forms resolve to the id of their property, and the parameter name Index,
  // asked for alone, gives 0 as Item does. 0 and -4 are the standard DISPID_VALUE and
  // DISPID_NEWENUM.
  const Case cases[] = {{L"item", S_OK, 0},      {L"ITEM", S_OK, 0},     {L"get_Item", S_OK, 0},
                        {L"Index", S_OK, 0},     {L"Array", S_OK, 1},    {L"put_Array", S_OK, 1},
                        {L"_NewEnum", S_OK, -4}, {L"Size", DISP_E_UNKNOWNNAME, DISPID_UNKNOWN}};
  for (const Case& c : cases) {
    // The start value shows that a failed lookup writes the id too, as DISPID_UNKNOWN.
    DISPID id = 12345;
    LPOLESTR names[] = {const_cast<LPOLESTR>(c.name)};
    EXPECT_EQ(b->GetIDsOfNames(IID_NULL, names, 1, 0, &id), c.hr) << std::wstring(c.name).size();
    EXPECT_EQ(id, c.id);
  }
  DISPPARAMS named{};
  VARIANT arg;
  VariantInit(&arg);
  arg.vt = VT_I4;
  DISPID namedId = 0;
  named.rgvarg = &arg;
  // The one argument is passed by name, with id 0, and not by position. It is refused, and argErr
  // must change from 99 to 0, the argument's place in rgvarg.
  named.rgdispidNamedArgs = &namedId;
  named.cArgs = named.cNamedArgs = 1;
  UINT argErr = 99;
  VARIANT result;
  VariantInit(&result);
  EXPECT_EQ(b->Invoke(0, IID_NULL, 0, DISPATCH_PROPERTYGET, &named, &result, nullptr, &argErr), DISP_E_PARAMNOTFOUND);
  EXPECT_EQ(argErr, 0u);
  EXPECT_EQ(b->Invoke(0, IID_NULL, 0, DISPATCH_PROPERTYGET, nullptr, &result, nullptr, nullptr), DISP_E_BADVARTYPE);
}

}  // namespace
}  // namespace omtest
