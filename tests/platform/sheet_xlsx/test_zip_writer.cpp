// The zip writer's entries read back byte for byte, whatever their size against the deflate
// stream it keeps from entry to entry: empty ones, ones just over a window or a table size, ones
// larger than the window, ones given in small pieces or large enough to be deflated as they come,
// and ones that do not compress and are stored.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "xlsx/zip_archive.h"

namespace zip = sheet::xlsx::zip;

namespace {

// Text like a sheet's XML: rows of cells whose numbers repeat at every distance, so that matches
// reach past any window; `random` bytes compress to nothing less and are stored.
std::string Text(size_t size, uint32_t seed, bool random = false) {
  std::string s;
  s.reserve(size + 64);
  uint32_t x = seed * 2654435761u + 1;
  while (s.size() < size) {
    x = x * 1664525u + 1013904223u;
    if (random) {
      s += char(x >> 24);
      continue;
    }
    s += "<c r=\"A" + std::to_string(x % 997) + "\"><v>" + std::to_string((x >> 8) % 50000) + "</v></c>";
  }
  s.resize(size);
  return s;
}

struct Part {
  size_t size;
  bool random = false;
  bool pieces = false;  // given with Begin, Write and End
};

// Writes the parts into one archive (in memory, or into a file), reads it back and compares.
void WriteAndReadBack(const std::vector<Part>& parts, bool toFile) {
  std::vector<std::string> texts;
  for (size_t i = 0; i < parts.size(); ++i) texts.push_back(Text(parts[i].size, uint32_t(i + 1), parts[i].random));

  char path[] = "/tmp/ambrel-zip-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  {
    zip::Writer w = toFile ? zip::Writer(fd) : zip::Writer();
    for (size_t i = 0; i < parts.size(); ++i) {
      const std::string name = "part" + std::to_string(i) + ".xml";
      std::string error;
      if (parts[i].pieces) {
        w.Begin(name);
        for (size_t at = 0; at < texts[i].size(); at += 1000) w.Write(std::string_view(texts[i]).substr(at, 1000));
        ASSERT_TRUE(w.End(error)) << error;
      } else {
        ASSERT_TRUE(w.Add(name, texts[i], error)) << error;
      }
    }
    if (toFile) {
      std::string error;
      ASSERT_TRUE(w.Finish({}, error)) << error;
    } else {
      const std::string bytes = w.Finish();
      ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), 0), ssize_t(bytes.size()));
    }
  }
  close(fd);

  zip::Reader r;
  std::string error;
  ASSERT_EQ(r.Open(path, error), zip::Reader::Failure::None) << error;
  ASSERT_EQ(r.entries().size(), parts.size());
  for (size_t i = 0; i < parts.size(); ++i) {
    const zip::Entry& e = r.entries()[i];
    SCOPED_TRACE(e.name + " of " + std::to_string(parts[i].size) + " bytes");
    std::string back;
    ASSERT_TRUE(r.Read(e, back, error)) << error;
    EXPECT_TRUE(back == texts[i]);
    EXPECT_EQ(e.size, texts[i].size());
    const bool deflatedAsItCame = parts[i].pieces && parts[i].size >= (size_t(1) << 20);
    if ((parts[i].random && !deflatedAsItCame) || parts[i].size == 0) {
      EXPECT_EQ(e.method, 0) << "a part deflating to no fewer bytes is stored";
    } else if (!parts[i].random && parts[i].size > 200) {
      EXPECT_EQ(e.method, 8);
      EXPECT_LT(e.packedSize, e.size / 2);
    }
  }
  unlink(path);
}

TEST(ZipWriter, EntriesOfEverySizeAroundTheDeflateStreamsLimitsReadBackAsWritten) {
  // Sizes at the edges of the smallest window (512 bytes), of the largest (32 KB), of the tables'
  // steps (64, 128, 256 KB), and of the size from which a part given in pieces is deflated as it
  // comes (1 MB).
  const std::vector<std::vector<Part>> cases = {
      {{0}, {1}, {511}, {512}, {513}},
      {{32767}, {32768}, {32769}, {65536}, {65537}},
      // A small entry first, then larger ones: the stream is made anew, larger.
      {{700}, {40000}, {131073}, {262145}, {100}},
      // A large entry first, then small ones on the same stream.
      {{300000}, {0}, {10}, {5000}},
      // Entries that do not compress between entries that do.
      {{20000}, {20000, true}, {600, true}, {20000}},
      // Given in pieces: below, at and over the size from which they are deflated as they come,
      // and small ones after a large one.
      {{0, false, true}, {999, false, true}, {(size_t(1) << 20) - 1, false, true}},
      {{size_t(1) << 20, false, true}, {(size_t(1) << 20) + 1, false, true}, {3000000, false, true}, {70000, false, true},
       {2000, false, false}},
      {{1500000, true, true}, {4000, false, true}},
  };
  for (size_t i = 0; i < cases.size(); ++i)
    for (bool toFile : {false, true}) {
      SCOPED_TRACE("case " + std::to_string(i) + (toFile ? " into a file" : " in memory"));
      WriteAndReadBack(cases[i], toFile);
    }
}

}  // namespace
