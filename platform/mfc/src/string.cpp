// CStringT members, instantiated for wchar_t (CString) and char (CStringA).
#include "mfc/string.h"

#include <algorithm>
#include <climits>
#include <ostream>

#include "mfc/exception.h"
#include "mfc/module.h"
#include "text.h"

namespace {

using mfc::detail::IsSpace;

// Builds a string class on std::basic_string, held in m_str, with int positions and lengths at the
// interface. Text of the other character width passes through FromOther, which picks a Convert
// overload; resource strings pass through LoadWide and Assign. Searches work on views, while edits
// change m_str in place or build a result and move it in. Bad lengths and indexes are clamped,
// reported by the return value or answered with an exception, depending on the method. After
// GetBuffer has widened the text, ReleaseBuffer sets its real length again.
template <typename CharT>
using SV = std::basic_string_view<CharT>;

// The other width converted to this one.
std::wstring Convert(std::string_view text, wchar_t*) { return mfc::detail::ToWide(text); }
std::string Convert(std::wstring_view text, char*) { return mfc::detail::ToNarrow(text); }

template <typename CharT, typename OtherT>
std::basic_string<CharT> FromOther(const OtherT* psz, size_t length) {
  if (!psz || length == 0) return {};
  // The null CharT pointer is never read; its type alone selects the Convert overload for the
  // wanted width.
  return Convert(std::basic_string_view<OtherT>(psz, length), static_cast<CharT*>(nullptr));
}

// Null counts as length 0, so FromOther turns it into an empty string.
template <typename OtherT>
size_t LengthOf(const OtherT* psz) {
  return psz ? std::char_traits<OtherT>::length(psz) : 0;
}

// A string resource as wide text; false when the module has no such string (or it is empty).
bool LoadWide(HINSTANCE instance, UINT id, std::wstring& out) {
  std::wstring buffer(256, L'\0');
  // The buffer grows fourfold, 256, 1024, 4096 and so on, up to 1048576 characters. LoadStringW
  // leaves out the terminator from its count, so 255 from a buffer of 256 means it was full and
  // leads to another try, while 254 is accepted.
  for (;;) {
    const int n = LoadStringW(instance, id, buffer.data(), static_cast<int>(buffer.size()));
    if (n <= 0) return false;
    // A result that fills the buffer may have been cut: try again with more room.
    if (n < static_cast<int>(buffer.size()) - 1 || buffer.size() >= (1u << 20)) {
      out.assign(buffer.data(), static_cast<size_t>(n));
      return true;
    }
    buffer.assign(buffer.size() * 4, L'\0');
  }
}

void Assign(std::wstring& dst, const std::wstring& wide) { dst = wide; }
void Assign(std::string& dst, const std::wstring& wide) { dst = mfc::detail::ToNarrow(wide); }

template <typename CharT>
bool InSet(CharT ch, SV<CharT> set) {
  return set.find(ch) != SV<CharT>::npos;
}

}  // namespace

// MAKEINTRESOURCE packs a 16-bit id into a pointer value. Null would pass IS_INTRESOURCE too, so
// it is ruled out first.
template <typename CharT>
bool CStringT<CharT>::IsResourceId(PCXSTR psz) const noexcept {
  return psz != nullptr && IS_INTRESOURCE(psz);
}

// Accepts either text or a packed resource id. When the resource cannot be loaded, or psz is null,
// the string stays empty.
template <typename CharT>
CStringT<CharT>::CStringT(PCXSTR psz) {
  if (IsResourceId(psz)) {
    LoadString(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(psz)));
  } else if (psz) {
    m_str = psz;
  }
}

template <typename CharT>
CStringT<CharT>::CStringT(PCYSTR psz) {
  // This test has to come before LengthOf, which would read a packed id as an address.
  if (psz && IS_INTRESOURCE(psz)) {
    LoadString(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(psz)));
  } else {
    m_str = FromOther<CharT>(psz, LengthOf(psz));
  }
}

template <typename CharT>
CStringT<CharT>::CStringT(PCXSTR pch, int nLength) {
  // Null is accepted only together with length 0; a negative length throws before the cast to
  // size_t could make it huge.
  if (nLength < 0 || (nLength > 0 && !pch)) AfxThrowInvalidArgException();
  if (nLength > 0) m_str.assign(pch, static_cast<size_t>(nLength));
}

