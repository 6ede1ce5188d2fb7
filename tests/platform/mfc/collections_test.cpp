// The collections: arrays grow, insert and remove with checked indices; lists keep their order
// through POSITION iteration and edits; maps find, replace and remove keys and visit each one
// once; typed pointer collections hand back their own pointer type.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "afxcoll.h"
#include "afxtempl.h"

namespace {

// Copies an array into a vector by index, so that one comparison covers length, order and values.
template <class A>
std::vector<typename A::BASE_TYPE> Items(const A& a) {
  std::vector<typename A::BASE_TYPE> v;
  for (INT_PTR i = 0; i < a.GetSize(); ++i) v.push_back(a.GetAt(i));
  return v;
}

TEST(CArrayTest, GrowInsertRemove) {
  CArray<int, int> a;
  EXPECT_TRUE(a.IsEmpty());
  // The upper bound is the size less one, hence -1 when empty.
  EXPECT_EQ(a.GetUpperBound(), -1);
  EXPECT_EQ(a.Add(1), 0);
  EXPECT_EQ(a.Add(2), 1);
  a.SetAtGrow(4, 5);  // grows, the gap holds value-initialised elements
  EXPECT_EQ(Items(a), (std::vector<int>{1, 2, 0, 0, 5}));
  // The third argument is a repeat count: two nines go in before the old element 1, and the rest
  // moves up by two.
  a.InsertAt(1, 9, 2);
  EXPECT_EQ(Items(a), (std::vector<int>{1, 9, 9, 2, 0, 0, 5}));
  // Takes out both nines, giving {1, 2, 0, 0, 5}. The next call counts in this shortened array and
  // drops the first of the two zeros.
  a.RemoveAt(1, 2);
  a.RemoveAt(2);
  EXPECT_EQ(Items(a), (std::vector<int>{1, 2, 0, 5}));
  // The size is 4, so indices 4 and 5 are filled with zeros and the size becomes 7.
  a.InsertAt(6, 7);  // past the end: grows first
  EXPECT_EQ(Items(a), (std::vector<int>{1, 2, 0, 5, 0, 0, 7}));
  a[0] = 10;
  a.ElementAt(1) += 10;
  a.SetAt(2, 30);
  EXPECT_EQ(a.GetAt(0) + a[1] + a.GetAt(2), 10 + 12 + 30);
  // Shrinking cuts from the end and keeps the elements in front, here 10 and 12.
  a.SetSize(2);
  EXPECT_EQ(Items(a), (std::vector<int>{10, 12}));
  a.SetAtGrow(2, a[0]);  // an element of the array itself, while it grows
  EXPECT_EQ(a[2], 10);
  a.Add(a[0]);
  EXPECT_EQ(a.GetCount(), 4);
  a.RemoveAll();
  EXPECT_EQ(a.GetSize(), 0);
  // RemoveAll gives up the storage as well as the elements, so there is no data pointer left.
  EXPECT_EQ(a.GetData(), nullptr);
}

TEST(CArrayTest, OutOfRangeIndicesThrow) {
  CArray<int, int> a;
  a.Add(1);
  a.Add(2);
  // Runs f and tells whether it threw CInvalidArgException. The exception arrives by pointer, so
  // Delete disposes of it. Another type is not caught here and would fail the test.
  const auto throws = [](auto&& f) {
    try {
      f();
    } catch (CInvalidArgException* e) {
      e->Delete();
      return true;
    }
    return false;
  };
  // With two elements the valid indices are 0 and 1, so 2 is the first one refused.
  EXPECT_TRUE(throws([&] { a.GetAt(2); }));
  EXPECT_TRUE(throws([&] { a.GetAt(-1); }));
  EXPECT_TRUE(throws([&] { a[5] = 1; }));
  EXPECT_TRUE(throws([&] { a.SetAt(2, 1); }));
  EXPECT_TRUE(throws([&] { a.ElementAt(-3); }));
  EXPECT_TRUE(throws([&] { a.RemoveAt(2); }));
  // The start is valid but the range is not: 1 + 2 = 3 passes the size of 2.
  EXPECT_TRUE(throws([&] { a.RemoveAt(1, 2); }));
  EXPECT_TRUE(throws([&] { a.RemoveAt(0, -1); }));
  EXPECT_TRUE(throws([&] { a.SetAtGrow(-1, 0); }));
  EXPECT_TRUE(throws([&] { a.InsertAt(-1, 0); }));
  EXPECT_TRUE(throws([&] { a.SetSize(-1); }));
  // The cast selects the overload that inserts a whole array.
  EXPECT_TRUE(throws([&] { a.InsertAt(0, static_cast<const CArray<int, int>*>(nullptr)); }));
  EXPECT_EQ(Items(a), (std::vector<int>{1, 2}));  // nothing changed on the way
}

TEST(CArrayTest, AppendCopyAndInsertArray) {
  CStringArray a, b;
  a.Add(L"x");
  a.Add(CString(L"y"));
  b.Add(L"1");
  // Append returns the index of the first element added, which is the old size.
  EXPECT_EQ(a.Append(b), 2);
  // Source and target are the same object, so the number of elements to copy has to be the size
  // before growing, 3, and not the size during the copy.
  EXPECT_EQ(a.Append(a), 3);  // appending itself doubles it
  EXPECT_EQ(a.GetSize(), 6);
  // Copy replaces: the single element of b goes and its size becomes 6.
  b.Copy(a);
  EXPECT_EQ(Items(b), Items(a));
  CStringArray c;
  c.Add(L"a");
  c.Add(L"d");
  CStringArray mid;
  mid.Add(L"b");
  mid.Add(L"c");
  // All of mid goes in before index 1, between "a" and "d", in its own order.
  c.InsertAt(1, &mid);
  EXPECT_EQ(Items(c), (std::vector<CString>{L"a", L"b", L"c", L"d"}));
}

TEST(CArrayTest, NamedArraysAndTypedPointers) {
  CDWordArray d;
  d.Add(0xFFFFFFFFu);
  // The highest 32-bit value shows that elements are neither narrowed nor read as signed.
  EXPECT_EQ(d[0], 0xFFFFFFFFu);
  CUIntArray u;
  u.SetSize(3);
  EXPECT_EQ(u[2], 0u);
  int x = 1, y = 2;
  CPtrArray p;
  p.Add(&x);
  EXPECT_EQ(p[0], &x);
  CTypedPtrArray<CPtrArray, int*> typed;
  typed.Add(&x);
  typed.Add(&y);
  // operator[] has to give access to the stored slot itself; a temporary copy would leave &y in
  // place.
  typed[1] = &x;
  // No cast is needed here, so this line also checks the typed return at compile time.
  int* first = typed.GetAt(0);
  EXPECT_EQ(first, &x);
  EXPECT_EQ(typed[1], &x);
  // The typed wrapper keeps the range check of the array beneath it. The expected type is a
  // pointer because these exceptions are thrown by pointer.
  EXPECT_THROW(typed.GetAt(2), CInvalidArgException*);
}

// GetNext returns the element at pos and then moves pos on. It becomes null after the tail, which
// ends the loop.
template <class L>
std::vector<typename L::BASE_TYPE> Forward(L& list) {
  std::vector<typename L::BASE_TYPE> v;
  for (POSITION pos = list.GetHeadPosition(); pos;) v.push_back(list.GetNext(pos));
  return v;
}
// The same walk from the tail. Comparing both directions after an edit shows a link that was
// mended on one side only.
template <class L>
std::vector<typename L::BASE_TYPE> Backward(L& list) {
  std::vector<typename L::BASE_TYPE> v;
  for (POSITION pos = list.GetTailPosition(); pos;) v.push_back(list.GetPrev(pos));
  return v;
}

TEST(CListTest, OrderThroughEdits) {
  CList<int, int> list(2);  // small blocks, so several are used
  EXPECT_EQ(list.GetHeadPosition(), nullptr);
  list.AddTail(2);
  list.AddTail(3);
  list.AddHead(1);
  // The position stays valid through the insertions around it, which is why both calls below can
  // use it.
  const POSITION three = list.Find(3);
  ASSERT_NE(three, nullptr);
  list.InsertBefore(three, 25);
  list.InsertAfter(three, 4);
  // A null position means the end of the list on that side: InsertBefore adds at the head,
  // InsertAfter at the tail.
  list.InsertBefore(nullptr, 0);
  list.InsertAfter(nullptr, 5);
  EXPECT_EQ(Forward(list), (std::vector<int>{0, 1, 2, 25, 3, 4, 5}));
  EXPECT_EQ(Backward(list), (std::vector<int>{5, 4, 3, 25, 2, 1, 0}));
  list.RemoveAt(list.Find(25));
  // Index 0 holds the 0 added at the head. It becomes -1, which RemoveHead then returns, and {1,
  // 2, 3, 4} is left once the tail 5 is gone too.
  list.SetAt(list.FindIndex(0), -1);
  EXPECT_EQ(list.RemoveHead(), -1);
  EXPECT_EQ(list.RemoveTail(), 5);
  EXPECT_EQ(list.GetHead(), 1);
  EXPECT_EQ(list.GetTail(), 4);
  EXPECT_EQ(list.GetCount(), 4);
  EXPECT_EQ(list.FindIndex(4), nullptr);
  EXPECT_EQ(list.FindIndex(-1), nullptr);
  EXPECT_EQ(list.GetAt(list.FindIndex(2)), 3);
  EXPECT_EQ(list.Find(2, list.Find(2)), nullptr);  // the search starts after startAfter

  // Removing while iterating, the usual MFC way: keep the position before GetNext.
  for (POSITION pos = list.GetHeadPosition(); pos;) {
    const POSITION current = pos;
    // By now GetNext has moved pos to the following node, so removing current does not cut the
    // loop off. 2 and 4 go, 1 and 3 stay.
    if (list.GetNext(pos) % 2 == 0) list.RemoveAt(current);
  }
  EXPECT_EQ(Forward(list), (std::vector<int>{1, 3}));
  // A list added to itself must take only the elements it had at the start, or the copy would keep
  // following its own new tail.
  list.AddTail(&list);
  EXPECT_EQ(Forward(list), (std::vector<int>{1, 3, 1, 3}));
  list.AddHead(&list);
  EXPECT_EQ(list.GetCount(), 8);
  list.RemoveAll();
  EXPECT_TRUE(list.IsEmpty());
  list.AddTail(7);  // usable again after RemoveAll
  EXPECT_EQ(Forward(list), (std::vector<int>{7}));
}

TEST(CListTest, BadPositionsAndEmptyListsThrow) {
  CStringList list;
  EXPECT_THROW(list.GetHead(), CInvalidArgException*);
  EXPECT_THROW(list.RemoveTail(), CInvalidArgException*);
  // This position is kept to be used again after its node has been removed.
  const POSITION pos = list.AddTail(L"a");
  CStringList other;
  other.AddTail(L"b");
  POSITION otherPos = other.GetHeadPosition();
  EXPECT_THROW(list.GetNext(otherPos), CInvalidArgException*);  // a position of another list
  POSITION none = nullptr;
  EXPECT_THROW(list.GetNext(none), CInvalidArgException*);
  EXPECT_THROW(list.RemoveAt(nullptr), CInvalidArgException*);
  // Keeps the list from being empty once "a" is removed, so GetAt has to refuse the position
  // itself.
  list.AddTail(L"b");
  list.RemoveAt(pos);
  EXPECT_THROW(list.GetAt(pos), CInvalidArgException*);  // a removed node
  // The cast picks the overload that takes a list over the one that takes a single string.
  EXPECT_THROW(list.AddTail(static_cast<const CList<CString, const CString&>*>(nullptr)), CInvalidArgException*);
  EXPECT_EQ(list.GetCount(), 1);
  EXPECT_NE(list.Find(L"b"), nullptr);
}

TEST(CListTest, TypedPointerList) {
  int a = 1, b = 2;
  CTypedPtrList<CPtrList, int*> list;
  list.AddTail(&a);
  list.AddTail(&b);
  int sum = 0;
  // GetNext returns int*, so the element can be dereferenced directly: 1 + 2 = 3.
  for (POSITION pos = list.GetHeadPosition(); pos;) sum += *list.GetNext(pos);
  EXPECT_EQ(sum, 3);
  EXPECT_EQ(list.RemoveHead(), &a);
  EXPECT_EQ(list.GetHead(), &b);
}

// Gathers the entries in a std::map, whose sorted order makes the comparison independent of the
// hash order. emplace reports false for a key already present, which reveals a repeated visit. An
// empty map gives a null start position and so an empty result.
template <class M, class K, class V>
std::map<K, V> Contents(const M& map) {
  std::map<K, V> out;
  POSITION pos = map.GetStartPosition();
  while (pos) {
    K key;
    V value;
    map.GetNextAssoc(pos, key, value);
    EXPECT_TRUE(out.emplace(key, value).second) << "a key came twice";
  }
  return out;
}

TEST(CMapTest, LookupSetRemoveAndVisitEachKeyOnce) {
  CMap<int, int, CString, const CString&> map;
  EXPECT_EQ(map.GetStartPosition(), nullptr);
  EXPECT_EQ(map.GetHashTableSize(), 17u);
  std::map<int, CString> expected;
  // Gives 67 keys from -50 to 148. Spread over 17 buckets, at least four must share one, and
  // negative keys are hashed too.
  for (int i = -50; i < 150; i += 3) {
    CString v;
    v.Format(L"v%d", i);
    map.SetAt(i, v);
    expected[i] = v;
  }
  map[7] = L"seven";  // a new key through operator[]
  expected[7] = L"seven";
  // operator[] returns a reference to the stored value, so "v-50" becomes "v-50!" inside the map.
  map[-50] += L"!";
  expected[-50] += L"!";
  EXPECT_EQ(map.GetCount(), static_cast<INT_PTR>(expected.size()));
  EXPECT_EQ((Contents<decltype(map), int, CString>(map)), expected);
  CString value;
  EXPECT_TRUE(map.Lookup(4, value));
  EXPECT_EQ(value, L"v4");
  // The keys go in steps of three, 4 and then 7, so 5 is missing.
  EXPECT_FALSE(map.Lookup(5, value));
  EXPECT_EQ(value, L"v4");  // untouched on a miss
  EXPECT_TRUE(map.RemoveKey(4));
  EXPECT_FALSE(map.RemoveKey(4));
  expected.erase(4);
  EXPECT_EQ((Contents<decltype(map), int, CString>(map)), expected);
  CMap<int, int, int, int> fresh;
  EXPECT_EQ(fresh[3], 0);  // a new value is value-initialised
  map.RemoveAll();
  EXPECT_TRUE(map.IsEmpty());
  EXPECT_FALSE(map.Lookup(7, value));
}

TEST(CMapTest, InitHashTableKeepsEntries) {
  CMap<int, int, int, int> map;
  // Ten keys in three buckets force several into one chain before the table is resized.
  map.InitHashTable(3);
  for (int i = 0; i < 10; ++i) map[i] = i * i;
  // The bucket of a key depends on the table size, so the entries have to be distributed anew or
  // Lookup would search in the wrong place.
  map.InitHashTable(101);
  EXPECT_EQ(map.GetHashTableSize(), 101u);
  int v = 0;
  EXPECT_TRUE(map.Lookup(9, v));
  EXPECT_EQ(v, 81);
  EXPECT_EQ(map.GetCount(), 10);
  EXPECT_THROW(map.InitHashTable(0), CInvalidArgException*);
}

TEST(CMapTest, IterationOrderIsStable) {
  CMapStringToString map;
  const wchar_t* keys[] = {L"alpha", L"beta", L"gamma", L"delta", L"epsilon", L"zeta"};
  // Key and value are the same text, so the walk below can check that each pair belongs together.
  for (const wchar_t* k : keys) map[k] = k;
  std::vector<CString> first, second;
  for (auto* out : {&first, &second}) {
    CString key, value;
    for (POSITION pos = map.GetStartPosition(); pos;) {
      map.GetNextAssoc(pos, key, value);
      EXPECT_EQ(key, value);
      out->push_back(key);
    }
  }
  // No particular order is expected, only that an unchanged map repeats it.
  EXPECT_EQ(first, second);
  EXPECT_EQ(first.size(), std::size(keys));
}

TEST(CMapTest, StringMaps) {
  CMapStringToString names(10);
  names.SetAt(L"SHEET1", L"Sheet1");
  names[L"MODEL"] = L"Model";
  names.SetAt(L"SHEET1", L"sheet1");  // replaces
  names.SetAt(nullptr, L"empty key");  // a null key is the empty text
  CString value;
  EXPECT_TRUE(names.Lookup(L"SHEET1", value));
  EXPECT_EQ(value, L"sheet1");
  EXPECT_FALSE(names.Lookup(L"sheet1", value));  // keys are case-sensitive
  EXPECT_TRUE(names.Lookup(L"", value));
  EXPECT_EQ(value, L"empty key");
  // SHEET1, MODEL and the empty key; the second SetAt for SHEET1 added no entry.
  EXPECT_EQ(names.GetCount(), 3);
  EXPECT_TRUE(names.RemoveKey(L"MODEL"));
  EXPECT_EQ((Contents<CMapStringToString, CString, CString>(names)),
            (std::map<CString, CString>{{L"", L"empty key"}, {L"SHEET1", L"sheet1"}}));

  int x = 0;
  CMapStringToPtr ptrs;
  ptrs[L"x"] = &x;
  void* p = nullptr;
  EXPECT_TRUE(ptrs.Lookup(L"x", p));
  EXPECT_EQ(p, &x);

  CMapPtrToPtr pp;
  // The address of p serves as the stored value, and the lookup then writes it into p itself. The
  // next lookup has to overwrite it with &x.
  pp.SetAt(&x, &p);
  EXPECT_TRUE(pp.Lookup(&x, p));
  CMapWordToPtr wp;
  // The largest WORD, to show that the key is not taken as negative.
  wp[WORD{65535}] = &x;
  EXPECT_TRUE(wp.Lookup(65535, p));
  EXPECT_EQ(p, &x);

  CTypedPtrMap<CMapStringToPtr, CString, int*> typed;
  typed.SetAt(L"k", &x);
  int* found = nullptr;
  EXPECT_TRUE(typed.Lookup(L"k", found));
  EXPECT_EQ(found, &x);
  POSITION pos = typed.GetStartPosition();
  CString key;
  typed.GetNextAssoc(pos, key, found);
  EXPECT_EQ(key, L"k");
  // The single entry has been read, so the position is now null.
  EXPECT_EQ(pos, nullptr);
}

TEST(CMapTest, BadPositionsThrow) {
  CMapStringToString map;
  CString k, v;
  POSITION pos = nullptr;
  EXPECT_THROW(map.GetNextAssoc(pos, k, v), CInvalidArgException*);
  pos = BEFORE_START_POSITION;
  EXPECT_THROW(map.GetNextAssoc(pos, k, v), CInvalidArgException*);  // an empty map has no start
  map[L"a"] = L"1";
  CMapStringToString other;
  other[L"b"] = L"2";
  other[L"c"] = L"3";
  POSITION foreign = other.GetStartPosition();
  // Moves foreign past the first entry, so that it names a real node of other.
  other.GetNextAssoc(foreign, k, v);
  ASSERT_NE(foreign, nullptr);  // the position of other's second entry
  // map has an entry of its own, so the refusal must come from the node not belonging to it.
  EXPECT_THROW(map.GetNextAssoc(foreign, k, v), CInvalidArgException*);
}

}  // namespace
