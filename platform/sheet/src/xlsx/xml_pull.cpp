// The pull parser (see xml_pull.h).
#include "xlsx/xml_pull.h"

#include <cstdint>
#include <cstring>

#include "xlsx/xml_util.h"

namespace sheet::xlsx {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

// The entity at raw[i] ('&'), decoded into out; its length, or 0 when it is no entity (kept as written).
size_t DecodeEntity(std::string_view raw, size_t i, std::string& out) {
  const size_t semi = raw.find(';', i + 1);
  if (semi == std::string_view::npos || semi - i > 12) return 0;
  const std::string_view body = raw.substr(i + 1, semi - i - 1);
  if (body == "lt") out += '<';
  else if (body == "gt") out += '>';
  else if (body == "amp") out += '&';
  else if (body == "quot") out += '"';
  else if (body == "apos") out += '\'';
  else if (body.size() >= 2 && body[0] == '#') {
    const bool hex = body[1] == 'x';
    std::string_view digits = body.substr(hex ? 2 : 1);
    if (digits.empty()) return 0;
    uint32_t cp = 0;
    for (char c : digits) {
      uint32_t d;
      if (c >= '0' && c <= '9') d = uint32_t(c - '0');
      else if (hex && c >= 'a' && c <= 'f') d = uint32_t(c - 'a' + 10);
      else if (hex && c >= 'A' && c <= 'F') d = uint32_t(c - 'A' + 10);
      else return 0;
      cp = cp * (hex ? 16 : 10) + d;
      if (cp > 0x10FFFF) return 0;
    }
    AppendUtf8(out, cp);
  } else {
    return 0;
  }
  return semi - i + 1;
}

// Whether Decode changes anything in `raw`: an entity or a carriage return, and in an attribute a
// newline or tab. (One pass over the bytes: a search for any of a set asks for each byte in turn.)
bool NeedsDecoding(std::string_view raw, bool attribute) {
  for (const char c : raw)
    if (c == '&' || c == '\r' || (attribute && (c == '\n' || c == '\t'))) return true;
  return false;
}

}  // namespace

// A source's bytes are read in pieces of at least this size, the first pieces smaller (doubling up
// to it): a small part should not take 128 KB of memory.
constexpr size_t kPiece = size_t(1) << 17;
constexpr size_t kFirstPiece = size_t(1) << 12;

bool HasByteOrderMark(std::string_view doc) { return doc.size() >= 3 && std::memcmp(doc.data(), "\xEF\xBB\xBF", 3) == 0; }

XmlPull::XmlPull(std::string_view text) : doc_(text) {
  if (HasByteOrderMark(doc_)) pos_ = 3;
}

XmlPull::XmlPull(Source source) : source_(std::move(source)), atEnd_(false) {
  while (doc_.size() < 3 && More()) {
  }
  if (HasByteOrderMark(doc_)) pos_ = 3;
}

bool XmlPull::More() {
  if (atEnd_) return false;
  // The bytes before the token being read are done with (copied first where asked).
  if (tokenBegin_ > 0) {
    if (copy_ && copyFrom_ < base_ + tokenBegin_) {
      copy_->append(doc_.substr(copyFrom_ - base_, base_ + tokenBegin_ - copyFrom_));
      copyFrom_ = base_ + tokenBegin_;
    }
    std::memmove(buffer_.get(), buffer_.get() + tokenBegin_, held_ - tokenBegin_);
    held_ -= tokenBegin_;
    base_ += tokenBegin_;
    pos_ -= tokenBegin_;
    tokenBegin_ = 0;
  }
  piece_ = std::min(kPiece, piece_ == 0 ? kFirstPiece : 2 * piece_);
  const size_t size = held_ + std::max(piece_, held_);
  if (size > capacity_) {
    std::unique_ptr<char[]> grown = std::make_unique_for_overwrite<char[]>(size);
    if (held_ > 0) std::memcpy(grown.get(), buffer_.get(), held_);
    buffer_ = std::move(grown);
    capacity_ = size;
  }
  const size_t got = source_(buffer_.get() + held_, size - held_);
  held_ += got;
  if (got == 0) atEnd_ = true;
  doc_ = std::string_view(buffer_.get(), held_);
  return true;
}

