// The printf-style formatter behind CString::Format and FormatV. It walks the format itself and
// hands each numeric conversion, one at a time, to the C runtime's swprintf (so numbers read as
// the runtime writes them, in the "C" locale); texts, characters and pointers it writes itself.
// Windows rules apply: %s/%c take the format's own width, %S/%C the other one, `h` narrow, `l`/`w`
// wide for texts; `l` is 32 bits for integers, `ll`, `I64`, `q`, `j`, `z`, `t`, `I` are 64.
#include <climits>
#include <cmath>
#include <cwchar>
#include <string>
#include <string_view>

#include "mfc/format.h"
#include "text.h"

namespace mfc::detail {
namespace {

// Turns a format and its arguments into wide text. Run copies plain text and hands each directive
// to ParseDirective, draws the star values and the argument from an ArgSource, and lets Convert
// write the result. NeedOf links these steps, naming the kind of argument a conversion takes both
// for fetching and for writing. Where a directive cannot be parsed or its argument does not fit,
// its source text is written instead, so a bad format stays visible and does not stop the output.
constexpr int kMaxWidth = 100000;  // wider fields or precisions are taken for a broken format

enum class Length { None, Char, Short, Long32, Long64, LongDouble, Wide };
// Besides being the need of a * width or precision, Star is NeedOf's answer for characters that
// are no conversion.
enum class Need { Star, Signed, Unsigned, Char, Real, Text, Pointer, Count };

// Holds one parsed directive. A width or precision of -1 means that none was given, which differs
// from 0: "%.0s" prints no text, "%s" prints all of it.
struct Directive {
  std::wstring flags;
  int width = -1;
  bool widthStar = false;
  int precision = -1;
  bool precisionStar = false;
  Length length = Length::None;
  wchar_t conversion = 0;
};

// Where the arguments come from: a packed array of typed arguments, or a va_list.
class ArgSource {
 public:
  virtual ~ArgSource() = default;
  // Fetches the next argument, or returns false when the source knows that none is left. Calls
  // must follow the order of the format: star width, star precision, value.
  virtual bool Next(const Directive& directive, Need need, FormatArg& out) = 0;
};

// Each packed argument already carries its kind, so directive and need are ignored, and a mismatch
// shows up later in Convert.
class PackedArgs final : public ArgSource {
 public:
  explicit PackedArgs(std::span<const FormatArg> args) : args_(args) {}
  bool Next(const Directive&, Need, FormatArg& out) override {
    if (next_ >= args_.size()) return false;
    out = args_[next_++];
    return true;
  }

 private:
  std::span<const FormatArg> args_;
  size_t next_ = 0;
};

// A va_list carries no types, so each read relies on the directive, and a wrong type would misread
// the arguments after it too. It also cannot tell when the arguments run out. Works on a copy,
// which the destructor must end.
class VaArgs final : public ArgSource {
 public:
  VaArgs(va_list args, bool narrowNative) : narrowNative_(narrowNative) { va_copy(args_, args); }
  ~VaArgs() override { va_end(args_); }
  VaArgs(const VaArgs&) = delete;
  VaArgs& operator=(const VaArgs&) = delete;

