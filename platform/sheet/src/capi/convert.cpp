// Conversion between XLOPER12 and XLOPER, element by element for arrays and area by area for
// references; a failure anywhere releases what was built and leaves #VALUE!.
#include "sheet/capi/convert.h"

#include <limits>
#include <new>
#include <stdexcept>
#include <vector>

#include "capi/text_codec.h"
#include "sheet/capi/records.h"

namespace sheet::capi {
namespace {

// Converts records between the wide XLOPER12 form and the narrower XLOPER form. The two public
// functions set the destination to nil and hand the work to Guarded, which checks the source, runs
// To4 or To12 and turns a failure into an error record. To4 must check ranges because its target
// fields are smaller; To12 only widens numbers. Arrays recurse into the same function for each
// element, with an owner record holding the partial result until it is complete.
constexpr int kMaxRow4 = 0xFFFF;
// Both limits are zero-based last indexes and match the WORD and BYTE fields of XLREF, which keeps
// the casts after a range check lossless.
constexpr int kMaxColumn4 = 0xFF;

// Also refuses reversed areas, where the last row or column lies before the first. Row index 65535
// passes and 65536 does not.
bool FitsArea4(const XLREF12& a) {
  return a.rwFirst >= 0 && a.rwLast >= a.rwFirst && a.rwLast <= kMaxRow4 && a.colFirst >= 0 &&
         a.colLast >= a.colFirst && a.colLast <= kMaxColumn4;
}

// Call only after FitsArea4 has accepted the area; otherwise the casts would wrap, turning row
// 65536 into row 0.
XLREF Area4(const XLREF12& a) {
  return XLREF{static_cast<WORD>(a.rwFirst), static_cast<WORD>(a.rwLast), static_cast<BYTE>(a.colFirst),
               static_cast<BYTE>(a.colLast)};
}

XLREF12 Area12(const XLREF& a) { return XLREF12{a.rwFirst, a.rwLast, a.colFirst, a.colLast}; }

ConvertCode To4(const XLOPER12& s, XLOPER& d) {
  // Starting from nil means an early return leaves a record that Guarded can free.
  d = MakeNil4();
  switch (BaseType(s.xltype)) {
    case xltypeNum:
      d = MakeNum4(s.val.num);
      return ConvertCode::ok;
    case xltypeBool:
      d = MakeBool4(s.val.xbool != 0);
      return ConvertCode::ok;
    case xltypeErr:
      if (s.val.err < 0 || s.val.err > 0xFFFF) return ConvertCode::outOfRange;
      d = MakeErr4(s.val.err);
      return ConvertCode::ok;
    case xltypeInt:
      // The narrow form stores a short, so 40000 is refused here instead of wrapping to -25536.
      if (s.val.w < std::numeric_limits<short>::min() || s.val.w > std::numeric_limits<short>::max())
        return ConvertCode::outOfRange;
      d = MakeInt4(static_cast<short>(s.val.w));
      return ConvertCode::ok;
    case xltypeMissing:
      d = MakeMissing4();
      return ConvertCode::ok;
    case xltypeNil:
      return ConvertCode::ok;
    case xltypeStr: {
      // A null string pointer is carried over as null, before Text or the codec sees the record.
      if (s.val.str == nullptr) {
        d.xltype = xltypeStr;
        d.val.str = nullptr;
        return ConvertCode::ok;
      }
      const auto utf8 = detail::WideToUtf8(Text(s));
      if (!utf8) return ConvertCode::invalidText;
      // The limit counts UTF-8 bytes, not characters: 128 two-byte letters make 256 bytes and are
      // refused.
      if (utf8->size() > static_cast<std::size_t>(kMaxText4)) return ConvertCode::textTooLong;
      d = MakeStr4(*utf8);
      return ConvertCode::ok;
    }
    case xltypeSRef:
      if (!FitsArea4(s.val.sref.ref)) return ConvertCode::outOfRange;
      d = MakeSRef4(Area4(s.val.sref.ref));
      return ConvertCode::ok;
    case xltypeRef: {
      // A reference without an area list keeps its sheet id and stays without one.
      if (s.val.mref.lpmref == nullptr) {
        d.xltype = xltypeRef;
        d.val.mref.lpmref = nullptr;
        d.val.mref.idSheet = s.val.mref.idSheet;
        return ConvertCode::ok;
      }
      // Areas are checked and gathered first, so an area that does not fit returns before a
      // reference record is built.
      std::vector<XLREF> areas;
      for (const XLREF12& a : Areas(s)) {
        if (!FitsArea4(a)) return ConvertCode::outOfRange;
        areas.push_back(Area4(a));
      }
      d = MakeRef4(s.val.mref.idSheet, areas);
      return ConvertCode::ok;
    }
    case xltypeFlow:
      if (s.val.flow.rw < 0 || s.val.flow.rw > kMaxRow4 || s.val.flow.col < 0 || s.val.flow.col > kMaxColumn4)
        return ConvertCode::outOfRange;
      d.xltype = xltypeFlow;
      d.val.flow.xlflow = s.val.flow.xlflow;
      d.val.flow.rw = static_cast<WORD>(s.val.flow.rw);
      d.val.flow.col = static_cast<BYTE>(s.val.flow.col);
      // valflow is a union whose meaning depends on xlflow, so only the member that applies is
      // copied. Other flow codes leave it alone.
      if (s.val.flow.xlflow == xlflowGoto) {
        d.val.flow.valflow.idSheet = s.val.flow.valflow.idSheet;
      } else if (s.val.flow.xlflow == xlflowRestart || s.val.flow.xlflow == xlflowPause) {
        const int v = s.val.flow.valflow.level;
        if (v < std::numeric_limits<short>::min() || v > std::numeric_limits<short>::max()) {
          // d already carries the flow type at this point, so it is put back to nil before
          // failing.
          d = MakeNil4();
          return ConvertCode::outOfRange;
        }
        d.val.flow.valflow.level = static_cast<short>(v);
      }
      return ConvertCode::ok;
    case xltypeMulti: {
      // Without this check the WORD casts would wrap, and 70000 rows would become 4464.
      if (s.val.array.rows > 0xFFFF || s.val.array.columns > 0xFFFF) return ConvertCode::outOfRange;
      XLOPER out = MakeMulti4(static_cast<WORD>(s.val.array.rows), static_cast<WORD>(s.val.array.columns));
      // The owner releases the array and the elements converted so far if a later element fails or
      // throws.
      Record4 owner(out);
      const auto from = Elements(s);
      const auto to = Elements(owner.get());
      for (std::size_t i = 0; i < from.size(); ++i) {
        // Elements use the same rules as a top-level value, and one failure fails the whole array.
        const ConvertCode code = To4(from[i], to[i]);
        if (code != ConvertCode::ok) return code;
      }
      // Ownership moves to d only once every element has been converted.
      d = owner.Release();
      return ConvertCode::ok;
    }
    default:
      return ConvertCode::unsupportedType;
  }
}

// The counterpart of To4, without range checks because each numeric field widens. What can fail
// here is invalid text, an unsupported type, or an array element with either problem.
ConvertCode To12(const XLOPER& s, XLOPER12& d) {
  d = MakeNil();
  switch (BaseType(s.xltype)) {
    case xltypeNum:
      d = MakeNum(s.val.num);
      return ConvertCode::ok;
    case xltypeBool:
      d = MakeBool(s.val.xbool != 0);
      return ConvertCode::ok;
    case xltypeErr:
      d = MakeErr(s.val.err);
      return ConvertCode::ok;
    case xltypeInt:
      d = MakeInt(s.val.w);
      return ConvertCode::ok;
    case xltypeMissing:
      d = MakeMissing();
      return ConvertCode::ok;
    case xltypeNil:
      return ConvertCode::ok;
    case xltypeStr: {
      if (s.val.str == nullptr) {
        d.xltype = xltypeStr;
        d.val.str = nullptr;
        return ConvertCode::ok;
      }
      const auto wide = detail::Utf8ToWide(Text(s));
      if (!wide) return ConvertCode::invalidText;
      d = MakeStr(*wide);
      return ConvertCode::ok;
    }
    case xltypeSRef:
      d = MakeSRef(Area12(s.val.sref.ref));
      return ConvertCode::ok;
    case xltypeRef: {
      if (s.val.mref.lpmref == nullptr) {
        d.xltype = xltypeRef;
        d.val.mref.lpmref = nullptr;
        d.val.mref.idSheet = s.val.mref.idSheet;
        return ConvertCode::ok;
      }
      std::vector<XLREF12> areas;
      for (const XLREF& a : Areas(s)) areas.push_back(Area12(a));
      d = MakeRef(s.val.mref.idSheet, areas);
      return ConvertCode::ok;
    }
    case xltypeFlow:
      d.xltype = xltypeFlow;
      d.val.flow.xlflow = s.val.flow.xlflow;
      d.val.flow.rw = s.val.flow.rw;
      d.val.flow.col = s.val.flow.col;
      if (s.val.flow.xlflow == xlflowGoto)
        d.val.flow.valflow.idSheet = s.val.flow.valflow.idSheet;
      else if (s.val.flow.xlflow == xlflowRestart || s.val.flow.xlflow == xlflowPause)
        d.val.flow.valflow.level = s.val.flow.valflow.level;
      return ConvertCode::ok;
    case xltypeMulti: {
      XLOPER12 out = MakeMulti(s.val.array.rows, s.val.array.columns);
      Record12 owner(out);
      const auto from = Elements(s);
      const auto to = Elements(owner.get());
      for (std::size_t i = 0; i < from.size(); ++i) {
        // A failing element returns at once, leaving d nil while owner cleans up the partial
        // array.
        const ConvertCode code = To12(from[i], to[i]);
        if (code != ConvertCode::ok) return code;
      }
      d = owner.Release();
      return ConvertCode::ok;
    }
    default:
      return ConvertCode::unsupportedType;
  }
}

template <class From, class To, class Convert, class MakeError>
ConvertCode Guarded(const From& source, To& destination, Convert convert, MakeError makeError) {
  ConvertCode code = ConvertCode::ok;
  // Runs before the conversion because To4 and To12 follow the record's pointers and sizes without
  // checking them again.
  if (!IsWellFormed(source)) {
    code = ConvertCode::malformedRecord;
  } else {
    // Only std::length_error becomes a conversion code; other exceptions, such as std::bad_alloc,
    // travel on to the caller.
    try {
      code = convert(source, destination);
    } catch (const std::length_error&) {
      code = ConvertCode::outOfRange;
    }
  }
  if (code != ConvertCode::ok) {
    // The destination must already be a valid record, even when the conversion never ran; the
    // public functions ensure this by storing nil first. Freeing precedes the overwrite so that
    // contents already stored are not leaked.
    FreeContents(destination);
    destination = makeError(xlerrValue);
  }
  return code;
}

}  // namespace

// The views point at string literals and stay valid for the whole run. The last return covers
// values outside the enumeration.
std::string_view Describe(ConvertCode code) {
  switch (code) {
    case ConvertCode::ok:
      return "converted";
    case ConvertCode::textTooLong:
      return "the text is longer than the record form allows (255 bytes in the Excel 4 form)";
    case ConvertCode::invalidText:
      return "the text is not valid UTF-8 or holds no valid character";
    case ConvertCode::outOfRange:
      return "a row, column, size or integer is out of the target form's range";
    case ConvertCode::malformedRecord:
      return "the record is malformed";
    case ConvertCode::unsupportedType:
      return "the record type has no counterpart in the other form";
  }
  return "unknown conversion outcome";
}

ConvertCode ConvertToXloper(const XLOPER12& source, XLOPER& destination) {
  // Whatever the destination held is overwritten without being freed, so the caller must release
  // earlier contents first. An uninitialised record is acceptable.
  destination = MakeNil4();
  return Guarded(source, destination, To4, MakeErr4);
}

ConvertCode ConvertToXloper12(const XLOPER& source, XLOPER12& destination) {
  destination = MakeNil();
  return Guarded(source, destination, To12, MakeErr);
}

}  // namespace sheet::capi
