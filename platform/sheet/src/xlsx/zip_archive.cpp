// Zip archives on zlib (see zip_archive.h). The layout is the published one of the zip format:
// local headers with their data, then the central directory and its end record, with the Zip64
// records wherever a count, size or offset does not fit the classic fields.
#include "xlsx/zip_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace sheet::xlsx::zip {

namespace {

constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kEnd64Signature = 0x06064b50;
constexpr uint32_t kEnd64LocatorSignature = 0x07064b50;
constexpr uint16_t kZip64ExtraId = 0x0001;
constexpr size_t kLocalHeaderSize = 30;
constexpr size_t kCentralHeaderSize = 46;
constexpr size_t kEndSize = 22;
constexpr size_t kEnd64Size = 56;
constexpr size_t kEnd64LocatorSize = 20;
constexpr size_t kMaxComment = 0xFFFF;
constexpr uint32_t kMax32 = 0xFFFFFFFF;
constexpr uint16_t kMax16 = 0xFFFF;
constexpr uint16_t kFlagDataDescriptor = 0x0008;
constexpr uint16_t kFlagUtf8 = 0x0800;
constexpr uint16_t kVersionDeflate = 20;
constexpr uint16_t kVersionZip64 = 45;
constexpr uint16_t kMadeByUnix = 3 << 8;
constexpr uint32_t kRegularFileAttributes = 0100644u << 16;
// Compressed data is read and inflated in pieces of this size.
constexpr size_t kChunk = size_t(1) << 18;
// A file being written gets its bytes in pieces of about this size.
constexpr size_t kFlushAt = size_t(1) << 20;
// An entry given in pieces is kept whole, and written as Add writes it, up to this size; a larger
// one is deflated as it comes, in pieces of kPiece.
constexpr size_t kStreamFrom = size_t(1) << 20;
constexpr size_t kPiece = size_t(1) << 18;

uint16_t Get16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Get32(const unsigned char* p) { return uint32_t(Get16(p)) | uint32_t(Get16(p + 2)) << 16; }
uint64_t Get64(const unsigned char* p) { return uint64_t(Get32(p)) | uint64_t(Get32(p + 4)) << 32; }

void Put16(std::string& s, uint16_t v) {
  s += char(v & 0xFF);
  s += char(v >> 8);
}
void Put32(std::string& s, uint32_t v) {
  Put16(s, uint16_t(v & 0xFFFF));
  Put16(s, uint16_t(v >> 16));
}
void Put64(std::string& s, uint64_t v) {
  Put32(s, uint32_t(v & kMax32));
  Put32(s, uint32_t(v >> 32));
}

uint32_t Crc(uint32_t start, std::string_view bytes) {
  uLong crc = start;
  for (size_t at = 0; at < bytes.size(); at += size_t(1) << 30) {
    size_t n = std::min(bytes.size() - at, size_t(1) << 30);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data() + at), uInt(n));
  }
  return uint32_t(crc);
}
uint32_t Crc(std::string_view bytes) { return Crc(uint32_t(crc32(0, nullptr, 0)), bytes); }

bool IsAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return (unsigned char)c < 0x80; });
}

uint32_t DosNow() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  if (tm.tm_year < 80) return (1 << 5 | 1) << 16;  // 1980-01-01, the format's first day
  uint32_t date = uint32_t((tm.tm_year - 80) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
  uint32_t time = uint32_t(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
  return date << 16 | time;
}

// The compression level of new parts: zlib's last fast level. Measured on saved workbooks (a Netlib
// model of 110 KB of XML, a sheet of a million numbers) it takes a half to a third of the time of
// the default level 6, for 5 to 10% more bytes; the levels below it save little time more.
constexpr int kDeflateLevel = 3;
// Deflated bytes are made into the archive's buffer this many at a time.
constexpr size_t kDeflateStep = size_t(1) << 14;

// Deflate's memory is sized to the entry, by the power of two that holds its size (at least 2^9,
// zlib's smallest window). The window reaches back over the whole entry up to 16 KB: at this level
// the default 32 KB made no saved part smaller (Netlib models' sheets; a dense sheet of 3 MB came
// out 1% larger) and holds twice the memory; 8 KB costs more instructions in sliding the window.
// The hash table and block buffer (memLevel) are a quarter of the default's for an entry up to
// 64 KB, halving with each halving of the size below, and the default's from 256 KB: parts come out
// within 1% of the default's size, and the tables, cleared at every start, touch a few pages, not 16.
int SizeBits(uint64_t size) {
  int bits = 9;
  while (bits < 40 && (uint64_t(1) << bits) < size) ++bits;
  return bits;
}
int WindowBits(int sizeBits) { return std::min(sizeBits, 14); }
int MemLevel(int sizeBits) { return std::clamp(sizeBits - 10, 1, 8); }

}  // namespace

