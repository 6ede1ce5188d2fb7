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

// The order in which the file format wants the children of styleSheet. It is handed to
// EnsureChildInOrder wherever a missing fonts, borders, cellXfs or numFmts element has to be
// created, so that the new element can take its proper place among the ones already there.
constexpr std::array<std::string_view, 11> kStyleOrder = {"numFmts",    "fonts", "fills",       "borders",
                                                          "cellStyleXfs", "cellXfs", "cellStyles", "dxfs",
                                                          "tableStyles",  "colors",  "extLst"};

// A font's flag element (<b/>, <i/>): on unless its val says otherwise.
bool FlagOn(pugi::xml_node font, std::string_view flag) {
  pugi::xml_node n = Child(font, flag);
  if (!n) return false;
  // A missing val reads as an empty text and counts as on, so a bare b element is bold, as is one
  // with val "1"; "0" and "false" turn it off.
  const std::string_view val = n.attribute("val").value();
  return val != "0" && val != "false";
}

// Borders drawn with any line style count as the thin edges the stand-in keeps.
uint8_t EdgesOf(pugi::xml_node border) {
  uint8_t edges = 0;
  // Two names can stand for one edge: start sets the same bit as left, and end the same bit as
  // right. A border with left "thin" and bottom "double" gives kBorderLeft | kBorderBottom; the
  // kind of line is not kept. An absent side reads as an empty style and sets nothing.
  const std::pair<std::string_view, uint8_t> sides[] = {
      {"left", kBorderLeft}, {"start", kBorderLeft}, {"right", kBorderRight}, {"end", kBorderRight},
      {"top", kBorderTop},   {"bottom", kBorderBottom}};
  for (const auto& [name, bit] : sides) {
    const std::string_view style = Child(border, name).attribute("style").value();
    if (!style.empty() && style != "none") edges |= bit;
  }
  return edges;
}

// Alignments other than these three, such as "justify", become 0 just like no alignment. XfFor
// compares codes, so a record with "justify" keeps it in its copy as long as the wanted code is
// also 0.
int32_t AlignmentCode(std::string_view horizontal) {
  if (horizontal == "left") return kAlignLeft;
  if (horizontal == "center") return kAlignCenter;
  if (horizontal == "right") return kAlignRight;
  return 0;
}

const char* AlignmentText(int32_t code) {
  return code == kAlignLeft ? "left" : code == kAlignCenter ? "center" : code == kAlignRight ? "right" : "";
}

// Reuses an attribute that is already there, because appending a second one of the same name would
// make the XML malformed.
void SetAttribute(pugi::xml_node node, const char* name, uint32_t value) {
  if (!node.attribute(name)) node.append_attribute(name);
  node.attribute(name) = value;
}

}  // namespace

// Fills the tables that mirror the document. The position of an entry in fonts_, borders_ and the
// xf vectors is the id that the file uses for that record, so elements are taken in document order
// and foreign siblings are not counted. Nothing is cleared first, so this is meant to be called
// once on a fresh table.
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
  for (pugi::xml_node f = Child(Child(root, "fonts"), "font"); f; f = f.next_sibling())
    if (LocalName(f) == "font") fonts_.emplace_back(FlagOn(f, "b"), FlagOn(f, "i"));
  for (pugi::xml_node b = Child(Child(root, "borders"), "border"); b; b = b.next_sibling())
    if (LocalName(b) == "border") borders_.push_back(EdgesOf(b));
  for (pugi::xml_node x = xfs.first_child(); x; x = x.next_sibling())
    if (LocalName(x) == "xf") {
      // The five xf vectors are parallel: each record adds one entry to every one of them, and the
      // other methods check an index against one vector and then use it in the rest. A missing
      // attribute reads as 0, which is the format's first record or General.
      xfFormat_.push_back(x.attribute("numFmtId").as_int());
      xfStyle_.push_back(x.attribute("xfId").as_int());
      xfFont_.push_back(x.attribute("fontId").as_uint());
      xfBorder_.push_back(x.attribute("borderId").as_uint());
      xfAlign_.push_back(AlignmentCode(Child(x, "alignment").attribute("horizontal").value()));
    }
  if (pugi::xml_node named = Child(root, "cellStyles"))
    for (pugi::xml_node n = named.first_child(); n; n = n.next_sibling())
      if (LocalName(n) == "cellStyle") styleNames_.emplace(n.attribute("xfId").as_int(), FromUtf8(n.attribute("name").value()));
  // Record 0 must exist, since XfFor falls back to it for an unknown base and cells without a
  // style refer to it. It is added to the document and to all five vectors together so that both
  // stay in step.
  if (xfFormat_.empty()) {
    pugi::xml_node x = xfs.append_child((PrefixOf(root) + "xf").c_str());
    x.append_attribute("numFmtId") = 0;
    xfFormat_.push_back(0);
    xfStyle_.push_back(0);
    xfFont_.push_back(0);
    xfBorder_.push_back(0);
    xfAlign_.push_back(0);
  }
  return true;
}

