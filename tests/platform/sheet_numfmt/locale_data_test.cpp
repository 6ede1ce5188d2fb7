// Localisation tables: every translation goes there and back, names compare without regard to
// case, languages without data behave as English, and the macro names the add-in writes in the
// user's language are the ones its own translation table gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "sheet/locale_data.h"

namespace {

using namespace sheet;

constexpr uint16_t kGermanIds[] = {1031, 2055, 3079, 4103, 5127};
constexpr uint16_t kFrenchIds[] = {1036, 2060, 3084, 4108, 5132, 6156, 7180, 8204,
                                   9228, 10252, 11276, 12300, 13324, 14348, 15372};

// Lower case for the test's own spelling of names (ASCII and the Latin-1 letters in the tables).
std::wstring Lower(std::wstring_view text) {
  // Letters in A-Z and U+00C0 to U+00DE sit exactly 32 below their lower-case forms, so Ä (0xC4)
  // becomes ä (0xE4). U+00D7 lies inside that range but is the multiplication sign, and adding 32
  // would turn it into the division sign. Digits, dots and letters beyond Latin-1 pass through
  // unchanged.
  std::wstring out(text);
  for (wchar_t& c : out) {
    if ((c >= L'A' && c <= L'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) c = static_cast<wchar_t>(c + 32);
  }
  return out;
}

// Walks the whole table of each language and looks up every pair from both sides, once as spelled
// and once in lower case. A lookup must return the table's own spelling whatever the case of its
// argument, so "summe" gives "SUM" and "sum" gives "SUMME".
TEST(LocaleData, EveryTranslationGoesThereAndBack) {
  for (uint16_t language : {kLanguageGerman, kLanguageFrench}) {
    const auto names = LocalFunctionNames(language);
    // The checks below run once per pair, so an empty or truncated table would pass without
    // testing much. This stops the test first.
    ASSERT_GT(names.size(), 150u) << language;
    // The views point at text they do not own, so the set is declared after the names and goes
    // away before them.
    std::set<std::wstring_view> locals;
    for (const FunctionNamePair& pair : names) {
      SCOPED_TRACE(std::string(pair.english.begin(), pair.english.end()));
      EXPECT_EQ(LocalFunctionName(language, pair.english), pair.local);
      EXPECT_EQ(EnglishFunctionName(language, pair.local), pair.english);
      EXPECT_EQ(EnglishFunctionName(language, Lower(pair.local)), pair.english);
      EXPECT_EQ(LocalFunctionName(language, Lower(pair.english)), pair.local);
      // Two English names sharing one local name could not both come back from the reverse lookup.
      // insert() reports false in second when the name is already in the set.
      EXPECT_TRUE(locals.insert(pair.local).second) << "local name used twice";
    }
  }
}

// Checks the English side of every language's table against the list of known names, so a misspelt
// English key shows up here even when it translates consistently in both directions.
TEST(LocaleData, TranslatedNamesAreKnownEnglishNames) {
  const auto known = KnownEnglishFunctionNames();
  // binary_search gives meaningful answers only on a sorted range, so an unsorted list ends the
  // test here instead of producing misleading misses below.
  ASSERT_TRUE(std::is_sorted(known.begin(), known.end()));
  for (uint16_t language : {1031, 1036, 1043, 1046, 1049, 1029, 1030, 1035, 1038, 1040, 1034, 1044, 1045, 1053, 1055}) {
    const auto names = LocalFunctionNames(static_cast<uint16_t>(language));
    EXPECT_FALSE(names.empty()) << language;
    for (const FunctionNamePair& pair : names) {
      EXPECT_TRUE(std::binary_search(known.begin(), known.end(), pair.english))
          << std::string(pair.english.begin(), pair.english.end()) << " in " << language;
    }
  }
}

// An empty result means there is no translation, so a function spelled alike in both languages
// still needs its own entry. MIN must come back as "MIN" and not as empty.
TEST(LocaleData, CoreWorksheetFunctionsAreTranslated) {
  const wchar_t* core[] = {
      L"SUM",   L"SUMPRODUCT", L"SUMSQ",   L"PRODUCT",     L"MMULT",   L"TRANSPOSE", L"MIN",      L"MAX",
      L"AVERAGE", L"COUNT",    L"COUNTA",  L"COUNTBLANK",  L"ABS",     L"SIGN",      L"SQRT",     L"EXP",
      L"LN",    L"LOG",        L"LOG10",   L"POWER",       L"SIN",     L"COS",       L"TAN",      L"ASIN",
      L"ACOS",  L"ATAN",       L"ATAN2",   L"PI",          L"INT",     L"TRUNC",     L"ROUND",    L"ROUNDUP",
      L"ROUNDDOWN", L"MOD",    L"IF",      L"IFERROR",     L"AND",     L"OR",        L"NOT",      L"TRUE",
      L"FALSE", L"ISBLANK",    L"ISERROR", L"ISNUMBER",    L"ISTEXT",  L"NA",        L"INDEX",    L"MATCH",
      L"VLOOKUP", L"HLOOKUP",  L"CHOOSE",  L"ROW",         L"COLUMN",  L"ROWS",      L"COLUMNS",  L"LEN",
      L"LEFT",  L"RIGHT",      L"MID",     L"CONCATENATE", L"VALUE",   L"TEXT",      L"RAND"};
  for (uint16_t language : {kLanguageGerman, kLanguageFrench}) {
    for (const wchar_t* name : core) EXPECT_FALSE(LocalFunctionName(language, name).empty()) << name << " " << language;
  }
  // Spot checks of actual spellings, since the loop above only proves that some translation
  // exists. TRANSPOSE differs in German but keeps its English spelling in French.
  struct Row {
    const wchar_t* english;
    const wchar_t* german;
    const wchar_t* french;
  } rows[] = {
      {L"SUM", L"SUMME", L"SOMME"},           {L"IF", L"WENN", L"SI"},
      {L"VLOOKUP", L"SVERWEIS", L"RECHERCHEV"}, {L"LEN", L"L\u00c4NGE", L"NBCAR"},
      {L"TRUNC", L"K\u00dcRZEN", L"TRONQUE"},  {L"TRANSPOSE", L"MTRANS", L"TRANSPOSE"},
      {L"MIN", L"MIN", L"MIN"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(LocalFunctionName(kLanguageGerman, row.english), row.german);
    EXPECT_EQ(LocalFunctionName(kLanguageFrench, row.english), row.french);
  }
}

// Each row lists language ids that must share one pair of names, and every id is looked up in both
// directions. A regional id such as 3079 therefore has to reach the same names as 1031.
TEST(LocaleData, MacroNamesFollowTheAddInsTranslationTable) {
  struct Row {
    std::vector<uint16_t> ids;
    const wchar_t* getDef;
    const wchar_t* call;
  } rows[] = {
      {{1043, 2067}, L"DEFINITIE.LEZEN", L"ROEPEN"},
      {{1036, 2060, 3084, 4108, 5132, 6156, 7180, 8204, 9228, 10252, 11276, 12300, 13324, 14348, 15372},
       L"LIRE.DEF", L"FONCTION.APPELANTE"},
      {{1046, 2070}, L"OBTER.DEF", L"CHAMAR"},
      {{1049, 1059, 2073}, L"\u041f\u041e\u041b\u0423\u0427\u0418\u0422\u042c.\u041e\u041f\u0420\u0415\u0414\u0415\u041b\u0415\u041d\u0418\u0415",
       L"\u0412\u042b\u0417\u0412\u0410\u0422\u042c"},
      {{1029}, L"JM\u00c9NO", L"VOLAT"},
      {{1030}, L"HENT.DEFINITION", L"KALD"},
      {{1035}, L"NOUDA.M\u00c4\u00c4RITYS", L"KUTSU"},
      {{1031, 2055, 3079, 4103, 5127}, L"DEF.ZUORDNEN", L"AUFRUFEN"},
      {{1038}, L"DEF.VESZ", L"H\u00cdV\u00c1S"},
      {{1040, 2064}, L"INFO.DEF", L"RICHIAMA"},
      {{1034, 2058, 3082, 4106, 5130, 6154, 7178, 8202, 9226, 10250, 11274, 12298, 13322, 14346, 15370, 16394,
        17418, 18442, 19466, 20490},
       L"INDICAR.DEF", L"LLAMAR"},
      {{1044, 2068}, L"HENT.DEF", L"ANROP"},
      {{1045}, L"O.DEFINICJI", L"WYWO\u0141AJ"},
      {{1053, 2077}, L"H\u00c4MTA.DEF", L"ANROPA"},
      {{1055}, L"AL.TANIM", L"\u00c7A\u011eIR"},
  };
  for (const Row& row : rows) {
    for (uint16_t id : row.ids) {
      EXPECT_EQ(LocalFunctionName(id, L"GET.DEF"), row.getDef) << id;
      // The lower-case argument checks that the English side of the lookup ignores case as well.
      EXPECT_EQ(LocalFunctionName(id, L"call"), row.call) << id;
      EXPECT_EQ(EnglishFunctionName(id, row.call), L"CALL") << id;
      EXPECT_EQ(EnglishFunctionName(id, row.getDef), L"GET.DEF") << id;
    }
  }
  // English and languages the table does not name keep the English names.
  for (uint16_t id : {1033, 2057, 1041, 0, 65535}) {
    EXPECT_TRUE(LocalFunctionName(id, L"CALL").empty()) << id;
    EXPECT_TRUE(LocalFunctionName(id, L"SUM").empty()) << id;
  }
  EXPECT_EQ(LocalFunctionName(kLanguageGerman, L"EVALUATE"), L"AUSWERTEN");
  EXPECT_EQ(LocalFunctionName(kLanguageGerman, L"GET.CELL"), L"ZELLE.ZUORDNEN");
  EXPECT_EQ(LocalFunctionName(kLanguageFrench, L"EVALUATE"), L"EVALUER");
  // The searches below rely on the list being sorted, which TranslatedNamesAreKnownEnglishNames
  // asserts.
  const auto known = KnownEnglishFunctionNames();
  for (const wchar_t* name : {L"CALL", L"EVALUATE", L"GET.NAME", L"GET.DEF", L"DEFINE.NAME", L"GET.CELL",
                              L"GET.FORMULA", L"FORMULA.CONVERT", L"GET.DOCUMENT", L"GET.WORKSPACE", L"REFTEXT",
                              L"TEXTREF", L"SELECTION", L"SELECT", L"RUN", L"ECHO", L"CALCULATION",
                              L"CALCULATE.NOW", L"MESSAGE", L"RETURN", L"REGISTER", L"UNREGISTER", L"SET.NAME"}) {
    EXPECT_TRUE(std::binary_search(known.begin(), known.end(), std::wstring_view(name))) << name;
  }
}

TEST(LocaleData, LocalNamesCompareWithoutCase) {
  EXPECT_EQ(EnglishFunctionName(kLanguageGerman, L"l\u00e4nge"), L"LEN");
  EXPECT_EQ(EnglishFunctionName(kLanguageGerman, L"Z\u00e4hlenWenn"), L"COUNTIF");
  EXPECT_EQ(EnglishFunctionName(3079, L"summe"), L"SUM");
  // The dotless ı (U+0131) has to fold to plain I, because the stored name is ÇAĞIR with an
  // ordinary I.
  EXPECT_EQ(EnglishFunctionName(1055, L"\u00e7a\u011f\u0131r"), L"CALL");           // dotless i
  EXPECT_EQ(EnglishFunctionName(1049, L"\u0432\u044b\u0437\u0432\u0430\u0442\u044c"), L"CALL");
  EXPECT_EQ(EnglishFunctionName(1045, L"wywo\u0142aj"), L"CALL");
  EXPECT_EQ(EnglishFunctionName(1038, L"h\u00edv\u00e1s"), L"CALL");
  // A French name that is another function's English name.
  EXPECT_EQ(EnglishFunctionName(kLanguageFrench, L"TRIM"), L"MIRR");
  EXPECT_EQ(LocalFunctionName(kLanguageFrench, L"TRIM"), L"SUPPRESPACE");
}

TEST(LocaleData, UnknownNamesAreEmpty) {
  EXPECT_TRUE(EnglishFunctionName(kLanguageGerman, L"KEINEFUNKTION").empty());
  EXPECT_TRUE(EnglishFunctionName(kLanguageGerman, L"").empty());
  EXPECT_TRUE(EnglishFunctionName(kLanguageGerman, L"SUM").empty());  // English, not German
  EXPECT_TRUE(EnglishFunctionName(kLanguageEnglish, L"SUMME").empty());
  EXPECT_TRUE(EnglishFunctionName(kLanguageEnglish, L"SUM").empty());  // English needs no translation
  EXPECT_TRUE(LocalFunctionName(kLanguageGerman, L"NOSUCHFUNCTION").empty());
  // Names are matched whole, so a trailing space is not trimmed away.
  EXPECT_TRUE(LocalFunctionName(kLanguageGerman, L"SUM ").empty());
  EXPECT_TRUE(LocalFunctionName(kLanguageFrench, L"").empty());
}

// One row per language id holds the reference letters, boolean words, separators and language code
// expected together. The 1043 row shows that they are independent: it has its own code "nl" while
// everything else is as in English.
TEST(LocaleData, ReferenceLettersBooleansAndSeparators) {
  struct Row {
    uint16_t language;
    wchar_t row, column;
    const wchar_t* yes;
    const wchar_t* no;
    wchar_t decimal, thousands, list;
    const wchar_t* code;
  } rows[] = {
      {1033, L'R', L'C', L"TRUE", L"FALSE", L'.', L',', L',', L"en"},
      {1031, L'Z', L'S', L"WAHR", L"FALSCH", L',', L'.', L';', L"de"},
      {3079, L'Z', L'S', L"WAHR", L"FALSCH", L',', L'.', L';', L"de"},
      {1036, L'L', L'C', L"VRAI", L"FAUX", L',', L'\u00A0', L';', L"fr"},
      {1043, L'R', L'C', L"TRUE", L"FALSE", L'.', L',', L',', L"nl"},  // no data beyond CALL: as English
      {1041, L'R', L'C', L"TRUE", L"FALSE", L'.', L',', L',', L"en"},  // a language without data
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.language);
    EXPECT_EQ(R1C1Letters(row.language).row, row.row);
    EXPECT_EQ(R1C1Letters(row.language).column, row.column);
    EXPECT_EQ(LocalBoolean(row.language, true), row.yes);
    EXPECT_EQ(LocalBoolean(row.language, false), row.no);
    // The parser returns an optional, and an empty one equals neither true nor false. Comparing
    // with false on the next line therefore also proves that the word was recognised.
    EXPECT_EQ(ParseLocalBoolean(row.language, Lower(row.yes)), true);
    EXPECT_EQ(ParseLocalBoolean(row.language, row.no), false);
    EXPECT_EQ(ParseLocalBoolean(row.language, L"TRUE"), true);  // stored formulas are English
    EXPECT_FALSE(ParseLocalBoolean(row.language, L"JA").has_value());
    const InternationalSeparators separators = DefaultSeparators(row.language);
    EXPECT_EQ(separators.decimal, row.decimal);
    EXPECT_EQ(separators.thousands, row.thousands);
    EXPECT_EQ(separators.list, row.list);
    EXPECT_EQ(LanguageCode(row.language), row.code);
  }
}

TEST(LocaleData, ErrorTexts) {
  struct Row {
    int code;
    const wchar_t* english;
    const wchar_t* german;
    const wchar_t* french;
  } rows[] = {
      {0, L"#NULL!", L"#NULL!", L"#NUL!"},       {7, L"#DIV/0!", L"#DIV/0!", L"#DIV/0!"},
      {15, L"#VALUE!", L"#WERT!", L"#VALEUR!"},  {23, L"#REF!", L"#BEZUG!", L"#REF!"},
      {29, L"#NAME?", L"#NAME?", L"#NOM?"},      {36, L"#NUM!", L"#ZAHL!", L"#NOMBRE!"},
      {42, L"#N/A", L"#NV", L"#N/A"},
  };
  // Each code is written out in three languages and read back. Reading accepts the local text in
  // any case and the English text too, so both "#wert!" and "#VALUE!" give 15 in German.
  for (const Row& row : rows) {
    EXPECT_EQ(LocalErrorText(kLanguageEnglish, row.code), row.english);
    EXPECT_EQ(LocalErrorText(kLanguageGerman, row.code), row.german);
    EXPECT_EQ(LocalErrorText(kLanguageFrench, row.code), row.french);
    // 1043 has function names but no error texts of its own, so the English ones are expected.
    EXPECT_EQ(LocalErrorText(1043, row.code), row.english);
    EXPECT_EQ(ParseLocalErrorText(kLanguageGerman, Lower(row.german)), row.code);
    EXPECT_EQ(ParseLocalErrorText(kLanguageFrench, row.french), row.code);
    EXPECT_EQ(ParseLocalErrorText(kLanguageGerman, row.english), row.code);
  }
  // These codes lie below, between and above the listed ones: 1 and 8 each follow a valid code,
  // and 43 is just past the last.
  for (int code : {-1, 1, 8, 43, 100}) EXPECT_TRUE(LocalErrorText(kLanguageGerman, code).empty()) << code;
  // Failure is -1 because 0 is a real code, that of #NULL!.
  EXPECT_EQ(ParseLocalErrorText(kLanguageGerman, L"#FOO!"), -1);
  // The fallback works one way only: German accepts English texts, but English does not accept
  // German ones.
  EXPECT_EQ(ParseLocalErrorText(kLanguageEnglish, L"#WERT!"), -1);
}

// The rows cover letters whose distance to upper case varies: ä moves by 32, ł by 1 and ё by 80,
// while ÿ leaves Latin-1 for U+0178. The division sign, ß and the CJK character must stay as they
// are.
TEST(LocaleData, FoldCase) {
  struct Row {
    wchar_t in, out;
  } rows[] = {
      {L'a', L'A'},           {L'Z', L'Z'},           {L'1', L'1'},           {L'.', L'.'},
      {L'\u00e4', L'\u00c4'}, {L'\u00f7', L'\u00f7'}, {L'\u00df', L'\u00df'}, {L'\u00ff', L'\u0178'},
      {L'\u0142', L'\u0141'}, {L'\u011f', L'\u011e'}, {L'\u0131', L'I'},      {L'\u017e', L'\u017d'},
      {L'\u0431', L'\u0411'}, {L'\u0451', L'\u0401'}, {L'\u03b1', L'\u0391'}, {L'\u4e00', L'\u4e00'},
  };
  // The cast prints the character's number on failure, which stays readable for letters a console
  // may not show.
  for (const Row& row : rows) EXPECT_EQ(FoldCase(row.in), row.out) << static_cast<int>(row.in);
}

}  // namespace
