// Number formats of the style part (see styles.h).
#include "xlsx/styles.h"

#include <array>

#include "sheet/numfmt.h"
#include "sheet/value.h"
#include "xlsx/xml_text.h"
#include "xlsx/xml_util.h"

namespace sheet::xlsx {

namespace {

// Ids from here on are free for a file's own format codes.
constexpr int kFirstCustomId = 164;

// The smallest style part the file format accepts: one font, the two reserved fills, one border,
// one cell style "Normal".
constexpr const char* kDefaultStyles =
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font></fonts>"
    "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
    "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/></cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
    "</styleSheet>";

constexpr std::array<std::string_view, 11> kStyleOrder = {"numFmts",    "fonts", "fills",       "borders",
                                                          "cellStyleXfs", "cellXfs", "cellStyles", "dxfs",
                                                          "tableStyles",  "colors",  "extLst"};

}  // namespace

bool StyleTable::Load(const std::string& xml, std::string& error) {
  if (!ParseXml(doc_, xml.empty() ? std::string(kDefaultStyles) : xml, error)) return false;
  pugi::xml_node root = doc_.document_element();
  if (LocalName(root) != "styleSheet") {
    error = "not a style part";
    return false;
  }
  if (pugi::xml_node fmts = Child(root, "numFmts"))
    for (pugi::xml_node f = fmts.first_child(); f; f = f.next_sibling())
      if (LocalName(f) == "numFmt") custom_[f.attribute("numFmtId").as_int()] = FromUtf8(f.attribute("formatCode").value());
  pugi::xml_node xfs = Child(root, "cellXfs");
  if (!xfs) xfs = EnsureChildInOrder(root, "cellXfs", kStyleOrder);
  for (pugi::xml_node x = xfs.first_child(); x; x = x.next_sibling())
    if (LocalName(x) == "xf") {
      xfFormat_.push_back(x.attribute("numFmtId").as_int());
      xfStyle_.push_back(x.attribute("xfId").as_int());
    }
  if (pugi::xml_node named = Child(root, "cellStyles"))
    for (pugi::xml_node n = named.first_child(); n; n = n.next_sibling())
      if (LocalName(n) == "cellStyle") styleNames_.emplace(n.attribute("xfId").as_int(), FromUtf8(n.attribute("name").value()));
  if (xfFormat_.empty()) {
    pugi::xml_node x = xfs.append_child((PrefixOf(root) + "xf").c_str());
    x.append_attribute("numFmtId") = 0;
    xfFormat_.push_back(0);
  }
  return true;
}

std::wstring StyleTable::CodeOfId(int id) const {
  auto it = custom_.find(id);
  if (it != custom_.end()) return it->second;
  std::wstring_view code = BuiltinFormatCode(id);
  if (CompareTextNoCase(code, L"General") == 0) return {};
  return std::wstring(code);
}

std::wstring StyleTable::StyleNameOfXf(uint32_t xf) const {
  if (xf >= xfStyle_.size()) return {};
  auto it = styleNames_.find(xfStyle_[xf]);
  return it == styleNames_.end() ? std::wstring() : it->second;
}

std::wstring StyleTable::CodeOfXf(uint32_t xf) const {
  return xf < xfFormat_.size() ? CodeOfId(xfFormat_[xf]) : std::wstring();
}

int StyleTable::IdForCode(std::wstring_view code) {
  if (code.empty() || CompareTextNoCase(code, L"General") == 0) return 0;
  for (const auto& [id, c] : custom_)
    if (c == code) return id;
  int builtin = BuiltinFormatId(code);
  if (builtin >= 0) return builtin;
  int id = kFirstCustomId;
  if (!custom_.empty()) id = std::max(id, custom_.rbegin()->first + 1);
  custom_[id] = std::wstring(code);
  return id;
}

uint32_t StyleTable::XfFor(uint32_t baseXf, std::wstring_view code) {
  if (baseXf >= xfFormat_.size()) baseXf = 0;
  int id = IdForCode(code);
  if (xfFormat_[baseXf] == id || CodeOfId(xfFormat_[baseXf]) == CodeOfId(id)) return baseXf;
  auto key = std::make_pair(baseXf, id);
  if (auto it = derived_.find(key); it != derived_.end()) return it->second;
  pugi::xml_node xfs = Child(doc_.document_element(), "cellXfs");
  pugi::xml_node base;
  uint32_t i = 0;
  for (pugi::xml_node x = xfs.first_child(); x; x = x.next_sibling())
    if (LocalName(x) == "xf" && i++ == baseXf) base = x;
  pugi::xml_node copy = xfs.append_copy(base);
  if (!copy.attribute("numFmtId")) copy.append_attribute("numFmtId");
  copy.attribute("numFmtId") = id;
  if (!copy.attribute("applyNumberFormat")) copy.append_attribute("applyNumberFormat");
  copy.attribute("applyNumberFormat") = 1;
  uint32_t index = uint32_t(xfFormat_.size());
  xfFormat_.push_back(id);
  derived_[key] = index;
  return index;
}

std::string StyleTable::Save() {
  pugi::xml_node root = doc_.document_element();
  std::string prefix = PrefixOf(root);
  RemoveChildren(root, "numFmts");
  if (!custom_.empty()) {
    pugi::xml_node fmts = EnsureChildInOrder(root, "numFmts", kStyleOrder);
    fmts.append_attribute("count") = custom_.size();
    for (const auto& [id, code] : custom_) {
      pugi::xml_node f = fmts.append_child((prefix + "numFmt").c_str());
      f.append_attribute("numFmtId") = id;
      f.append_attribute("formatCode") = ToUtf8(code).c_str();
    }
  }
  pugi::xml_node xfs = Child(root, "cellXfs");
  if (!xfs.attribute("count")) xfs.append_attribute("count");
  xfs.attribute("count") = xfFormat_.size();
  return SaveXml(doc_);
}

}  // namespace sheet::xlsx
