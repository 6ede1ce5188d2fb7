// The reader of the error-message override file: a small tag language read line by line into
// tokens (text, start tag, end tag, declaration, processing instruction, incomplete tag).
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace Ambrel {

enum class TagTokenKind { Text = 1, StartTag = 3, EndTag = 4, Declaration = 5, Instruction = 7, Incomplete = 8 };

class CTagFileReader {
 public:
  // Opens the file; throws the text "File open error!" when it cannot.
  explicit CTagFileReader(const std::string& path);
  CTagFileReader(const CTagFileReader&) = delete;
  CTagFileReader& operator=(const CTagFileReader&) = delete;
  virtual ~CTagFileReader() { Close(); }

  // False at the end of the file. A malformed tag throws "Error parsing tag := " and the tag.
  bool ReadToken();
  TagTokenKind GetTokenKind() const { return m_kind; }
  const std::string& GetTagName() const { return m_tagName; }
  std::string GetText() const { return m_kind == TagTokenKind::Text && !m_values.empty() ? m_values[0] : std::string(); }
  const std::vector<std::string>& GetAttributeNames() const { return m_attributeNames; }
  const std::vector<std::string>& GetAttributeValues() const { return m_values; }
  void Close();

 private:
  bool ReadLine(std::string& line);
  void ParseTag();

  FILE* m_file = nullptr;
  std::string m_pending;
  std::string m_token;
  TagTokenKind m_kind = TagTokenKind::Text;
  std::string m_tagName;
  std::vector<std::string> m_attributeNames;
  std::map<std::string, int> m_attributePositions;
  std::vector<std::string> m_values;
  bool m_emptyElement = false;
};

}  // namespace Ambrel