Reader::~Reader() {
  if (fd_ >= 0) ::close(fd_);
}

bool Reader::ReadAt(uint64_t offset, void* buffer, size_t size) const {
  if (offset > fileSize_ || size > fileSize_ - offset) return false;
  auto* p = static_cast<char*>(buffer);
  while (size > 0) {
    ssize_t got = ::pread(fd_, p, size, off_t(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    p += got;
    offset += uint64_t(got);
    size -= size_t(got);
  }
  return true;
}

Reader::Failure Reader::Open(const std::string& path, std::string& error) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0 || S_ISDIR(st.st_mode)) {
    error = std::strerror(fd_ < 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : errno);
    return Failure::CannotOpen;
  }
  fileSize_ = uint64_t(st.st_size);
  auto notArchive = [&](const char* why) {
    error = why;
    return Failure::NotAnArchive;
  };
  // The end record: the last of its signatures in the final 22 bytes plus the longest comment.
  size_t tail = size_t(std::min<uint64_t>(fileSize_, kEndSize + kMaxComment));
  std::string buf(tail, '\0');
  if (tail < kEndSize || !ReadAt(fileSize_ - tail, buf.data(), tail)) return notArchive("no end of directory");
  const auto* b = reinterpret_cast<const unsigned char*>(buf.data());
  size_t at = tail - kEndSize + 1;
  do {
    --at;
  } while (at > 0 && Get32(b + at) != kEndSignature);
  if (Get32(b + at) != kEndSignature) return notArchive("no end of directory");
  uint64_t endOffset = fileSize_ - tail + at;
  const unsigned char* end = b + at;
  uint64_t count = Get16(end + 10);
  uint64_t dirSize = Get32(end + 12);
  uint64_t dirOffset = Get32(end + 16);
  if (Get16(end + 4) != 0 || Get16(end + 6) != 0) return notArchive("spans several disks");
  // Zip64: a locator right before the end record points at the larger end record. Its signature
  // alone proves nothing (the bytes may end the last entry's name in the directory): it is trusted
  // only on disk 0 of 1, pointing before itself, and outside the directory the classic record
  // places there unless one of that record's fields overflowed.
  if (endOffset >= kEnd64LocatorSize) {
    const uint64_t locatorAt = endOffset - kEnd64LocatorSize;
    const bool overflowed = count == 0xFFFF || dirSize == 0xFFFFFFFF || dirOffset == 0xFFFFFFFF;
    const bool insideDirectory = dirOffset <= locatorAt && locatorAt - dirOffset < dirSize;
    unsigned char loc[kEnd64LocatorSize];
    if (ReadAt(locatorAt, loc, sizeof loc) && Get32(loc) == kEnd64LocatorSignature && Get32(loc + 4) == 0 &&
        Get32(loc + 16) <= 1 && Get64(loc + 8) <= locatorAt && locatorAt - Get64(loc + 8) >= kEnd64Size &&
        (overflowed || !insideDirectory)) {
      unsigned char e64[kEnd64Size];
      if (!ReadAt(Get64(loc + 8), e64, sizeof e64) || Get32(e64) != kEnd64Signature)
        return notArchive("damaged Zip64 end of directory");
      if (Get32(e64 + 16) != 0 || Get32(e64 + 20) != 0) return notArchive("spans several disks");
      count = Get64(e64 + 32);
      dirSize = Get64(e64 + 40);
      dirOffset = Get64(e64 + 48);
    }
  }
  if (dirOffset > endOffset || dirSize > endOffset - dirOffset || count > dirSize / kCentralHeaderSize)
    return notArchive("directory out of place");
  std::string dir(size_t(dirSize), '\0');
  if (!ReadAt(dirOffset, dir.data(), dir.size())) return notArchive("directory unreadable");
  const auto* d = reinterpret_cast<const unsigned char*>(dir.data());
  size_t pos = 0;
  entries_.reserve(size_t(count));
  for (uint64_t i = 0; i < count; ++i) {
    if (dir.size() - pos < kCentralHeaderSize || Get32(d + pos) != kCentralSignature)
      return notArchive("damaged directory");
    const unsigned char* h = d + pos;
    size_t nameLen = Get16(h + 28), extraLen = Get16(h + 30), commentLen = Get16(h + 32);
    if (dir.size() - pos - kCentralHeaderSize < nameLen + extraLen + commentLen) return notArchive("damaged directory");
    Entry e;
    e.madeBy = Get16(h + 4);
    e.flags = Get16(h + 8);
    e.method = Get16(h + 10);
    e.dosTime = uint32_t(Get16(h + 14)) << 16 | Get16(h + 12);
    e.crc = Get32(h + 16);
    e.packedSize = Get32(h + 20);
    e.size = Get32(h + 24);
    e.externalAttributes = Get32(h + 38);
    e.localOffset = Get32(h + 42);
    e.name.assign(reinterpret_cast<const char*>(h + kCentralHeaderSize), nameLen);
    // The Zip64 extra field holds, in this order, those of the three that overflowed their fields.
    const unsigned char* x = h + kCentralHeaderSize + nameLen;
    const unsigned char* xEnd = x + extraLen;
    while (xEnd - x >= 4) {
      uint16_t id = Get16(x), len = Get16(x + 2);
      if (size_t(xEnd - x - 4) < len) break;
      if (id == kZip64ExtraId) {
        const unsigned char* f = x + 4;
        const unsigned char* fEnd = f + len;
        for (uint64_t* field : {&e.size, &e.packedSize, &e.localOffset}) {
          if (*field != kMax32) continue;
          if (fEnd - f < 8) return notArchive("damaged Zip64 field");
          *field = Get64(f);
          f += 8;
        }
      }
      x += 4 + len;
    }
    pos += kCentralHeaderSize + nameLen + extraLen + commentLen;
    entries_.push_back(std::move(e));
  }
  return Failure::None;
}

