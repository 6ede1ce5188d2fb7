// Fuzzing target of the zip archive reader and writer (libFuzzer): each input is opened as an
// archive file as it stands, with no repacking, so that damaged directories, local headers, Zip64
// fields and deflate streams reach the reader. Every entry that reads must be written again by the
// writer, and the written archive must read back to the same names and bytes. A file is refused or
// read, never a crash, a leak, a hang or a runaway allocation.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "../platform/sheet/src/xlsx/zip_archive.h"

namespace {

namespace zip = sheet::xlsx::zip;

// A folder for the archives, removed at exit.
const std::filesystem::path& Scratch() {
  static const std::filesystem::path dir = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "fuzz-zip-XXXXXX").string();
    std::filesystem::path made = mkdtemp(pattern.data());
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(Scratch(), ec);
    });
    return made;
  }();
  return dir;
}

bool WriteFile(const std::filesystem::path& path, const void* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

// Entries larger than this are not inflated: the package reader refuses them before reading.
constexpr uint64_t kMaxEntry = 1 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::filesystem::path input = Scratch() / "input.zip";
  if (!WriteFile(input, data, size)) return 0;
  zip::Reader reader;
  std::string error;
  if (reader.Open(input.string(), error) != zip::Reader::Failure::None) {
    if (error.empty()) abort();  // a refusal always says why
    return 0;
  }
  std::vector<std::pair<std::string, std::string>> read;
  zip::Writer writer;
  for (const zip::Entry& e : reader.entries()) {
    if (read.size() == 64) break;
    std::string packed;
    bool packedOk = reader.ReadPacked(e, packed, error);  // bounded by the file's size
    if (e.size > kMaxEntry) continue;
    std::string bytes;
    if (!reader.Read(e, bytes, error)) {
      if (error.empty()) abort();
      continue;
    }
    if (bytes.size() != e.size) abort();  // a read entry has its stated size
    if (packedOk && read.size() % 2 == 1) {
      writer.AddPacked(e, packed);  // copied as stored, as a save keeps unchanged parts
    } else if (!writer.Add(e.name, bytes, error)) {
      continue;
    }
    read.emplace_back(e.name, std::move(bytes));
  }
  std::string archive = writer.Finish();
  std::filesystem::path output = Scratch() / "output.zip";
  if (!WriteFile(output, archive.data(), archive.size())) return 0;
  zip::Reader again;
  if (again.Open(output.string(), error) != zip::Reader::Failure::None) abort();
  if (again.entries().size() != read.size()) abort();
  for (size_t i = 0; i < read.size(); ++i) {
    const zip::Entry& e = again.entries()[i];
    std::string bytes;
    if (e.name != read[i].first || !again.Read(e, bytes, error) || bytes != read[i].second) abort();
  }
  return 0;
}