template <typename CharT>
CStringT<CharT>::CStringT(PCYSTR pch, int nLength) {
  if (nLength < 0 || (nLength > 0 && !pch)) AfxThrowInvalidArgException();
  m_str = FromOther<CharT>(pch, static_cast<size_t>(nLength));
}

template <typename CharT>
CStringT<CharT>::CStringT(const CStringT<YCHAR>& other)
    : m_str(FromOther<CharT>(other.GetString(), static_cast<size_t>(other.GetLength()))) {}

// A count of zero or less gives an empty string and does not throw.
template <typename CharT>
CStringT<CharT>::CStringT(XCHAR ch, int nRepeat) {
  if (nRepeat > 0) m_str.assign(static_cast<size_t>(nRepeat), ch);
}

template <typename CharT>
CStringT<CharT>& CStringT<CharT>::operator=(PCXSTR psz) {
  SetString(psz);
  return *this;
}

// Looks for no resource id, unlike the constructor: psz must be null, which empties the string, or
// zero-terminated text.
template <typename CharT>
CStringT<CharT>& CStringT<CharT>::operator=(PCYSTR psz) {
  m_str = FromOther<CharT>(psz, LengthOf(psz));
  return *this;
}

template <typename CharT>
CStringT<CharT>& CStringT<CharT>::operator=(const CStringT<YCHAR>& other) {
  m_str = FromOther<CharT>(other.GetString(), static_cast<size_t>(other.GetLength()));
  return *this;
}

template <typename CharT>
CStringT<CharT>& CStringT<CharT>::operator=(XCHAR ch) {
  m_str.assign(1, ch);
  return *this;
}

template <typename CharT>
CStringT<CharT>& CStringT<CharT>::operator+=(const CStringT& str) {
  m_str += str.m_str;
  return *this;
}

template <typename CharT>
CStringT<CharT>& CStringT<CharT>::operator+=(PCXSTR psz) {
  Append(psz);
  return *this;
}

template <typename CharT>
CStringT<CharT>& CStringT<CharT>::operator+=(PCYSTR psz) {
  m_str += FromOther<CharT>(psz, LengthOf(psz));
  return *this;
}

template <typename CharT>
CStringT<CharT>& CStringT<CharT>::operator+=(XCHAR ch) {
  m_str += ch;
  return *this;
}

// The index may equal the length, which reads the terminating zero: for "abc", GetAt(3) returns 0
// and GetAt(4) throws.
template <typename CharT>
CharT CStringT<CharT>::GetAt(int iChar) const {
  if (iChar < 0 || iChar > GetLength()) AfxThrowInvalidArgException();
  return m_str.c_str()[iChar];
}

template <typename CharT>
void CStringT<CharT>::SetAt(int iChar, XCHAR ch) {
  // Stricter than GetAt, since the terminator must not be overwritten.
  if (iChar < 0 || iChar >= GetLength()) AfxThrowInvalidArgException();
  m_str[static_cast<size_t>(iChar)] = ch;
}

template <typename CharT>
CharT* CStringT<CharT>::GetBuffer() {
  return m_str.data();
}

// Makes room for at least the given number of characters but never shortens the text. The added
// zeros count towards the length until ReleaseBuffer: "abc" after GetBuffer(10) has length 10. The
// pointer is good only until the string is next changed in a way that reallocates it.
template <typename CharT>
CharT* CStringT<CharT>::GetBuffer(int nMinBufferLength) {
  if (nMinBufferLength < 0) AfxThrowInvalidArgException();
  if (static_cast<size_t>(nMinBufferLength) > m_str.size()) m_str.resize(static_cast<size_t>(nMinBufferLength), CharT(0));
  return m_str.data();
}

// Sets the length exactly, cutting longer text and filling shorter text with zeros.
template <typename CharT>
CharT* CStringT<CharT>::GetBufferSetLength(int nLength) {
  if (nLength < 0) AfxThrowInvalidArgException();
  m_str.resize(static_cast<size_t>(nLength), CharT(0));
  return m_str.data();
}

// Ends direct writing into the buffer. A negative length means the text runs up to the first zero:
// after GetBuffer(10) and writing "hi" with its terminator, the length becomes 2.
template <typename CharT>
void CStringT<CharT>::ReleaseBuffer(int nNewLength) {
  // The buffer holds m_str.size() characters; a caller never makes it longer than that.
  const size_t room = m_str.size();
  size_t length;
  if (nNewLength < 0) {
    const CharT* zero = std::char_traits<CharT>::find(m_str.data(), room, CharT(0));
    // Without a zero the whole buffer is text.
    length = zero ? static_cast<size_t>(zero - m_str.data()) : room;
  } else {
    // Capped, so that a length larger than the buffer cannot extend the text.
    length = std::min(static_cast<size_t>(nNewLength), room);
  }
  m_str.resize(length);
}