bool Reader::DataOffset(const Entry& e, uint64_t& offset, std::string& error) const {
  unsigned char h[kLocalHeaderSize];
  if (!ReadAt(e.localOffset, h, sizeof h) || Get32(h) != kLocalSignature) {
    error = "damaged archive: no local header";
    return false;
  }
  offset = e.localOffset + kLocalHeaderSize + Get16(h + 26) + Get16(h + 28);
  if (offset > fileSize_ || e.packedSize > fileSize_ - offset) {
    error = "damaged archive: the data runs past the end of the file";
    return false;
  }
  return true;
}

bool Reader::ReadPacked(const Entry& e, std::string& out, std::string& error) const {
  uint64_t offset = 0;
  if (!DataOffset(e, offset, error)) return false;
  out.resize(size_t(e.packedSize));
  if (!ReadAt(offset, out.data(), out.size())) {
    error = "damaged archive: short read";
    return false;
  }
  return true;
}

bool Reader::Read(const Entry& e, std::string& out, std::string& error) const {
  EntryReader in(*this, e);
  if (!in.failed()) {
    out.assign(size_t(e.size), '\0');
    size_t at = 0;
    while (size_t n = in.Read(out.data() + at, out.size() - at)) at += n;
  }
  if (in.failed()) {
    error = in.error();
    return false;
  }
  return true;
}

