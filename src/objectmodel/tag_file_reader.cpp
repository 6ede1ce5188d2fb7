// The override file's reader (see tag_file_reader.h).
#include "objectmodel/tag_file_reader.h"

#include <cstring>

namespace Ambrel {

namespace {

void TrimLeadingBlanks(std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  // A text of nothing but blanks has no first non-blank, so all of it is erased and an empty
  // string remains.
  text.erase(0, first == std::string::npos ? text.size() : first);
}

bool EndsWith(const std::string& text, const char* suffix) {
  const size_t n = std::strlen(suffix);
  // The size test comes first because the subtraction would wrap round for a text shorter than the
  // suffix.
  return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

}  // namespace

// A failed open throws a string literal, whereas ParseTag throws a std::string, so a caller needs
// a handler for each type.
CTagFileReader::CTagFileReader(const std::string& path) {
  m_file = std::fopen(path.c_str(), "r");
  if (m_file == nullptr) throw "File open error!";
}

void CTagFileReader::Close() {
  if (m_file != nullptr) std::fclose(m_file);
  // With the pointer null, a second Close does nothing and ReadLine reports the end of input.
  m_file = nullptr;
}

// At most 149 characters at a time; a longer line arrives in chunks, each taken as a line.
bool CTagFileReader::ReadLine(std::string& line) {
  char buffer[150];
  if (m_file == nullptr || std::fgets(buffer, sizeof buffer, m_file) == nullptr) return false;
  line = buffer;
  // Two passes are enough to strip a "\r\n" pair.
  for (int i = 0; i < 2 && !line.empty() && (line.back() == '\n' || line.back() == '\r'); ++i) line.pop_back();
  return true;
}

// Yields one token per call; m_pending carries whatever was read beyond it into the next call.
// Lines are joined with no separator and without their leading blanks, so "ab" followed by "  cd"
// becomes "abcd". False means that nothing was pending and no line could be read.
bool CTagFileReader::ReadToken() {
  std::string line;
  if (m_pending.empty()) {
    if (!ReadLine(line)) return false;
    TrimLeadingBlanks(line);
    m_pending += line;
  }
  size_t open = m_pending.find('<');
  while (open == std::string::npos) {
    if (!ReadLine(line)) {
      m_token = m_pending;
      m_pending.clear();
      m_kind = TagTokenKind::Text;
      ParseTag();
      return true;
    }
    TrimLeadingBlanks(line);
    m_pending += line;
    open = m_pending.find('<');
  }
  // Text ahead of a tag goes out first: "abc<b>" gives the text "abc" now and leaves "<b>" for the
  // next call.
  if (open != 0) {
    m_token = m_pending.substr(0, open);
    m_pending.erase(0, open);
    m_kind = TagTokenKind::Text;
    ParseTag();
    return true;
  }
  size_t close = m_pending.find('>');
  while (close == std::string::npos) {
    if (!ReadLine(line)) {
      m_token = m_pending;
      m_pending.clear();
      m_kind = TagTokenKind::Incomplete;
      ParseTag();
      return true;
    }
    TrimLeadingBlanks(line);
    m_pending += line;
    close = m_pending.find('>');
  }
  m_token = m_pending.substr(0, close + 1);
  m_pending.erase(0, close + 1);
  if (m_token.rfind("<?", 0) == 0)
    m_kind = EndsWith(m_token, "?>") ? TagTokenKind::Instruction : TagTokenKind::Incomplete;
  else if (m_token.rfind("<!", 0) == 0)
    m_kind = TagTokenKind::Declaration;
  else if (m_token.rfind("</", 0) == 0)
    m_kind = TagTokenKind::EndTag;
  else
    m_kind = TagTokenKind::StartTag;
  ParseTag();
  return true;
}

// Works from m_token and m_kind, so both must be set before the call; results of the previous
// token are cleared first.
void CTagFileReader::ParseTag() {
  m_tagName.clear();
  m_attributeNames.clear();
  m_attributePositions.clear();
  m_values.clear();
  m_emptyElement = false;
  const std::string& t = m_token;
  switch (m_kind) {
    case TagTokenKind::Text:
      m_values.push_back(t);
      return;
    case TagTokenKind::EndTag:
      // For "</ab>", five characters, this takes two from position 2: "ab".
      m_tagName = t.substr(2, t.size() - 3);
      m_emptyElement = true;
      return;
    case TagTokenKind::Declaration:
    case TagTokenKind::Instruction:
      m_values.push_back(t.size() >= 3 ? t.substr(2, t.size() - 3) : std::string());
      return;
    case TagTokenKind::Incomplete:
      return;
    case TagTokenKind::StartTag:
      break;
  }
  const auto fail = [&] { throw std::string("Error parsing tag := ") + t; };
  m_emptyElement = t.find("/>") != std::string::npos;
  const size_t space = t.find(' ');
  if (space == std::string::npos) {
    // The cut is the length of the closing mark: "<a/>" loses two characters and "<a>" one, both
    // giving "a".
    const size_t cut = m_emptyElement && EndsWith(t, "/>") ? 2 : 1;
    m_tagName = t.size() >= 1 + cut ? t.substr(1, t.size() - 1 - cut) : std::string();
    return;
  }
  m_tagName = t.substr(1, space - 1);
  std::string rest = t.substr(space);
  TrimLeadingBlanks(rest);
  if (rest == "/>" || rest == ">") return;
  if (m_emptyElement && EndsWith(rest, "/>"))
    rest.resize(rest.size() - 2);
  else if (EndsWith(rest, ">"))
    rest.pop_back();
  for (size_t eq = rest.find('='); eq != std::string::npos; eq = rest.find('=')) {
    const std::string name = rest.substr(0, eq);
    std::string value = rest.substr(eq + 1);
    TrimLeadingBlanks(value);
    if (value.empty() || value[0] != '"') fail();
    const size_t quote = value.find('"', 1);
    // An empty value, x="", is rejected just like an unclosed quote.
    if (quote == std::string::npos || quote == 1) fail();
    m_attributeNames.push_back(name);
    // Positions count from 1, so the value is at position - 1 in m_values; a repeated name keeps
    // its last position.
    m_attributePositions[name] = static_cast<int>(m_attributeNames.size());
    m_values.push_back(value.substr(1, quote - 1));
    rest = value.substr(quote + 1);
    TrimLeadingBlanks(rest);
  }
  // Whatever is left has no '=', such as a bare word after the last attribute.
  if (!rest.empty()) fail();
}

}  // namespace Ambrel