// Reserves capacity only; the text and its length stay the same.
template <typename CharT>
void CStringT<CharT>::Preallocate(int nLength) {
  if (nLength > 0) m_str.reserve(static_cast<size_t>(nLength));
}

// Can only shorten: a length beyond the current one throws and does not pad.
template <typename CharT>
void CStringT<CharT>::Truncate(int nNewLength) {
  if (nNewLength < 0 || nNewLength > GetLength()) AfxThrowInvalidArgException();
  m_str.resize(static_cast<size_t>(nNewLength));
}

template <typename CharT>
void CStringT<CharT>::SetString(PCXSTR psz) {
  if (psz) {
    m_str = psz;  // assignment from a pointer into the string itself is safe in std::basic_string
  } else {
    m_str.clear();
  }
}

template <typename CharT>
void CStringT<CharT>::SetString(PCXSTR psz, int nLength) {
  if (nLength < 0 || (nLength > 0 && !psz)) AfxThrowInvalidArgException();
  if (nLength == 0) {
    m_str.clear();
  } else {
    m_str.assign(psz, static_cast<size_t>(nLength));
  }
}

template <typename CharT>
void CStringT<CharT>::Append(PCXSTR psz) {
  if (psz) m_str.append(psz);
}

// The pointer and length rules are those of SetString, but length 0 leaves the text as it was.
template <typename CharT>
void CStringT<CharT>::Append(PCXSTR psz, int nLength) {
  if (nLength < 0 || (nLength > 0 && !psz)) AfxThrowInvalidArgException();
  if (nLength > 0) m_str.append(psz, static_cast<size_t>(nLength));
}