EntryReader::EntryReader(const Reader& archive, const Entry& e) : archive_(archive), entry_(e) {
  crc_ = uint32_t(crc32(0, nullptr, 0));
  if (e.encrypted()) {
    error_ = "encrypted";
    return;
  }
  if (e.method != 0 && e.method != 8) {
    error_ = "compression method " + std::to_string(e.method) + " is not supported";
    return;
  }
  if (!archive.DataOffset(e, offset_, error_)) return;
  left_ = e.packedSize;
  if (e.method == 0) {
    if (e.packedSize != e.size) Damaged("stored sizes differ");
    return;
  }
  auto* z = new z_stream{};
  if (inflateInit2(z, -MAX_WBITS) != Z_OK) {
    delete z;
    Damaged("cannot inflate");
    return;
  }
  z_ = z;
  rc_ = Z_OK;
  chunk_.resize(size_t(std::min<uint64_t>(e.packedSize, kChunk)));
}

EntryReader::~EntryReader() {
  if (auto* z = static_cast<z_stream*>(z_)) {
    inflateEnd(z);
    delete z;
  }
}

void EntryReader::Damaged(const char* why) { error_ = std::string("damaged archive: ") + why; }

// Gives zlib the next piece of compressed bytes once it used up the last (none once all are read:
// zlib may still hold output); false when the file cannot be read.
bool EntryReader::Refill() {
  z_stream& z = *static_cast<z_stream*>(z_);
  if (z.avail_in != 0 || left_ == 0) return true;
  const size_t n = size_t(std::min<uint64_t>(left_, chunk_.size()));
  if (!archive_.ReadAt(offset_ + (entry_.packedSize - left_), chunk_.data(), n)) return false;
  left_ -= n;
  z.next_in = reinterpret_cast<Bytef*>(chunk_.data());
  z.avail_in = uInt(n);
  return true;
}

size_t EntryReader::Read(char* buffer, size_t size) {
  if (failed() || done_) return 0;
  const uint64_t remaining = entry_.size - written_;
  if (remaining == 0) {
    Finish();
    return 0;
  }
  const size_t want = size_t(std::min<uint64_t>({remaining, size, uint64_t(1) << 30}));
  if (want == 0) return 0;
  size_t got = 0;
  if (entry_.method == 0) {
    if (!archive_.ReadAt(offset_ + written_, buffer, want)) {
      Damaged("short read");
      return 0;
    }
    got = want;
  } else {
    got = Inflate(buffer, want);
    if (got == 0) {
      Damaged("the compressed data is damaged");
      return 0;
    }
  }
  crc_ = uint32_t(crc32(crc_, reinterpret_cast<const Bytef*>(buffer), uInt(got)));
  written_ += got;
  return got;
}

// Inflates up to `size` bytes; fewer when the stream ends or is damaged (then rc_ says which).
size_t EntryReader::Inflate(char* buffer, size_t size) {
  z_stream& z = *static_cast<z_stream*>(z_);
  size_t produced = 0;
  while (produced < size && rc_ == Z_OK) {
    if (!Refill()) break;
    z.next_out = reinterpret_cast<Bytef*>(buffer + produced);
    z.avail_out = uInt(size - produced);
    rc_ = inflate(&z, Z_NO_FLUSH);
    produced = size - z.avail_out;
  }
  return produced;
}

// After the stated size: the stream must end there, and the bytes match the CRC.
void EntryReader::Finish() {
  done_ = true;
  if (z_) {
    z_stream& z = *static_cast<z_stream*>(z_);
    char spare = 0;  // room beyond the stated size, so that a longer stream shows
    while (rc_ == Z_OK) {
      if (!Refill()) break;
      z.next_out = reinterpret_cast<Bytef*>(&spare);
      z.avail_out = 1;
      rc_ = inflate(&z, Z_NO_FLUSH);
      if (z.avail_out == 0) rc_ = Z_DATA_ERROR;  // more bytes than the directory states
    }
    if (rc_ != Z_STREAM_END) {
      Damaged("the compressed data is damaged");
      return;
    }
  }
  if (crc_ != entry_.crc) Damaged("checksum mismatch");
}

Writer::~Writer() {
  if (auto* z = static_cast<z_stream*>(z_)) {
    deflateEnd(z);
    delete z;
  }
}

