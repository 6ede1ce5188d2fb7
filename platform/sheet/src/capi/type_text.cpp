// Parsing type texts against the table of type letters.
#include "sheet/capi/type_text.h"

#include <array>

#include "sheet/capi/records.h"

namespace sheet::capi {
namespace {

// Parses a type text into a TypeText: the result first, then the argument letters, then the
// markers. ParseTypeText hands Parse a fresh TypeText; Parse has ReadLetter look up each letter,
// then checks the rules that need the whole text. Spelling and IsByReference answer from the same
// constant table, so a row added there reaches parsing, messages and the in-place rule together.
struct LetterInfo {
  char letter;
  bool wide;  // spelled with "%"
  TypeLetter type;
  // Only a letter with this set can be a result modified in place.
  bool byReference;
};

// Each pair of letter and "%" appears once, and so does each type, since lookups stop at the first
// match. The size must equal the number of rows: a larger one would add rows with a zero letter.
constexpr std::array<LetterInfo, 25> kLetters{{
    {'A', false, TypeLetter::A, false}, {'B', false, TypeLetter::B, false},
    {'C', false, TypeLetter::C, false}, {'C', true, TypeLetter::Cw, false},
    {'D', false, TypeLetter::D, false}, {'D', true, TypeLetter::Dw, false},
    {'E', false, TypeLetter::E, true},  {'F', false, TypeLetter::F, true},
    {'F', true, TypeLetter::Fw, true},  {'G', false, TypeLetter::G, true},
    {'G', true, TypeLetter::Gw, true},  {'H', false, TypeLetter::H, false},
    {'I', false, TypeLetter::I, false}, {'J', false, TypeLetter::J, false},
    {'K', false, TypeLetter::K, true},  {'K', true, TypeLetter::Kw, true},
    {'L', false, TypeLetter::L, true},  {'M', false, TypeLetter::M, true},
    {'N', false, TypeLetter::N, true},  {'O', false, TypeLetter::O, true},
    {'O', true, TypeLetter::Ow, true},  {'P', false, TypeLetter::P, true},
    {'Q', false, TypeLetter::Q, true},  {'R', false, TypeLetter::R, true},
    {'U', false, TypeLetter::U, true},
}};

// The "%" is part of the key, so "B%" finds nothing although "B" and "C%" exist.
const LetterInfo* FindLetter(char letter, bool wide) {
  for (const LetterInfo& info : kLetters)
    if (info.letter == letter && info.wide == wide) return &info;
  return nullptr;
}

const LetterInfo& Info(TypeLetter type) {
  for (const LetterInfo& info : kLetters)
    if (info.type == type) return info;
  // A type without a row is answered as A, thus as passed by value.
  return kLetters[0];
}

// The result letters that mean "argument 1, modified in place".
bool IsInPlaceResultLetter(TypeLetter t) {
  return t == TypeLetter::F || t == TypeLetter::Fw || t == TypeLetter::G || t == TypeLetter::Gw ||
         t == TypeLetter::O || t == TypeLetter::Ow;
}

// Returns false so that Parse can report and leave in one statement; a caller that wants no
// message passes null.
bool Reject(std::string* error, std::string message) {
  if (error != nullptr) *error = std::move(message);
  return false;
}

// Reads one letter (with its "%") at `pos`; false when there is none.
bool ReadLetter(std::string_view text, std::size_t& pos, TypeLetter& out) {
  if (pos >= text.size()) return false;
  const bool wide = pos + 1 < text.size() && text[pos + 1] == '%';
  const LetterInfo* info = FindLetter(text[pos], wide);
  if (info == nullptr) return false;
  out = info->type;
  // `pos` moves only on success, so after a failure Parse can still quote the letter it points at.
  pos += wide ? 2 : 1;
  return true;
}

// Fills `t` while reading, so after a false return it is half done; ParseTypeText discards it.
bool Parse(std::string_view text, TypeText& t, std::string* error) {
  const std::string quoted = "type text \"" + std::string(text) + "\"";
  if (text.empty()) return Reject(error, "empty type text");
  std::size_t pos = 0;
  // A leading digit names the argument that serves as result, and its letter is filled in at the
  // end. Only one digit is read: in "12F" the 2 is taken for an argument letter and refused.
  if (text[0] >= '1' && text[0] <= '9') {
    t.inPlaceArgument = text[0] - '0';
    pos = 1;
  } else if (!ReadLetter(text, pos, t.result)) {
    return Reject(error, quoted + ": no result letter at position 1");
  }
  // Set by the first marker; from then on letters are refused. "BB#B" fails at position 4, while
  // markers may follow each other in any order.
  bool markers = false;
  while (pos < text.size()) {
    const char c = text[pos];
    bool* flag = c == '#' ? &t.macroEquivalent : c == '!' ? &t.isVolatile : c == '$' ? &t.threadSafe
                 : c == '&' ? &t.clusterSafe : nullptr;
    if (flag != nullptr) {
      if (*flag) return Reject(error, quoted + ": marker '" + std::string(1, c) + "' given twice");
      *flag = true;
      markers = true;
      ++pos;
      continue;
    }
    if (markers) return Reject(error, quoted + ": argument letter after a marker at position " + std::to_string(pos + 1));
    TypeLetter letter{};
    if (!ReadLetter(text, pos, letter))
      return Reject(error, quoted + ": unknown type letter '" +
                             std::string(text.substr(pos, pos + 1 < text.size() && text[pos + 1] == '%' ? 2 : 1)) +
                             "' at position " + std::to_string(pos + 1));
    t.arguments.push_back(letter);
    // Checked after the push, so exactly kMaxArguments arguments pass.
    if (t.arguments.size() > static_cast<std::size_t>(kMaxArguments))
      return Reject(error, quoted + ": more than " + std::to_string(kMaxArguments) + " arguments");
  }
  // Has to wait for the end of the text, as the conflicting markers may come in either order.
  if (t.macroEquivalent && (t.threadSafe || t.clusterSafe))
    return Reject(error, quoted + ": a macro-sheet equivalent cannot be thread-safe or cluster-safe");
  // Such a letter is shorthand for a leading 1: "FF" becomes in-place argument 1, while "F" and
  // "FG" are refused.
  if (t.inPlaceArgument == 0 && IsInPlaceResultLetter(t.result)) {
    if (t.arguments.empty() || t.arguments[0] != t.result)
      return Reject(error, quoted + ": result " + std::string(Spelling(t.result)) +
                             " modifies argument 1, which must have the same letter");
    t.inPlaceArgument = 1;
  }
  // "2FK" gets result K from its second argument; "3FK" fails for want of a third, and "1B"
  // because B is passed by value.
  if (t.inPlaceArgument != 0) {
    if (static_cast<std::size_t>(t.inPlaceArgument) > t.arguments.size())
      return Reject(error, quoted + ": the result is argument " + std::to_string(t.inPlaceArgument) +
                             ", which the text does not have");
    t.result = t.arguments[static_cast<std::size_t>(t.inPlaceArgument - 1)];
    if (!IsByReference(t.result))
      return Reject(error, quoted + ": argument " + std::to_string(t.inPlaceArgument) +
                             " is passed by value and cannot be modified in place");
  }
  return true;
}

}  // namespace

// Gives nothing when the text is refused, with the reason in `error` if that is not null. On
// success `error` is left untouched.
std::optional<TypeText> ParseTypeText(std::string_view text, std::string* error) {
  TypeText t;
  if (!Parse(text, t, error)) return std::nullopt;
  return t;
}

std::string_view Spelling(TypeLetter letter) {
  // Static because the returned views point into these strings; they are built once, on the first
  // call, in the table's order so that the indexes match.
  static const std::array<std::string, kLetters.size()> spellings = [] {
    std::array<std::string, kLetters.size()> out;
    for (std::size_t i = 0; i < kLetters.size(); ++i)
      out[i] = std::string(1, kLetters[i].letter) + (kLetters[i].wide ? "%" : "");
    return out;
  }();
  for (std::size_t i = 0; i < kLetters.size(); ++i)
    if (kLetters[i].type == letter) return spellings[i];
  return "?";
}

bool IsByReference(TypeLetter letter) { return Info(letter).byReference; }

}  // namespace sheet::capi