// The file's own codes come before the built-in ones, so a file that defines a built-in id itself
// gets its own code. Built-in General becomes an empty text, which is how callers ask for it.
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

// Looks for the code among the file's own formats, then among the built-in ones, and otherwise
// registers it in custom_, from where Save writes it out.
int StyleTable::IdForCode(std::wstring_view code) {
  if (code.empty() || CompareTextNoCase(code, L"General") == 0) return 0;
  for (const auto& [id, c] : custom_)
    if (c == code) return id;
  int builtin = BuiltinFormatId(code);
  if (builtin >= 0) return builtin;
  int id = kFirstCustomId;
  // The map is ordered by id, so its last key is the highest in use. With 164 and 170 taken the
  // new id is 171; with just 14 redefined it is 164, as ids below that are reserved.
  if (!custom_.empty()) id = std::max(id, custom_.rbegin()->first + 1);
  custom_[id] = std::wstring(code);
  return id;
}

CellLook StyleTable::LookOfXf(uint32_t xf) const {
  CellLook look;
  if (xf >= xfFormat_.size()) return look;
  // A font or border id beyond the tables leaves that part of the look at its default instead of
  // reading past the end.
  if (xfFont_[xf] < fonts_.size()) std::tie(look.bold, look.italic) = fonts_[xfFont_[xf]];
  if (xfBorder_[xf] < borders_.size()) look.borders = borders_[xfBorder_[xf]];
  look.horizontal = xfAlign_[xf];
  return look;
}

// Returns baseFont if it already has the weight and slant, then a font derived earlier for the
// same request, and otherwise appends a copy of the base with b and i replaced. Copying keeps the
// name, size and colour of the base.
uint32_t StyleTable::FontFor(uint32_t baseFont, bool bold, bool italic) {
  if (baseFont < fonts_.size() && fonts_[baseFont] == std::make_pair(bold, italic)) return baseFont;
  const auto key = std::make_tuple(baseFont, bold, italic);
  if (auto it = derivedFonts_.find(key); it != derivedFonts_.end()) return it->second;
  pugi::xml_node root = doc_.document_element();
  pugi::xml_node fonts = Child(root, "fonts");
  if (!fonts) fonts = EnsureChildInOrder(root, "fonts", kStyleOrder);
  pugi::xml_node base;
  // Counts font elements alone, as Load did, so that i matches the ids in fonts_. If baseFont is
  // unknown, base stays null and the new font starts out empty.
  uint32_t i = 0;
  for (pugi::xml_node f = fonts.first_child(); f; f = f.next_sibling())
    if (LocalName(f) == "font" && i++ == baseFont) base = f;
  const std::string prefix = PrefixOf(root);
  pugi::xml_node font = base ? fonts.append_copy(base) : fonts.append_child((prefix + "font").c_str());
  RemoveChildren(font, "b");
  RemoveChildren(font, "i");
  // <b/> and <i/> lead a font's elements.
  if (italic) font.prepend_child((prefix + "i").c_str());
  if (bold) font.prepend_child((prefix + "b").c_str());
  // The new element was appended as the last font, so its id is the old size: with three fonts, 0
  // to 2, it becomes 3.
  const uint32_t id = uint32_t(fonts_.size());
  fonts_.emplace_back(bold, italic);
  derivedFonts_[key] = id;
  return id;
}

// Compares edges alone, so the first border record with the same set of edges is reused whatever
// its line style. A new record is made just for a combination that no record has yet.
uint32_t StyleTable::BorderFor(uint8_t edges) {
  for (uint32_t i = 0; i < borders_.size(); ++i)
    if (borders_[i] == edges) return i;
  if (auto it = derivedBorders_.find(edges); it != derivedBorders_.end()) return it->second;
  pugi::xml_node root = doc_.document_element();
  pugi::xml_node borders = Child(root, "borders");
  if (!borders) borders = EnsureChildInOrder(root, "borders", kStyleOrder);
  const std::string prefix = PrefixOf(root);
  pugi::xml_node border = borders.append_child((prefix + "border").c_str());
  // The sides are written in the order the format prescribes. The bit 0 of diagonal makes it an
  // empty element, since the look has no diagonal edge.
  const std::pair<const char*, uint8_t> sides[] = {
      {"left", kBorderLeft}, {"right", kBorderRight}, {"top", kBorderTop}, {"bottom", kBorderBottom}, {"diagonal", 0}};
  for (const auto& [name, bit] : sides) {
    pugi::xml_node side = border.append_child((prefix + name).c_str());
    if (bit && (edges & bit)) side.append_attribute("style") = "thin";
  }
  const uint32_t id = uint32_t(borders_.size());
  borders_.push_back(edges);
  derivedBorders_[edges] = id;
  return id;
}