std::string_view XmlPull::Head(const std::function<bool(std::string_view)>& enough) {
  while (!enough(doc_) && More()) {
  }
  return doc_;
}

void XmlPull::StartCopy(std::string* into, size_t from) {
  copy_ = into;
  copyFrom_ = from;
}

void XmlPull::StopCopy(size_t at) {
  if (copy_ && at > copyFrom_) copy_->append(doc_.substr(copyFrom_ - base_, at - copyFrom_));
  copy_ = nullptr;
}

void XmlPull::EndCopy() {
  if (copy_) copy_->append(doc_.substr(copyFrom_ - base_));
  std::string* into = copy_;
  copy_ = nullptr;
  char block[1 << 16];
  while (!atEnd_) {
    const size_t got = source_(block, sizeof block);
    if (got == 0) atEnd_ = true;
    if (into) into->append(block, got);
  }
}

void XmlPull::Drain() {
  copy_ = nullptr;
  EndCopy();
}

std::string_view XmlPull::localName() const {
  const size_t colon = name_.find(':');
  return colon == std::string_view::npos ? name_ : name_.substr(colon + 1);
}

std::string_view XmlPull::AttributeLocalName(std::string_view name) {
  const size_t colon = name.find(':');
  if (colon == std::string_view::npos) return name;
  return name.substr(0, colon) == "xmlns" ? std::string_view() : name.substr(colon + 1);
}

std::string_view XmlPull::RawAttribute(std::string_view localName, bool* found) const {
  for (const Attribute& a : attrs_) {
    if (!localName.empty() && AttributeLocalName(a.name) == localName) {
      if (found) *found = true;
      return a.raw;
    }
  }
  if (found) *found = false;
  return {};
}

XmlPull::Event XmlPull::Fail(std::string message) {
  error_ = std::move(message) + " at byte " + std::to_string(base_ + tokenBegin_);
  event_ = Event::Error;
  return event_;
}

XmlPull::Event XmlPull::Next() {
  if (event_ == Event::Error || event_ == Event::Done) return event_;
  if (pendingEnd_) {
    pendingEnd_ = false;
    open_.pop();
    if (open_.empty()) rootClosed_ = true;
    return event_ = Event::End;
  }
  if (rootClosed_) return event_ = Event::Done;  // what follows the document element is not read here
  Event e;
  // Text read from a source is held a token at a time; a token that would make that a large part
  // of the text is refused rather than held (no cell text or formula comes near it).
  auto tooLong = [&] {
    tooLong_ = true;
    return Fail("a piece of text or markup longer than " + std::to_string(kMaxToken >> 20) + " MB");
  };
  while (!ReadToken(e)) {
    pos_ = tokenBegin_;
    if (doc_.size() - tokenBegin_ > kMaxToken) return tooLong();
    More();
  }
  if (source_ && e != Event::Error && pos_ - tokenBegin_ > kMaxToken) return tooLong();
  return e;
}

