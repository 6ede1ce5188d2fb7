// The worksheet-function catalogue: the record a function name turns into (id, canonical name,
// argument counts, per-trial flag), the lookup of a name in the catalogue table, the table of
// external names (names the catalogue does not know, run as user-defined functions of the
// workbook), and the predicates over function ids that the parser, the evaluator and the call
// wrapper use.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "interp/frontend/model_conventions.h"

namespace interp {

class WorkbookReader;

// Function ids, grouped by hundreds; negative ids are external names (-1, -2, ... in order of
// first use); 0 a known name that is refused when called.
enum FunctionId : int16_t {
  kFnUnsupported = 0,
  kFnAbs = 1,
  kFnAcos = 2,
  kFnAcosh = 3,
  kFnAsin = 4,
  kFnAsinh = 5,
  kFnAtan = 6,
  kFnAtan2 = 7,
  kFnAtanh = 8,
  kFnCeiling = 9,
  kFnCombin = 10,
  kFnCos = 11,
  kFnCosh = 12,
  kFnDegrees = 14,
  kFnEven = 15,
  kFnExp = 16,
  kFnFact = 17,
  kFnFactDouble = 18,
  kFnFloor = 19,
  kFnGcd = 20,
  kFnInt = 21,
  kFnLcm = 22,
  kFnLn = 23,
  kFnLog = 24,
  kFnLog10 = 25,
  kFnMDeterm = 26,
  kFnMInverse = 27,
  kFnMMult = 28,
  kFnMod = 29,
  kFnMRound = 30,
  kFnMultinomial = 31,
  kFnOdd = 32,
  kFnPi = 33,
  kFnPower = 34,
  kFnProduct = 35,
  kFnQuotient = 36,
  kFnRadians = 37,
  kFnRand = 38,
  kFnRandBetween = 39,
  kFnRoman = 40,
  kFnRound = 41,
  kFnRoundDown = 42,
  kFnRoundUp = 43,
  kFnSeriesSum = 44,
  kFnSign = 45,
  kFnSin = 46,
  kFnSinh = 47,
  kFnSqrt = 48,
  kFnSqrtPi = 49,
  kFnSubtotal = 50,
  kFnSum = 51,
  kFnSumIf = 52,
  kFnSumProduct = 53,
  kFnSumSq = 54,
  kFnSumX2MY2 = 55,
  kFnSumX2PY2 = 56,
  kFnSumXMY2 = 57,
  kFnTan = 58,
  kFnTanh = 59,
  kFnTrunc = 60,
  kFnSumIfs = 61,
  kFnDotProduct = 71,
  kFnQuadProduct = 72,
  kFnQuadTerm = 73,
  kFnGexp = 81,
  kFnLx = 82,
  kFnPoly3 = 83,
  kFnDAverage = 201,
  kFnDCount = 202,
  kFnDCountA = 203,
  kFnDGet = 204,
  kFnDMax = 205,
  kFnDMin = 206,
  kFnDProduct = 207,
  kFnDStDev = 208,
  kFnDStDevP = 209,
  kFnDSum = 210,
  kFnDVar = 211,
  kFnDVarP = 212,
  kFnDate = 301,
  kFnDateValue = 302,
  kFnDay = 303,
  kFnDays360 = 304,
  kFnEDate = 305,
  kFnEOMonth = 306,
  kFnHour = 307,
  kFnMinute = 308,
  kFnMonth = 309,
  kFnNetworkDays = 310,
  kFnNow = 311,
  kFnSecond = 312,
  kFnTime = 313,
  kFnTimeValue = 314,
  kFnToday = 315,
  kFnWeekday = 316,
  kFnWeekNum = 317,
  kFnWorkDay = 318,
  kFnYear = 319,
  kFnYearFrac = 320,
  kFnCountBlank = 602,
  kFnErrorType = 603,
  kFnIsBlank = 605,
  kFnIsErr = 606,
  kFnIsError = 607,
  kFnIsEven = 608,
  kFnIsLogical = 609,
  kFnIsNA = 610,
  kFnIsNonText = 611,
  kFnIsNumber = 612,
  kFnIsOdd = 613,
  kFnIsRef = 614,
  kFnIsText = 615,
  kFnN = 616,
  kFnNA = 617,
  kFnType = 618,
  kFnAnd = 701,
  kFnFalse = 702,
  kFnIf = 703,
  kFnNot = 704,
  kFnOr = 705,
  kFnTrue = 706,
  kFnIfError = 707,
  kFnAddress = 801,
  kFnAreas = 802,
  kFnChoose = 803,
  kFnColumn = 804,
  kFnColumns = 805,
  kFnHLookup = 806,
  kFnIndex = 808,
  kFnIndirect = 809,
  kFnLookup = 810,
  kFnMatch = 811,
  kFnRow = 813,
  kFnRows = 814,
  kFnTranspose = 815,
  kFnOffset = 812,
  kFnVLookup = 816,
  kFnTable = 818,
  kFnAverage = 902,
  kFnCount = 912,
  kFnCountA = 913,
  kFnMax = 939,
  kFnMin = 942,
  kFnStdev = 963,
  kFnStdevP = 965,
  kFnVar = 973,
  kFnVarP = 975,
  kFnTextChar = 1001,
  kFnTextClean = 1002,
  kFnTextCode = 1003,
  kFnTextConcatenate = 1004,
  kFnTextDollar = 1005,
  kFnTextExact = 1006,
  kFnTextFind = 1007,
  kFnTextFixed = 1008,
  kFnTextLeft = 1009,
  kFnTextLen = 1010,
  kFnTextLower = 1011,
  kFnTextMid = 1012,
  kFnTextProper = 1013,
  kFnTextReplace = 1014,
  kFnTextRept = 1015,
  kFnTextRight = 1016,
  kFnTextSearch = 1017,
  kFnTextSubstitute = 1018,
  kFnTextT = 1019,
  kFnTextText = 1020,
  kFnTextTrim = 1021,
  kFnTextUpper = 1022,
  kFnTextValue = 1023,
};

// The rows that every mask makes known; the others need their bit of the model-conventions mask.
constexpr uint32_t kFamilyAlways = 0;
constexpr uint32_t kFamilyOwnSimulation = kConventionOwnSimulationNames;
constexpr uint32_t kFamilyRisk = kConventionRiskNames;
constexpr uint32_t kFamilyGen = kConventionGenNames;
constexpr uint32_t kFamilyCb = kConventionCbNames;

// The type code of every result and argument in the catalogue.
constexpr int32_t kValueTypeCode = 21;
constexpr int32_t kMaxFunctionArguments = 256;
// The longest function name, as the formula lexer takes identifiers.
constexpr size_t kMaxFunctionName = 512;

struct FunctionInfo {
  int16_t id = 0;
  std::wstring name;  // canonical name; for an external name the name as written
  int32_t resultType = kValueTypeCode;
  int16_t argumentCount = 0;  // -1: any number
  int16_t optionalCount = 0;  // trailing arguments that may be left out
  std::array<int32_t, kMaxFunctionArguments> argumentTypes{};
  uint8_t perTrial = 0;  // 1: the calling cell is evaluated once per simulation trial