// Compares the wanted code and look with what baseXf shows, and returns it, an earlier copy, or a
// new copy in which just the differing parts are changed. Fills, protection and the rest of the
// base therefore survive.
uint32_t StyleTable::XfFor(uint32_t baseXf, std::wstring_view code, const CellLook& look) {
  if (baseXf >= xfFormat_.size()) baseXf = 0;
  int id = IdForCode(code);
  // Two ids can carry the same code, so the codes are compared as well; a mere difference in id is
  // no reason for a new record.
  const bool sameCode = xfFormat_[baseXf] == id || CodeOfId(xfFormat_[baseXf]) == CodeOfId(id);
  if (sameCode && LookOfXf(baseXf) == look) return baseXf;
  auto key = std::make_tuple(baseXf, id, look.bold, look.italic, look.horizontal, look.borders);
  if (auto it = derived_.find(key); it != derived_.end()) return it->second;
  pugi::xml_node xfs = Child(doc_.document_element(), "cellXfs");
  pugi::xml_node base;
  uint32_t i = 0;
  for (pugi::xml_node x = xfs.first_child(); x; x = x.next_sibling())
    if (LocalName(x) == "xf" && i++ == baseXf) base = x;
  pugi::xml_node copy = xfs.append_copy(base);
  if (!sameCode) {
    SetAttribute(copy, "numFmtId", uint32_t(id));
    SetAttribute(copy, "applyNumberFormat", 1);
  }
  const CellLook was = LookOfXf(baseXf);
  uint32_t font = xfFont_[baseXf], border = xfBorder_[baseXf];
  if (was.bold != look.bold || was.italic != look.italic) {
    font = FontFor(font, look.bold, look.italic);
    SetAttribute(copy, "fontId", font);
    SetAttribute(copy, "applyFont", 1);
  }
  if (was.borders != look.borders) {
    border = BorderFor(look.borders);
    SetAttribute(copy, "borderId", border);
    SetAttribute(copy, "applyBorder", 1);
  }
  if (was.horizontal != look.horizontal) {
    pugi::xml_node alignment = Child(copy, "alignment");
    if (look.horizontal != 0) {
      // The alignment element has to come before protection inside an xf, hence prepended and not
      // appended.
      if (!alignment) alignment = copy.prepend_child((PrefixOf(copy) + "alignment").c_str());
      if (!alignment.attribute("horizontal")) alignment.append_attribute("horizontal");
      alignment.attribute("horizontal") = AlignmentText(look.horizontal);
    } else if (alignment) {
      // Going back to no alignment drops the horizontal attribute but keeps others, such as
      // wrapping; the element goes too once nothing is left in it.
      alignment.remove_attribute("horizontal");
      if (!alignment.first_attribute() && !alignment.first_child()) copy.remove_child(alignment);
    }
    SetAttribute(copy, "applyAlignment", 1);
  }
  uint32_t index = uint32_t(xfFormat_.size());
  // With the same code the copy's numFmtId was left alone, so the table must repeat the base's id
  // here and not the one IdForCode found.
  xfFormat_.push_back(sameCode ? xfFormat_[baseXf] : id);
  xfStyle_.push_back(xfStyle_[baseXf]);
  xfFont_.push_back(font);
  xfBorder_.push_back(border);
  xfAlign_.push_back(look.horizontal);
  derived_[key] = index;
  return index;
}

// Custom formats are rebuilt from custom_, while fonts, borders and xf records already sit in the
// document and need just their counts. The fonts and borders counts are left as read unless a
// record was derived. Cells' records must have been requested through XfFor before this, or they
// are missing from the result.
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
  SetAttribute(xfs, "count", uint32_t(xfFormat_.size()));
  if (pugi::xml_node fonts = Child(root, "fonts"); fonts && !derivedFonts_.empty())
    SetAttribute(fonts, "count", uint32_t(fonts_.size()));
  if (pugi::xml_node borders = Child(root, "borders"); borders && !derivedBorders_.empty())
    SetAttribute(borders, "count", uint32_t(borders_.size()));
  return SaveXml(doc_);
}

}  // namespace sheet::xlsx