bool Writer::ResetStream(uint64_t size) {
  const int bits = SizeBits(size);
  auto* z = static_cast<z_stream*>(z_);
  // One stream serves every entry: its window and tables are allocated (and their pages touched)
  // once, and only grow for a larger entry than any before.
  if (z && bits <= zBits_) return deflateReset(z) == Z_OK;
  if (z) {
    deflateEnd(z);
    *z = z_stream{};
  } else {
    z = new z_stream{};
    z_ = z;
  }
  zBits_ = bits;
  if (deflateInit2(z, kDeflateLevel, Z_DEFLATED, -WindowBits(bits), MemLevel(bits), Z_DEFAULT_STRATEGY) == Z_OK)
    return true;
  delete z;
  z_ = nullptr;
  zBits_ = 0;
  return false;
}

bool Writer::DeflateOut(std::string_view bytes, int flush, uint64_t& made, bool flushFile) {
  z_stream& z = *static_cast<z_stream*>(z_);
  int rc = Z_OK;
  do {
    const size_t feed = std::min(bytes.size(), size_t(1) << 30);  // zlib counts in 32 bits
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = uInt(feed);
    const int mode = feed == bytes.size() ? flush : Z_NO_FLUSH;
    do {
      // Straight into the archive's bytes, a step at a time: a part deflates to a fraction of
      // its size, so room for all it could become would touch memory never used.
      if (flushFile && fd_ >= 0 && out_.size() >= kFlushAt) Flush();
      const size_t used = out_.size();
      const size_t room = std::min<size_t>(deflateBound(&z, z.avail_in), kDeflateStep);
      out_.resize(used + room);
      z.next_out = reinterpret_cast<Bytef*>(out_.data() + used);
      z.avail_out = uInt(room);
      rc = deflate(&z, mode);
      out_.resize(out_.size() - z.avail_out);
      made += room - z.avail_out;
    } while (z.avail_out == 0 && rc == Z_OK);
    bytes.remove_prefix(feed - z.avail_in);
  } while (!bytes.empty() && rc == Z_OK);
  return flush == Z_FINISH ? rc == Z_STREAM_END : rc == Z_OK || rc == Z_BUF_ERROR;
}

Entry Writer::NewEntry(std::string_view name) {
  if (now_ == 0) now_ = DosNow();
  Entry e;
  e.name = std::string(name);
  e.dosTime = now_;
  e.madeBy = kMadeByUnix | kVersionDeflate;
  e.externalAttributes = kRegularFileAttributes;
  if (!IsAscii(e.name)) e.flags |= kFlagUtf8;
  return e;
}

bool Writer::Add(std::string_view name, std::string_view bytes, std::string& error) {
  if (!error_.empty()) {
    error = error_;
    return false;
  }
  Entry e = NewEntry(name);
  e.crc = Crc(bytes);
  e.size = bytes.size();
  e.localOffset = position();
  // Deflated behind the room kept for its local header, whose length its size alone decides;
  // stored instead when deflating does not make it smaller.
  const size_t at = out_.size();
  const size_t header = LocalHeader(e).size();
  out_.resize(at + header);
  uint64_t packed = 0;
  if (!bytes.empty() && (!ResetStream(bytes.size()) || !DeflateOut(bytes, Z_FINISH, packed, false))) {
    out_.resize(at);
    error = "cannot compress part " + e.name;
    return false;
  }
  if (!bytes.empty() && packed < bytes.size()) {
    e.method = 8;
    e.packedSize = packed;
  } else {
    out_.resize(at + header);
    out_ += bytes;
    e.packedSize = bytes.size();
  }
  out_.replace(at, header, LocalHeader(e));
  entries_.push_back(std::move(e));
  if (fd_ >= 0 && out_.size() >= kFlushAt) Flush();
  if (!error_.empty()) error = error_;
  return error_.empty();
}

void Writer::AddPacked(const Entry& from, std::string_view packed) {
  Entry e = from;
  e.flags &= uint16_t(~kFlagDataDescriptor);  // the sizes go into the local header
  if (!IsAscii(e.name)) e.flags |= kFlagUtf8;
  e.packedSize = packed.size();
  Append(std::move(e), packed);
}

void Writer::Append(Entry e, std::string_view packed) {
  e.localOffset = position();
  Emit(LocalHeader(e));
  Emit(packed);
  entries_.push_back(std::move(e));
}

