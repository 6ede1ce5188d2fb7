// CComBSTR: an owning BSTR.
#pragma once

#include <string>
#include <string_view>
#include <memory>
#include <utility>

#include "ole/bstr.h"

// Owns one BSTR and frees it when it is replaced or destroyed. Copying allocates a new string,
// while moving and Detach hand over the pointer and leave null behind. Assignment, Empty and
// Append replace the text through Attach, which frees the old string. Null reads as empty text, so
// comparison treats it like a string of length zero.
class CComBSTR {
 public:
  CComBSTR() = default;
  CComBSTR(const wchar_t* text) : m_str(SysAllocString(text)) {}
  CComBSTR(int length, const wchar_t* text) : m_str(SysAllocStringLen(text, static_cast<UINT>(length))) {}
  CComBSTR(std::wstring_view text) : m_str(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
  CComBSTR(const CComBSTR& other) : m_str(other.Copy()) {}
  CComBSTR(CComBSTR&& other) noexcept : m_str(std::exchange(other.m_str, nullptr)) {}
  ~CComBSTR() { SysFreeString(m_str); }
  CComBSTR& operator=(const CComBSTR& other) {
    if (this != std::addressof(other)) Attach(other.Copy());
    return *this;
  }
  CComBSTR& operator=(CComBSTR&& other) noexcept {
    if (this != std::addressof(other)) Attach(std::exchange(other.m_str, nullptr));
    return *this;
  }
  CComBSTR& operator=(const wchar_t* text) {
    Attach(SysAllocString(text));
    return *this;
  }

  operator BSTR() const { return m_str; }
  BSTR* operator&() { return &m_str; }  // for out-parameters: the string must be empty
  unsigned int Length() const { return SysStringLen(m_str); }
  bool operator!() const { return m_str == nullptr; }
  std::wstring_view View() const { return {m_str ? m_str : L"", Length()}; }
  bool operator==(const CComBSTR& other) const { return View() == other.View(); }
  bool operator==(const wchar_t* text) const { return View() == std::wstring_view(text ? text : L""); }

  BSTR Copy() const { return m_str ? SysAllocStringLen(m_str, SysStringLen(m_str)) : nullptr; }
  HRESULT CopyTo(BSTR* out) const {
    if (!out) return E_POINTER;
    *out = Copy();
    // Copying a null string succeeds with null; only a non-null source without a copy means that
    // memory ran out.
    return (m_str && !*out) ? E_OUTOFMEMORY : S_OK;
  }
  void Attach(BSTR other) {
    // Takes ownership of the argument. Attaching the string already held does nothing, as it would
    // otherwise be freed while still in use.
    if (other != m_str) {
      SysFreeString(m_str);
      m_str = other;
    }
  }
  BSTR Detach() { return std::exchange(m_str, nullptr); }
  void Empty() { Attach(nullptr); }
  HRESULT Append(std::wstring_view more) {
    // The text is joined in a separate buffer, so `more` may view this same string, and a failed
    // allocation leaves the old text in place.
    std::wstring joined(View());
    joined += more;
    BSTR next = SysAllocStringLen(joined.data(), static_cast<UINT>(joined.size()));
    if (!next) return E_OUTOFMEMORY;
    Attach(next);
    return S_OK;
  }
  CComBSTR& operator+=(std::wstring_view more) {
    Append(more);
    return *this;
  }

  BSTR m_str = nullptr;
};