  bool Next(const Directive& directive, Need need, FormatArg& out) override {
    const bool wide64 = directive.length == Length::Long64;
    switch (need) {
      case Need::Star:
      case Need::Char:
        out.kind = FormatArg::Kind::Signed;
        // Characters arrive as int, because variadic calls promote smaller integer types.
        out.i = va_arg(args_, int);
        return true;
      case Need::Signed:
        out.kind = FormatArg::Kind::Signed;
        out.i = wide64 ? va_arg(args_, long long) : va_arg(args_, int);
        return true;
      case Need::Unsigned:
        out.kind = FormatArg::Kind::Unsigned;
        out.u = wide64 ? va_arg(args_, unsigned long long) : va_arg(args_, unsigned int);
        return true;
      case Need::Real:
        out.kind = FormatArg::Kind::Real;
        out.d = directive.length == Length::LongDouble ? static_cast<double>(va_arg(args_, long double)) : va_arg(args_, double);
        return true;
      case Need::Text: {
        // With wide text as native, %s reads wide and %S narrow; with narrow as native it is the
        // reverse. An h, l or w modifier then overrides either choice.
        bool narrow = directive.conversion == L's' ? narrowNative_ : !narrowNative_;
        if (directive.length == Length::Short) narrow = true;
        if (directive.length == Length::Long32 || directive.length == Length::Wide) narrow = false;
        if (narrow) {
          out.kind = FormatArg::Kind::NarrowText;
          out.ns = va_arg(args_, const char*);
        } else {
          out.kind = FormatArg::Kind::WideText;
          out.ws = va_arg(args_, const wchar_t*);
        }
        return true;
      }
      case Need::Pointer:
      // The argument of %n is still taken, so that the conversions after it get the right ones.
      case Need::Count:
        out.kind = FormatArg::Kind::Pointer;
        out.p = va_arg(args_, const void*);
        return true;
    }
    return false;
  }