std::string Writer::LocalHeader(const Entry& e) {
  std::string h;
  const bool big = e.size >= kMax32 || e.packedSize >= kMax32;
  Put32(h, kLocalSignature);
  Put16(h, big ? kVersionZip64 : kVersionDeflate);
  Put16(h, e.flags);
  Put16(h, e.method);
  Put32(h, e.dosTime);
  Put32(h, e.crc);
  Put32(h, big ? kMax32 : uint32_t(e.packedSize));
  Put32(h, big ? kMax32 : uint32_t(e.size));
  Put16(h, uint16_t(e.name.size()));
  Put16(h, big ? 20 : 0);
  h += e.name;
  if (big) {
    Put16(h, kZip64ExtraId);
    Put16(h, 16);
    Put64(h, e.size);
    Put64(h, e.packedSize);
  }
  return h;
}

void Writer::Emit(std::string_view bytes) {
  if (!error_.empty()) return;
  out_ += bytes;
  if (fd_ >= 0 && out_.size() >= kFlushAt) Flush();
}

void Writer::Flush() {
  if (fd_ < 0 || !error_.empty()) return;
  if (!WriteAt(flushed_, out_)) return;
  flushed_ += out_.size();
  out_.clear();
}

bool Writer::WriteAt(uint64_t offset, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::pwrite(fd_, bytes.data(), bytes.size(), off_t(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = std::string("cannot write the file (") + std::strerror(n < 0 ? errno : ENOSPC) + ")";
      return false;
    }
    bytes.remove_prefix(size_t(n));
    offset += uint64_t(n);
  }
  return true;
}

void Writer::Begin(std::string_view name) {
  streamed_ = NewEntry(name);
  streaming_ = false;
  raw_.clear();
}

void Writer::Write(std::string_view bytes) {
  raw_ += bytes;
  if (streaming_) {
    if (raw_.size() >= kPiece) {
      DeflatePiece(raw_, Z_NO_FLUSH);
      raw_.clear();
    }
    return;
  }
  if (raw_.size() < kStreamFrom) return;
  // Large enough to go out as it comes: a header to be completed at the end, then deflated data.
  if (!ResetStream(kMax32)) {
    if (error_.empty()) error_ = "cannot compress part " + streamed_.name;
    return;
  }
  streaming_ = true;
  // The bytes waiting for the file never outgrow this room: no copies as they grow.
  if (fd_ >= 0) out_.reserve(kFlushAt + kDeflateStep);
  streamed_.method = 8;
  streamed_.crc = uint32_t(crc32(0, nullptr, 0));
  streamed_.localOffset = position();
  Emit(LocalHeader(streamed_));
  DeflatePiece(raw_, Z_NO_FLUSH);
  raw_.clear();
}

void Writer::DeflatePiece(std::string_view bytes, int flush) {
  if (!error_.empty()) return;
  streamed_.crc = Crc(streamed_.crc, bytes);
  streamed_.size += bytes.size();
  if (!DeflateOut(bytes, flush, streamed_.packedSize, true)) error_ = "cannot compress part " + streamed_.name;
  if (fd_ >= 0 && out_.size() >= kFlushAt) Flush();
}

bool Writer::End(std::string& error) {
  if (!streaming_) {
    const bool added = Add(streamed_.name, raw_, error);
    raw_.clear();  // its room serves the next entry
    return added;
  }
  DeflatePiece(raw_, Z_FINISH);
  raw_.clear();
  streaming_ = false;
  const size_t placed = kLocalHeaderSize + streamed_.name.size();  // as written by Write
  Replace(streamed_.localOffset, placed, LocalHeader(streamed_));
  entries_.push_back(std::move(streamed_));
  streamed_ = Entry{};
  if (!error_.empty()) error = error_;
  return error_.empty();
}