bool XmlPull::ReadToken(Event& out) {
  auto give = [&](Event e) {
    out = event_ = e;
    return true;
  };
  auto fail = [&](std::string message) {
    out = Fail(std::move(message));
    return true;
  };
  while (true) {
    tokenBegin_ = pos_;
    // Enough bytes to tell the kind of markup ("<![CDATA[" is the longest opening).
    if (doc_.size() - pos_ < 9 && Short()) return false;
    if (pos_ >= doc_.size()) {
      if (!open_.empty()) return fail("the element <" + std::string(open_.back()) + "> is not closed");
      return fail("no document element");
    }
    if (doc_[pos_] != '<') {
      size_t end = doc_.find('<', pos_);
      if (end == std::string_view::npos) {
        if (Short()) return false;
        end = doc_.size();
      }
      std::string_view text = doc_.substr(pos_, end - pos_);
      pos_ = end;
      if (open_.empty()) continue;  // before the document element
      text_ = text;
      cdata_ = false;
      return give(Event::Text);
    }
    // The kind of markup by its second byte: most are start and end tags.
    const char second = pos_ + 1 < doc_.size() ? doc_[pos_ + 1] : '\0';
    if (second == '/') {
      size_t i = pos_ + 2, start = i;
      while (i < doc_.size() && !IsSpace(doc_[i]) && doc_[i] != '>') ++i;
      std::string_view name = doc_.substr(start, i - start);
      while (i < doc_.size() && IsSpace(doc_[i])) ++i;
      if (i >= doc_.size() && Short()) return false;
      if (i >= doc_.size() || doc_[i] != '>') return fail("unterminated end tag");
      if (open_.empty() || open_.back() != name) return fail("end tag </" + std::string(name) + "> does not match");
      pos_ = i + 1;
      name_ = name;
      open_.pop();
      if (open_.empty()) rootClosed_ = true;
      return give(Event::End);
    }
    if (second != '?' && second != '!') {
      if (!ParseStartTag()) return false;
      return give(event_ == Event::Error ? Event::Error : Event::Start);
    }
    std::string_view rest = doc_.substr(pos_);
    if (rest.starts_with("<?")) {
      size_t end = doc_.find("?>", pos_ + 2);
      if (end == std::string_view::npos) return Short() ? false : fail("unterminated processing instruction");
      pos_ = end + 2;
      continue;
    }
    if (rest.starts_with("<!--")) {
      size_t end = doc_.find("-->", pos_ + 4);
      if (end == std::string_view::npos) return Short() ? false : fail("unterminated comment");
      pos_ = end + 3;
      continue;
    }
    if (rest.starts_with("<![CDATA[")) {
      size_t end = doc_.find("]]>", pos_ + 9);
      if (end == std::string_view::npos) return Short() ? false : fail("unterminated CDATA section");
      text_ = doc_.substr(pos_ + 9, end - pos_ - 9);
      pos_ = end + 3;
      if (open_.empty()) return fail("CDATA outside the document element");
      cdata_ = true;
      return give(Event::Text);
    }
    {  // else a document type declaration, with its internal subset
      int depth = 0;
      size_t i = pos_ + 2;
      for (; i < doc_.size(); ++i) {
        if (doc_[i] == '[') ++depth;
        else if (doc_[i] == ']') --depth;
        else if (doc_[i] == '>' && depth <= 0) break;
      }
      if (i >= doc_.size()) return Short() ? false : fail("unterminated declaration");
      pos_ = i + 1;
      continue;
    }
  }
}

// True when the tag is read (or refused: then event_ is Error); false when it runs past the bytes
// read so far.
bool XmlPull::ParseStartTag() {
  size_t i = pos_ + 1, start = i;
  const size_t n = doc_.size();
  auto fail = [&](std::string message) {
    Fail(std::move(message));
    return true;
  };
  while (i < n && !IsSpace(doc_[i]) && doc_[i] != '>' && doc_[i] != '/') ++i;
  if (i >= n && Short()) return false;
  name_ = doc_.substr(start, i - start);
  if (!IsQualifiedName(name_)) return fail("\"" + std::string(name_) + "\" is no valid name");
  attrs_.clear();
  while (true) {
    while (i < n && IsSpace(doc_[i])) ++i;
    if (i >= n) return Short() ? false : fail("unterminated start tag");
    if (doc_[i] == '>') {
      ++i;
      break;
    }
    if (doc_[i] == '/') {
      if (i + 1 >= n && Short()) return false;
      if (i + 1 >= n || doc_[i + 1] != '>') return fail("unterminated start tag");
      i += 2;
      pendingEnd_ = true;
      break;
    }
    size_t nameStart = i;
    while (i < n && !IsSpace(doc_[i]) && doc_[i] != '=' && doc_[i] != '>' && doc_[i] != '/') ++i;
    std::string_view attrName = doc_.substr(nameStart, i - nameStart);
    while (i < n && IsSpace(doc_[i])) ++i;
    if (i >= n && Short()) return false;
    if (i >= n || doc_[i] != '=') return fail("attribute \"" + std::string(attrName) + "\" has no value");
    ++i;
    while (i < n && IsSpace(doc_[i])) ++i;
    if (i >= n && Short()) return false;
    if (i >= n || (doc_[i] != '"' && doc_[i] != '\'')) return fail("attribute \"" + std::string(attrName) + "\" has no quoted value");
    const char quote = doc_[i++];
    const size_t valueEnd = doc_.find(quote, i);
    if (valueEnd == std::string_view::npos) return Short() ? false : fail("unterminated attribute value");
    if (!IsQualifiedName(attrName)) return fail("\"" + std::string(attrName) + "\" is no valid name");
    attrs_.push_back({attrName, doc_.substr(i, valueEnd - i)});
    i = valueEnd + 1;
  }
  pos_ = i;
  open_.push(name_);
  return true;
}