template <typename CharT>
int CStringT<CharT>::Compare(PCXSTR psz) const {
  const int c = View().compare(ViewOf(psz));
  // The library promises only the sign of compare(), so the result is brought down to -1, 0 or 1.
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

template <typename CharT>
int CStringT<CharT>::CompareNoCase(PCXSTR psz) const {
  const auto a = View();
  const auto b = ViewOf(psz);
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // Compared as unsigned code units, so that UTF-8 bytes and wide characters order by value.
    using U = std::make_unsigned_t<CharT>;
    const U ca = static_cast<U>(mfc::detail::ToLower(a[i]));
    const U cb = static_cast<U>(mfc::detail::ToLower(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  // With equal characters up to the shorter length, the shorter string sorts first: "AB" against
  // "abc" gives -1.
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

template <typename CharT>
CStringT<CharT> CStringT<CharT>::Mid(int iFirst) const {
  // The whole length is more than can be left after iFirst, and the other overload cuts it down.
  return Mid(iFirst, GetLength());
}

// Clamps instead of throwing: on "hello", Mid(3, 10) gives "lo". A negative iFirst becomes 0
// without reducing nCount, so Mid(-2, 3) gives "hel".
template <typename CharT>
CStringT<CharT> CStringT<CharT>::Mid(int iFirst, int nCount) const {
  const int length = GetLength();
  if (iFirst < 0) iFirst = 0;
  if (nCount < 0) nCount = 0;
  if (iFirst >= length) return CStringT();
  // Subtracting from length keeps the check free of the overflow that iFirst + nCount could cause.
  if (nCount > length - iFirst) nCount = length - iFirst;
  return CStringT(View().substr(static_cast<size_t>(iFirst), static_cast<size_t>(nCount)));
}

template <typename CharT>
CStringT<CharT> CStringT<CharT>::Left(int nCount) const {
  if (nCount <= 0) return CStringT();
  if (nCount >= GetLength()) return *this;
  return CStringT(View().substr(0, static_cast<size_t>(nCount)));
}

// Turns the count into a start position: for "hello" and 2 it starts at 3 and gives "lo". Counts
// out of range give the empty or the whole string.
template <typename CharT>
CStringT<CharT> CStringT<CharT>::Right(int nCount) const {
  if (nCount <= 0) return CStringT();
  const int length = GetLength();
  if (nCount >= length) return *this;
  return CStringT(View().substr(static_cast<size_t>(length - nCount)));
}

template <typename CharT>
CStringT<CharT> CStringT<CharT>::SpanIncluding(PCXSTR pszCharSet) const {
  const size_t n = View().find_first_not_of(ViewOf(pszCharSet));
  // No character outside the set means that the whole string qualifies.
  return CStringT(n == SV<CharT>::npos ? View() : View().substr(0, n));
}

template <typename CharT>
CStringT<CharT> CStringT<CharT>::SpanExcluding(PCXSTR pszCharSet) const {
  const size_t n = View().find_first_of(ViewOf(pszCharSet));
  return CStringT(n == SV<CharT>::npos ? View() : View().substr(0, n));
}

// Call repeatedly with the same iStart, starting at 0, until it becomes -1. Runs of delimiters are
// skipped, so no empty tokens appear: "a,,b" split at "," returns "a" and sets iStart to 2, then
// returns "b" and sets it to 5, and the third call ends with -1.
template <typename CharT>
CStringT<CharT> CStringT<CharT>::Tokenize(PCXSTR pszTokens, int& iStart) const {
  const int length = GetLength();
  // An iStart past the end is the normal state after the last token, so it ends the walk quietly.
  if (iStart < 0 || iStart >= length) {
    iStart = -1;
    return CStringT();
  }
  const auto tokens = ViewOf(pszTokens);
  // Without delimiters the rest of the string is one token, and iStart at length makes the next
  // call finish.
  if (tokens.empty()) {
    CStringT rest(View().substr(static_cast<size_t>(iStart)));
    iStart = length;
    return rest;
  }
  const size_t from = View().find_first_not_of(tokens, static_cast<size_t>(iStart));
  // Only delimiters were left, so this call already reports the end.
  if (from == SV<CharT>::npos) {
    iStart = -1;
    return CStringT();
  }
  size_t until = View().find_first_of(tokens, from);
  if (until == SV<CharT>::npos) until = static_cast<size_t>(length);
  // The next search starts after the delimiter that ended this token.
  iStart = static_cast<int>(until) + 1;
  return CStringT(View().substr(from, until - from));
}

template <typename CharT>
int CStringT<CharT>::Find(XCHAR ch, int iStart) const noexcept {
  if (iStart < 0 || iStart >= GetLength()) return -1;
  const size_t at = View().find(ch, static_cast<size_t>(iStart));
  return at == SV<CharT>::npos ? -1 : static_cast<int>(at);
}

template <typename CharT>
int CStringT<CharT>::Find(PCXSTR pszSub, int iStart) const noexcept {
  // Unlike the search for one character, iStart may equal the length, where an empty pszSub is
  // still found.
  if (!pszSub || iStart < 0 || iStart > GetLength()) return -1;
  const size_t at = View().find(SV<CharT>(pszSub), static_cast<size_t>(iStart));
  return at == SV<CharT>::npos ? -1 : static_cast<int>(at);
}

template <typename CharT>
int CStringT<CharT>::ReverseFind(XCHAR ch) const noexcept {
  const size_t at = View().rfind(ch);
  return at == SV<CharT>::npos ? -1 : static_cast<int>(at);
}

template <typename CharT>
int CStringT<CharT>::FindOneOf(PCXSTR pszCharSet) const noexcept {
  const auto set = ViewOf(pszCharSet);
  if (set.empty()) return -1;
  const size_t at = View().find_first_of(set);
  return at == SV<CharT>::npos ? -1 : static_cast<int>(at);
}

template <typename CharT>
CStringT<CharT>& CStringT<CharT>::MakeUpper() {
  for (CharT& ch : m_str) ch = mfc::detail::ToUpper(ch);
  return *this;
}

template <typename CharT>
CStringT<CharT>& CStringT<CharT>::MakeLower() {
  for (CharT& ch : m_str) ch = mfc::detail::ToLower(ch);
  return *this;
}

template <typename CharT>
CStringT<CharT>& CStringT<CharT>::MakeReverse() {
  std::reverse(m_str.begin(), m_str.end());
  return *this;
}

// Returns how many characters were changed; equal characters count as no change.
template <typename CharT>
int CStringT<CharT>::Replace(XCHAR chOld, XCHAR chNew) {
  if (chOld == chNew) return 0;
  int count = 0;
  for (CharT& ch : m_str) {
    if (ch == chOld) {
      ch = chNew;
      ++count;
    }
  }
  return count;
}

// Matches are taken from left to right without overlap, and inserted text is not searched again:
// "aaa" with "aa" replaced by "b" becomes "ba" and returns 1.
template <typename CharT>
int CStringT<CharT>::Replace(PCXSTR pszOld, PCXSTR pszNew) {
  const auto from = ViewOf(pszOld);
  // An empty search text would match at every position without advancing pos, and the loop would
  // not end.
  if (from.empty()) return 0;
  const auto to = ViewOf(pszNew);
  std::basic_string<CharT> result;
  int count = 0;
  size_t pos = 0;
  for (;;) {
    const size_t at = View().find(from, pos);
    if (at == SV<CharT>::npos) break;
    result.append(View().substr(pos, at - pos)).append(to);
    pos = at + from.size();
    ++count;
  }
  if (count == 0) return 0;
  result.append(View().substr(pos));
  // m_str stays untouched until here, so both arguments may point into this string.
  m_str = std::move(result);
  return count;
}

template <typename CharT>
int CStringT<CharT>::Remove(XCHAR chRemove) {
  const auto oldSize = m_str.size();
  std::erase(m_str, chRemove);
  return static_cast<int>(oldSize - m_str.size());
}

template <typename CharT>
int CStringT<CharT>::Insert(int iIndex, XCHAR ch) {
  return Insert(iIndex, CStringT(ch).GetString());
}

template <typename CharT>
int CStringT<CharT>::Insert(int iIndex, PCXSTR psz) {
  const int length = GetLength();
  // Positions out of range move to the nearest end: a negative one inserts in front, a large one
  // appends.
  iIndex = std::clamp(iIndex, 0, length);
  const auto text = ViewOf(psz);
  // The temporary copy keeps the inserted text intact even when psz points into this string.
  m_str.insert(static_cast<size_t>(iIndex), std::basic_string<CharT>(text));
  return GetLength();
}

// Returns the new length. Ranges past the end are cut, so "hello" after Delete(3, 10) is "hel" and
// the result is 3.
template <typename CharT>
int CStringT<CharT>::Delete(int iIndex, int nCount) {
  const int length = GetLength();
  if (iIndex < 0) iIndex = 0;
  if (nCount < 0) nCount = 0;
  if (iIndex < length && nCount > 0) {
    nCount = std::min(nCount, length - iIndex);
    m_str.erase(static_cast<size_t>(iIndex), static_cast<size_t>(nCount));
  }
  return GetLength();
}

template <typename CharT>
CStringT<CharT>& CStringT<CharT>::Trim() {
  // The right end goes first, so that the erase at the front has fewer characters to move.
  return TrimRight().TrimLeft();
}

template <typename CharT>
CStringT<CharT>& CStringT<CharT>::Trim(XCHAR chTarget) {
  return TrimRight(chTarget).TrimLeft(chTarget);
}

template <typename CharT>
CStringT<CharT>& CStringT<CharT>::Trim(PCXSTR pszTargets) {
  return TrimRight(pszTargets).TrimLeft(pszTargets);
}

template <typename CharT>
CStringT<CharT>& CStringT<CharT>::TrimLeft() {
  // Counts first and erases once, instead of shifting the text for each character.
  size_t n = 0;
  while (n < m_str.size() && IsSpace(m_str[n])) ++n;
  m_str.erase(0, n);
  return *this;
}

template <typename CharT>
CStringT<CharT>& CStringT<CharT>::TrimLeft(XCHAR chTarget) {
  size_t n = 0;
  while (n < m_str.size() && m_str[n] == chTarget) ++n;
  m_str.erase(0, n);
  return *this;
}

template <typename CharT>
CStringT<CharT>& CStringT<CharT>::TrimLeft(PCXSTR pszTargets) {
  const auto set = ViewOf(pszTargets);
  size_t n = 0;
  while (n < m_str.size() && InSet(m_str[n], set)) ++n;
  m_str.erase(0, n);
  return *this;
}

template <typename CharT>
CStringT<CharT>& CStringT<CharT>::TrimRight() {
  size_t n = m_str.size();
  while (n > 0 && IsSpace(m_str[n - 1])) --n;
  m_str.resize(n);
  return *this;
}

template <typename CharT>
CStringT<CharT>& CStringT<CharT>::TrimRight(XCHAR chTarget) {
  size_t n = m_str.size();
  while (n > 0 && m_str[n - 1] == chTarget) --n;
  m_str.resize(n);
  return *this;
}

template <typename CharT>
CStringT<CharT>& CStringT<CharT>::TrimRight(PCXSTR pszTargets) {
  const auto set = ViewOf(pszTargets);
  size_t n = m_str.size();
  while (n > 0 && InSet(m_str[n - 1], set)) --n;
  m_str.resize(n);
  return *this;
}

// Formatting is always done in wide text; for char strings the format is widened first and the
// result narrowed last. The output goes into a local string, so arguments may point to this
// string's own text.
template <typename CharT>
void CStringT<CharT>::FormatPacked(PCXSTR pszFormat, std::span<const mfc::detail::FormatArg> args, bool append) {
  std::wstring out;
  if constexpr (std::is_same_v<CharT, wchar_t>) {
    mfc::detail::FormatAppend(out, pszFormat ? pszFormat : L"", args);
    if (append) {
      m_str += out;
    } else {
      m_str = std::move(out);
    }
  } else {
    const std::wstring format = mfc::detail::ToWide(ViewOf(pszFormat));
    mfc::detail::FormatAppend(out, format.c_str(), args);
    if (append) {
      m_str += mfc::detail::ToNarrow(out);
    } else {
      m_str = mfc::detail::ToNarrow(out);
    }
  }
}

// The old text is cleared before the format is read, so neither pszFormat nor an argument may
// point into this string.
template <typename CharT>
void CStringT<CharT>::FormatV(PCXSTR pszFormat, va_list args) {
  m_str.clear();
  AppendFormatV(pszFormat, args);
}

template <typename CharT>
void CStringT<CharT>::AppendFormatV(PCXSTR pszFormat, va_list args) {
  std::wstring out;
  if constexpr (std::is_same_v<CharT, wchar_t>) {
    // The last argument tells the formatter whether a plain %s takes narrow text: false here, true
    // for char strings.
    mfc::detail::FormatAppendV(out, pszFormat ? pszFormat : L"", args, false);
    m_str += out;
  } else {
    const std::wstring format = mfc::detail::ToWide(ViewOf(pszFormat));
    mfc::detail::FormatAppendV(out, format.c_str(), args, true);
    m_str += mfc::detail::ToNarrow(out);
  }
}

template <typename CharT>
BOOL CStringT<CharT>::LoadString(UINT nID) {
  return LoadString(AfxGetResourceHandle(), nID);
}

// On failure the previous text is kept.
template <typename CharT>
BOOL CStringT<CharT>::LoadString(HINSTANCE hInstance, UINT nID) {
  std::wstring text;
  if (!LoadWide(hInstance, nID, text)) return FALSE;
  Assign(m_str, text);
  return TRUE;
}

// The caller owns the result and frees it with SysFreeString. The length is passed explicitly, so
// zeros inside the text survive.
template <typename CharT>
BSTR CStringT<CharT>::AllocSysString() const {
  std::wstring wide;
  if constexpr (std::is_same_v<CharT, wchar_t>) {
    wide = m_str;
  } else {
    wide = mfc::detail::ToWide(m_str);
  }
  BSTR result = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  if (!result) AfxThrowMemoryException();
  return result;
}

template <typename CharT>
BSTR CStringT<CharT>::SetSysString(BSTR* pbstr) const {
  if (!pbstr) AfxThrowInvalidArgException();
  std::wstring wide;
  if constexpr (std::is_same_v<CharT, wchar_t>) {
    wide = m_str;
  } else {
    wide = mfc::detail::ToWide(m_str);
  }
  // SysReAllocStringLen replaces the string in *pbstr, so the caller's old BSTR value must not be
  // used afterwards.
  if (!SysReAllocStringLen(pbstr, wide.data(), static_cast<UINT>(wide.size()))) AfxThrowMemoryException();
  return *pbstr;
}

template <typename CharT>
CStringT<CharT> CStringT<CharT>::Concat(SV<CharT> a, SV<CharT> b) {
  CStringT result;
  // One reservation for both parts avoids a second allocation while appending.
  result.m_str.reserve(a.size() + b.size());
  result.m_str.append(a).append(b);
  return result;
}

// The member bodies are in this source file, so other files can link only to the two widths
// instantiated here.
template class CStringT<wchar_t>;
template class CStringT<char>;

// Wide text is narrowed for the byte stream, while char text goes out as it is.
std::ostream& operator<<(std::ostream& os, const CStringW& str) { return os << mfc::detail::ToNarrow(str.View()); }
std::ostream& operator<<(std::ostream& os, const CStringA& str) { return os << str.View(); }
