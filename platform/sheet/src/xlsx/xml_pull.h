// A pull parser over UTF-8 XML text, for the parts that hold a workbook's bulk (worksheet cells,
// shared strings): the caller asks for one event at a time and reads names, attributes and text
// as views into the document, so that no tree is built. It reads what the tree parser of the other
// parts reads the same way (end-of-line normalisation, the five named entities and character
// references, unknown entities kept as written) and refuses what is not well formed: tags that do
// not match, names that are no qualified names, unterminated markup. The text is given whole or
// read from a source piece by piece as the parser goes (a part being inflated): then only the
// token being read and the bytes after it are held, and the names, texts and attributes of an
// event are valid until the next call of Next. Either way the events, offsets and errors are the
// same.
#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sheet::xlsx {

class XmlPull {
 public:
  enum class Event { Start, End, Text, Done, Error };

  explicit XmlPull(std::string_view text);
  // Reads the text from `source`, which fills a buffer with the next bytes and returns their
  // count, 0 at the end.
  using Source = std::function<size_t(char* buffer, size_t size)>;
  explicit XmlPull(Source source);

  // Before the first Next: the text's first bytes, read until `enough` says so or the text ends.
  std::string_view Head(const std::function<bool(std::string_view)>& enough);

  // The next event. A self-closing element gives Start, then End. Text is character data and
  // CDATA between tags (comments and processing instructions are skipped); Done comes after the
  // document element closed; Error leaves error() set and stays.
  Event Next();

  // The element of the last Start or End, with and without its prefix.
  std::string_view name() const { return name_; }
  std::string_view localName() const;
  // Nesting depth of the last Start or End element (the document element is 1).
  size_t depth() const { return open_.size() + (event_ == Event::End ? 1 : 0); }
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
  // The local name an attribute is found by: its name after the prefix, none (empty) for a
  // namespace declaration.
  static std::string_view AttributeLocalName(std::string_view name);

  // Byte offsets into the text: where the last token began and where it ended.
  size_t tokenBegin() const { return base_ + tokenBegin_; }
  size_t tokenEnd() const { return base_ + pos_; }

  // Copies the text from byte offset `from` (not before the last token) into `into` as it is read,
  // until StopCopy; EndCopy copies the rest of the text, to its end.
  void StartCopy(std::string* into, size_t from);
  void StopCopy(size_t at);
  void EndCopy();
  // Reads the rest of the text, to its end (a source checks its bytes once they are all read).
  void Drain();

  const std::string& error() const { return error_; }

  // Calls `child()` at the Start of each child element of the element whose Start was the last
  // event, up to and including that element's End; `child` reads its element whole
  // (ReadElementText, SkipElement, ForEachChild ...) and returns false to stop. False when it
  // stopped or on an error (failed() tells which).
  template <class F>
  bool ForEachChild(F&& child) {
    const size_t level = open_.size();
    while (true) {
      const Event e = Next();
      if (e == Event::Error) return false;
      if (e == Event::End && open_.size() < level) return true;
      if (e == Event::Start && !child()) return false;
    }
  }
  bool failed() const { return event_ == Event::Error; }
  // The failure was a token longer than kMaxToken (text read from a source only).
  bool tooLong() const { return tooLong_; }
  static constexpr size_t kMaxToken = size_t(4) << 20;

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
  // Reads the token at pos_: false when it runs past the bytes read so far (and more may come).
  bool ReadToken(Event& out);
  bool ParseStartTag();
  bool ReadPlainText(std::string& out);
  // Reads more of the text, keeping the token being read; false at the end of the text.
  bool More();
  bool Short() const { return !atEnd_; }

  std::string_view doc_;      // the bytes held: the whole text, or those from base_ on
  // Where a source's bytes are held: taken without zero-filling, so that a piece asked for but
  // not filled (the last one mostly) touches no fresh pages.
  std::unique_ptr<char[]> buffer_;
  size_t held_ = 0;           // bytes in buffer_
  size_t capacity_ = 0;
  size_t piece_ = 0;          // the size of the last piece asked of the source
  Source source_;
  bool atEnd_ = true;         // doc_ reaches the end of the text
  bool tooLong_ = false;
  size_t base_ = 0;           // offset of doc_ in the text
  std::string* copy_ = nullptr;
  size_t copyFrom_ = 0;       // offset in the text of the first byte not yet copied
  size_t pos_ = 0;
  size_t tokenBegin_ = 0;
  Event event_ = Event::Text;
  bool pendingEnd_ = false;   // a self-closing element's End is due
  bool rootClosed_ = false;
  bool cdata_ = false;
  std::string_view name_;
  std::string_view text_;
  std::vector<Attribute> attrs_;
  // The names of the open elements, outermost first, end to end in one string: an element costs
  // no allocation of its own.
  class OpenElements {
   public:
    size_t size() const { return starts_.size(); }
    bool empty() const { return starts_.empty(); }
    std::string_view back() const { return std::string_view(names_).substr(starts_.back()); }
    void push(std::string_view name) {
      starts_.push_back(names_.size());
      names_.append(name);
    }
    void pop() {
      names_.resize(starts_.back());
      starts_.pop_back();
    }

   private:
    std::string names_;
    std::vector<size_t> starts_;
  };
  OpenElements open_;
  std::string error_;
};

}  // namespace sheet::xlsx
