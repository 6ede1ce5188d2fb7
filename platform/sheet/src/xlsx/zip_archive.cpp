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

uint32_t Crc(std::string_view bytes) {
  uLong crc = crc32(0, nullptr, 0);
  for (size_t at = 0; at < bytes.size(); at += size_t(1) << 30) {
    size_t n = std::min(bytes.size() - at, size_t(1) << 30);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data() + at), uInt(n));
  }
  return uint32_t(crc);
}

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

// Deflates `bytes` (raw deflate, no zlib wrapper) into `out`, a block at a time; false when zlib fails.
bool Deflate(std::string_view bytes, std::string& out) {
  z_stream z{};
  if (deflateInit2(&z, kDeflateLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  out.clear();
  out.reserve(bytes.size() / 4);
  constexpr size_t kStep = size_t(1) << 30;  // zlib counts in 32 bits
  char block[1 << 16];
  size_t in = 0;
  int rc = Z_OK;
  while (rc == Z_OK) {
    const size_t feed = std::min(bytes.size() - in, kStep);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data() + in));
    z.avail_in = uInt(feed);
    z.next_out = reinterpret_cast<Bytef*>(block);
    z.avail_out = uInt(sizeof block);
    rc = deflate(&z, in + feed == bytes.size() ? Z_FINISH : Z_NO_FLUSH);
    in += feed - z.avail_in;
    out.append(block, sizeof block - z.avail_out);
  }
  deflateEnd(&z);
  return rc == Z_STREAM_END;
}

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
  if (e.encrypted()) {
    error = "encrypted";
    return false;
  }
  if (e.method != 0 && e.method != 8) {
    error = "compression method " + std::to_string(e.method) + " is not supported";
    return false;
  }
  uint64_t offset = 0;
  if (!DataOffset(e, offset, error)) return false;
  out.assign(size_t(e.size), '\0');
  auto damaged = [&](const char* why) {
    error = std::string("damaged archive: ") + why;
    return false;
  };
  if (e.method == 0) {
    if (e.packedSize != e.size) return damaged("stored sizes differ");
    if (!ReadAt(offset, out.data(), out.size())) return damaged("short read");
  } else {
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return damaged("cannot inflate");
    std::string chunk(size_t(std::min<uint64_t>(e.packedSize, kChunk)), '\0');
    uint64_t left = e.packedSize;
    size_t written = 0;
    int rc = Z_OK;
    char spare = 0;  // room beyond the stated size, so that a longer stream shows
    while (rc == Z_OK) {
      if (z.avail_in == 0) {
        if (left == 0) break;
        size_t n = size_t(std::min<uint64_t>(left, chunk.size()));
        if (!ReadAt(offset + (e.packedSize - left), chunk.data(), n)) break;
        left -= n;
        z.next_in = reinterpret_cast<Bytef*>(chunk.data());
        z.avail_in = uInt(n);
      }
      size_t room = std::min(out.size() - written, size_t(1) << 30);
      z.next_out = reinterpret_cast<Bytef*>(room ? out.data() + written : &spare);
      z.avail_out = uInt(room ? room : 1);
      rc = inflate(&z, Z_NO_FLUSH);
      if (room == 0 && z.avail_out == 0) {
        rc = Z_DATA_ERROR;  // more bytes than the directory states
        break;
      }
      written += room - (room ? z.avail_out : 0);
    }
    inflateEnd(&z);
    if (rc != Z_STREAM_END || written != out.size()) return damaged("the compressed data is damaged");
  }
  if (Crc(out) != e.crc) return damaged("checksum mismatch");
  return true;
}

bool Writer::Add(std::string_view name, std::string_view bytes, std::string& error) {
  if (now_ == 0) now_ = DosNow();
  Entry e;
  e.name = std::string(name);
  e.dosTime = now_;
  e.crc = Crc(bytes);
  e.size = bytes.size();
  e.madeBy = kMadeByUnix | kVersionDeflate;
  e.externalAttributes = kRegularFileAttributes;
  std::string packed;
  if (!bytes.empty() && !Deflate(bytes, packed)) {
    error = "cannot compress part " + e.name;
    return false;
  }
  if (!bytes.empty() && packed.size() < bytes.size()) {
    e.method = 8;
    e.packedSize = packed.size();
    Append(std::move(e), packed);
  } else {
    e.packedSize = bytes.size();
    Append(std::move(e), bytes);
  }
  return true;
}

