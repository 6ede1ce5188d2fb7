// The package under a workbook file: a zip archive of parts, the relationships between parts and
// the parts' content types, as far as workbook files need them. Part names are kept without the
// leading "/" ("xl/workbook.xml"); texts are UTF-8.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace sheet::xlsx {

namespace zip {
class Writer;
}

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

// An archive kept open while a workbook read from it is open: the parts a load does not read are
// copied from it, still compressed, when the workbook is saved.
class SourceArchive;

// A part of a package to write: its bytes, a part of the file the workbook came from, or a part
// already streamed into the package (PackageWriter::AddStreamed), named here to keep its place.
struct PackagePart {
  std::string name;
  std::string bytes;
  std::shared_ptr<SourceArchive> source;  // set for a part copied from the source file
  uint64_t index = 0;                     // its entry in the source archive
  bool streamed = false;
  PackagePart() = default;
  PackagePart(std::string n, std::string b) : name(std::move(n)), bytes(std::move(b)) {}
};

// A part that cannot be read: the load is refused naming it.
struct PartError : std::runtime_error {
  PartError(std::string p, const std::string& message) : std::runtime_error(message), part(std::move(p)) {}
  std::string part;
};

// A part read from its start in pieces, inflated as it is read (no whole copy of it is held).
class PartStream {
 public:
  virtual ~PartStream() = default;
  // The next bytes, at most `size`: 0 at the end, or when the part cannot be read (failed()).
  // Its size and checksum are checked once its last byte was read.
  virtual size_t Read(char* buffer, size_t size) = 0;
  virtual bool failed() const = 0;
};

// The parts of an archive. The directory is read and checked at once (limits on the total
// uncompressed size and on compression ratios, against zip bombs; names that climb out of the
// package or repeat another name but for case); a part's bytes are read on first use.
class PackageReader {
 public:
  // Opens the archive; false with a message when it is no readable zip archive, is encrypted, or
  // fails the checks ("part NAME ..." when one part is at fault).
  bool Open(const std::string& path, std::string& error);
  // A part's bytes, its name compared without regard to case; nullptr when missing. Throws
  // PartError when the part cannot be read.
  const std::string* Find(std::string_view part) const;
  // A part's bytes in pieces (nullptr when missing). Where it fails, Find says why.
  std::unique_ptr<PartStream> Stream(std::string_view part) const;
  // Frees the bytes Find read of a part (a worksheet once its cells are in the workbook).
  void Release(std::string_view part) const;
  // The part's name as the archive spells it (empty when missing).
  std::string Spelling(std::string_view part) const;
  // The parts' names in archive order.
  std::vector<std::string> Names() const;
  // A part as something to write back unchanged (copied raw from the archive, never inflated).
  PackagePart Kept(std::string_view part) const;

 private:
  struct Entry {
    std::string name;
    uint64_t index = 0;
    uint64_t size = 0;
    mutable std::unique_ptr<std::string> bytes;
  };
  std::shared_ptr<SourceArchive> archive_;
  std::vector<Entry> entries_;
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

// The content types of a package's parts. An override is found through a hash of its lower-case
// name, so that a package of many parts (a table is a part) is written in time linear in them.
class ContentTypes {
 public:
  std::vector<std::pair<std::string, std::string>> defaults;  // extension (lower case) -> type

  std::string TypeOf(std::string_view part) const;
  // The type an override gives the part (its name compared without case; the first of equal
  // names), empty when none does.
  std::string OverrideOf(std::string_view part) const;
  void SetDefault(std::string_view extension, std::string_view type);
  // Part names are kept without the leading "/".
  void AddOverride(std::string_view part, std::string_view type);
  void ClearOverrides();
  const std::vector<std::pair<std::string, std::string>>& overrides() const { return overrides_; }

 private:
  std::vector<std::pair<std::string, std::string>> overrides_;  // part name -> type, in order
  std::unordered_map<std::string, size_t> overrideIndex_;       // lower-case part name -> first of them
};
bool ParseContentTypes(const std::string& xml, ContentTypes& out, std::string& error);
std::string WriteContentTypes(const ContentTypes& types);

// Where the text of a part goes as it is made.
class PartSink {
 public:
  virtual ~PartSink() = default;
  virtual void Write(std::string_view bytes) = 0;
};

// A package written into a file (from its start) as its parts come: a large part is deflated
// piece by piece as it is made, so that no whole part is held.
class PackageWriter {
 public:
  explicit PackageWriter(int fd);
  ~PackageWriter();
  // Writes a part now: `make` writes its text into the sink it is given.
  void AddStreamed(const std::string& name, const std::function<void(PartSink&)>& make);
  // Writes the parts not yet written and the directory, which lists every part in the order of
  // `parts` (the streamed ones among them by name); false with a message.
  bool Finish(const std::vector<PackagePart>& parts, std::string& error);

 private:
  std::unique_ptr<zip::Writer> zip_;
  std::unordered_map<std::string, size_t> streamed_;  // name -> entry
  std::string error_;
};

}  // namespace sheet::xlsx