  void Fill(int16_t id, std::wstring_view name, int16_t argumentCount, int16_t optionalCount, uint8_t flag);
  void Assign(const FunctionInfo& source) { *this = source; }
  // Whether a call with n arguments fits the record.
  bool AcceptsCount(int32_t n) const;
};

struct ExternalNameEntry {
  int32_t id = 0;
  std::wstring name;      // lower case
  std::wstring resolved;  // the qualified name that last ran it ("'Book1'!Sheet2.myfn"), empty until one did
  int32_t reserved = 0;
  uint8_t found = 1;     // the workbook's macro project declares a function of that name
  uint8_t perTrial = 1;  // the function may change between trials without its arguments changing
  uint8_t searched = 0;  // the macro project could be read, so a name not found there is no function
  uint8_t sheetFunction = 0;  // 1 a worksheet function of the spreadsheet's own, 2 none, 0 not asked yet
};

class ExternalNameTable {
 public:
  // The id of an external name, entered with its flags when new.
  int16_t Lookup(std::wstring_view name, bool found, bool perTrial, bool searched = false);
  // Rebuilds the index from id to entry; false (nothing changed) when the list and the count
  // disagree.
  bool BuildIndex();
  // The entry of an external id through the index, null when the id has no slot.
  const ExternalNameEntry* ByIndex(int16_t id) const;
  // The entry of an external id, by a walk of the list (valid before the index is built).
  ExternalNameEntry* Entry(int16_t id);
  int32_t count() const { return count_; }
  const std::vector<std::unique_ptr<ExternalNameEntry>>& entries() const { return entries_; }

