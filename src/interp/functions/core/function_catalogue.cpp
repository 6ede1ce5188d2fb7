// The catalogue lookup, the external-name table and the id predicates.
#include "interp/functions/core/function_catalogue.h"

#include <algorithm>
#include <unordered_map>

#include "interp/frontend/workbook_reader.h"

namespace interp {

// Turns a function name into a call record and answers what the evaluator may do with the
// resulting id. LookupFunction tries the static catalogue first and otherwise enters the name in
// the caller's ExternalNameTable, which hands out negative ids; both paths end in Fill. External
// ids resolve by a walk of the list at any time, or by slot once BuildIndex has run. The
// predicates work on the id alone, so a new catalogue id must also be placed correctly in the
// range tables.
void FunctionInfo::Fill(int16_t fid, std::wstring_view fname, int16_t count, int16_t optional, uint8_t flag) {
  id = fid;
  name.assign(fname.substr(0, kMaxFunctionName));
  resultType = kValueTypeCode;
  argumentCount = count;
  optionalCount = optional;
  perTrial = flag;
  // A reused record may hold types from an earlier function; clearing keeps slots past the new
  // count at 0.
  argumentTypes.fill(0);
  // A negative count means any number of arguments, so all 256 slots get the type code.
  const int32_t typed = count < 0 ? kMaxFunctionArguments : count;
  for (int32_t i = 0; i < typed && i < kMaxFunctionArguments; ++i) argumentTypes[i] = kValueTypeCode;
}

bool FunctionInfo::AcceptsCount(int32_t n) const {
  if (argumentCount < 0) return n >= 0;
  // With argumentCount 3 and optionalCount 1, calls with 2 or 3 arguments fit.
  return n >= argumentCount - optionalCount && n <= argumentCount;
}

int16_t ExternalNameTable::Lookup(std::wstring_view name, bool found, bool perTrial, bool searched) {
  // A name already entered keeps the flags of its first entry; the ones passed now are ignored.
  for (const auto& entry : entries_)
    if (entry->name == name) return static_cast<int16_t>(entry->id);
  auto entry = std::make_unique<ExternalNameEntry>();
  // The complement of the count before it grows: ~0 is -1 for the first name, ~1 is -2 for the
  // second.
  entry->id = static_cast<int16_t>(~count_);
  entry->name.assign(name);
  entry->found = found ? 1 : 0;
  entry->perTrial = perTrial ? 1 : 0;
  entry->searched = searched ? 1 : 0;
  ++count_;
  entries_.push_back(std::move(entry));
  return static_cast<int16_t>(entries_.back()->id);
}

bool ExternalNameTable::BuildIndex() {
  if (static_cast<int32_t>(entries_.size()) != count_) return false;
  // Ids start at -1, so slot 0 stays null and one extra slot is needed. The raw pointers survive
  // growth of entries_, since each entry is its own allocation, but a name added later has no slot
  // until the next rebuild.
  index_.assign(static_cast<size_t>(count_) + 1, nullptr);
  for (const auto& entry : entries_) {
    const int32_t slot = -static_cast<int16_t>(entry->id);
    if (slot >= 1 && slot <= count_) index_[slot] = entry.get();
  }
  return true;
}

const ExternalNameEntry* ExternalNameTable::ByIndex(int16_t id) const {
  const int32_t slot = -static_cast<int32_t>(id);
  // Before the first BuildIndex the index is empty, so every id gives null here.
  if (slot < 1 || slot >= static_cast<int32_t>(index_.size())) return nullptr;
  return index_[slot];
}

ExternalNameEntry* ExternalNameTable::Entry(int16_t id) {
  for (const auto& entry : entries_)
    if (static_cast<int16_t>(entry->id) == id) return entry.get();
  return nullptr;
}

namespace {

// The table by name, with the row's position so that the first row of a name wins.
const std::unordered_map<std::wstring_view, const CatalogueRow*>& NameIndex() {
  static const auto index = [] {
    std::unordered_map<std::wstring_view, const CatalogueRow*> map;
    // The keys are views into the rows' own name arrays, so the table must stay in place as long
    // as this map.
    for (const CatalogueRow& row : CatalogueTable()) map.emplace(row.name, &row);
    return map;
  }();
  return index;
}

}  // namespace

bool LookupFunction(std::wstring_view name, uint32_t mask, ExternalNameTable& externals, WorkbookReader* reader,
                    FunctionInfo& info) {
  if (name.size() > kMaxFunctionName) {
    info.Fill(kFnUnsupported, L"", 0, 0, 0);
    return false;
  }
  const auto& index = NameIndex();
  if (auto it = index.find(name); it != index.end()) {
    const CatalogueRow& row = *it->second;
    // A row hidden by the mask is treated like an unknown name and falls through to the external
    // path, where a macro may supply it.
    if (row.family == kFamilyAlways || (mask & row.family) != 0) {
      const int16_t count = row.maxArguments;
      // A row taking 1 to 3 arguments gets 2 optional ones. For a row with no upper limit the
      // minimum is not kept in the record; ArgumentCountRange still reports it.
      const int16_t optional = row.maxArguments < 0 ? 0 : static_cast<int16_t>(row.maxArguments - row.minArguments);
      info.Fill(row.id, row.canonical[0] != 0 ? row.canonical : row.name, count, optional, row.flag);
      return true;
    }
  }
  bool found = false, isVolatile = false;
  const bool searched = reader && reader->FindVbaFunction(name, found, isVolatile);
  // Only a function that was found and is not volatile counts as steady between trials; with no
  // reader the answer is per trial.
  const bool perTrial = !searched || !found || isVolatile;
  const int16_t id = externals.Lookup(name, searched && found, perTrial, searched);
  info.Fill(id, name, -1, 0, perTrial ? 1 : 0);
  return true;
}

std::pair<int16_t, int16_t> ArgumentCountRange(int16_t id) {
  static const auto ranges = [] {
    std::unordered_map<int16_t, std::pair<int16_t, int16_t>> map;
    for (const CatalogueRow& row : CatalogueTable()) {
      const int16_t least = std::max<int16_t>(row.minArguments, 0);
      // Rows sharing an id are merged into the widest range: 1 to 3 and 2 to 5 give 1 to 5. Once a
      // maximum is -1 it stays so.
      auto [it, inserted] = map.try_emplace(row.id, least, row.maxArguments);
      if (inserted) continue;
      it->second.first = std::min(it->second.first, least);
      if (it->second.second >= 0)
        it->second.second = row.maxArguments < 0 ? -1 : std::max(it->second.second, row.maxArguments);
    }
    return map;
  }();
  auto it = ranges.find(id);
  // An id with no row gets 0 to any number, so a count check based on this lets every call
  // through.
  return it == ranges.end() ? std::pair<int16_t, int16_t>{0, -1} : it->second;
}

bool IsRandomFunction(int32_t id) {
  return id == kFnRand || id == kFnRandBetween || (id >= 1101 && id <= 1113) || (id >= 1201 && id <= 1250) ||
         (id >= 1301 && id <= 1338) || (id >= 1380 && id <= 1387);
}

bool IsVolatileFunction(int32_t id) {
  // The simulation block 1101 to 1399 contains all the random ranges above, so every random id is
  // also volatile.
  return id == kFnRand || id == kFnRandBetween || id == 311 || id == 315 || IsSimulationId(id);
}

namespace {

// Ranges of ids, inclusive, as {first, last} pairs.
struct IdRange {
  int16_t first, last;
};

// A linear scan with both ends included; the ranges need not be sorted, and N comes from the table
// passed.
template <size_t N>
bool InRanges(int32_t id, const IdRange (&ranges)[N]) {
  for (const IdRange& r : ranges)
    if (id >= r.first && id <= r.last) return true;
  return false;
}

// Ids that take ranges whole rather than one value per argument.
constexpr IdRange kWholeRangeIds[] = {
    {20, 20},     {22, 22},     {26, 28},     {31, 31},     {35, 35},     {44, 44},     {50, 57},     {61, 61},
    {71, 73},     {201, 212},   {310, 310},   {318, 318},   {431, 431},   {436, 436},   {521, 521},   {524, 524},
    {526, 526},   {529, 529},   {548, 549},   {553, 553},   {602, 602},   {608, 608},   {613, 614},   {618, 618},   {701, 701},
    {703, 703},   {705, 705},   {802, 806},   {808, 808},   {810, 816},   {901, 903},   {909, 909},   {911, 914},
    {916, 916},   {922, 924},   {928, 930},   {932, 936},   {939, 944},   {950, 952},   {955, 961},   {963, 967},
    {970, 976},   {978, 982},   {1103, 1103}, {1114, 1117}, {1150, 1150}, {1204, 1205}, {1251, 1254}, {1301, 1352},
    {1364, 1364}, {1366, 1367}, {1370, 1380}, {1381, 1387},
    // The distribution functions take their property rows whole, and the model functions their
    // references (ZymVar counts the cells of a block).
    {1401, 1406},
};

// Math and statistical ids that cannot take per-trial vectors.
constexpr IdRange kPerTrialMathIds[] = {{7, 7},   {9, 10},  {15, 15}, {17, 20}, {22, 22}, {26, 27},
                                        {29, 32}, {36, 36}, {40, 43}, {52, 52}, {60, 61}};
// Ids in the gaps can work on whole trial vectors, for example 902 (average), 939 (max) and 942
// (min).
constexpr IdRange kPerTrialStatisticalIds[] = {{904, 911}, {914, 915}, {918, 919}, {922, 926}, {929, 929},
                                               {931, 932}, {934, 936}, {938, 938}, {940, 941}, {943, 944},
                                               {946, 953}, {960, 961}, {967, 972}, {978, 982}};

}  // namespace

bool IsScalarFunction(int32_t id) {
  // External ids and 0 are not scalar. Any other positive id is scalar unless listed, so a new
  // function that takes ranges must be added to the table.
  return static_cast<int16_t>(id) > 0 && !InRanges(id, kWholeRangeIds);
}

bool MustRunPerTrial(int32_t id) {
  if (IsExternalId(id)) return true;
  if ((id >= 101 && id <= 499) || IsTextId(id)) return true;
  // Here and for 901 to 999 the tables name the ids that must loop; the financial, information and
  // lookup tests name the exceptions that need not.
  if (id >= 1 && id <= 99) return InRanges(id, kPerTrialMathIds);
  if (IsFinancialId(id)) return id != 521 && id != 529 && id != 542 && id != 543 && id != 553;
  if (IsInformationId(id)) return id != 606 && id != 607 && id != 618;
  if (IsLookupId(id)) return id != 808;
  if (id >= 901 && id <= 999) return InRanges(id, kPerTrialStatisticalIds);
  // Ids not handled above, such as the logical functions 701 to 707, end here and give false.
  return id == 1204 || id == 1205;
}

}  // namespace interp