bool XmlPull::SkipElement() {
  // A loop rather than a descent: hostile text may nest elements a million deep.
  const size_t level = open_.size();
  while (true) {
    const Event e = Next();
    if (e == Event::Error) return false;
    if (e == Event::End && open_.size() < level) return true;
  }
}

bool XmlPull::ReadElementText(std::string& out) {
  out.clear();
  if (ReadPlainText(out)) return true;
  const size_t level = open_.size();
  bool haveText = false, onlySpace = false;
  int chunks = 0;
  while (true) {
    Event e = Next();
    if (e == Event::Error) return false;
    if (e == Event::End && open_.size() < level) break;
    if (e == Event::Start) {
      if (!SkipElement()) return false;
      ++chunks;
      continue;
    }
    if (e != Event::Text) continue;
    ++chunks;
    const bool space = !cdata_ && text_.find_first_not_of(" \t\r\n") == std::string_view::npos;
    // The first text, except that text of white space alone gives way to a later one.
    if (!haveText || (onlySpace && !space)) {
      out.clear();
      if (cdata_) out.assign(text_);
      else Decode(text_, out);
      haveText = true;
      onlySpace = space;
    }
  }
  // White space beside other content is no text of the element.
  if (onlySpace && chunks > 1) out.clear();
  return true;
}

// The common form of an element holding text, "<v>text</v>", read at once: text without entities
// or carriage returns (nothing to decode) followed by the element's end tag without blanks, all in
// the bytes held. The state is left as the Text and End events would leave it.
bool XmlPull::ReadPlainText(std::string& out) {
  if (event_ != Event::Start || pendingEnd_) return false;
  const size_t lt = doc_.find('<', pos_);
  const std::string_view name = open_.back();
  if (lt == std::string_view::npos || doc_.size() - lt < name.size() + 3 || doc_[lt + 1] != '/' ||
      doc_.compare(lt + 2, name.size(), name) != 0 || doc_[lt + 2 + name.size()] != '>')
    return false;
  const std::string_view text = doc_.substr(pos_, lt - pos_);
  if (NeedsDecoding(text, false) || (source_ && text.size() > kMaxToken)) return false;
  out.assign(text);
  text_ = text;
  cdata_ = false;
  tokenBegin_ = lt;
  pos_ = lt + name.size() + 3;
  name_ = doc_.substr(lt + 2, name.size());
  open_.pop();
  if (open_.empty()) rootClosed_ = true;
  event_ = Event::End;
  return true;
}

void XmlPull::Decode(std::string_view raw, std::string& out, bool attribute) {
  if (!NeedsDecoding(raw, attribute)) {
    out.append(raw);
    return;
  }
  for (size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '&') {
      if (size_t used = DecodeEntity(raw, i, out)) {
        i += used - 1;
        continue;
      }
      out += c;
    } else if (c == '\r') {
      out += attribute ? ' ' : '\n';
      if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
    } else if (attribute && (c == '\n' || c == '\t')) {
      out += ' ';
    } else {
      out += c;
    }
  }
}

}  // namespace sheet::xlsx
