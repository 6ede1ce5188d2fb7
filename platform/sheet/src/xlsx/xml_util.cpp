// pugixml helpers of the workbook file format (see xml_util.h).
#include "xlsx/xml_util.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <string_view>

namespace sheet::xlsx {

namespace {
std::string_view AfterColon(std::string_view name) {
  size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}
}  // namespace

std::string LowerCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view LocalName(const pugi::xml_node& node) { return AfterColon(node.name()); }
std::string_view LocalName(const pugi::xml_attribute& attr) { return AfterColon(attr.name()); }

pugi::xml_node Child(const pugi::xml_node& node, std::string_view localName) {
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && LocalName(c) == localName) return c;
  return {};
}

pugi::xml_attribute Attr(const pugi::xml_node& node, std::string_view localName, bool prefixed) {
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
    std::string_view name = a.name();
    bool hasPrefix = name.find(':') != std::string_view::npos;
    if (hasPrefix == prefixed && LocalName(a) == localName && name.substr(0, 6) != "xmlns:") return a;
  }
  return {};
}

std::string PrefixOf(const pugi::xml_node& node) {
  std::string_view name = node.name();
  size_t colon = name.find(':');
  return colon == std::string_view::npos ? std::string() : std::string(name.substr(0, colon + 1));
}

pugi::xml_node EnsureChildInOrder(pugi::xml_node parent, std::string_view localName,
                                  std::span<const std::string_view> order) {
  if (pugi::xml_node existing = Child(parent, localName)) return existing;
  std::string name = PrefixOf(parent) + std::string(localName);
  auto rank = [&](std::string_view n) {
    auto it = std::find(order.begin(), order.end(), n);
    return it == order.end() ? order.size() : size_t(it - order.begin());
  };
  size_t mine = rank(localName);
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && rank(LocalName(c)) > mine) return parent.insert_child_before(name.c_str(), c);
  return parent.append_child(name.c_str());
}

void RemoveChildren(pugi::xml_node parent, std::string_view localName) {
  for (pugi::xml_node c = parent.first_child(); c;) {
    pugi::xml_node next = c.next_sibling();
    if (c.type() == pugi::node_element && LocalName(c) == localName) parent.remove_child(c);
    c = next;
  }
}

namespace {

// What each byte may be in a name: kStarts one (letters, '_', bytes of multi-byte UTF-8
// characters), kContinues one (those, digits, '.' and '-').
constexpr unsigned char kStarts = 1, kContinues = 2;
constexpr auto kNameBytes = [] {
  std::array<unsigned char, 256> table{};
  for (int c = 0; c < 256; ++c) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (letter || c == '_' || c >= 0x80) table[c] = kStarts | kContinues;
    else if ((c >= '0' && c <= '9') || c == '.' || c == '-') table[c] = kContinues;
  }
  return table;
}();

}  // namespace

// A qualified name: a local name, or a prefix and a local name joined by one colon; a namespace
// declaration (xmlns:p) may not declare "xmlns" itself.
bool IsQualifiedName(std::string_view name) {
  // Each part, before and after the colon, a name without a colon as XML namespaces allow it
  // (bytes of multi-byte UTF-8 characters pass): every byte one that may go on a name, but for
  // one colon, then the bytes that start the parts.
  if (name.empty()) return false;
  size_t colon = std::string_view::npos;
  for (size_t i = 0; i < name.size(); ++i) {
    if (kNameBytes[static_cast<unsigned char>(name[i])] & kContinues) continue;
    if (name[i] != ':' || colon != std::string_view::npos) return false;
    colon = i;
  }
  const auto starts = [&](size_t at) { return at < name.size() && (kNameBytes[static_cast<unsigned char>(name[at])] & kStarts); };
  if (!starts(0)) return false;
  if (colon == std::string_view::npos) return true;
  return starts(colon + 1) && (colon != 5 || name != "xmlns:xmlns");
}

namespace {

// The first element or attribute whose name is no qualified name (pugixml takes "xmlns:2" and
// "a:b:c" as names; a part with them cannot be written back as XML that another reader accepts).
std::string FirstBadName(const pugi::xml_node& root) {
  for (pugi::xml_node node = root; node;) {
    if (node.type() == pugi::node_element) {
      if (!IsQualifiedName(node.name())) return node.name();
      for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
        if (!IsQualifiedName(a.name())) return a.name();
    }
    if (node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (node && node != root && !node.next_sibling()) node = node.parent();
    if (!node || node == root) break;
    node = node.next_sibling();
  }
  return {};
}

}  // namespace

bool ParseXml(pugi::xml_document& doc, const std::string& text, std::string& error) {
  pugi::xml_parse_result r = doc.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_ws_pcdata_single,
                                             pugi::encoding_auto);
  if (!r) {
    error = std::string("malformed XML (") + r.description() + " at byte " + std::to_string(r.offset) + ")";
    return false;
  }
  if (!doc.document_element()) {
    error = "malformed XML (no document element)";
    return false;
  }
  if (const std::string bad = FirstBadName(doc.document_element()); !bad.empty()) {
    error = "malformed XML (\"" + bad + "\" is no valid name)";
    return false;
  }
  return true;
}

namespace {
// Appends what pugixml writes to a string, without a stream's set-up for each element.
struct StringWriter : pugi::xml_writer {
  std::string& out;
  explicit StringWriter(std::string& text) : out(text) {}
  void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};
}  // namespace

std::string SaveXml(const pugi::xml_document& doc) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
  StringWriter writer(out);
  doc.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return out;
}

std::string ElementXml(const pugi::xml_node& node) {
  std::string out;
  StringWriter writer(out);
  node.print(writer, "", pugi::format_raw);
  return out;
}

std::string SaveXmlAround(pugi::xml_document& doc, pugi::xml_node parent, size_t& at) {
  // A marker comment shows where the content goes; its text is one the document does not hold
  // anywhere (a file's own text or CDATA could spell any fixed marker).
  std::string marker = "xlsx-content";
  for (std::string plain = SaveXml(doc); plain.find(marker) != std::string::npos;) marker += "x";
  pugi::xml_node comment = parent.append_child(pugi::node_comment);
  comment.set_value(marker.c_str());
  std::string xml = SaveXml(doc);
  parent.remove_child(comment);
  const std::string tag = "<!--" + marker + "-->";
  at = xml.find(tag);
  if (at != std::string::npos) xml.erase(at, tag.size());
  return xml;
}

std::string SaveXmlWithContent(pugi::xml_document& doc, pugi::xml_node parent, std::string content) {
  size_t at = 0;
  std::string xml = SaveXmlAround(doc, parent, at);
  if (at == std::string::npos) return xml;
  // The document goes around the content in the content's own buffer.
  content.insert(0, xml, 0, at);
  content.append(xml, at);
  return content;
}

}  // namespace sheet::xlsx
