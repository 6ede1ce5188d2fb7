// Wildcard matching (see wildcard.h), iterative with backtracking to the last "*".
#include "model/wildcard.h"

#include <vector>

#include "sheet/locale_data.h"
#include "sheet/value.h"

namespace sheet {

namespace {

// Matches text against patterns with "*", "?" and "~" escapes. Match turns the pattern into a list
// of PatChar, so that an escaped star and a real one can't be confused, and then walks list and
// text side by side. WildcardContains reuses it by putting a star at both ends.
struct PatChar {
  wchar_t c;
  enum Kind { Lit, Any, Star } kind;
};

bool Match(const std::wstring_view p, std::wstring_view t, bool matchCase) {
  // Compile escapes first.
  std::vector<PatChar> pat;
  for (size_t i = 0; i < p.size(); ++i) {
    // "~" escapes only "*", "?" and itself; before other characters it is an ordinary "~".
    if (p[i] == L'~' && i + 1 < p.size() && (p[i + 1] == L'*' || p[i + 1] == L'?' || p[i + 1] == L'~')) {
      pat.push_back({p[++i], PatChar::Lit});
    } else if (p[i] == L'*') {
      pat.push_back({0, PatChar::Star});
    } else if (p[i] == L'?') {
      pat.push_back({0, PatChar::Any});
    } else {
      pat.push_back({p[i], PatChar::Lit});
    }
  }
  auto eq = [&](wchar_t a, wchar_t b) { return matchCase ? a == b : FoldCase(a) == FoldCase(b); };
  size_t pi = 0, ti = 0, starP = SIZE_MAX, starT = 0;
  while (ti < t.size()) {
    if (pi < pat.size() && pat[pi].kind == PatChar::Star) {
      starP = pi++;
      starT = ti;
    } else if (pi < pat.size() && (pat[pi].kind == PatChar::Any || eq(pat[pi].c, t[ti]))) {
      ++pi;
      ++ti;
    } else if (starP != SIZE_MAX) {
      // Lets the last star take one more character and tries again. With "*ab" on "aab" the first
      // try fails at the second "a"; the star then takes one "a" and "ab" fits.
      pi = starP + 1;
      ti = ++starT;
    } else {
      return false;
    }
  }
  while (pi < pat.size() && pat[pi].kind == PatChar::Star) ++pi;
  return pi == pat.size();
}

}  // namespace

bool WildcardMatch(std::wstring_view pattern, std::wstring_view text, bool matchCase) {
  return Match(pattern, text, matchCase);
}

bool WildcardContains(std::wstring_view pattern, std::wstring_view text, bool matchCase) {
  std::wstring p = L"*";
  p += pattern;
  // A trailing lone "~" stays literal; add the closing star.
  p += L"*";
  return Match(p, text, matchCase);
}

// "~" counts too, as a pattern with an escape must still go through Match to lose it.
bool HasWildcards(std::wstring_view pattern) {
  return pattern.find_first_of(L"*?~") != std::wstring_view::npos;
}

}  // namespace sheet
