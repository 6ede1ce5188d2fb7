// Zip archives through libzip, relationship parts and content types (see package.h).
#include "xlsx/package.h"

#include <zip.h>

#include <algorithm>
#include <memory>

#include "xlsx/xml_util.h"

namespace sheet::xlsx {

namespace {

constexpr std::string_view kTransitionalRels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
constexpr std::string_view kPackageRelsNs = "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr std::string_view kContentTypesNs = "http://schemas.openxmlformats.org/package/2006/content-types";
// Parts larger than this are refused rather than read into memory.
constexpr zip_uint64_t kMaxPartSize = zip_uint64_t(1) << 30;

std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return out;
}

std::string StripSlash(std::string_view part) {
  while (!part.empty() && part.front() == '/') part.remove_prefix(1);
  return std::string(part);
}

std::string Folder(std::string_view part) {
  size_t slash = part.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(part.substr(0, slash + 1));
}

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

struct ZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

}  // namespace

bool IsRelType(std::string_view type, std::string_view kind) {
  if (type.size() <= kind.size()) return false;
  return type.substr(type.size() - kind.size()) == kind && type[type.size() - kind.size() - 1] == '/';
}

std::string RelType(std::string_view kind) { return std::string(kTransitionalRels) + std::string(kind); }

bool PackageReader::Open(const std::string& path, std::string& error) {
  int code = 0;
  std::unique_ptr<zip_t, ZipCloser> z(zip_open(path.c_str(), ZIP_RDONLY, &code));
  if (!z) {
    if (code == ZIP_ER_NOENT || code == ZIP_ER_OPEN || code == ZIP_ER_READ) {
      zip_error_t ze;
      zip_error_init_with_code(&ze, code);
      error = std::string("cannot open the file (") + zip_error_strerror(&ze) + ")";
      zip_error_fini(&ze);
    } else {
      error = "not a zip archive";
    }
    return false;
  }
  zip_int64_t count = zip_get_num_entries(z.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z.get(), zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) continue;
    std::string name = st.name;
    if (!name.empty() && name.back() == '/') continue;  // a folder entry
    if ((st.valid & ZIP_STAT_SIZE) && st.size > kMaxPartSize) {
      error = "part " + name + " is too large";
      return false;
    }
    std::unique_ptr<zip_file_t, ZipFileCloser> f(zip_fopen_index(z.get(), zip_uint64_t(i), 0));
    if (!f) {
      error = "cannot read part " + name + " (" + zip_strerror(z.get()) + ")";
      return false;
    }
    std::string bytes;
    bytes.resize(size_t(st.size));
    zip_int64_t got = st.size ? zip_fread(f.get(), bytes.data(), st.size) : 0;
    if (got < 0 || zip_uint64_t(got) != st.size) {
      error = "cannot read part " + name + " (damaged archive)";
      return false;
    }
    index_[Lower(name)] = parts_.size();
    parts_.emplace_back(std::move(name), std::move(bytes));
  }
  return true;
}

const std::string* PackageReader::Find(std::string_view part) const {
  auto it = index_.find(Lower(StripSlash(part)));
  return it == index_.end() ? nullptr : &parts_[it->second].second;
}

std::string PackageReader::Spelling(std::string_view part) const {
  auto it = index_.find(Lower(StripSlash(part)));
  return it == index_.end() ? std::string() : parts_[it->second].first;
}

std::string RelsPartOf(std::string_view part) {
  std::string p = StripSlash(part);
  std::string folder = Folder(p);
  return folder + "_rels/" + p.substr(folder.size()) + ".rels";
}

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

std::string RelativeTarget(std::string_view sourcePart, std::string_view part) {
  std::string from = Folder(StripSlash(sourcePart));
  std::string to = StripSlash(part);
  if (to.compare(0, from.size(), from) == 0) return to.substr(from.size());
  return "/" + to;
}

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
  for (size_t n = 1;; ++n) {
    std::string id = "rId" + std::to_string(n);
    if (std::none_of(rels.begin(), rels.end(), [&](const Relationship& r) { return r.id == id; })) return id;
  }
}

std::string ContentTypes::TypeOf(std::string_view part) const {
  std::string o = OverrideOf(part);
  if (!o.empty()) return o;
  std::string p = StripSlash(part);
  size_t dot = p.rfind('.');
  if (dot == std::string::npos) return {};
  std::string ext = Lower(p.substr(dot + 1));
  for (const auto& [e, t] : defaults)
    if (e == ext) return t;
  return {};
}

std::string ContentTypes::OverrideOf(std::string_view part) const {
  std::string p = Lower(StripSlash(part));
  for (const auto& [name, t] : overrides)
    if (Lower(name) == p) return t;
  return {};
}

void ContentTypes::SetDefault(std::string_view extension, std::string_view type) {
  std::string ext = Lower(extension);
  for (auto& [e, t] : defaults)
    if (e == ext) {
      t = std::string(type);
      return;
    }
  defaults.emplace_back(ext, std::string(type));
}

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
      out.defaults.emplace_back(Lower(n.attribute("Extension").value()), n.attribute("ContentType").value());
    else if (LocalName(n) == "Override")
      out.overrides.emplace_back(StripSlash(n.attribute("PartName").value()), n.attribute("ContentType").value());
  }
  return true;
}

std::string WriteContentTypes(const ContentTypes& types) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Types xmlns=\"";
  out += kContentTypesNs;
  out += "\">";
  for (const auto& [e, t] : types.defaults)
    out += "<Default Extension=\"" + EscapeAttr(e) + "\" ContentType=\"" + EscapeAttr(t) + "\"/>";
  for (const auto& [p, t] : types.overrides)
    out += "<Override PartName=\"/" + EscapeAttr(p) + "\" ContentType=\"" + EscapeAttr(t) + "\"/>";
  out += "</Types>";
  return out;
}

bool WriteArchive(const std::string& path, const std::vector<std::pair<std::string, std::string>>& parts,
                  std::string& error) {
  int code = 0;
  std::unique_ptr<zip_t, ZipCloser> z(zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code));
  if (!z) {
    zip_error_t ze;
    zip_error_init_with_code(&ze, code);
    error = std::string("cannot create the file (") + zip_error_strerror(&ze) + ")";
    zip_error_fini(&ze);
    return false;
  }
  for (const auto& [name, bytes] : parts) {
    // The buffers outlive zip_close: libzip reads them only then.
    zip_source_t* src = zip_source_buffer(z.get(), bytes.data(), bytes.size(), 0);
    if (!src || zip_file_add(z.get(), name.c_str(), src, ZIP_FL_ENC_UTF_8) < 0) {
      if (src) zip_source_free(src);
      error = "cannot add part " + name + " (" + zip_strerror(z.get()) + ")";
      return false;
    }
  }
  if (zip_close(z.get()) != 0) {
    error = std::string("cannot write the file (") + zip_strerror(z.get()) + ")";
    return false;
  }
  z.release();
  return true;
}

}  // namespace sheet::xlsx
