// The marshaller: argument records to native arguments by type letter, the native call, and the
// result (or the argument modified in place) back to a record.
#include "sheet/capi/call_by_type.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

#include "capi/coercion.h"
#include "capi/fault_guard.h"
#include "capi/native_call.h"
#include "capi/text_codec.h"
#include "sheet/capi/convert.h"
#include "sheet/capi/diagnostics.h"
#include "sheet/capi/ownership.h"
#include "sheet/capi/records.h"
#include "win32/api.h"

namespace sheet::capi {
namespace {

using detail::Coerced;
using detail::NativeType;
using detail::Refusal;

// Turns one worksheet-style call into a native call and turns the answer back into an XLOPER12.
// CallByTypeText parses the type text and passes it to CallByType, which contains exceptions and
// runs CallWithType. There each argument is dereferenced if needed, converted into a Slot by Fill
// and appended to the native argument list by Lay. After the call, the result comes from
// InPlaceResult when the type names an argument to modify, otherwise from ReturnedResult. The
// slots own the memory the native arguments point at, so they must stay put and alive until the
// result is converted. Failures travel as Failure values to Finish, which sets the error result.
constexpr std::size_t kNarrowBuffer = 256;                          // F, G: 255 bytes and a zero or a count
// Both layouts fit exactly: 32767 characters and a zero for F%, or a count and 32767 characters
// for G%.
constexpr std::size_t kWideBuffer = static_cast<std::size_t>(kMaxText12) + 1;  // F%, G%
// The longest C result read: the UTF-8 bytes of the longest text a record holds.
constexpr std::size_t kMaxUtf8Result = 4 * static_cast<std::size_t>(kMaxText12);

// The storage of one argument for the duration of the call.
struct Slot {
  std::int16_t s16 = 0;
  std::uint16_t u16 = 0;
  std::int32_t s32 = 0;
  double number = 0;
  std::string narrow;
  std::wstring wide;
  std::unique_ptr<std::byte[]> block;  // K, K%: the FP or FP12 record
  // Set from the size of the grid that went in. It is the bound Grid checks after an in-place
  // call, because the function can change the row and column counts but not the allocation.
  std::size_t capacity = 0;            // doubles the block or `values` can hold
  unsigned short rows16 = 0, columns16 = 0;
  INT32 rows32 = 0, columns32 = 0;
  std::vector<double> values;  // O, O%
  // The owner is kept apart from the working copy because the function may overwrite pointers
  // inside the record it receives. The copy is shallow, so text and array elements are still those
  // held by the owner, which must outlive the call.
  Record4 owned4;              // P, R: the host's record ...
  XLOPER work4{};              // ... and the copy the function sees (and may change)
  Record12 owned12;
  XLOPER12 work12{};
  // The native call takes the address of each argument's value, so an argument that is itself a
  // pointer needs a place to be stored. Three places are needed because O and O% pass rows,
  // columns and data separately.
  void* pointers[3] = {};
};

// Where a call stands: the first refusal or failure ends it.
struct Failure {
  CallStatus status;
  // The xlerr code that Finish puts in the result cell, separate from the status given to the
  // caller.
  int errorCode;
  std::string message;
};

// Unpacks a coercion: on success it writes `out` and leaves `failure` alone, on refusal it fills
// `failure` and leaves `out` alone. A refusal marked passOn becomes errorArgument with its own
// error code, which Finish returns without adding a diagnostic report.
template <class T>
bool Take(const Coerced<T>& c, T& out, std::optional<Failure>& failure, const std::string& where) {
  if (const auto* refusal = std::get_if<Refusal>(&c)) {
    failure = Failure{refusal->passOn ? CallStatus::errorArgument : CallStatus::badArgument, refusal->errorCode,
                      where + ": " + refusal->reason};
    return false;
  }
  out = std::get<T>(c);
  return true;
}

// Covers both forms, xltypeSRef for a single area on the current sheet and xltypeRef for areas
// with a sheet id.
bool IsReference(const XLOPER12& v) {
  const DWORD t = BaseType(v.xltype);
  return t == xltypeRef || t == xltypeSRef;
}

// P and Q are absent on purpose of the type: they take the same records as R and U, but
// CallWithType reads a reference into a value for them first.
bool TakesReferences(TypeLetter t) { return t == TypeLetter::R || t == TypeLetter::U; }

std::optional<Failure> Refuse(const std::string& where, std::string why) {
  return Failure{CallStatus::badArgument, xlerrValue, where + ": " + std::move(why)};
}

// Fills the slot of one argument from its (dereferenced) value.
std::optional<Failure> Fill(Slot& s, TypeLetter letter, const XLOPER12& value, const std::string& where) {
  std::optional<Failure> failure;
  switch (letter) {
    case TypeLetter::A:
    case TypeLetter::L: {
      bool b = false;
      if (!Take(detail::ToBoolean(value), b, failure, where)) return failure;
      // L uses the same 16-bit field as A; Lay decides whether the value or its address is passed.
      s.s16 = b ? 1 : 0;
      return std::nullopt;
    }
    case TypeLetter::B:
    case TypeLetter::E:
      if (!Take(detail::ToNumber(value), s.number, failure, where)) return failure;
      return std::nullopt;
    case TypeLetter::H:
    case TypeLetter::I:
    case TypeLetter::J:
    case TypeLetter::M:
    case TypeLetter::N: {
      double d = 0;
      if (!Take(detail::ToNumber(value), d, failure, where)) return failure;
      // The fraction is cut toward zero before the range test, so 65535.9 is accepted for H as
      // 65535 and -1.9 becomes -1 for I.
      const double t = std::trunc(d);
      const bool unsigned16 = letter == TypeLetter::H;
      const bool short16 = letter == TypeLetter::I || letter == TypeLetter::M;
      const double lo = unsigned16 ? 0 : short16 ? -32768.0 : -2147483648.0;
      const double hi = unsigned16 ? 65535.0 : short16 ? 32767.0 : 2147483647.0;
      // Written as a negated test so that NaN, which fails both comparisons, is refused too. The
      // casts below depend on this, since converting a double outside the target's range is
      // undefined.
      if (!(t >= lo && t <= hi)) return Refuse(where, "the number is out of the integer's range");
      s.u16 = unsigned16 ? static_cast<std::uint16_t>(t) : 0;
      s.s16 = short16 ? static_cast<std::int16_t>(t) : 0;
      // Every range accepted above lies inside int32, so this cast is valid for the 16-bit letters
      // as well, although Lay uses it for J and N alone.
      s.s32 = static_cast<std::int32_t>(t);
      return std::nullopt;
    }
    case TypeLetter::C:
    case TypeLetter::D:
    case TypeLetter::F:
    case TypeLetter::G: {
      std::wstring text;
      if (!Take(detail::ToText(value), text, failure, where)) return failure;
      // The narrow letters carry UTF-8, so lengths from here on are bytes, not characters: a text
      // of 200 two-byte characters is 400 bytes and is refused for D, F and G.
      const auto utf8 = detail::WideToUtf8(text);
      if (!utf8) return Refuse(where, "the text holds characters that have no UTF-8 form");
      const bool counted = letter == TypeLetter::D || letter == TypeLetter::G;
      const bool buffer = letter == TypeLetter::F || letter == TypeLetter::G;
      // A count must fit in one byte and a buffer has 256, hence the limit for D, F and G. C has
      // neither and may be longer.
      if ((counted || buffer) && utf8->size() > static_cast<std::size_t>(kMaxText4))
        return Refuse(where, "the text is longer than 255 bytes");
      if (counted) {
        // The cast through unsigned char keeps counts above 127 intact as a byte; they are read
        // back the same way.
        s.narrow.assign(1, static_cast<char>(static_cast<unsigned char>(utf8->size())));
        s.narrow += *utf8;
      } else {
        s.narrow = *utf8;
      }
      // D with "abc" becomes the bytes 3, a, b, c, 0. F and G are padded with zeros to the full
      // 256 so the function has room to write a longer text. The length check above means this
      // never cuts: G with 255 bytes is already 256 long and gets no trailing zero.
      s.narrow.resize(buffer ? kNarrowBuffer : s.narrow.size() + 1, '\0');
      return std::nullopt;
    }
    case TypeLetter::Cw:
    case TypeLetter::Dw:
    case TypeLetter::Fw:
    case TypeLetter::Gw: {
      std::wstring text;
      if (!Take(detail::ToText(value), text, failure, where)) return failure;
      // Also guarantees that the count fits in one wchar_t and that the buffer forms fit in
      // kWideBuffer, so the resize below cannot truncate.
      if (text.size() > static_cast<std::size_t>(kMaxText12)) return Refuse(where, "the text is too long");
      const bool counted = letter == TypeLetter::Dw || letter == TypeLetter::Gw;
      const bool buffer = letter == TypeLetter::Fw || letter == TypeLetter::Gw;
      // The count is in wchar_t units and does not include itself or the zero that follows.
      s.wide = counted ? std::wstring(1, static_cast<wchar_t>(text.size())) + text : text;
      s.wide.resize(buffer ? kWideBuffer : s.wide.size() + 1, L'\0');
      return std::nullopt;
    }
    case TypeLetter::K:
    case TypeLetter::Kw:
    case TypeLetter::O:
    case TypeLetter::Ow: {
      detail::NumberGrid grid;
      if (!Take(detail::ToNumberGrid(value), grid, failure, where)) return failure;
      const bool narrow = letter == TypeLetter::K || letter == TypeLetter::O;
      // The records of K and the size arguments of O hold 16-bit counts, so a larger grid would
      // silently wrap in the casts below.
      if (narrow && (grid.rows > 0xFFFF || grid.columns > 0xFFFF))
        return Refuse(where, "the array has more than 65535 rows or columns");
      s.capacity = grid.values.size();
      if (letter == TypeLetter::O || letter == TypeLetter::Ow) {
        // Both widths are filled and Lay picks one: O points at the 16-bit pair, O% at the 32-bit
        // pair. For O% the 16-bit pair may hold wrapped numbers, but nothing reads it.
        s.rows16 = static_cast<unsigned short>(grid.rows);
        s.columns16 = static_cast<unsigned short>(grid.columns);
        s.rows32 = static_cast<INT32>(grid.rows);
        s.columns32 = static_cast<INT32>(grid.columns);
        s.values = std::move(grid.values);
        return std::nullopt;
      }
      // The data starts at the offset of `array`, which includes any padding after the counts. The
      // block is sized from there by the real element count: a 2 by 3 grid takes the header plus
      // 48 bytes.
      const std::size_t header = narrow ? offsetof(FP, array) : offsetof(FP12, array);
      s.block = std::make_unique<std::byte[]>(header + s.capacity * sizeof(double));
      if (narrow) {
        auto* fp = reinterpret_cast<FP*>(s.block.get());
        fp->rows = static_cast<unsigned short>(grid.rows);
        fp->columns = static_cast<unsigned short>(grid.columns);
      } else {
        auto* fp = reinterpret_cast<FP12*>(s.block.get());
        fp->rows = static_cast<INT32>(grid.rows);
        fp->columns = static_cast<INT32>(grid.columns);
      }
      std::memcpy(s.block.get() + header, grid.values.data(), s.capacity * sizeof(double));
      return std::nullopt;
    }
    case TypeLetter::P:
    case TypeLetter::R: {
      XLOPER converted{};
      const ConvertCode code = ConvertToXloper(value, converted);
      // The owner takes the record before the code is checked, so whatever a failed conversion
      // left in it has an owner when this returns.
      s.owned4.Reset(converted);
      if (code != ConvertCode::ok) return Refuse(where, std::string(Describe(code)));
      s.work4 = s.owned4.get();
      return std::nullopt;
    }
    case TypeLetter::Q:
    case TypeLetter::U:
      // Checked before the copy, because CopyRecord has to follow the pointers and counts inside
      // the record.
      if (!IsWellFormed(value)) return Refuse(where, "the record is malformed");
      // The function gets a copy rather than the caller's record, so changing it in place leaves
      // the caller's argument as it was.
      s.owned12.Reset(CopyRecord(value));
      s.work12 = s.owned12.get();
      return std::nullopt;
  }
  return Refuse(where, "unknown type letter");
}

// Appends the native arguments of one slot.
void Lay(Slot& s, TypeLetter letter, std::vector<NativeType>& types, std::vector<void*>& values) {
  // Stores the pointer in the slot and hands over the address of that storage. A local variable
  // would be gone by the time the call reads it. `types` and `values` grow together, so entry i of
  // one describes entry i of the other.
  auto pointer = [&](int k, void* p) {
    s.pointers[k] = p;
    types.push_back(NativeType::pointer);
    values.push_back(&s.pointers[k]);
  };
  switch (letter) {
    case TypeLetter::A:
    case TypeLetter::I:
      // By-value letters pass the address of the field itself. It must have the width named by the
      // type, as that many bytes are read from it.
      types.push_back(NativeType::int16), values.push_back(&s.s16);
      break;
    case TypeLetter::H:
      types.push_back(NativeType::uint16), values.push_back(&s.u16);
      break;
    case TypeLetter::J:
      types.push_back(NativeType::int32), values.push_back(&s.s32);
      break;
    case TypeLetter::B:
      types.push_back(NativeType::float64), values.push_back(&s.number);
      break;
    case TypeLetter::E:
      pointer(0, &s.number);
      break;
    case TypeLetter::L:
    case TypeLetter::M:
      pointer(0, &s.s16);
      break;
    case TypeLetter::N:
      pointer(0, &s.s32);
      break;
    case TypeLetter::C:
    case TypeLetter::D:
    case TypeLetter::F:
    case TypeLetter::G:
      // Taken from data() after Fill has finished with the string; growing it later could move the
      // characters and leave this pointer stale.
      pointer(0, s.narrow.data());
      break;
    case TypeLetter::Cw:
    case TypeLetter::Dw:
    case TypeLetter::Fw:
    case TypeLetter::Gw:
      pointer(0, s.wide.data());
      break;
    case TypeLetter::K:
    case TypeLetter::Kw:
      pointer(0, s.block.get());
      break;
    case TypeLetter::O:
      // One letter becomes three native arguments, so positions in the native list need not match
      // positions in the type text. The in-place argument number therefore counts letters and is
      // looked up among the slots, not in `values`.
      pointer(0, &s.rows16), pointer(1, &s.columns16), pointer(2, s.values.data());
      break;
    case TypeLetter::Ow:
      pointer(0, &s.rows32), pointer(1, &s.columns32), pointer(2, s.values.data());
      break;
    case TypeLetter::P:
    case TypeLetter::R:
      pointer(0, &s.work4);
      break;
    case TypeLetter::Q:
    case TypeLetter::U:
      pointer(0, &s.work12);
      break;
  }
}

// Letters not listed are taken to return a pointer. That includes ones with no returned form, such
// as O, which ReturnedResult turns down after the call unless the pointer is null.
NativeType ResultType(TypeLetter letter) {
  switch (letter) {
    case TypeLetter::A:
    case TypeLetter::I:
      return NativeType::int16;
    case TypeLetter::H:
      return NativeType::uint16;
    case TypeLetter::J:
      return NativeType::int32;
    case TypeLetter::B:
      return NativeType::float64;
    default:
      return NativeType::pointer;
  }
}

// ---- results ----
using ResultOrFailure = std::variant<XLOPER12, Failure>;

// For a call that ran but whose answer cannot be used, as opposed to Refuse, which stops a call
// before it is made.
Failure BadResult(std::string why) {
  return Failure{CallStatus::badResult, xlerrValue, "result: " + std::move(why)};
}

// Infinity and NaN have no cell value, so they become #NUM!. This counts as a successful call, so
// nothing is reported.
ResultOrFailure Number(double d) {
  if (!std::isfinite(d)) return MakeErr(xlerrNum);
  return MakeNum(d);
}

// Counts wchar_t units, and is the last length check for every text result, including UTF-8 ones
// after decoding.
ResultOrFailure WideText(std::wstring_view text) {
  if (text.size() > static_cast<std::size_t>(kMaxText12)) return BadResult("the text is longer than 32767 characters");
  return MakeStr(text);
}

// The byte limit used while probing is looser than the character limit, so a long ASCII text can
// pass the probe and still be refused in WideText.
ResultOrFailure Utf8Text(std::string_view text) {
  const auto wide = detail::Utf8ToWide(text);
  if (!wide) return BadResult("the text is not valid UTF-8");
  return WideText(*wide);
}

// Builds an array result from doubles stored row by row. A capacity of size_t(-1) means the size
// is unknown, as for an array the function returned; otherwise it is the number of doubles in the
// slot.
ResultOrFailure Grid(long long rows, long long columns, const double* values, std::size_t capacity) {
  if (rows <= 0 || columns <= 0) return BadResult("the array has no rows or no columns");
  // The function may reshape or shrink its array but not enlarge it: given 2 by 3, a result of 3
  // by 2 or 1 by 4 is taken, while 4 by 2 needs 8 doubles and is refused. The sign test comes
  // first because a negative count would become huge when made unsigned.
  if (capacity != static_cast<std::size_t>(-1) && static_cast<unsigned long long>(rows) * columns > capacity)
    return BadResult("the array grew beyond the space it was given");
  Record12 out(MakeMulti(static_cast<RW>(rows), static_cast<COL>(columns)));
  const auto elements = Elements(out.get());
  // A bad element turns into #NUM! on its own and leaves the rest of the array usable.
  for (std::size_t i = 0; i < elements.size(); ++i)
    elements[i] = std::isfinite(values[i]) ? MakeNum(values[i]) : MakeErr(xlerrNum);
  // Gives the array up to the caller; without it the owner would free the elements on return.
  return out.Release();
}

ResultOrFailure FromXloper(const XLOPER& r) {
  XLOPER12 out{};
  const ConvertCode code = ConvertToXloper12(r, out);
  if (code != ConvertCode::ok) return BadResult(std::string(Describe(code)));
  return out;
}

ResultOrFailure FromXloper12(const XLOPER12& r) {
  if (!IsWellFormed(r)) return BadResult("the record is malformed");
  return CopyRecord(r);
}

// A result record the function returned: copied, then handed back as its ownership bits ask.
template <class Record>
ResultOrFailure FromReturnedRecord(const Record* r, const CallOptions& options) {
  // The copy is made before anything is freed, since freeing may destroy the record and what it
  // points at. A failed conversion is held in `out` too, so the memory is handed back in that case
  // as well.
  ResultOrFailure out = [&] {
    if constexpr (std::is_same_v<Record, XLOPER>)
      return FromXloper(*r);
    else
      return FromXloper12(*r);
  }();
  // The xlFree bit is tested first, so a record carrying both bits is released by the host and the
  // add-in's free function is not called.
  if ((r->xltype & xlbitXLFree) != 0) {
    Tracker().Release(*r);
  } else if ((r->xltype & xlbitDLLFree) != 0) {
    constexpr bool wide = std::is_same_v<Record, XLOPER12>;
    // The free function is looked up by exported name in the add-in's own module, and its name
    // depends on the record's width. With no module given, the lookup is skipped and the report
    // below is made; the copied result is still returned.
    FARPROC f = options.module != nullptr ? GetProcAddress(options.module, wide ? "xlAutoFree12" : "xlAutoFree") : nullptr;
    if (f == nullptr) {
      AddReport(ReportKind::call, std::string("a result marked for the add-in to free, but its module has no ") +
                                      (wide ? "xlAutoFree12" : "xlAutoFree"));
    } else if constexpr (wide) {
      // The add-in receives the address it returned, not the copy, because it may find its
      // allocation by that address.
      reinterpret_cast<XLAUTOFREE12_PROC>(reinterpret_cast<void (*)()>(f))(const_cast<XLOPER12*>(r));
    } else {
      reinterpret_cast<XLAUTOFREE_PROC>(reinterpret_cast<void (*)()>(f))(const_cast<XLOPER*>(r));
    }
  }
  return out;
}

Failure Unreadable() {
  return Failure{CallStatus::faulted, xlerrValue,
                 "result: the function's result points at memory that is not there (does the type text match it?)"};
}

// A result's memory, read under the fault guard before it is converted: a function whose type text
// does not match it hands back a number where a pointer is read. A C or C% text's length is found
// on the way, bounded by the longest text a record holds.
std::optional<Failure> ProbeReturned(TypeLetter letter, const void* p, std::size_t& textLength) {
  // By-value results have no memory to probe, and null is left for ReturnedResult to read as
  // #NUM!.
  if (ResultType(letter) != NativeType::pointer || p == nullptr) return std::nullopt;
  // An address not aligned for what it should hold is not such a result; reading it would be
  // undefined even where the memory is there.
  const std::size_t alignment = [&]() -> std::size_t {
    // Byte texts fall to the default of 1, as a char may sit at any address.
    switch (letter) {
      case TypeLetter::E: return alignof(double);
      case TypeLetter::L:
      case TypeLetter::M: return alignof(std::int16_t);
      case TypeLetter::N: return alignof(std::int32_t);
      case TypeLetter::Cw:
      case TypeLetter::Dw: return alignof(wchar_t);
      case TypeLetter::K: return alignof(FP);
      case TypeLetter::Kw: return alignof(FP12);
      case TypeLetter::P:
      case TypeLetter::R: return alignof(XLOPER);
      case TypeLetter::Q:
      case TypeLetter::U: return alignof(XLOPER12);
      default: return 1;
    }
  }();
  if (reinterpret_cast<std::uintptr_t>(p) % alignment != 0) return Unreadable();
  bool wellFormed = true;
  auto grid = [](const void* values, long long rows, long long columns) {
    // Beyond 2^40 elements the result's array cannot be allocated, so it is refused unread.
    if (rows > 0 && columns > 0 && rows * columns < (1LL << 40))
      detail::Touch(values, static_cast<std::size_t>(rows * columns) * sizeof(double));
  };
  // Runs entirely under the guard, including the reads of counts and headers that decide how much
  // more to touch. ReturnedResult reads the same memory again outside the guard, so a letter added
  // there needs a case here covering all it reads.
  auto read = [&] {
    switch (letter) {
      case TypeLetter::E:
        detail::Touch(p, sizeof(double));
        break;
      case TypeLetter::L:
      case TypeLetter::M:
        detail::Touch(p, sizeof(std::int16_t));
        break;
      case TypeLetter::N:
        detail::Touch(p, sizeof(std::int32_t));
        break;
      case TypeLetter::C:
        // One byte past the limit is allowed so that a text of exactly the limit can be told from
        // a longer or unterminated one; the latter gives limit + 1 and is refused later.
        textLength = strnlen(static_cast<const char*>(p), kMaxUtf8Result + 1);
        break;
      case TypeLetter::Cw:
        // The same idea in wide characters: 32768 means no zero was found within 32767 characters,
        // and WideText refuses it.
        textLength = wcsnlen(static_cast<const wchar_t*>(p), kWideBuffer);
        break;
      case TypeLetter::D:
        // The count is the first byte, so a count of 5 touches 6 bytes and an empty text touches
        // 1.
        detail::Touch(p, 1 + static_cast<std::size_t>(*static_cast<const unsigned char*>(p)));
        break;
      case TypeLetter::Dw: {
        const auto* chars = static_cast<const wchar_t*>(p);
        // An impossible count is not followed. It is left for ReturnedResult, which refuses it
        // with a message of its own.
        if (chars[0] >= 0 && chars[0] <= kMaxText12) detail::Touch(p, (1 + static_cast<std::size_t>(chars[0])) * sizeof(wchar_t));
        break;
      }
      case TypeLetter::K: {
        const auto* fp = static_cast<const FP*>(p);
        // The header is touched before its counts are used to size the probe of the data behind
        // it.
        detail::Touch(fp, offsetof(FP, array));
        grid(reinterpret_cast<const std::byte*>(fp) + offsetof(FP, array), fp->rows, fp->columns);
        break;
      }
      case TypeLetter::Kw: {
        const auto* fp = static_cast<const FP12*>(p);
        detail::Touch(fp, offsetof(FP12, array));
        grid(reinterpret_cast<const std::byte*>(fp) + offsetof(FP12, array), fp->rows, fp->columns);
        break;
      }
      case TypeLetter::P:
      case TypeLetter::R:
        wellFormed = IsReadableAndWellFormed(*static_cast<const XLOPER*>(p));
        break;
      case TypeLetter::Q:
      case TypeLetter::U:
        wellFormed = IsReadableAndWellFormed(*static_cast<const XLOPER12*>(p));
        break;
      default:
        break;
    }
  };
  // A fault is judged first, because `wellFormed` keeps its initial true when the read is cut
  // short.
  if (!detail::RunGuarded(read)) return Unreadable();
  if (!wellFormed) return BadResult("the record is malformed");
  return std::nullopt;
}

// The result of a function that returns it, probed first (ProbeReturned).
ResultOrFailure ReturnedResult(TypeLetter letter, const detail::NativeResult& n, const CallOptions& options) {
  const void* p = n.pointer;
  std::size_t textLength = 0;
  if (auto failure = ProbeReturned(letter, p, textLength)) return *failure;
  // A null pointer is how a function says #NUM!.
  if (ResultType(letter) == NativeType::pointer && p == nullptr) return MakeErr(xlerrNum);
  switch (letter) {
    case TypeLetter::A:
      // Any nonzero integer counts as TRUE, not just 1.
      return MakeBool(n.integer != 0);
    case TypeLetter::B:
      return Number(n.number);
    case TypeLetter::H:
    case TypeLetter::I:
    case TypeLetter::J:
      return MakeNum(static_cast<double>(n.integer));
    case TypeLetter::E:
      return Number(*static_cast<const double*>(p));
    case TypeLetter::L:
      return MakeBool(*static_cast<const std::int16_t*>(p) != 0);
    case TypeLetter::M:
      return MakeNum(*static_cast<const std::int16_t*>(p));
    case TypeLetter::N:
      return MakeNum(*static_cast<const std::int32_t*>(p));
    case TypeLetter::C:
      if (textLength > kMaxUtf8Result) return BadResult("the text is longer than 32767 characters");
      return Utf8Text({static_cast<const char*>(p), textLength});
    case TypeLetter::Cw:
      return WideText({static_cast<const wchar_t*>(p), textLength});
    case TypeLetter::D: {
      const auto* bytes = static_cast<const unsigned char*>(p);
      // The view starts after the count and takes its length from it, so no terminating zero is
      // needed and zeros inside the text do not end it.
      return Utf8Text({reinterpret_cast<const char*>(bytes + 1), bytes[0]});
    }
    case TypeLetter::Dw: {
      const auto* chars = static_cast<const wchar_t*>(p);
      if (chars[0] < 0 || chars[0] > kMaxText12) return BadResult("the counted text has an impossible length");
      return WideText({chars + 1, static_cast<std::size_t>(chars[0])});
    }
    case TypeLetter::K: {
      const auto* fp = static_cast<const FP*>(p);
      // The counts come from the function itself, with nothing to compare them to, hence the
      // unknown capacity.
      return Grid(fp->rows, fp->columns, reinterpret_cast<const double*>(reinterpret_cast<const std::byte*>(fp) +
                                                                         offsetof(FP, array)),
                  static_cast<std::size_t>(-1));
    }
    case TypeLetter::Kw: {
      const auto* fp = static_cast<const FP12*>(p);
      return Grid(fp->rows, fp->columns, reinterpret_cast<const double*>(reinterpret_cast<const std::byte*>(fp) +
                                                                         offsetof(FP12, array)),
                  static_cast<std::size_t>(-1));
    }
    case TypeLetter::P:
    case TypeLetter::R:
      return FromReturnedRecord(static_cast<const XLOPER*>(p), options);
    case TypeLetter::Q:
    case TypeLetter::U:
      return FromReturnedRecord(static_cast<const XLOPER12*>(p), options);
    default:
      break;
  }
  // Reached by letters that work solely as in-place arguments, such as F, G and O.
  return BadResult("the type letter " + std::string(Spelling(letter)) + " cannot be a returned result");
}

// The result of a function that modified one of its arguments in place.
ResultOrFailure InPlaceResult(TypeLetter letter, const Slot& s) {
  // Reads back from the slot Fill prepared. The function may have changed the content, counts and
  // terminators, so each is checked again where it could lead outside the slot's memory.
  switch (letter) {
    case TypeLetter::E:
      return Number(s.number);
    case TypeLetter::L:
      return MakeBool(s.s16 != 0);
    case TypeLetter::M:
      return MakeNum(s.s16);
    case TypeLetter::N:
      return MakeNum(s.s32);
    case TypeLetter::F: {
      // The search covers the whole 256-byte buffer, so a function that filled it without leaving
      // a zero is caught here rather than read past the end.
      const std::size_t end = s.narrow.find('\0');
      if (end == std::string::npos) return BadResult("the text lost its terminating zero");
      return Utf8Text(std::string_view(s.narrow).substr(0, end));
    }
    case TypeLetter::Fw: {
      const std::size_t end = s.wide.find(L'\0');
      if (end == std::wstring::npos) return BadResult("the text lost its terminating zero");
      return WideText(std::wstring_view(s.wide).substr(0, end));
    }
    case TypeLetter::G:
      // Needs no range check: one byte counts to 255 at most, and the buffer holds 255 bytes after
      // it.
      return Utf8Text(std::string_view(s.narrow).substr(1, static_cast<unsigned char>(s.narrow[0])));
    case TypeLetter::Gw:
      // A wide count can exceed the buffer, unlike the byte count of G. At the largest allowed,
      // 32767, the text ends exactly at the buffer's end.
      if (s.wide[0] < 0 || s.wide[0] > kMaxText12) return BadResult("the counted text has an impossible length");
      return WideText(std::wstring_view(s.wide).substr(1, static_cast<std::size_t>(s.wide[0])));
    case TypeLetter::K: {
      const auto* fp = reinterpret_cast<const FP*>(s.block.get());
      // Rows and columns are the function's new ones, while the capacity is still that of the
      // original grid.
      return Grid(fp->rows, fp->columns, reinterpret_cast<const double*>(s.block.get() + offsetof(FP, array)),
                  s.capacity);
    }
    case TypeLetter::Kw: {
      const auto* fp = reinterpret_cast<const FP12*>(s.block.get());
      return Grid(fp->rows, fp->columns, reinterpret_cast<const double*>(s.block.get() + offsetof(FP12, array)),
                  s.capacity);
    }
    case TypeLetter::O:
      return Grid(s.rows16, s.columns16, s.values.data(), s.capacity);
    case TypeLetter::Ow:
      return Grid(s.rows32, s.columns32, s.values.data(), s.capacity);
    case TypeLetter::P:
    case TypeLetter::R: {
      // The function may have pointed the record at memory of its own.
      bool readable = false;
      auto read = [&] { readable = IsReadableAndWellFormed(s.work4); };
      if (!detail::RunGuarded(read)) return Unreadable();
      // The result is a fresh record, not the slot's, because the slots are destroyed when
      // CallWithType returns.
      return readable ? FromXloper(s.work4) : BadResult("the record is malformed");
    }
    case TypeLetter::Q:
    case TypeLetter::U: {
      bool readable = false;
      auto read = [&] { readable = IsReadableAndWellFormed(s.work12); };
      if (!detail::RunGuarded(read)) return Unreadable();
      return readable ? FromXloper12(s.work12) : BadResult("the record is malformed");
    }
    default:
      break;
  }
  return BadResult("the argument cannot be modified in place");
}

// The single exit for failures: sets the error value, reports and builds the outcome. An error
// value passed in as an argument is ordinary worksheet behaviour, so errorArgument is returned
// without a report.
CallOutcome Finish(XLOPER12& result, const std::optional<Failure>& failure) {
  if (!failure) return {};
  result = MakeErr(failure->errorCode);
  if (failure->status != CallStatus::errorArgument) AddReport(ReportKind::call, failure->message);
  return CallOutcome{failure->status, failure->message};
}

CallOutcome CallWithType(FARPROC proc, const TypeText& type, std::span<const XLOPER12> args, XLOPER12& result,
                 const CallOptions& options) {
  if (proc == nullptr) return Finish(result, Failure{CallStatus::noProcedure, xlerrValue, "no function to call"});
  if (args.size() > type.arguments.size() || args.size() > static_cast<std::size_t>(kMaxArguments))
    return Finish(result, Failure{CallStatus::tooManyArguments, xlerrValue,
                                  std::to_string(args.size()) + " arguments given, the type text takes " +
                                      std::to_string(type.arguments.size())});

  // Sized by the type text, not by the arguments given, since the function expects every declared
  // parameter. Those left off the end are filled from `missing`, so with 3 letters and 1 argument,
  // slots 1 and 2 are converted from a missing value.
  const std::size_t n = type.arguments.size();
  std::vector<Slot> slots(n);  // never resized: the native arguments point into it
  std::vector<NativeType> types;
  std::vector<void*> values;
  const XLOPER12 missing = MakeMissing();
  for (std::size_t i = 0; i < n; ++i) {
    const TypeLetter letter = type.arguments[i];
    const std::string where = "argument " + std::to_string(i + 1) + " (" + std::string(Spelling(letter)) + ")";
    const XLOPER12& given = i < args.size() ? args[i] : missing;
    // Owns the value read from a reference for this one turn of the loop. Fill takes what it needs
    // into the slot, so it may be freed at the end of the turn.
    Record12 dereferenced;
    const XLOPER12* value = &given;
    if (IsReference(given) && !TakesReferences(letter)) {
      XLOPER12 v = MakeNil();
      // A caller that supplies no dereference callback can pass references to R and U arguments
      // but not to the others.
      if (!options.dereference || !options.dereference(given, v))
        return Finish(result, Refuse(where, "the reference cannot be read as a value"));
      dereferenced.Reset(v);
      value = dereferenced.ptr();
    }
    if (auto failure = Fill(slots[i], letter, *value, where)) return Finish(result, failure);
    // Must follow Fill, because the addresses it takes are those of the finished strings and
    // blocks.
    Lay(slots[i], letter, types, values);
  }

  detail::NativeResult native;
  std::string error;
  // A function that modifies an argument is called as returning nothing, and type.result is then
  // the letter used to read the slot.
  const NativeType resultType = type.inPlaceArgument != 0 ? NativeType::none : ResultType(type.result);
  switch (detail::CallNative(proc, resultType, types, values, native, &error)) {
    case detail::NativeCall::done:
      break;
    case detail::NativeCall::unprepared:
      return Finish(result, Failure{CallStatus::badResult, xlerrValue, error});
    case detail::NativeCall::faulted:
      return Finish(result, Failure{CallStatus::faulted, xlerrValue, error});
  }

  // The argument number counts from 1, with 0 meaning a returned result: 2 selects slots[1]. The
  // slots are still alive here, which also matters for a function that returns a pointer it was
  // given.
  ResultOrFailure out = type.inPlaceArgument != 0
                            ? InPlaceResult(type.result, slots[static_cast<std::size_t>(type.inPlaceArgument - 1)])
                            : ReturnedResult(type.result, native, options);
  if (auto* failure = std::get_if<Failure>(&out)) return Finish(result, *failure);
  result = std::get<XLOPER12>(out);
  return {};
}

}  // namespace

CallOutcome CallByType(FARPROC proc, const TypeText& type, std::span<const XLOPER12> args, XLOPER12& result,
                       const CallOptions& options) {
  // Set first so the caller has a valid error value in `result` from the outset, whatever it held
  // before.
  result = MakeErr(xlerrValue);
  try {
    return CallWithType(proc, type, args, result, options);
  } catch (const std::exception& e) {
    // Exceptions thrown while converting, such as running out of memory, become an ordinary failed
    // outcome instead of leaving this function.
    return Finish(result, Failure{CallStatus::badArgument, xlerrValue, e.what()});
  } catch (...) {
    return Finish(result, Failure{CallStatus::badArgument, xlerrValue, "the call failed"});
  }
}

CallOutcome CallByTypeText(FARPROC proc, std::string_view typeText, std::span<const XLOPER12> args, XLOPER12& result,
                           const CallOptions& options) {
  result = MakeErr(xlerrValue);
  std::string error;
  const auto type = ParseTypeText(typeText, &error);
  // Text that does not parse ends here, before any argument is looked at, and the parser's message
  // goes into the report.
  if (!type) return Finish(result, Failure{CallStatus::badTypeText, xlerrValue, error});
  return CallByType(proc, *type, args, result, options);
}

}  // namespace sheet::capi
