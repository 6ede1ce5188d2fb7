// The class library's named collections, each one of the templates with MFC's element and
// argument types: arrays, lists and maps of pointers, texts and integers.
#pragma once

#include "mfc/array.h"
#include "mfc/list.h"
#include "mfc/map.h"
#include "mfc/string.h"

// Fixes the element and argument types of the generic containers under MFC's names; the arrays add
// nothing, while the lists and maps also pull in their templates' constructors, which C++ does not
// inherit by itself.
class CPtrArray : public CArray<void*, void*> {};
// Holds bare pointers: removing elements or destroying the array does not delete the objects.
class CObArray : public CArray<CObject*, CObject*> {};
class CStringArray : public CArray<CString, const CString&> {};
class CDWordArray : public CArray<DWORD, DWORD> {};
class CUIntArray : public CArray<UINT, UINT> {};
class CWordArray : public CArray<WORD, WORD> {};
class CByteArray : public CArray<BYTE, BYTE> {};

class CPtrList : public CList<void*, void*> {
 public:
  using CList::CList;
};
class CObList : public CList<CObject*, CObject*> {
 public:
  using CList::CList;
};
class CStringList : public CList<CString, const CString&> {
 public:
  using CList::CList;
};

// Keys are of type CString but the key argument type is LPCWSTR, so callers can pass a literal
// without building a CString first.
class CMapStringToString : public CMap<CString, LPCWSTR, CString, LPCWSTR> {
 public:
  using CMap::CMap;
};
class CMapStringToPtr : public CMap<CString, LPCWSTR, void*, void*> {
 public:
  using CMap::CMap;
};
class CMapStringToOb : public CMap<CString, LPCWSTR, CObject*, CObject*> {
 public:
  using CMap::CMap;
};
class CMapPtrToPtr : public CMap<void*, void*, void*, void*> {
 public:
  using CMap::CMap;
};
class CMapPtrToWord : public CMap<void*, void*, WORD, WORD> {
 public:
  using CMap::CMap;
};
class CMapWordToPtr : public CMap<WORD, WORD, void*, void*> {
 public:
  using CMap::CMap;
};
class CMapWordToOb : public CMap<WORD, WORD, CObject*, CObject*> {
 public:
  using CMap::CMap;
};
