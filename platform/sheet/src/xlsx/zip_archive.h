// Zip archives as workbook packages use them, on zlib alone: a reader that takes the central
// directory and reads one entry at a time from the open file (stored or deflated, checked against
// its size and CRC), and a writer that builds a whole archive in memory, deflating new entries and
// copying entries of a source archive still compressed. Zip64 sizes and offsets are read and,
// when an archive needs them, written.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sheet::xlsx::zip {

// An entry of the central directory.
struct Entry {
  std::string name;             // as stored (UTF-8 for the files of this program and of others)
  uint16_t madeBy = 0;          // version and system that wrote it
  uint16_t flags = 0;           // general-purpose bits
  uint16_t method = 0;          // 0 stored, 8 deflated; others are refused when read
  uint32_t dosTime = 0;         // modification date and time, DOS format (date in the high half)
  uint32_t crc = 0;
  uint64_t packedSize = 0;
  uint64_t size = 0;
  uint64_t localOffset = 0;     // of the entry's local header
  uint32_t externalAttributes = 0;

  bool encrypted() const { return (flags & 0x0041) != 0 || method == 99; }
};

class Reader {
 public:
  enum class Failure { None, CannotOpen, NotAnArchive };

  Reader() = default;
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  ~Reader();

  // Opens the file and reads its central directory; on failure says why (`error`) and of which kind.
  Failure Open(const std::string& path, std::string& error);
  const std::vector<Entry>& entries() const { return entries_; }
  // The entry's bytes, inflated and checked against its size and CRC; false with a reason.
  bool Read(const Entry& e, std::string& out, std::string& error) const;
  // The entry's bytes as stored in the archive (compressed); false with a reason.
  bool ReadPacked(const Entry& e, std::string& out, std::string& error) const;

 private:
  bool DataOffset(const Entry& e, uint64_t& offset, std::string& error) const;
  bool ReadAt(uint64_t offset, void* buffer, size_t size) const;

  int fd_ = -1;
  uint64_t fileSize_ = 0;
  std::vector<Entry> entries_;
};

// An archive being written, entry by entry, into memory.
class Writer {
 public:
  // A new entry: deflated, or stored when deflating does not make it smaller.
  bool Add(std::string_view name, std::string_view bytes, std::string& error);
  // An entry of another archive, its compressed bytes `packed` copied as they are.
  void AddPacked(const Entry& from, std::string_view packed);
  // The whole archive (central directory appended); the writer is spent.
  std::string Finish();

 private:
  void Append(Entry e, std::string_view packed);

  std::string out_;
  std::vector<Entry> entries_;
  uint32_t now_ = 0;
};

}  // namespace sheet::xlsx::zip
