// Readable texts of records for test expectations.
#include "record_text.h"

#include <cstdio>

#include "sheet/capi/records.h"

namespace {

// Renders a record as one line of text. Both RecordText overloads instantiate the Describe
// template, which switches on the record's base type and passes numbers, errors, areas and texts
// to the small formatters above it. For an array, Describe calls itself on each element, so
// elements read just as they would alone.
std::string Number(double d) {
  char buffer[40];
  // Seventeen significant digits tell any two doubles apart, at the price of visible rounding
  // tails: 0.1 prints as 0.10000000000000001, while 1.5 stays 1.5.
  std::snprintf(buffer, sizeof buffer, "%.17g", d);
  return buffer;
}

std::string ErrorName(int code) {
  switch (code) {
    case xlerrNull: return "#NULL!";
    case xlerrDiv0: return "#DIV/0!";
    case xlerrValue: return "#VALUE!";
    case xlerrRef: return "#REF!";
    case xlerrName: return "#NAME?";
    case xlerrNum: return "#NUM!";
    case xlerrNA: return "#N/A";
    default: return "#ERR" + std::to_string(code);
  }
}

template <class Area>
std::string AreaText(const Area& a) {
  // Records count rows and columns from 0, the text from 1, with the row pair first.
  return "R" + std::to_string(a.rwFirst + 1) + ":" + std::to_string(a.rwLast + 1) + "C" + std::to_string(a.colFirst + 1) +
         ":" + std::to_string(a.colLast + 1);
}

std::string Utf8(std::wstring_view w) {
  std::string out;
  for (wchar_t c : w) {
    // Each wchar_t is encoded by itself as one code point: ö (0xF6) takes the two-byte branch and
    // gives C3 B6.
    const auto u = static_cast<unsigned>(c);
    if (u < 0x80) out.push_back(static_cast<char>(u));
    else if (u < 0x800) out += {static_cast<char>(0xC0 | (u >> 6)), static_cast<char>(0x80 | (u & 0x3F))};
    else if (u < 0x10000)
      out += {static_cast<char>(0xE0 | (u >> 12)), static_cast<char>(0x80 | ((u >> 6) & 0x3F)),
              static_cast<char>(0x80 | (u & 0x3F))};
    else
      out += {static_cast<char>(0xF0 | (u >> 18)), static_cast<char>(0x80 | ((u >> 12) & 0x3F)),
              static_cast<char>(0x80 | ((u >> 6) & 0x3F)), static_cast<char>(0x80 | (u & 0x3F))};
  }
  return out;
}

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

template <class Record>
std::string Describe(const Record& r) {
  using sheet::capi::BaseType;
  switch (BaseType(r.xltype)) {
    case xltypeNum: return Number(r.val.num);
    case xltypeStr:
      // Tested before Text reads the record, and kept distinct from an empty text, which prints as
      // two quotes.
      if (r.val.str == nullptr) return "str(null)";
      // The choice must be made at compile time, since Utf8 does not accept the narrow view of an
      // XLOPER, whose bytes go out unchanged.
      if constexpr (std::is_same_v<Record, XLOPER12>) return Quoted(Utf8(sheet::capi::Text(r)));
      else return Quoted(sheet::capi::Text(r));
    case xltypeBool: return r.val.xbool ? "TRUE" : "FALSE";
    case xltypeErr: return ErrorName(r.val.err);
    case xltypeInt: return "int " + std::to_string(r.val.w);
    case xltypeMissing: return "missing";
    case xltypeNil: return "nil";
    case xltypeSRef: return "sref " + AreaText(r.val.sref.ref);
    case xltypeFlow:
      return "flow " + std::to_string(r.val.flow.xlflow) + " R" + std::to_string(r.val.flow.rw) + "C" +
             std::to_string(r.val.flow.col) + " " + std::to_string(r.val.flow.valflow.level);
    case xltypeRef: {
      std::string out = "ref " + std::to_string(r.val.mref.idSheet) + " [";
      bool first = true;
      for (const auto& a : sheet::capi::Areas(r)) {
        out += (first ? "" : ", ") + AreaText(a);
        first = false;
      }
      return out + "]";
    }
    case xltypeMulti: {
      std::string out = "{";
      const auto elements = sheet::capi::Elements(r);
      for (std::size_t i = 0; i < elements.size(); ++i) {
        // Elements lie row by row, so an index divisible by the column count starts a new row:
        // with 3 columns, element 3 follows a semicolon.
        if (i > 0) out += i % static_cast<std::size_t>(r.val.array.columns) == 0 ? "; " : ", ";
        out += Describe(elements[i]);
      }
      return out + "}";
    }
    // Prints the whole type word rather than the BaseType value, so extra bits stay visible.
    default: return "type " + std::to_string(r.xltype);
  }
}

}  // namespace

std::string RecordText(const XLOPER12& record) { return Describe(record); }
std::string RecordText(const XLOPER& record) { return Describe(record); }