 private:
  va_list args_;
  bool narrowNative_;
};

// ---- reading one conversion directive ----

bool ParseNumber(std::wstring_view f, size_t& i, int& value) {
  value = 0;
  bool any = false;
  while (i < f.size() && f[i] >= L'0' && f[i] <= L'9') {
    any = true;
    // Stops growing once above kMaxWidth, so the value stays at or below 1000009 and cannot
    // overflow, while the remaining digits are still consumed.
    if (value <= kMaxWidth) value = value * 10 + (f[i] - L'0');
    ++i;
  }
  return any;
}

// Parses after the '%' at f[start - 1]; leaves `i` after the conversion character.
bool ParseDirective(std::wstring_view f, size_t& i, Directive& directive) {
  while (i < f.size() && std::wstring_view(L"-+ #0").find(f[i]) != std::wstring_view::npos) directive.flags += f[i++];
  if (i < f.size() && f[i] == L'*') {
    directive.widthStar = true;
    ++i;
  } else {
    int w;
    // Without digits the width stays at -1.
    if (ParseNumber(f, i, w)) directive.width = w;
  }
  if (i < f.size() && f[i] == L'.') {
    ++i;
    if (i < f.size() && f[i] == L'*') {
      directive.precisionStar = true;
      ++i;
    } else {
      // A point without digits means precision 0, so "%.f" prints no decimals.
      int p = 0;
      ParseNumber(f, i, p);
      directive.precision = p;
    }
  }
  if (i >= f.size()) return false;
  switch (f[i]) {
    case L'h':
      ++i;
      directive.length = Length::Short;
      if (i < f.size() && f[i] == L'h') {
        ++i;
        directive.length = Length::Char;
      }
      break;
    case L'l':
      ++i;
      directive.length = Length::Long32;
      if (i < f.size() && f[i] == L'l') {
        ++i;
        directive.length = Length::Long64;
      }
      break;
    case L'L':
      ++i;
      directive.length = Length::LongDouble;
      break;
    case L'q':
    case L'j':
    case L'z':
    case L't':
      ++i;
      directive.length = Length::Long64;
      break;
    case L'w':
      ++i;
      directive.length = Length::Wide;
      break;
    case L'I':
      ++i;
      if (f.substr(i, 2) == L"64") {
        i += 2;
        directive.length = Length::Long64;
      } else if (f.substr(i, 2) == L"32") {
        i += 2;
        directive.length = Length::None;
      } else {
        directive.length = Length::Long64;  // pointer-sized
      }
      break;
    default:
      break;
  }
  if (i >= f.size()) return false;
  directive.conversion = f[i++];
  // Checked after the conversion character is consumed, so that Run can show the complete
  // directive as written.
  if (directive.width > kMaxWidth || directive.precision > kMaxWidth) return false;
  return true;
}

// '%' gets Star as well, which is why Run tests for it separately.
Need NeedOf(wchar_t conversion) {
  switch (conversion) {
    case L'd':
    case L'i':
      return Need::Signed;
    case L'u':
    case L'o':
    case L'x':
    case L'X':
      return Need::Unsigned;
    case L'c':
    case L'C':
      return Need::Char;
    case L'e':
    case L'E':
    case L'f':
    case L'F':
    case L'g':
    case L'G':
    case L'a':
    case L'A':
      return Need::Real;
    case L's':
    case L'S':
      return Need::Text;
    case L'p':
      return Need::Pointer;
    case L'n':
      return Need::Count;
    default:
      return Need::Star;  // not a conversion
  }
}

// ---- values of an argument, as the conversion asks for them ----

bool AsInteger(const FormatArg& a, long long& value) {
  switch (a.kind) {
    case FormatArg::Kind::Signed:
      value = a.i;
      return true;
    case FormatArg::Kind::Unsigned:
      value = static_cast<long long>(a.u);
      return true;
    case FormatArg::Kind::Real:
      // Converting NaN or an out-of-range double to an integer is undefined, so NaN becomes 0 and
      // large values go to the nearest limit. The bound 9.2e18 lies just under the largest long
      // long, about 9.22e18.
      if (std::isnan(a.d)) {
        value = 0;
      } else if (a.d >= 9.2e18) {
        value = LLONG_MAX;
      } else if (a.d <= -9.2e18) {
        value = LLONG_MIN;
      } else {
        value = static_cast<long long>(a.d);
      }
      return true;
    case FormatArg::Kind::Pointer:
      value = static_cast<long long>(reinterpret_cast<uintptr_t>(a.p));
      return true;
    default:
      return false;
  }
}

// Integers are widened, but pointers and texts are refused, so %f given a text shows the directive
// itself.
bool AsReal(const FormatArg& a, double& value) {
  switch (a.kind) {
    case FormatArg::Kind::Real:
      value = a.d;
      return true;
    case FormatArg::Kind::Signed:
      value = static_cast<double>(a.i);
      return true;
    case FormatArg::Kind::Unsigned:
      value = static_cast<double>(a.u);
      return true;
    default:
      return false;
  }
}

// A length of -1 marks zero-terminated text; other lengths are taken as they are, embedded zeros
// included.
bool AsText(const FormatArg& a, std::wstring& text) {
  static constexpr std::wstring_view kNull = L"(null)";
  switch (a.kind) {
    case FormatArg::Kind::WideText:
      if (!a.ws) {
        text = kNull;
      } else if (a.length == static_cast<size_t>(-1)) {
        text = a.ws;
      } else {
        text.assign(a.ws, a.length);
      }
      return true;
    case FormatArg::Kind::NarrowText:
      if (!a.ns) {
        text = kNull;
      } else {
        text = ToWide(a.length == static_cast<size_t>(-1) ? std::string_view(a.ns) : std::string_view(a.ns, a.length));
      }
      return true;
    case FormatArg::Kind::Pointer:
      // A null pointer prints like a null text, while other pointers are refused, as nothing says
      // they point to characters.
      if (a.p) return false;
      text = kNull;
      return true;
    default:
      return false;
  }
}

// Integers keep the bits that the length modifier names, as the C runtime would read them.
long long Truncated(long long v, Length length, bool isSigned) {
  switch (length) {
    case Length::Char:
      // For example 200 becomes -56 when signed, and 300 becomes 44 when unsigned.
      return isSigned ? static_cast<signed char>(v) : static_cast<unsigned char>(v);
    case Length::Short:
      return isSigned ? static_cast<short>(v) : static_cast<unsigned short>(v);
    case Length::Long64:
    case Length::LongDouble:
      return v;
    default:
      // Without a 64-bit modifier the low 32 bits count: -1 under %u becomes 4294967295 and not a
      // 64-bit value.
      return isSigned ? static_cast<int>(v) : static_cast<long long>(static_cast<unsigned int>(v));
  }
}

// Fills with spaces only, whatever the 0 flag says: "ab" under %-5s gets three spaces after it.
// Text longer than the width is not cut.
void Pad(std::wstring& out, std::wstring_view body, const Directive& directive) {
  const size_t width = directive.width > 0 ? static_cast<size_t>(directive.width) : 0;
  const size_t fill = width > body.size() ? width - body.size() : 0;
  const bool left = directive.flags.find(L'-') != std::wstring::npos;
  if (!left) out.append(fill, L' ');
  out.append(body);
  if (left) out.append(fill, L' ');
}

// Rebuilds the directive with star values already filled in: "%*.*d" with 8 and 3 becomes
// "%8.3lld", so the runtime needs just one argument.
std::wstring RuntimeConversion(const Directive& directive, std::wstring_view lengthText, wchar_t conversion) {
  std::wstring s = L"%" + directive.flags;
  if (directive.width >= 0) s += std::to_wstring(directive.width);
  if (directive.precision >= 0) s += L"." + std::to_wstring(directive.precision);
  s += lengthText;
  s += conversion;
  return s;
}

// The type T must match the conversion in the format. When room is too small swprintf returns a
// negative number, and nothing is added to out.
template <typename T>
bool RuntimeFormat(std::wstring& out, const std::wstring& format, size_t room, T value) {
  std::wstring buffer(room, L'\0');
  const int n = std::swprintf(buffer.data(), buffer.size(), format.c_str(), value);
  if (n < 0) return false;
  out.append(buffer.data(), static_cast<size_t>(n));
  return true;
}

// Writes one conversion; false when the argument does not fit it.
bool Convert(std::wstring& out, const Directive& directive, const FormatArg& arg) {
  // The 64 covers sign, prefix and digits, of which a 64-bit value needs at most 22, in octal.
  // Width and precision can each add as many characters as they state.
  const size_t room = 64 + static_cast<size_t>(std::max(directive.width, 0)) + static_cast<size_t>(std::max(directive.precision, 0));
  switch (NeedOf(directive.conversion)) {
    case Need::Signed: {
      long long v;
      if (!AsInteger(arg, v)) return false;
      // The value was cut to its stated size and widened again, so the runtime is always given ll.
      return RuntimeFormat(out, RuntimeConversion(directive, L"ll", directive.conversion), room, Truncated(v, directive.length, true));
    }
    case Need::Unsigned: {
      long long v;
      if (!AsInteger(arg, v)) return false;
      const auto u = static_cast<unsigned long long>(Truncated(v, directive.length, false));
      return RuntimeFormat(out, RuntimeConversion(directive, L"ll", directive.conversion), room, u);
    }
    case Need::Real: {
      double v;
      if (!AsReal(arg, v)) return false;
      // Fixed notation of the largest doubles needs 309 digits before the point.
      return RuntimeFormat(out, RuntimeConversion(directive, L"", directive.conversion), room + 320, v);
    }
    case Need::Char: {
      long long v;
      // Only integers pass; reals and pointers, which AsInteger would accept, are refused here.
      if (arg.kind != FormatArg::Kind::Signed && arg.kind != FormatArg::Kind::Unsigned) return false;
      AsInteger(arg, v);
      const bool narrow = directive.conversion == L'C' || directive.length == Length::Short;
      const wchar_t ch = narrow ? static_cast<wchar_t>(static_cast<unsigned char>(v)) : static_cast<wchar_t>(v);
      Pad(out, std::wstring_view(&ch, 1), directive);
      return true;
    }
    case Need::Text: {
      std::wstring text;
      if (!AsText(arg, text)) return false;
      // Precision is the most characters to print, so "hello" under %.2s gives "he". The cut comes
      // before the padding.
      if (directive.precision >= 0 && text.size() > static_cast<size_t>(directive.precision)) text.resize(static_cast<size_t>(directive.precision));
      Pad(out, text, directive);
      return true;
    }
    case Need::Pointer: {
      long long v;
      if (arg.kind == FormatArg::Kind::WideText || arg.kind == FormatArg::Kind::NarrowText) {
        // A text under %p shows its address, not its characters.
        v = static_cast<long long>(arg.kind == FormatArg::Kind::WideText ? reinterpret_cast<uintptr_t>(arg.ws)
                                                                         : reinterpret_cast<uintptr_t>(arg.ns));
      } else if (!AsInteger(arg, v)) {
        return false;
      }
      wchar_t digits[32];
      // Always sixteen digits: 0x1234 prints as 0000000000001234.
      std::swprintf(digits, 32, L"%016llX", static_cast<unsigned long long>(v));
      Pad(out, digits, directive);
      return true;
    }
    case Need::Count:
      return true;  // %n writes nothing here: a format never stores through an argument
    case Need::Star:
      break;
  }
  return false;
}

// Each round finds one '%', writes the text before it and moves i past the whole directive, so a
// failed directive is not read twice.
void Run(std::wstring& out, std::wstring_view f, ArgSource& args) {
  size_t i = 0;
  while (i < f.size()) {
    const size_t percent = f.find(L'%', i);
    if (percent == std::wstring_view::npos) {
      out.append(f.substr(i));
      return;
    }
    out.append(f.substr(i, percent - i));
    i = percent + 1;
    if (i < f.size() && f[i] == L'%') {
      out += L'%';
      ++i;
      continue;
    }
    Directive directive;
    const bool parsed = ParseDirective(f, i, directive);
    // Kept so that every failure below can write the directive back unchanged.
    const std::wstring_view source = f.substr(percent, i - percent);
    if (!parsed || (NeedOf(directive.conversion) == Need::Star && directive.conversion != L'%')) {
      out.append(source);  // not a conversion: the text stands as written
      continue;
    }
    // Reached for forms such as "%5%", which print one sign and take no argument.
    if (directive.conversion == L'%') {
      out += L'%';
      continue;
    }
    FormatArg arg{};
    bool ok = true;
    if (directive.widthStar) {
      long long w = 0;
      ok = args.Next(directive, Need::Star, arg) && AsInteger(arg, w);
      if (ok) {
        if (w < 0) {
          // A negative star width means left alignment with its absolute value: -6 acts like %-6.
          // LLONG_MIN has no positive counterpart, so the maximum stands in for it.
          directive.flags += L'-';
          w = w == LLONG_MIN ? LLONG_MAX : -w;
        }
        // Capping at one above the limit keeps the cast to int in range and still fails the width
        // check that follows.
        directive.width = static_cast<int>(std::min<long long>(w, kMaxWidth + 1));
      }
    }
    if (ok && directive.precisionStar) {
      long long p = 0;
      ok = args.Next(directive, Need::Star, arg) && AsInteger(arg, p);
      // A negative star precision counts as not given.
      if (ok) directive.precision = p < 0 ? -1 : static_cast<int>(std::min<long long>(p, kMaxWidth + 1));
    }
    ok = ok && directive.width <= kMaxWidth && directive.precision <= kMaxWidth;
    // Fetched only while everything before it succeeded, and always after the star values, which
    // come first in the argument list.
    ok = ok && args.Next(directive, NeedOf(directive.conversion), arg);
    const size_t before = out.size();
    if (!ok || !Convert(out, directive, arg)) {
      // Drops anything the failed conversion may have written before its source text goes in.
      out.resize(before);
      out.append(source);  // a missing or mismatched argument shows the conversion itself
    }
  }
}

}  // namespace

// Appends to out and keeps what is there; a null format adds nothing. The packed arguments are
// only viewed, so they must outlive the call.
void FormatAppend(std::wstring& out, const wchar_t* format, std::span<const FormatArg> args) {
  if (!format) return;
  PackedArgs source(args);
  Run(out, format, source);
}

// The caller's va_list is copied, so ending it remains the caller's task.
void FormatAppendV(std::wstring& out, const wchar_t* format, va_list args, bool narrowNative) {
  if (!format) return;
  VaArgs source(args, narrowNative);
  Run(out, format, source);
}

}  // namespace mfc::detail
