// A pull parser over UTF-8 XML text, for the parts that hold a workbook's bulk (worksheet cells,
// shared strings): the caller asks for one event at a time and reads names, attributes and text
// as views into the document, so that no tree is built. It reads what the tree parser of the other
// parts reads the same way (end-of-line normalisation, the five named entities and character
// references, unknown entities kept as written) and refuses what is not well formed: tags that do
// not match, names that are no qualified names, unterminated markup.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sheet::xlsx {

class XmlPull {
 public:
  enum class Event { Start, End, Text, Done, Error };

  explicit XmlPull(std::string_view text);

  // The next event. A self-closing element gives Start, then End. Text is character data and
  // CDATA between tags (comments and processing instructions are skipped); Done comes after the
  // document element closed; Error leaves error() set and stays.
  Event Next();

  // The element of the last Start or End, with and without its prefix.
  std::string_view name() const { return name_; }
  std::string_view localName() const;
  // Nesting depth of the last Start or End element (the document element is 1).
  size_t depth() const { return stack_.size() + (event_ == Event::End ? 1 : 0); }
  // The raw text of the last Text event (escapes and line ends as written).
  std::string_view rawText() const { return text_; }
  bool textIsCData() const { return cdata_; }

  // Attributes of the last Start, raw (escapes as written) and by local name.
  struct Attribute {
    std::string_view name;
    std::string_view raw;
  };
  const std::vector<Attribute>& attributes() const { return attrs_; }
  // The raw value of the attribute of that local name; `found` tells whether there is one.
  std::string_view RawAttribute(std::string_view localName, bool* found = nullptr) const;

  // Byte offsets into the text: where the last token began and where it ended.
  size_t tokenBegin() const { return tokenBegin_; }
  size_t tokenEnd() const { return pos_; }

  const std::string& error() const { return error_; }

  // Calls `child()` at the Start of each child element of the element whose Start was the last
  // event, up to and including that element's End; `child` reads its element whole
  // (ReadElementText, SkipElement, ForEachChild ...) and returns false to stop. False when it
  // stopped or on an error (failed() tells which).
  template <class F>
  bool ForEachChild(F&& child) {
    const size_t level = stack_.size();
    while (true) {
      const Event e = Next();
      if (e == Event::Error) return false;
      if (e == Event::End && stack_.size() < level) return true;
      if (e == Event::Start && !child()) return false;
    }
  }
  bool failed() const { return event_ == Event::Error; }

  // Skips the rest of the element whose Start was the last event (its children included), up to
  // and including its End. False on an error.
  bool SkipElement();
  // The element's text (its character data and CDATA up to its End, decoded; child elements
  // skipped), as the tree parser's first text child would give for an element holding only text.
  bool ReadElementText(std::string& out);

  // Decodes entities and line ends of raw character data, or of an attribute value (whose tab,
  // newline and carriage return become spaces).
  static void Decode(std::string_view raw, std::string& out, bool attribute = false);

 private:
  Event Fail(std::string message);
  bool ParseStartTag();

  std::string_view doc_;
  size_t pos_ = 0;
  size_t tokenBegin_ = 0;
  Event event_ = Event::Text;
  bool pendingEnd_ = false;   // a self-closing element's End is due
  bool rootClosed_ = false;
  bool cdata_ = false;
  std::string_view name_;
  std::string_view text_;
  std::vector<Attribute> attrs_;
  std::vector<std::string_view> stack_;
  std::string error_;
};

}  // namespace sheet::xlsx
