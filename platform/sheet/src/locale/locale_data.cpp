// Lookups in the compiled-in localisation tables. The maps from names to records are keyed by the
// case-folded name and built for each language on its first use (a run needs one or two of them).
#include "sheet/locale_data.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "locale/locale_tables.h"

namespace sheet {
namespace {

using locale_tables::LanguageRecord;

constexpr ReferenceLetters kEnglishLetters{L'R', L'C'};
constexpr InternationalSeparators kEnglishSeparators{L'.', L',', L','};

// Makes the key form for the maps below. Keys and lookups must both pass through it, or a name
// typed in small letters would miss. FoldCase maps one character to one, so the length stays.
std::wstring Folded(std::wstring_view text) {
  std::wstring out(text);
  for (wchar_t& c : out) c = FoldCase(c);
  return out;
}

// The once_flag can be neither copied nor moved, so Index holds these through pointers. The record
// is set at once, while the maps stay empty until Built has run; code that starts from IndexOf may
// read only the record. The map values are views into the compiled-in tables, so they outlast the
// temporary keys.
struct LanguageIndex {
  const LanguageRecord* record = nullptr;
  std::once_flag built;  // the maps below, filled on first use
  std::unordered_map<std::wstring, std::wstring_view> localByEnglish;  // folded English -> local
  std::unordered_map<std::wstring, std::wstring_view> englishByLocal;  // folded local -> English
  std::vector<FunctionNamePair> sorted;                                // by English name
  std::unordered_map<std::wstring, int> errorByText;                   // folded text -> code
};

struct Index {
  std::vector<std::unique_ptr<LanguageIndex>> languages;
  std::unordered_map<uint16_t, size_t> byId;
  size_t defaultLanguage = 0;
};

// Sets up the records and ids on the first call, once even with several threads, since it is a
// function-local static. No name map is filled here.
const Index& TheIndex() {
  static const Index index = [] {
    Index built;
    const auto records = locale_tables::Languages();
    for (size_t i = 0; i < records.size(); ++i) {
      const LanguageRecord& record = records[i];
      built.languages.push_back(std::make_unique<LanguageIndex>());
      built.languages.back()->record = &record;
      // emplace keeps the first entry, so an id named by two records belongs to the earlier one.
      for (uint16_t id : record.ids) built.byId.emplace(id, i);
      // With several flags the last record wins; with none the first record serves.
      if (record.isDefault) built.defaultLanguage = i;
    }
    return built;
  }();
  return index;
}

// call_once makes other threads wait until the maps are complete. Afterwards nothing here changes
// them, so they are read without a lock.
const LanguageIndex& Built(LanguageIndex& language) {
  std::call_once(language.built, [&language] {
    const locale_tables::NameList& names = language.record->functions;
    // Names come in pairs: with four entries i is 0 and then 2. A last name without a partner is
    // left out.
    for (size_t i = 0; i + 1 < names.size(); i += 2) {
      const std::wstring_view english = names[i], local = names[i + 1];
      language.localByEnglish.emplace(Folded(english), local);
      // When two English names share a folded local name, the first one listed is found here,
      // while the sorted list keeps both pairs.
      language.englishByLocal.emplace(Folded(local), english);
      language.sorted.push_back({english, local});
    }
    std::sort(language.sorted.begin(), language.sorted.end(),
              [](const FunctionNamePair& a, const FunctionNamePair& b) { return a.english < b.english; });
    for (const auto& error : language.record->errors) language.errorByText.emplace(Folded(error.text), error.code);
  });
  return language;
}

LanguageIndex& IndexOf(uint16_t language) {
  const Index& index = TheIndex();
  const auto found = index.byId.find(language);
  return *index.languages[found == index.byId.end() ? index.defaultLanguage : found->second];
}

const LanguageIndex& LanguageOf(uint16_t language) { return Built(IndexOf(language)); }

// The language's record alone: its letters, separators and code need none of the name maps.
const LanguageRecord& LanguageRecordOf(uint16_t language) { return *IndexOf(language).record; }

const LanguageIndex& English() { return Built(*TheIndex().languages[TheIndex().defaultLanguage]); }

std::wstring_view ErrorTextOf(const LanguageIndex& language, int code) {
  for (const auto& error : language.record->errors) {
    if (error.code == code) return error.text;
  }
  return {};
}

}  // namespace

std::wstring_view LocalFunctionName(uint16_t language, std::wstring_view englishName) {
  const LanguageIndex& index = LanguageOf(language);
  const auto found = index.localByEnglish.find(Folded(englishName));
  return found == index.localByEnglish.end() ? std::wstring_view() : found->second;
}

std::wstring_view EnglishFunctionName(uint16_t language, std::wstring_view localName) {
  const LanguageIndex& index = LanguageOf(language);
  const auto found = index.englishByLocal.find(Folded(localName));
  return found == index.englishByLocal.end() ? std::wstring_view() : found->second;
}

// Both letters come from one source: if a record has only one of them, the pair is still R and C.
ReferenceLetters R1C1Letters(uint16_t language) {
  const LanguageRecord& record = LanguageRecordOf(language);
  if (record.row == 0 || record.column == 0) return kEnglishLetters;
  return {record.row, record.column};
}

std::wstring_view LocalBoolean(uint16_t language, bool value) {
  const std::wstring_view english = value ? L"TRUE" : L"FALSE";
  const std::wstring_view local = LocalFunctionName(language, english);
  return local.empty() ? english : local;
}

// The language's own words are tried before the English ones, which are accepted as well. Folded
// texts are compared, so 'true' and 'True' match alike.
std::optional<bool> ParseLocalBoolean(uint16_t language, std::wstring_view word) {
  const std::wstring folded = Folded(word);
  for (bool value : {true, false}) {
    if (folded == Folded(LocalBoolean(language, value))) return value;
  }
  if (folded == L"TRUE") return true;
  if (folded == L"FALSE") return false;
  return std::nullopt;
}

std::wstring_view LocalErrorText(uint16_t language, int errorCode) {
  const std::wstring_view local = ErrorTextOf(IndexOf(language), errorCode);
  return local.empty() ? ErrorTextOf(*TheIndex().languages[TheIndex().defaultLanguage], errorCode) : local;
}

// Both indexes are built before the loop starts. The language's texts go first, so they decide
// when a text stands in both lists; -1 means neither has it.
int ParseLocalErrorText(uint16_t language, std::wstring_view text) {
  const std::wstring folded = Folded(text);
  for (const LanguageIndex* index : {&LanguageOf(language), &English()}) {
    const auto found = index->errorByText.find(folded);
    if (found != index->errorByText.end()) return found->second;
  }
  return -1;
}

InternationalSeparators DefaultSeparators(uint16_t language) {
  const LanguageRecord& record = LanguageRecordOf(language);
  return {record.decimal ? record.decimal : kEnglishSeparators.decimal,
          record.thousands ? record.thousands : kEnglishSeparators.thousands,
          record.list ? record.list : kEnglishSeparators.list};
}

std::wstring_view LanguageCode(uint16_t language) { return LanguageRecordOf(language).code; }

std::span<const FunctionNamePair> LocalFunctionNames(uint16_t language) { return LanguageOf(language).sorted; }

std::span<const std::wstring_view> KnownEnglishFunctionNames() {
  static const std::vector<std::wstring_view> names = [] {
    // This list holds English names alone, not pairs, so the index moves by one. Sorting is by
    // character value, case included.
    const locale_tables::NameList english = locale_tables::EnglishNames();
    std::vector<std::wstring_view> sorted;
    sorted.reserve(english.size());
    for (size_t i = 0; i < english.size(); ++i) sorted.push_back(english[i]);
    std::sort(sorted.begin(), sorted.end());
    return sorted;
  }();
  return names;
}

}  // namespace sheet
