// Text built-in functions that look for one text in another: FIND (case respected, no
// wildcards), SEARCH (case ignored, wildcards) and SUBSTITUTE.
#include <cmath>

#include "functions/builtins.h"
#include "model/wildcard.h"

namespace sheet::builtin {
namespace {

// The 0-based start from an optional 1-based start argument; false when it lies outside 1 to
// length + 1.
bool StartOf(CallContext& c, size_t index, size_t length, size_t& start) {
  const double s = c.IsMissing(index) ? 1 : std::trunc(c.Number(index));
  if (s < 1 || s > double(length) + 1) return false;
  start = size_t(s) - 1;
  return true;
}

// A SEARCH pattern turned into one that matches any text starting with a match: a lone "~" at
// the end stands for itself, then "*" follows.
std::wstring PrefixPattern(std::wstring_view pattern) {
  size_t tildes = 0;
  while (tildes < pattern.size() && pattern[pattern.size() - 1 - tildes] == L'~') ++tildes;
  std::wstring p(pattern);
  if (tildes % 2 == 1) p += L'~';
  return p + L"*";
}

}  // namespace

Operand Find(CallContext& c) {
  const std::wstring& what = c.Text(0);
  const std::wstring& within = c.Text(1);
  size_t start = 0;
  if (!StartOf(c, 2, within.size(), start)) return Err(ErrorCode::Value);
  const size_t at = within.find(what, start);
  if (at == std::wstring::npos) return Err(ErrorCode::Value);
  return Value::Num(double(at + 1));
}

Operand Search(CallContext& c) {
  const std::wstring& what = c.Text(0);
  const std::wstring& within = c.Text(1);
  size_t start = 0;
  if (!StartOf(c, 2, within.size(), start)) return Err(ErrorCode::Value);
  if (what.empty()) return Value::Num(double(start + 1));
  const std::wstring pattern = PrefixPattern(what);
  BreakPoll broken(c);
  for (size_t at = start; at < within.size(); ++at) {
    if (broken.Pressed(pattern.size() * (within.size() - at))) return Err(ErrorCode::Value);
    if (WildcardMatch(pattern, std::wstring_view(within).substr(at), false)) return Value::Num(double(at + 1));
  }
  return Err(ErrorCode::Value);
}

// SUBSTITUTE(text, old, new, [instance]): every occurrence, or only the instance-th.
Operand Substitute(CallContext& c) {
  const std::wstring& text = c.Text(0);
  const std::wstring& from = c.Text(1);
  const std::wstring& to = c.Text(2);
  double instance = 0;
  if (!c.IsMissing(3)) {
    instance = std::trunc(c.Number(3));
    if (instance < 1) return Err(ErrorCode::Value);
  }
  if (from.empty()) return Value::Str(text);
  std::wstring out;
  size_t pos = 0, seen = 0;
  for (;;) {
    const size_t at = text.find(from, pos);
    if (at == std::wstring::npos) break;
    ++seen;
    const std::wstring& put = (instance == 0 || double(seen) == instance) ? to : from;
    if (out.size() + (at - pos) + put.size() > kMaxTextLength) return Err(ErrorCode::Value);
    out.append(text, pos, at - pos);
    out += put;
    pos = at + from.size();
  }
  if (out.size() + (text.size() - pos) > kMaxTextLength) return Err(ErrorCode::Value);
  out.append(text, pos, std::wstring::npos);
  return Value::Str(std::move(out));
}

}  // namespace sheet::builtin
