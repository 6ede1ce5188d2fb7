// CString (wide, wchar_t) and CStringA (narrow, UTF-8): the class library's string with its
// MFC members and semantics. Both are one template over the character type; the other width
// converts on construction and assignment. Index arguments out of range are clamped where MFC
// clamps (Mid, Left, Right, Insert, Delete) and throw CInvalidArgException where MFC throws
// (GetAt, SetAt, operator[]); a null text reads as the empty text.
#pragma once

#include <array>
#include <compare>
#include <cstdarg>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

#include "mfc/base.h"
#include "mfc/format.h"
#include "ole/bstr.h"

template <typename CharT>
class CStringT {
 public:
  using XCHAR = CharT;
  using PXSTR = CharT*;
  using PCXSTR = const CharT*;
  using YCHAR = std::conditional_t<std::is_same_v<CharT, wchar_t>, char, wchar_t>;
  using PCYSTR = const YCHAR*;

  CStringT() noexcept = default;
  CStringT(const CStringT&) = default;
  CStringT(CStringT&&) noexcept = default;
  // A text, or MAKEINTRESOURCE(id) of a string resource of the resource module (as MFC allows).
  CStringT(PCXSTR psz);                // NOLINT: implicit, as in MFC
  CStringT(PCYSTR psz);                // NOLINT: converts the other width
  CStringT(PCXSTR pch, int nLength);   // nLength < 0, or a null pch with nLength > 0: CInvalidArgException
  CStringT(PCYSTR pch, int nLength);
  CStringT(const CStringT<YCHAR>& other);  // NOLINT: converts the other width
  explicit CStringT(XCHAR ch, int nRepeat = 1);
  explicit CStringT(std::basic_string_view<CharT> text) : m_str(text) {}
  ~CStringT() = default;

  CStringT& operator=(const CStringT&) = default;
  CStringT& operator=(CStringT&&) noexcept = default;
  CStringT& operator=(PCXSTR psz);
  CStringT& operator=(PCYSTR psz);
  CStringT& operator=(const CStringT<YCHAR>& other);
  CStringT& operator=(XCHAR ch);

  CStringT& operator+=(const CStringT& str);
  CStringT& operator+=(PCXSTR psz);
  CStringT& operator+=(PCYSTR psz);
  CStringT& operator+=(XCHAR ch);

  // ---- size and access ----
  int GetLength() const noexcept { return static_cast<int>(m_str.size()); }
  int GetAllocLength() const noexcept { return static_cast<int>(m_str.capacity()); }
  bool IsEmpty() const noexcept { return m_str.empty(); }
  void Empty() noexcept { m_str.clear(); }
  PCXSTR GetString() const noexcept { return m_str.c_str(); }
  operator PCXSTR() const noexcept { return m_str.c_str(); }  // NOLINT: implicit, as in MFC
  std::basic_string_view<CharT> View() const noexcept { return m_str; }
  const std::basic_string<CharT>& Str() const noexcept { return m_str; }
  XCHAR GetAt(int iChar) const;  // 0 <= iChar <= GetLength() (the terminator), else throws
  XCHAR operator[](int iChar) const { return GetAt(iChar); }
  void SetAt(int iChar, XCHAR ch);  // 0 <= iChar < GetLength(), else throws

  // ---- direct buffer access ----
  // A writable buffer of at least nMinBufferLength characters plus a terminator; the length is
  // fixed again by ReleaseBuffer (nNewLength -1: up to the first zero).
  PXSTR GetBuffer();
  PXSTR GetBuffer(int nMinBufferLength);
  PXSTR GetBufferSetLength(int nLength);
  void ReleaseBuffer(int nNewLength = -1);
  void ReleaseBufferSetLength(int nNewLength) { ReleaseBuffer(nNewLength); }
  PXSTR LockBuffer() { return GetBuffer(); }
  void UnlockBuffer() noexcept {}
  void Preallocate(int nLength);
  void FreeExtra() { m_str.shrink_to_fit(); }
  void Truncate(int nNewLength);
  void SetString(PCXSTR psz);
  void SetString(PCXSTR psz, int nLength);
  void Append(PCXSTR psz);
  void Append(PCXSTR psz, int nLength);
  void Append(const CStringT& str) { m_str += str.m_str; }
  void AppendChar(XCHAR ch) { m_str += ch; }

