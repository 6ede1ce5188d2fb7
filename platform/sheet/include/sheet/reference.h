// Reference texts: A1 and R1C1 cell and area references, relative and absolute, whole rows and
// columns, sheet and workbook qualifiers ("Sheet1!", "'My Sheet'!", "[Book]Sheet!") and lists of
// areas joined by a separator. Parsing and formatting both ways.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/grid.h"

namespace sheet {

enum class RefStyle : uint8_t { A1, R1C1 };

// The shape a reference was written in: "A1", "A1:B2", "1:3" (whole rows) or "A:C" (columns).
enum class RefKind : uint8_t { Cell, Range, Rows, Columns };

// One area with the absolute flags of each coordinate. Coordinates are resolved (0-based);
// relative parts are relative to the cell the text was read for.
struct RefArea {
  Area area;
  RefKind kind = RefKind::Cell;
  bool row1Abs = false, col1Abs = false, row2Abs = false, col2Abs = false;

  static RefArea Absolute(const Area& a);
  friend bool operator==(const RefArea&, const RefArea&) = default;
};

// A reference with its optional qualifiers, as written.
struct QualifiedRef {
  std::wstring book;    // without brackets; empty when not given
  std::wstring sheet;   // unquoted; empty when not given
  bool hasSheet = false;
  RefArea ref;
};

// Letters of R1C1 references ("R"/"C" in English, "Z"/"S" in German).
struct RCLetters {
  wchar_t row = L'R';
  wchar_t col = L'C';
};

// Column letters: 0 -> "A", 26 -> "AA"; and back (case-insensitive), nullopt when not letters of a column.
std::wstring ColumnName(int32_t col);
std::optional<int32_t> ColumnFromName(std::wstring_view letters);

// Reads one area at text[pos...]: on success returns the position after it. `base` is the cell
// relative R1C1 parts are taken from. Does not read qualifiers.
std::optional<size_t> ReadA1Area(std::wstring_view text, size_t pos, RefArea& out);
std::optional<size_t> ReadR1C1Area(std::wstring_view text, size_t pos, CellPos base, RefArea& out,
                                   RCLetters letters = {});

// Formats an area. `base` serves relative R1C1 parts. With `forceAbsolute` every part is absolute.
std::wstring FormatArea(const RefArea& ref, RefStyle style, CellPos base = {}, RCLetters letters = {},
                        bool forceAbsolute = false);

// True when the word reads whole as a reference in either style: A1, R1C1, R, C, RC[1] ...
bool ReadsAsReference(std::wstring_view word);
// True when a sheet name must be quoted in a reference (blanks, punctuation, a leading digit, or a
// name that reads as a cell reference).
bool SheetNameNeedsQuotes(std::wstring_view sheet);
// "Sheet1!", "'My Sheet'!", "[Book1]Sheet1!" or "'[My Book]My Sheet'!"; quotes doubled inside.
// With `alwaysQuote` the quotes are written whatever the names.
std::wstring SheetPrefix(std::wstring_view book, std::wstring_view sheet, bool alwaysQuote = false);

// Reads "[Book]Sheet!" / "'...'!" / "Sheet!" at text[pos...]; returns the position after "!". The
// ends of an unquoted span "Sheet1:Sheet3!" never read as references.
std::optional<size_t> ReadSheetPrefix(std::wstring_view text, size_t pos, std::wstring& book, std::wstring& sheet);

struct RefParseError {
  size_t position = 0;
  std::wstring reason;
};

// Reads a whole reference text: one or more qualified areas joined by `separator` (blanks around
// areas allowed, an optional leading "="). Fails with a position and reason.
bool ParseReferenceList(std::wstring_view text, RefStyle style, CellPos base, wchar_t separator,
                        std::vector<QualifiedRef>& out, RefParseError* error = nullptr, RCLetters letters = {});

// Formats one qualified area (the prefix when book or sheet is given) and lists of them.
std::wstring FormatQualified(const QualifiedRef& ref, RefStyle style, CellPos base = {}, RCLetters letters = {},
                             bool forceAbsolute = false);
std::wstring FormatReferenceList(const std::vector<QualifiedRef>& refs, RefStyle style, wchar_t separator,
                                 CellPos base = {}, RCLetters letters = {}, bool forceAbsolute = false);

// Positions of a character or a text outside single-quoted parts ('' inside quotes is one quote).
std::optional<size_t> FindUnquoted(std::wstring_view text, wchar_t ch);

}  // namespace sheet