void Writer::AddPacked(const Entry& from, std::string_view packed) {
  Entry e = from;
  e.flags &= uint16_t(~kFlagDataDescriptor);  // the sizes go into the local header
  e.packedSize = packed.size();
  Append(std::move(e), packed);
}

void Writer::Append(Entry e, std::string_view packed) {
  if (!IsAscii(e.name)) e.flags |= kFlagUtf8;
  e.localOffset = out_.size();
  bool big = e.size >= kMax32 || e.packedSize >= kMax32;
  Put32(out_, kLocalSignature);
  Put16(out_, big ? kVersionZip64 : kVersionDeflate);
  Put16(out_, e.flags);
  Put16(out_, e.method);
  Put32(out_, e.dosTime);
  Put32(out_, e.crc);
  Put32(out_, big ? kMax32 : uint32_t(e.packedSize));
  Put32(out_, big ? kMax32 : uint32_t(e.size));
  Put16(out_, uint16_t(e.name.size()));
  Put16(out_, big ? 20 : 0);
  out_ += e.name;
  if (big) {
    Put16(out_, kZip64ExtraId);
    Put16(out_, 16);
    Put64(out_, e.size);
    Put64(out_, e.packedSize);
  }
  out_ += packed;
  entries_.push_back(std::move(e));
}

std::string Writer::Finish() {
  uint64_t dirOffset = out_.size();
  for (const Entry& e : entries_) {
    std::string extra;
    if (e.size >= kMax32) Put64(extra, e.size);
    if (e.packedSize >= kMax32) Put64(extra, e.packedSize);
    if (e.localOffset >= kMax32) Put64(extra, e.localOffset);
    Put32(out_, kCentralSignature);
    Put16(out_, e.madeBy);
    Put16(out_, extra.empty() ? kVersionDeflate : kVersionZip64);
    Put16(out_, e.flags);
    Put16(out_, e.method);
    Put32(out_, e.dosTime);
    Put32(out_, e.crc);
    Put32(out_, uint32_t(std::min<uint64_t>(e.packedSize, kMax32)));
    Put32(out_, uint32_t(std::min<uint64_t>(e.size, kMax32)));
    Put16(out_, uint16_t(e.name.size()));
    Put16(out_, uint16_t(extra.empty() ? 0 : extra.size() + 4));
    Put16(out_, 0);  // comment
    Put16(out_, 0);  // disk
    Put16(out_, 0);  // internal attributes
    Put32(out_, e.externalAttributes);
    Put32(out_, uint32_t(std::min<uint64_t>(e.localOffset, kMax32)));
    out_ += e.name;
    if (!extra.empty()) {
      Put16(out_, kZip64ExtraId);
      Put16(out_, uint16_t(extra.size()));
      out_ += extra;
    }
  }
  uint64_t dirSize = out_.size() - dirOffset;
  uint64_t count = entries_.size();
  if (count >= kMax16 || dirSize >= kMax32 || dirOffset >= kMax32) {
    uint64_t end64 = out_.size();
    Put32(out_, kEnd64Signature);
    Put64(out_, kEnd64Size - 12);
    Put16(out_, kMadeByUnix | kVersionZip64);
    Put16(out_, kVersionZip64);
    Put32(out_, 0);
    Put32(out_, 0);
    Put64(out_, count);
    Put64(out_, count);
    Put64(out_, dirSize);
    Put64(out_, dirOffset);
    Put32(out_, kEnd64LocatorSignature);
    Put32(out_, 0);
    Put64(out_, end64);
    Put32(out_, 1);
  }
  Put32(out_, kEndSignature);
  Put16(out_, 0);
  Put16(out_, 0);
  Put16(out_, uint16_t(std::min<uint64_t>(count, kMax16)));
  Put16(out_, uint16_t(std::min<uint64_t>(count, kMax16)));
  Put32(out_, uint32_t(std::min<uint64_t>(dirSize, kMax32)));
  Put32(out_, uint32_t(std::min<uint64_t>(dirOffset, kMax32)));
  Put16(out_, 0);
  entries_.clear();
  return std::move(out_);
}

}  // namespace sheet::xlsx::zip
