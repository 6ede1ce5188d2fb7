// Between the spreadsheet's values and references and the C API's records: what a cell or a
// formula yields becomes a host-built XLOPER12, and an argument record becomes a value or a list
// of areas on sheets of the application.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sheet/functions.h"
#include "sheet/value.h"
#include "sheet/workbook.h"
#include "xlcall.h"

namespace sheet::capi::host {

// The sheet that an SRef and a sheet-less text mean: the calling cell's sheet inside a registered
// function, else the active sheet.
Sheet* CurrentSheet(Application& app);

// A scalar or array value as a host-built record (Blank gives Nil). Texts longer than a record
// holds give #VALUE!.
XLOPER12 RecordOf(const Value& value);
// A record's value: scalars, Int as a number, Nil and Missing as Blank, Multi as an array.
// References give nullopt.
std::optional<Value> ValueOf(const XLOPER12& record);

// The areas of a Ref or SRef record; nullopt for another type or a sheet that is gone.
std::optional<std::vector<RangeRef>> AreasOf(Application& app, const XLOPER12& record);
// A Ref record of areas that lie on one sheet; nullopt otherwise.
std::optional<XLOPER12> RefRecordOf(std::span<const RangeRef> areas);

// What an operand yields as a record (a reference as a Ref record).
XLOPER12 RecordOf(const Operand& operand);
// A record as an operand (a reference as a reference).
Operand OperandOf(Application& app, const XLOPER12& record);

// The value of references: one cell gives its value, anything larger an array of the first area.
Value ValueOfAreas(std::span<const RangeRef> areas);
// True when ValueOfAreas gives an array.
bool AreasHoldAnArray(std::span<const RangeRef> areas);
// RecordOf(ValueOfAreas(areas)), an array built straight from the cells the sheet stores.
XLOPER12 RecordOfAreas(std::span<const RangeRef> areas);
// For the type-text marshaller: a reference record replaced by its value.
bool Dereference(Application& app, const XLOPER12& reference, XLOPER12& value);

// Texts of records, for arguments that take a text (numbers in general format, booleans as
// TRUE/FALSE); nullopt for anything else.
std::optional<std::wstring> TextOf(const XLOPER12& record);
std::optional<double> NumberOf(const XLOPER12& record);
std::optional<bool> BooleanOf(const XLOPER12& record);
bool IsMissing(const XLOPER12& record);

}  // namespace sheet::capi::host
