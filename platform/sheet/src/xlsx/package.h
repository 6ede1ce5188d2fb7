// The package under a workbook file: a zip archive of parts, the relationships between parts and
// the parts' content types, as far as workbook files need them. Part names are kept without the
// leading "/" ("xl/workbook.xml"); texts are UTF-8.
#pragma once
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace sheet::xlsx {

struct Relationship {
  std::string id;
  std::string type;
  std::string target;   // as written: relative to the source part's folder, or absolute with "/"
  bool external = false;
};

// True when a relationship type is the given kind ("worksheet", "officeDocument", ...), in the
// transitional and in the strict namespace alike.
bool IsRelType(std::string_view type, std::string_view kind);
// The transitional relationship type of a kind.
std::string RelType(std::string_view kind);

// Every part of an archive, read at once.
class PackageReader {
 public:
  // Reads the archive; false with a message when it is no readable zip archive.
  bool Open(const std::string& path, std::string& error);
  // A part's bytes, its name compared without regard to case; nullptr when missing.
  const std::string* Find(std::string_view part) const;
  // The part's name as the archive spells it (empty when missing).
  std::string Spelling(std::string_view part) const;
  const std::vector<std::pair<std::string, std::string>>& parts() const { return parts_; }

 private:
  std::vector<std::pair<std::string, std::string>> parts_;
  std::unordered_map<std::string, size_t> index_;  // lower-case name -> position
};

// "xl/worksheets/sheet1.xml" -> "xl/worksheets/_rels/sheet1.xml.rels"; "" -> "_rels/.rels".
std::string RelsPartOf(std::string_view part);
// The part a target names, seen from `sourcePart` ("" for the package): "../", "./" and absolute
// targets resolved. Empty when the target climbs above the package root.
std::string ResolveTarget(std::string_view sourcePart, std::string_view target);
// The target text that names `part` from `sourcePart`.
std::string RelativeTarget(std::string_view sourcePart, std::string_view part);

bool ParseRelationships(const std::string& xml, std::vector<Relationship>& out, std::string& error);
std::string WriteRelationships(const std::vector<Relationship>& rels);
// An id not used by any of `rels` ("rId1", "rId2", ...).
std::string FreeRelationshipId(const std::vector<Relationship>& rels);

struct ContentTypes {
  std::vector<std::pair<std::string, std::string>> defaults;   // extension (lower case) -> type
  std::vector<std::pair<std::string, std::string>> overrides;  // part name -> type

  std::string TypeOf(std::string_view part) const;
  std::string OverrideOf(std::string_view part) const;
  void SetDefault(std::string_view extension, std::string_view type);
};
bool ParseContentTypes(const std::string& xml, ContentTypes& out, std::string& error);
std::string WriteContentTypes(const ContentTypes& types);

// Writes an archive of parts (in the order given) to `path`; false with a message.
bool WriteArchive(const std::string& path, const std::vector<std::pair<std::string, std::string>>& parts,
                  std::string& error);

}  // namespace sheet::xlsx
