// Parts of zip archives (zip_archive.h), relationship parts and content types (see package.h).
#include "xlsx/package.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_set>

#include "xlsx/xml_util.h"
#include "xlsx/zip_archive.h"

namespace sheet::xlsx {

namespace {

// Ends with "/", unlike the two whole namespaces below it, because RelType appends the kind to it
// directly.
constexpr std::string_view kTransitionalRels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
constexpr std::string_view kPackageRelsNs = "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr std::string_view kContentTypesNs = "http://schemas.openxmlformats.org/package/2006/content-types";
// Limits against hostile archives (zip bombs), checked on the directory before anything is
// inflated: a part larger than kMaxPartSize, parts adding up to more than kMaxPackageSize, or a
// part beyond kRatioGrace that expands more than kMaxRatio times. Real workbooks stay far below
// (their XML compresses 5 to 50 times).
constexpr uint64_t kMaxPartSize = uint64_t(1) << 30;
constexpr uint64_t kMaxPackageSize = uint64_t(2) << 30;
constexpr uint64_t kRatioGrace = uint64_t(8) << 20;
constexpr uint64_t kMaxRatio = 256;
// How much of a file that is no zip archive is searched for the streams of encryption.
constexpr size_t kScanForEncryption = size_t(4) << 20;

// Removes every leading slash, so "//xl/a.xml" becomes "xl/a.xml". The lookups in this file pass
// their argument through here first, so callers may give a part name with or without the slash.
std::string StripSlash(std::string_view part) {
  while (!part.empty() && part.front() == '/') part.remove_prefix(1);
  return std::string(part);
}

// The trailing slash stays, so that a name can be appended directly: "xl/workbook.xml" gives "xl/"
// and "workbook.xml" gives "".
std::string Folder(std::string_view part) {
  size_t slash = part.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(part.substr(0, slash + 1));
}

// For values written between double quotes, which is why an apostrophe can stay as it is. Working
// byte by byte is fine for UTF-8: the bytes of a multi-byte character never equal one of these
// four ASCII characters.
std::string EscapeAttr(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

// Compares the end of the type and requires a "/" just before it, so "sheet" does not match a type
// ending in "/worksheet". The size test comes first because it guarantees that there is a
// character before the kind to look at.
bool IsRelType(std::string_view type, std::string_view kind) {
  if (type.size() <= kind.size()) return false;
  return type.substr(type.size() - kind.size()) == kind && type[type.size() - kind.size() - 1] == '/';
}

std::string RelType(std::string_view kind) { return std::string(kTransitionalRels) + std::string(kind); }

// An archive kept open for reading; a save copies the parts a load left unread from it.
class SourceArchive {
 public:
  // Owned jointly by the PackageReader and the parts that Kept hands out, so a save can still copy
  // from the archive after the PackageReader is gone.
  zip::Reader reader;
};

namespace {

// What a file that is no zip archive is: an encrypted workbook is an OLE compound file holding
// the EncryptionInfo and EncryptedPackage streams.
std::string NotAZipArchive(const std::string& path) {
  // The file is opened a second time here, apart from the zip reader, just to choose a better
  // message. If that fails, the plain message is returned.
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return "not a zip archive";
  std::string head(kScanForEncryption, '\0');
  // The buffer starts at its full size for fread to fill, then shrinks to what was really read, so
  // a short file leaves no zero padding to be searched.
  head.resize(std::fread(head.data(), 1, head.size(), f));
  std::fclose(f);
  static constexpr unsigned char kCompoundFile[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  // The size is tested before memcmp, so that a file shorter than the signature is not compared
  // beyond its end.
  if (head.size() < sizeof kCompoundFile || std::memcmp(head.data(), kCompoundFile, sizeof kCompoundFile) != 0)
    return "not a zip archive";
  auto holds = [&](std::string_view ascii) {
    std::string utf16;
    // Stream names in a compound file are UTF-16 with the low byte first, so "En" is searched as
    // 45 00 6E 00. The braces append both bytes; a C string would end at the zero.
    for (char c : ascii) utf16 += {c, '\0'};
    return head.find(utf16) != std::string::npos;
  };
  if (holds("EncryptedPackage") || holds("EncryptionInfo"))
    return "the workbook is encrypted (protected by a password); save it without a password to open it here";
  return "not a zip archive but an OLE compound file (an older binary workbook?)";
}

// A name that would leave the package's folder when unpacked ("../x", "/x", "a/../../x").
bool ClimbsOut(std::string_view name) {
  // Splits the name at both kinds of slash and refuses a segment that is exactly "..", so "a/../x"
  // is refused even though it would stay inside, while "a..b/x" passes.
  if (!name.empty() && (name.front() == '/' || name.front() == '\\')) return true;
  if (name.size() > 1 && name[1] == ':') return true;  // a drive
  size_t start = 0;
  // The bound includes name.size(), since a name ending in a slash leaves an empty last segment
  // starting there; substr accepts that position.
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start) == "..") return true;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return false;
}

}  // namespace

// Reads the directory without inflating a part. A refusal can come halfway through the entries and
// leaves those already added in place, so the object is for use only after true was returned.
bool PackageReader::Open(const std::string& path, std::string& error) {
  archive_ = std::make_shared<SourceArchive>();
  switch (archive_->reader.Open(path, error)) {
    case zip::Reader::Failure::None: break;
    // The reader has put its own reason into error, which is wrapped here; for a file that is no
    // archive the reason is replaced instead.
    case zip::Reader::Failure::CannotOpen: error = "cannot open the file (" + error + ")"; return false;
    case zip::Reader::Failure::NotAnArchive: error = NotAZipArchive(path); return false;
  }
  auto refuse = [&](const std::string& name, const std::string& why) {
    error = "part " + name + " " + why;
    return false;
  };
  const std::vector<zip::Entry>& all = archive_->reader.entries();
  uint64_t total = 0;
  for (size_t i = 0; i < all.size(); ++i) {
    const zip::Entry& st = all[i];
    const std::string& name = st.name;
    // Tested before folder entries are skipped, so a folder named "../x/" is refused too. It also
    // keeps leading slashes out of the index keys, which the lookups rely on when they strip
    // theirs.
    if (ClimbsOut(name)) return refuse(name, "lies outside the package (its name climbs out of the archive's folder)");
    // Skipped entries make positions in entries_ differ from those in the archive, which is why
    // Entry stores i. With "xl/" then "xl/workbook.xml", the workbook is at position 0 but has
    // index 1.
    if (!name.empty() && name.back() == '/') continue;  // a folder entry
    if (st.encrypted()) return refuse(name, "is encrypted");
    uint64_t size = st.size;
    uint64_t packed = st.packedSize;
    if (size > kMaxPartSize) return refuse(name, "is too large (" + std::to_string(size) + " bytes uncompressed)");
    // A part of 20 MB packed into 64 KB gives 320 and is refused; one of 8 MB or less is not
    // tested for its ratio. The max avoids a division by zero when the packed size is 0. Since the
    // division drops the remainder, refusal starts at 257.
    if (size > kRatioGrace && size / std::max<uint64_t>(packed, 1) > kMaxRatio)
      return refuse(name, "expands " + std::to_string(size / std::max<uint64_t>(packed, 1)) +
                              " times when uncompressed (more than " + std::to_string(kMaxRatio) +
                              "): refused as a possible zip bomb");
    // Cannot overflow: size is at most 1 GB after the check above, and total was at most 2 GB
    // after the previous round. Two parts of exactly 1 GB still pass; one more byte does not.
    total += size;
    if (total > kMaxPackageSize)
      return refuse(name, "takes the package beyond " + std::to_string(kMaxPackageSize >> 20) +
                              " MB uncompressed: refused as a possible zip bomb");
    // The position stored is the one push_back fills below, so both must stay together. When the
    // name is already there, emplace changes nothing and it points to the earlier entry, which the
    // message quotes.
    auto [it, added] = index_.emplace(LowerCase(name), entries_.size());
    if (!added)
      return refuse(name, "appears twice in the archive (as \"" + entries_[it->second].name + "\" and \"" + name +
                              "\", names that differ at most in case)");
    entries_.push_back({name, i, size, nullptr});
  }
  return true;
}

// The bytes are kept in the entry, so later calls return the same pointer, valid until Release is
// called for the part or the reader goes away. An empty part gives a pointer to an empty string,
// not nullptr.
const std::string* PackageReader::Find(std::string_view part) const {
  auto it = index_.find(LowerCase(StripSlash(part)));
  if (it == index_.end()) return nullptr;
  const Entry& e = entries_[it->second];
  if (e.bytes) return e.bytes.get();
  auto bytes = std::make_unique<std::string>();
  std::string why;
  if (!archive_->reader.Read(archive_->reader.entries()[e.index], *bytes, why))
    throw PartError(e.name, "cannot be read (" + why + ")");
  // Stored only after a complete read, so a part that failed is not taken for a held one and the
  // next Find tries again.
  e.bytes = std::move(bytes);
  return e.bytes.get();
}

namespace {

class EntryStream : public PartStream {
 public:
  EntryStream(const zip::Reader& archive, const zip::Entry& e) : in_(archive, e) {}
  size_t Read(char* buffer, size_t size) override { return in_.Read(buffer, size); }
  bool failed() const override { return in_.failed(); }

