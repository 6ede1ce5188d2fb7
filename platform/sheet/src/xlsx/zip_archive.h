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
  friend class EntryReader;
  bool DataOffset(const Entry& e, uint64_t& offset, std::string& error) const;
  bool ReadAt(uint64_t offset, void* buffer, size_t size) const;

  int fd_ = -1;
  uint64_t fileSize_ = 0;
  std::vector<Entry> entries_;
};

// An entry read from its start in pieces, inflated as it is read, so that no whole copy of it is
// held: Reader::Read gives the same bytes and the same refusals. The size and CRC are checked once
// the last byte was read; read until Read gives 0, then ask failed().
class EntryReader {
 public:
  EntryReader(const Reader& archive, const Entry& e);
  EntryReader(const EntryReader&) = delete;
  EntryReader& operator=(const EntryReader&) = delete;
  ~EntryReader();

  // The next bytes, at most `size`, into `buffer`: 0 at the end of the entry or when it is damaged.
  size_t Read(char* buffer, size_t size);
  bool failed() const { return !error_.empty(); }
  // Why it failed ("damaged archive: ...", "encrypted", ...), as Reader::Read says it.
  const std::string& error() const { return error_; }

 private:
  void Damaged(const char* why);
  bool Refill();
  size_t Inflate(char* buffer, size_t size);
  void Finish();

  const Reader& archive_;
  const Entry& entry_;
  uint64_t offset_ = 0;       // of the entry's data in the file
  uint64_t left_ = 0;         // compressed bytes not yet read
  uint64_t written_ = 0;      // bytes given out
  uint32_t crc_ = 0;
  void* z_ = nullptr;         // the inflate stream, for deflated entries
  int rc_ = 0;                // zlib's last answer
  bool done_ = false;
  std::string chunk_;         // compressed bytes read ahead
  std::string error_;
};

// An archive being written entry by entry: into memory (Finish gives it), or into a file opened
// for writing, its bytes going out as they come. An entry too large to hold whole is given in
// pieces (Begin, Write as often as needed, End) and deflated as it comes. A failure to write the
// file is kept and told by End and Finish.
class Writer {
 public:
  Writer() = default;
  // Writes into `fd`, from its start; the caller closes it.
  explicit Writer(int fd) : fd_(fd) {}
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  ~Writer();

  // A new entry: deflated, or stored when deflating does not make it smaller.
  bool Add(std::string_view name, std::string_view bytes, std::string& error);
  // An entry of another archive, its compressed bytes `packed` copied as they are.
  void AddPacked(const Entry& from, std::string_view packed);
  // A new entry given in pieces. One up to a megabyte is written as Add writes it; a larger one is
  // always deflated, its local header completed at End.
  void Begin(std::string_view name);
  void Write(std::string_view bytes);
  bool End(std::string& error);
  // Entries added so far; the position of the next one.
  size_t count() const { return entries_.size(); }

  // The whole archive in memory (central directory appended); the writer is spent.
  std::string Finish();
  // Ends the archive with its central directory, listing the entries in `order` (the positions
  // they were added at, each once) or, when it is empty, as they were added. False with a reason
  // when the file could not be written.
  bool Finish(const std::vector<size_t>& order, std::string& error);

 private:
  Entry NewEntry(std::string_view name);
  void Append(Entry e, std::string_view packed);
  static std::string LocalHeader(const Entry& e);
  void DeflatePiece(std::string_view bytes, int flush);
  // Readies the deflate stream for an entry of `size` bytes; false when zlib cannot.
  bool ResetStream(uint64_t size);
  // Deflates `bytes` onto the end of out_, adding the bytes made to `made`, handing what is made
  // to the file as it comes when `flushFile`; false when zlib fails.
  bool DeflateOut(std::string_view bytes, int flush, uint64_t& made, bool flushFile);
  void Replace(uint64_t at, size_t oldSize, const std::string& header);
  void Emit(std::string_view bytes);
  void Flush();
  bool WriteAt(uint64_t offset, std::string_view bytes);
  uint64_t position() const { return flushed_ + out_.size(); }

  int fd_ = -1;
  uint64_t flushed_ = 0;      // bytes already in the file
  std::string out_;           // the archive (in memory) or its bytes not yet in the file
  std::vector<Entry> entries_;
  uint32_t now_ = 0;
  Entry streamed_;            // the entry being given in pieces
  bool streaming_ = false;    // it is large: deflated as it comes
  std::string raw_;           // its bytes not yet deflated
  void* z_ = nullptr;         // the deflate stream, kept from entry to entry
  int zBits_ = 0;             // the size the stream was made for, as a power of two
  std::string error_;
};

}  // namespace sheet::xlsx::zip
