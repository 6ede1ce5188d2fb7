// Small helpers over pugixml for the workbook file format: element names compared without their
// namespace prefix, children placed in the order the schema asks for, documents to text.
#pragma once
#include <pugixml.hpp>
#include <span>
#include <string>
#include <string_view>

namespace sheet::xlsx {

// Part names and file extensions compare without case: the text in lower case.
std::string LowerCase(std::string_view s);

// The name without its prefix ("x:sheetData" -> "sheetData").
std::string_view LocalName(const pugi::xml_node& node);
std::string_view LocalName(const pugi::xml_attribute& attr);
// The first child element of that local name.
pugi::xml_node Child(const pugi::xml_node& node, std::string_view localName);
// An attribute by local name ("r:id" matches "id" only when `prefixed` is true).
pugi::xml_attribute Attr(const pugi::xml_node& node, std::string_view localName, bool prefixed = false);
// A qualified XML name ("x:c", "r"); "xmlns:xmlns" is none.
bool IsQualifiedName(std::string_view name);
// The prefix of the document element ("x:" or "").
std::string PrefixOf(const pugi::xml_node& node);

// Finds the child of `parent` with `localName`, or inserts one where the schema order puts it:
// before the first existing child that comes later in `order`, else at the end.
pugi::xml_node EnsureChildInOrder(pugi::xml_node parent, std::string_view localName,
                                  std::span<const std::string_view> order);
void RemoveChildren(pugi::xml_node parent, std::string_view localName);

// Parses XML; false with pugixml's description and the byte offset.
bool ParseXml(pugi::xml_document& doc, const std::string& text, std::string& error);
std::string SaveXml(const pugi::xml_document& doc);
// One element as raw text (no indentation), as a part keeps an element it does not understand.
std::string ElementXml(const pugi::xml_node& node);
// The document as text with `content` (XML text, cells or names written directly rather than as
// nodes) as the last content of `parent`.
std::string SaveXmlWithContent(pugi::xml_document& doc, pugi::xml_node parent, std::string content);
// The document as text, and in `at` the offset where such content would go (npos when nowhere).
std::string SaveXmlAround(pugi::xml_document& doc, pugi::xml_node parent, size_t& at);

}  // namespace sheet::xlsx
