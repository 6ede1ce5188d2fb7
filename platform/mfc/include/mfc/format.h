// printf-style formatting for CString::Format. Arguments are captured with their real types, so
// a format never reads an argument as something it is not: %s prints wide and narrow texts alike
// (narrow ones are UTF-8), a string object passes as its text, a missing or mismatched argument
// prints the conversion itself (for example "%d") instead of reading garbage.
// Windows semantics: %s and %c are wide in a wide format, %S and %C the other width, `l` is
// 32 bits, `I64`/`ll` are 64 bits.
#pragma once

#include <cstdarg>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace mfc::detail {

struct FormatArg {
  enum class Kind : unsigned char { Signed, Unsigned, Real, WideText, NarrowText, Pointer };
  Kind kind;
  size_t length = static_cast<size_t>(-1);  // texts: -1 when zero-terminated
  union {
    long long i;
    unsigned long long u;
    double d;
    const wchar_t* ws;
    const char* ns;
    const void* p;
  };
};

template <typename T>
inline constexpr bool kUnsupportedFormatArg = false;

template <typename T>
FormatArg MakeFormatArg(const T& value) {
  FormatArg a{};
  using D = std::remove_cvref_t<T>;
  if constexpr (requires { { value.GetString() } -> std::convertible_to<const wchar_t*>; }) {
    a.kind = FormatArg::Kind::WideText;
    a.ws = value.GetString();
    if constexpr (requires { value.GetLength(); }) a.length = static_cast<size_t>(value.GetLength());
  } else if constexpr (requires { { value.GetString() } -> std::convertible_to<const char*>; }) {
    a.kind = FormatArg::Kind::NarrowText;
    a.ns = value.GetString();
    if constexpr (requires { value.GetLength(); }) a.length = static_cast<size_t>(value.GetLength());
  } else if constexpr (std::is_same_v<D, std::wstring> || std::is_same_v<D, std::wstring_view>) {
    a.kind = FormatArg::Kind::WideText;
    a.ws = value.data();
    a.length = value.size();
  } else if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view>) {
    a.kind = FormatArg::Kind::NarrowText;
    a.ns = value.data();
    a.length = value.size();
  } else if constexpr (std::is_same_v<D, std::nullptr_t>) {
    a.kind = FormatArg::Kind::Pointer;
    a.p = nullptr;
  } else if constexpr (std::is_convertible_v<const T&, const wchar_t*> && !std::is_arithmetic_v<D>) {
    a.kind = FormatArg::Kind::WideText;
    a.ws = value;
  } else if constexpr (std::is_convertible_v<const T&, const char*> && !std::is_arithmetic_v<D>) {
    a.kind = FormatArg::Kind::NarrowText;
    a.ns = value;
  } else if constexpr (std::is_enum_v<D>) {
    return MakeFormatArg(static_cast<std::underlying_type_t<D>>(value));
  } else if constexpr (std::is_floating_point_v<D>) {
    a.kind = FormatArg::Kind::Real;
    a.d = static_cast<double>(value);
  } else if constexpr (std::is_integral_v<D> && std::is_signed_v<D>) {
    a.kind = FormatArg::Kind::Signed;
    a.i = static_cast<long long>(value);
  } else if constexpr (std::is_integral_v<D>) {
    a.kind = FormatArg::Kind::Unsigned;
    a.u = static_cast<unsigned long long>(value);
  } else if constexpr (std::is_pointer_v<D>) {
    a.kind = FormatArg::Kind::Pointer;
    a.p = reinterpret_cast<const void*>(value);
  } else {
    static_assert(kUnsupportedFormatArg<T>, "this type cannot be an argument of a printf-style format");
  }
  return a;
}

// Appends the formatted text to `out`.
void FormatAppend(std::wstring& out, const wchar_t* format, std::span<const FormatArg> args);
// The same for arguments that a variadic caller passes on; `narrowNative` is true when the
// caller's format was narrow, so that %s reads a narrow text and %S a wide one.
void FormatAppendV(std::wstring& out, const wchar_t* format, va_list args, bool narrowNative);

}  // namespace mfc::detail