// Writes a local header over the one written when its entry began. A header that needs the Zip64
// sizes (an entry of 4 GB or more) is longer: the entry's data moves up to make room.
void Writer::Replace(uint64_t at, size_t oldSize, const std::string& header) {
  if (!error_.empty()) return;
  if (fd_ < 0) {
    out_.replace(size_t(at), oldSize, header);
    return;
  }
  Flush();
  if (header.size() != oldSize) {
    const uint64_t grow = header.size() - oldSize;
    std::string block(std::min<uint64_t>(flushed_ - at, kFlushAt), '\0');
    for (uint64_t end = flushed_; end > at + oldSize && error_.empty();) {
      const size_t n = size_t(std::min<uint64_t>(block.size(), end - at - oldSize));
      end -= n;
      if (::pread(fd_, block.data(), n, off_t(end)) != ssize_t(n)) {
        error_ = std::string("cannot read the file back (") + std::strerror(errno) + ")";
        return;
      }
      WriteAt(end + grow, {block.data(), n});
    }
    flushed_ += grow;
  }
  WriteAt(at, header);
}

std::string Writer::Finish() {
  std::string error;
  Finish({}, error);
  return std::move(out_);
}

bool Writer::Finish(const std::vector<size_t>& order, std::string& error) {
  if (!order.empty() && order.size() != entries_.size() && error_.empty())
    error_ = "the directory's order does not list every entry";
  if (!error_.empty()) {
    error = error_;
    return false;
  }
  const uint64_t dirOffset = position();
  std::string dir;
  for (size_t i = 0; i < entries_.size(); ++i) {
    const Entry& e = entries_[order.empty() ? i : order[i]];
    std::string extra;
    if (e.size >= kMax32) Put64(extra, e.size);
    if (e.packedSize >= kMax32) Put64(extra, e.packedSize);
    if (e.localOffset >= kMax32) Put64(extra, e.localOffset);
    Put32(dir, kCentralSignature);
    Put16(dir, e.madeBy);
    Put16(dir, extra.empty() ? kVersionDeflate : kVersionZip64);
    Put16(dir, e.flags);
    Put16(dir, e.method);
    Put32(dir, e.dosTime);
    Put32(dir, e.crc);
    Put32(dir, uint32_t(std::min<uint64_t>(e.packedSize, kMax32)));
    Put32(dir, uint32_t(std::min<uint64_t>(e.size, kMax32)));
    Put16(dir, uint16_t(e.name.size()));
    Put16(dir, uint16_t(extra.empty() ? 0 : extra.size() + 4));
    Put16(dir, 0);  // comment
    Put16(dir, 0);  // disk
    Put16(dir, 0);  // internal attributes
    Put32(dir, e.externalAttributes);
    Put32(dir, uint32_t(std::min<uint64_t>(e.localOffset, kMax32)));
    dir += e.name;
    if (!extra.empty()) {
      Put16(dir, kZip64ExtraId);
      Put16(dir, uint16_t(extra.size()));
      dir += extra;
    }
  }
  const uint64_t dirSize = dir.size();
  uint64_t count = entries_.size();
  if (count >= kMax16 || dirSize >= kMax32 || dirOffset >= kMax32) {
    const uint64_t end64 = dirOffset + dir.size();
    Put32(dir, kEnd64Signature);
    Put64(dir, kEnd64Size - 12);
    Put16(dir, kMadeByUnix | kVersionZip64);
    Put16(dir, kVersionZip64);
    Put32(dir, 0);
    Put32(dir, 0);
    Put64(dir, count);
    Put64(dir, count);
    Put64(dir, dirSize);
    Put64(dir, dirOffset);
    Put32(dir, kEnd64LocatorSignature);
    Put32(dir, 0);
    Put64(dir, end64);
    Put32(dir, 1);
  }
  Put32(dir, kEndSignature);
  Put16(dir, 0);
  Put16(dir, 0);
  Put16(dir, uint16_t(std::min<uint64_t>(count, kMax16)));
  Put16(dir, uint16_t(std::min<uint64_t>(count, kMax16)));
  Put32(dir, uint32_t(std::min<uint64_t>(dirSize, kMax32)));
  Put32(dir, uint32_t(std::min<uint64_t>(dirOffset, kMax32)));
  Put16(dir, 0);
  entries_.clear();
  Emit(dir);
  Flush();
  if (!error_.empty()) error = error_;
  return error_.empty();
}

}  // namespace sheet::xlsx::zip