 private:
  zip::EntryReader in_;
};

// A part whose bytes are already held.
class HeldStream : public PartStream {
 public:
  // Only a view is kept: the bytes must outlive the stream and stay unchanged.
  explicit HeldStream(std::string_view bytes) : rest_(bytes) {}
  size_t Read(char* buffer, size_t size) override {
    // Once everything has been handed out rest_ is empty, so n is 0, which is how PartStream
    // signals the end.
    const size_t n = std::min(size, rest_.size());
    std::memcpy(buffer, rest_.data(), n);
    rest_.remove_prefix(n);
    return n;
  }
  bool failed() const override { return false; }

 private:
  std::string_view rest_;
};

}  // namespace

// Bytes that Find already holds are served from memory instead of being inflated again. Such a
// stream looks into the entry's own string, so Release must not be called for the part while the
// stream is in use. A streamed read does not fill that string.
std::unique_ptr<PartStream> PackageReader::Stream(std::string_view part) const {
  auto it = index_.find(LowerCase(StripSlash(part)));
  if (it == index_.end()) return nullptr;
  const Entry& e = entries_[it->second];
  if (e.bytes) return std::make_unique<HeldStream>(*e.bytes);
  return std::make_unique<EntryStream>(archive_->reader, archive_->reader.entries()[e.index]);
}

// Pointers that Find returned for the part become invalid here. The entry itself stays, so a later
// Find reads the part from the archive again; a missing name is ignored.
void PackageReader::Release(std::string_view part) const {
  if (auto it = index_.find(LowerCase(StripSlash(part))); it != index_.end()) entries_[it->second].bytes.reset();
}

std::string PackageReader::Spelling(std::string_view part) const {
  auto it = index_.find(LowerCase(StripSlash(part)));
  return it == index_.end() ? std::string() : entries_[it->second].name;
}

std::vector<std::string> PackageReader::Names() const {
  std::vector<std::string> out;
  for (const Entry& e : entries_) out.push_back(e.name);
  return out;
}

// Carries no bytes, just the shared archive and the entry's index, from which
// PackageWriter::Finish copies. A missing part gives a PackagePart with an empty name and no
// source, which the caller has to check for.
PackagePart PackageReader::Kept(std::string_view part) const {
  auto it = index_.find(LowerCase(StripSlash(part)));
  PackagePart out;
  if (it == index_.end()) return out;
  const Entry& e = entries_[it->second];
  out.name = e.name;
  out.source = archive_;
  out.index = e.index;
  return out;
}

std::string RelsPartOf(std::string_view part) {
  std::string p = StripSlash(part);
  std::string folder = Folder(p);
  // The folder keeps its slash, so its length is also where the file name starts in p.
  return folder + "_rels/" + p.substr(folder.size()) + ".rels";
}

// From "xl/worksheets/sheet1.xml", the target "../media/image1.png" is first joined to
// "xl/worksheets/../media/image1.png"; the ".." then removes "worksheets", leaving
// "xl/media/image1.png". Backslashes count as slashes. The result has no leading slash, as part
// names are kept.
std::string ResolveTarget(std::string_view sourcePart, std::string_view target) {
  std::string t(target);
  std::replace(t.begin(), t.end(), '\\', '/');
  std::string joined = !t.empty() && t.front() == '/' ? t.substr(1) : Folder(StripSlash(sourcePart)) + t;
  std::vector<std::string> segments;
  size_t start = 0;
  while (start <= joined.size()) {
    size_t slash = joined.find('/', start);
    std::string seg = joined.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (seg == "..") {
      // Nothing is left to remove, so the target points above the root. The empty result must be
      // told apart from a part name by the caller.
      if (segments.empty()) return {};
      segments.pop_back();
    } else if (!seg.empty() && seg != ".") {
      segments.push_back(seg);
    }
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  std::string out;
  for (const auto& s : segments) out += (out.empty() ? "" : "/") + s;
  return out;
}

// From "xl/workbook.xml", "xl/worksheets/sheet1.xml" becomes "worksheets/sheet1.xml". A part
// outside the source's folder gets an absolute target rather than one with "../". The comparison
// respects case, so a folder spelled differently also leads to the absolute form, which
// ResolveTarget reads just as well.
std::string RelativeTarget(std::string_view sourcePart, std::string_view part) {
  std::string from = Folder(StripSlash(sourcePart));
  std::string to = StripSlash(part);
  if (to.compare(0, from.size(), from) == 0) return to.substr(from.size());
  return "/" + to;
}

// Appends to out without clearing it; on failure nothing has been added, since both checks come
// before the loop. A missing attribute reads as an empty string, so callers can meet relationships
// with an empty id or target.
bool ParseRelationships(const std::string& xml, std::vector<Relationship>& out, std::string& error) {
  pugi::xml_document doc;
  if (!ParseXml(doc, xml, error)) return false;
  pugi::xml_node root = doc.document_element();
  if (LocalName(root) != "Relationships") {
    error = "not a relationships part";
    return false;
  }
  for (pugi::xml_node r = root.first_child(); r; r = r.next_sibling()) {
    if (r.type() != pugi::node_element || LocalName(r) != "Relationship") continue;
    Relationship rel;
    rel.id = r.attribute("Id").value();
    rel.type = r.attribute("Type").value();
    rel.target = r.attribute("Target").value();
    // Only the exact text "External" counts; an absent TargetMode means internal, which is why
    // WriteRelationships leaves it out for internal targets.
    rel.external = std::string_view(r.attribute("TargetMode").value()) == "External";
    out.push_back(std::move(rel));
  }
  return true;
}

std::string WriteRelationships(const std::vector<Relationship>& rels) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Relationships xmlns=\"";
  out += kPackageRelsNs;
  out += "\">";
  for (const auto& r : rels) {
    out += "<Relationship Id=\"" + EscapeAttr(r.id) + "\" Type=\"" + EscapeAttr(r.type) + "\" Target=\"" +
           EscapeAttr(r.target) + "\"";
    if (r.external) out += " TargetMode=\"External\"";
    out += "/>";
  }
  out += "</Relationships>";
  return out;
}

std::string FreeRelationshipId(const std::vector<Relationship>& rels) {
  // One pass over the ids: a part with thousands of relationships (one per table) stays linear.
  std::unordered_set<std::string_view> used;
  // The set holds views into the ids of rels, not copies, which works because rels does not change
  // during the call.
  for (const Relationship& r : rels) used.insert(r.id);
  // Takes the lowest free number: with rId1 and rId3 in use the result is rId2. It ends after at
  // most one try more than there are relationships.
  for (size_t n = 1;; ++n) {
    std::string id = "rId" + std::to_string(n);
    if (!used.count(id)) return id;
  }
}

// An override wins over the default for the extension. An override whose type is empty is treated
// as none, so the default applies then. Without a dot in the name there is no extension to look up
// and the result is empty.
std::string ContentTypes::TypeOf(std::string_view part) const {
  std::string o = OverrideOf(part);
  if (!o.empty()) return o;
  std::string p = StripSlash(part);
  size_t dot = p.rfind('.');
  if (dot == std::string::npos) return {};
  std::string ext = LowerCase(p.substr(dot + 1));
  for (const auto& [e, t] : defaults)
    if (e == ext) return t;
  return {};
}

std::string ContentTypes::OverrideOf(std::string_view part) const {
  auto it = overrideIndex_.find(LowerCase(StripSlash(part)));
  return it == overrideIndex_.end() ? std::string() : overrides_[it->second].second;
}

void ContentTypes::AddOverride(std::string_view part, std::string_view type) {
  std::string name = StripSlash(part);
  // The index is filled before the list grows, so size() is the position the new override will
  // take. For a repeated name emplace keeps the first position, though the list, and so the
  // written part, holds both.
  overrideIndex_.emplace(LowerCase(name), overrides_.size());
  overrides_.emplace_back(std::move(name), std::string(type));
}

// Both must be emptied together: a position left in the index would point beyond the end of the
// list.
void ContentTypes::ClearOverrides() {
  overrides_.clear();
  overrideIndex_.clear();
}

// Changes an existing entry in place, which keeps the order of the defaults. Should an extension
// be listed twice, the first is changed, the same one TypeOf finds.
void ContentTypes::SetDefault(std::string_view extension, std::string_view type) {
  std::string ext = LowerCase(extension);
  for (auto& [e, t] : defaults)
    if (e == ext) {
      t = std::string(type);
      return;
    }
  defaults.emplace_back(ext, std::string(type));
}

// Adds to what out already holds. Defaults are appended directly rather than through SetDefault,
// so a repeated extension is kept twice and the first counts. Overrides go through AddOverride,
// which strips the slash and keeps the index in step.
bool ParseContentTypes(const std::string& xml, ContentTypes& out, std::string& error) {
  pugi::xml_document doc;
  if (!ParseXml(doc, xml, error)) return false;
  pugi::xml_node root = doc.document_element();
  if (LocalName(root) != "Types") {
    error = "not a content-types part";
    return false;
  }
  for (pugi::xml_node n = root.first_child(); n; n = n.next_sibling()) {
    if (n.type() != pugi::node_element) continue;
    if (LocalName(n) == "Default")
      out.defaults.emplace_back(LowerCase(n.attribute("Extension").value()), n.attribute("ContentType").value());
    else if (LocalName(n) == "Override")
      out.AddOverride(n.attribute("PartName").value(), n.attribute("ContentType").value());
  }
  return true;
}

// Writes defaults before overrides, each in list order, and puts back the leading "/" that
// AddOverride removed from the part names.
std::string WriteContentTypes(const ContentTypes& types) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Types xmlns=\"";
  out += kContentTypesNs;
  out += "\">";
  for (const auto& [e, t] : types.defaults)
    out += "<Default Extension=\"" + EscapeAttr(e) + "\" ContentType=\"" + EscapeAttr(t) + "\"/>";
  for (const auto& [p, t] : types.overrides())
    out += "<Override PartName=\"/" + EscapeAttr(p) + "\" ContentType=\"" + EscapeAttr(t) + "\"/>";
  out += "</Types>";
  return out;
}

PackageWriter::PackageWriter(int fd) : zip_(std::make_unique<zip::Writer>(fd)) {}
// Defined here because the header only declares zip::Writer, and unique_ptr needs the complete
// type to delete it.
PackageWriter::~PackageWriter() = default;

namespace {

// The zip writer gathers the part's text itself (and deflates a large one in pieces).
class EntrySink : public PartSink {
 public:
  explicit EntrySink(zip::Writer& zip) : zip_(zip) {}
  void Write(std::string_view bytes) override { zip_.Write(bytes); }