  // ---- comparison ----
  int Compare(PCXSTR psz) const;        // ordinal: < 0, 0, > 0
  int CompareNoCase(PCXSTR psz) const;  // ordinal after folding to lower case
  int Collate(PCXSTR psz) const { return Compare(psz); }
  int CollateNoCase(PCXSTR psz) const { return CompareNoCase(psz); }

  // ---- extraction ----
  CStringT Mid(int iFirst) const;
  CStringT Mid(int iFirst, int nCount) const;
  CStringT Left(int nCount) const;
  CStringT Right(int nCount) const;
  CStringT SpanIncluding(PCXSTR pszCharSet) const;
  CStringT SpanExcluding(PCXSTR pszCharSet) const;
  // The next token after iStart, skipping leading delimiters; at the end returns "" and sets
  // iStart to -1. Empty delimiters give the rest of the text (and move iStart to the end).
  CStringT Tokenize(PCXSTR pszTokens, int& iStart) const;

  // ---- search ----
  int Find(XCHAR ch, int iStart = 0) const noexcept;   // -1 when absent or iStart outside [0, len)
  int Find(PCXSTR pszSub, int iStart = 0) const noexcept;  // -1 when absent or iStart outside [0, len]
  int ReverseFind(XCHAR ch) const noexcept;
  int FindOneOf(PCXSTR pszCharSet) const noexcept;

  // ---- modification ----
  CStringT& MakeUpper();
  CStringT& MakeLower();
  CStringT& MakeReverse();
  int Replace(XCHAR chOld, XCHAR chNew);       // the number replaced
  int Replace(PCXSTR pszOld, PCXSTR pszNew);   // non-overlapping, left to right; empty pszOld: 0
  int Remove(XCHAR chRemove);
  int Insert(int iIndex, XCHAR ch);            // returns the new length
  int Insert(int iIndex, PCXSTR psz);
  int Delete(int iIndex, int nCount = 1);      // returns the new length
  CStringT& Trim();
  CStringT& Trim(XCHAR chTarget);
  CStringT& Trim(PCXSTR pszTargets);
  CStringT& TrimLeft();
  CStringT& TrimLeft(XCHAR chTarget);
  CStringT& TrimLeft(PCXSTR pszTargets);
  CStringT& TrimRight();
  CStringT& TrimRight(XCHAR chTarget);
  CStringT& TrimRight(PCXSTR pszTargets);

  // ---- formatting ----
  template <typename... Args>
  void Format(PCXSTR pszFormat, const Args&... args) {
    const std::array<mfc::detail::FormatArg, sizeof...(Args)> packed{mfc::detail::MakeFormatArg(args)...};
    FormatPacked(pszFormat, packed, false);
  }
  // The format is string resource nFormatID of the resource module.
  template <typename... Args>
  void Format(UINT nFormatID, const Args&... args) {
    CStringT format;
    format.LoadString(nFormatID);
    Format(format.GetString(), args...);
  }
  template <typename... Args>
  void AppendFormat(PCXSTR pszFormat, const Args&... args) {
    const std::array<mfc::detail::FormatArg, sizeof...(Args)> packed{mfc::detail::MakeFormatArg(args)...};
    FormatPacked(pszFormat, packed, true);
  }
  void FormatV(PCXSTR pszFormat, va_list args);
  void AppendFormatV(PCXSTR pszFormat, va_list args);