 private:
  int32_t count_ = 0;
  std::vector<std::unique_ptr<ExternalNameEntry>> entries_;
  std::vector<ExternalNameEntry*> index_;  // slot k: the entry of id -k
};

// Fills info for a lower-cased name: from the catalogue table (family blocks only when their bit
// is in mask), else as an external name entered in externals. False, with info left as an
// unsupported record, for a name longer than kMaxFunctionName.
bool LookupFunction(std::wstring_view name, uint32_t mask, ExternalNameTable& externals, WorkbookReader* reader,
                    FunctionInfo& info);

// One row of the catalogue table. The names are held in the row, not pointed to: the table needs
// no relocation when the add-in loads.
struct CatalogueRow {
  wchar_t name[21];  // as compared, lower case
  int16_t id;
  wchar_t canonical[21];  // empty: the name itself
  int16_t minArguments;
  int16_t maxArguments;  // -1: any number
  uint8_t flag;
  uint32_t family;  // kFamilyAlways or the bit that makes the row visible
};

// The rows in the order they are compared.
std::span<const CatalogueRow> CatalogueTable();

// The least and the most number of arguments any name of the id accepts (-1: any number).
std::pair<int16_t, int16_t> ArgumentCountRange(int16_t id);

// Predicates over ids (taken as signed 16-bit numbers).
constexpr bool IsExternalId(int32_t id) {
  return static_cast<int16_t>(id) < 0;
}
constexpr bool IsId101To199(int32_t id) {
  return id >= 101 && id <= 199;
}
constexpr bool IsDatabaseId(int32_t id) {
  return id >= 201 && id <= 299;
}
constexpr bool IsDateId(int32_t id) {
  return id >= 301 && id <= 399;
}
constexpr bool IsEngineeringId(int32_t id) {
  return id >= 401 && id <= 499;
}
constexpr bool IsFinancialId(int32_t id) {
  return id >= 501 && id <= 599;
}
constexpr bool IsInformationId(int32_t id) {
  return id >= 601 && id <= 699;
}
constexpr bool IsLookupId(int32_t id) {
  return id >= 801 && id <= 899;
}
constexpr bool IsTextId(int32_t id) {
  return id >= 1001 && id <= 1099;
}
constexpr bool IsSimulationId(int32_t id) {
  return id >= 1101 && id <= 1399;
}
bool IsRandomFunction(int32_t id);
constexpr bool IsIndirectOrOffset(int32_t id) {
  return id == kFnIndirect || id == kFnOffset;
}
bool IsVolatileFunction(int32_t id);
constexpr bool IsSumProductFamily(int32_t id) {
  return id == kFnSumProduct || id == kFnSumX2MY2 || id == kFnSumX2PY2 || id == kFnSumXMY2;
}
// Functions of one value per argument, which the evaluator applies element by element to ranges.
bool IsScalarFunction(int32_t id);
// Functions that cannot take per-trial vectors and run once per trial instead.
bool MustRunPerTrial(int32_t id);

}  // namespace interp