 private:
  zip::Writer& zip_;
};

}  // namespace

void PackageWriter::AddStreamed(const std::string& name, const std::function<void(PartSink&)>& make) {
  // The count before Begin is the number this entry will get; Finish uses it to place the part in
  // the directory.
  streamed_[name] = zip_->count();
  zip_->Begin(name);
  EntrySink sink(*zip_);
  make(sink);
  std::string why;
  // Nothing is returned to the caller: the first failure is remembered and Finish reports it, so
  // later errors do not hide the original one.
  if (!zip_->End(why) && error_.empty()) error_ = why;
}

// Parts are written in the order they come, while the directory follows parts. If a sheet was
// streamed first as entry 0 and parts lists the content types before it, these are written as
// entry 1 and order becomes {1, 0}.
bool PackageWriter::Finish(const std::vector<PackagePart>& parts, std::string& error) {
  if (!error_.empty()) {
    error = error_;
    return false;
  }
  std::vector<size_t> order;
  std::string packed;
  for (const PackagePart& p : parts) {
    if (p.streamed) {
      // A part marked streamed must have gone through AddStreamed under exactly this name;
      // otherwise at() throws std::out_of_range.
      order.push_back(streamed_.at(p.name));
      continue;
    }
    order.push_back(zip_->count());
    if (p.source) {
      // Parts copied from the source file go raw: never inflated, never compressed again.
      const zip::Entry& from = p.source->reader.entries()[p.index];
      std::string why;
      if (!p.source->reader.ReadPacked(from, packed, why)) {
        error = "cannot copy part " + p.name + " (" + why + ")";
        return false;
      }
      // The copied entry keeps the values that describe the packed bytes; just the name is
      // replaced, since the part may be saved under another one.
      zip::Entry renamed = from;
      renamed.name = p.name;
      zip_->AddPacked(renamed, packed);
    } else if (!zip_->Add(p.name, p.bytes, error)) {
      return false;
    }
  }
  return zip_->Finish(order, error);
}

}  // namespace sheet::xlsx