  // ---- resources and COM ----
  // String nID of the resource module (AfxGetResourceHandle), or of `hInstance`. FALSE, with the
  // text unchanged, when there is no such string.
  BOOL LoadString(UINT nID);
  BOOL LoadString(HINSTANCE hInstance, UINT nID);
  BSTR AllocSysString() const;      // a new BSTR with the whole text; the caller frees it
  BSTR SetSysString(BSTR* pbstr) const;  // reallocates *pbstr with the text

  // ---- comparison operators (null texts compare as empty) ----
  friend bool operator==(const CStringT& a, const CStringT& b) noexcept { return a.m_str == b.m_str; }
  friend bool operator==(const CStringT& a, PCXSTR b) noexcept { return a.View() == ViewOf(b); }
  friend bool operator==(const CStringT& a, XCHAR b) noexcept { return a.m_str.size() == 1 && a.m_str[0] == b; }
  friend std::strong_ordering operator<=>(const CStringT& a, const CStringT& b) noexcept {
    return a.View().compare(b.View()) <=> 0;
  }
  friend std::strong_ordering operator<=>(const CStringT& a, PCXSTR b) noexcept {
    return a.View().compare(ViewOf(b)) <=> 0;
  }

  friend CStringT operator+(const CStringT& a, const CStringT& b) { return Concat(a.View(), b.View()); }
  friend CStringT operator+(const CStringT& a, PCXSTR b) { return Concat(a.View(), ViewOf(b)); }
  friend CStringT operator+(PCXSTR a, const CStringT& b) { return Concat(ViewOf(a), b.View()); }
  friend CStringT operator+(const CStringT& a, XCHAR b) { return Concat(a.View(), std::basic_string_view<CharT>(&b, 1)); }
  friend CStringT operator+(XCHAR a, const CStringT& b) { return Concat(std::basic_string_view<CharT>(&a, 1), b.View()); }

  static std::basic_string_view<CharT> ViewOf(PCXSTR psz) noexcept {
    return psz ? std::basic_string_view<CharT>(psz) : std::basic_string_view<CharT>();
  }

 private:
  static CStringT Concat(std::basic_string_view<CharT> a, std::basic_string_view<CharT> b);
  void FormatPacked(PCXSTR pszFormat, std::span<const mfc::detail::FormatArg> args, bool append);
  bool IsResourceId(PCXSTR psz) const noexcept;

  std::basic_string<CharT> m_str;
};

extern template class CStringT<wchar_t>;
extern template class CStringT<char>;

using CStringW = CStringT<wchar_t>;
using CStringA = CStringT<char>;
using CString = CStringW;

// Writes the text as UTF-8 (for test output and logs).
std::ostream& operator<<(std::ostream& os, const CStringW& str);
std::ostream& operator<<(std::ostream& os, const CStringA& str);

template <typename CharT>
struct std::hash<CStringT<CharT>> {
  size_t operator()(const CStringT<CharT>& s) const noexcept { return std::hash<std::basic_string_view<CharT>>()(s.View()); }
};

// The conversion helpers of the class library, as owning temporaries (use within one expression
// or keep the object): CW2A/CT2A to UTF-8, CA2W/CA2T from UTF-8, CW2W/CT2W as they stand.
class CW2A {
 public:
  explicit CW2A(LPCWSTR psz) : m_str(psz) {}
  CW2A(LPCWSTR psz, UINT /*codePage*/) : m_str(psz) {}
  operator LPSTR() const noexcept { return const_cast<LPSTR>(m_str.GetString()); }  // NOLINT

 private:
  CStringA m_str;
};
class CA2W {
 public:
  explicit CA2W(LPCSTR psz) : m_str(psz) {}
  CA2W(LPCSTR psz, UINT /*codePage*/) : m_str(psz) {}
  operator LPWSTR() const noexcept { return const_cast<LPWSTR>(m_str.GetString()); }  // NOLINT

 private:
  CStringW m_str;
};
using CT2A = CW2A;
using CT2CA = CW2A;
using CA2T = CA2W;
using CA2CT = CA2W;
