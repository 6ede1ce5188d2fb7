// Fuzzing target of the .xlsx reader (libFuzzer): each input is opened as a workbook file; a file
// that opens must save, and the saved file must open again. A file is refused or read, never a
// crash, a leak, a hang or a runaway allocation.
//
// The custom mutator changes one part of an archive at a time and packs it again (stored, with
// fresh checksums), so that mutations reach the XML readers instead of stopping at the archive's
// checksums; inputs that are no archive are mutated as plain bytes.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "sheet/workbook.h"
#include "sheet/xlsx.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {

// The parts of an archive in memory; false when the bytes are no archive.
bool Unpack(const uint8_t* data, size_t size, std::vector<std::pair<std::string, std::string>>& parts) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* src = zip_source_buffer_create(data, size, 0, &error);
  if (!src) return false;
  zip_t* z = zip_open_from_source(src, ZIP_RDONLY, &error);
  zip_error_fini(&error);
  if (!z) {
    zip_source_free(src);
    return false;
  }
  bool ok = true;
  zip_int64_t count = zip_get_num_entries(z, 0);
  for (zip_int64_t i = 0; ok && i < count && i < 64; ++i) {
    zip_stat_t st;
    if (zip_stat_index(z, zip_uint64_t(i), 0, &st) != 0 || st.size > (1u << 20)) {
      ok = false;
      break;
    }
    zip_file_t* f = zip_fopen_index(z, zip_uint64_t(i), 0);
    std::string bytes(size_t(st.size), '\0');
    ok = f && zip_fread(f, bytes.data(), st.size) == zip_int64_t(st.size);
    if (f) zip_fclose(f);
    parts.emplace_back(st.name, std::move(bytes));
  }
  zip_discard(z);
  return ok && !parts.empty();
}

std::string Pack(const std::vector<std::pair<std::string, std::string>>& parts) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_error_fini(&error);
  if (!buffer) return {};
  zip_source_keep(buffer);
  zip_t* z = zip_open_from_source(buffer, ZIP_TRUNCATE, nullptr);
  std::string out;
  if (z) {
    for (const auto& [name, bytes] : parts) {
      zip_source_t* s = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
      zip_int64_t at = s ? zip_file_add(z, name.c_str(), s, ZIP_FL_ENC_UTF_8) : -1;
      if (at < 0) {
        if (s) zip_source_free(s);
        continue;
      }
      zip_set_file_compression(z, zip_uint64_t(at), ZIP_CM_STORE, 0);
    }
    if (zip_close(z) != 0) zip_discard(z);
    zip_stat_t st;
    if (zip_source_open(buffer) == 0) {
      if (zip_source_stat(buffer, &st) == 0) {
        out.resize(size_t(st.size));
        if (zip_source_read(buffer, out.data(), st.size) != zip_int64_t(st.size)) out.clear();
      }
      zip_source_close(buffer);
    }
  }
  zip_source_free(buffer);
  return out;
}

// A folder for the saved files, removed at exit.
const std::filesystem::path& Scratch() {
  static const std::filesystem::path dir = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "fuzz-xlsx-XXXXXX").string();
    std::filesystem::path made = mkdtemp(pattern.data());
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(Scratch(), ec);
    });
    return made;
  }();
  return dir;
}

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
  std::vector<std::pair<std::string, std::string>> parts;
  if (!Unpack(data, size, parts)) return LLVMFuzzerMutate(data, size, maxSize);
  std::minstd_rand random(seed);
  auto& [name, bytes] = parts[random() % parts.size()];
  if (random() % 8 == 0) {
    // The name, now and then: case twins, climbing names, missing parts.
    name.resize(name.size() + 8);
    name.resize(LLVMFuzzerMutate(reinterpret_cast<uint8_t*>(name.data()), name.size() - 8, name.size()));
  } else {
    size_t room = bytes.size() + 256;
    bytes.resize(room);
    bytes.resize(LLVMFuzzerMutate(reinterpret_cast<uint8_t*>(bytes.data()), room - 256, room));
  }
  std::string packed = Pack(parts);
  if (packed.empty() || packed.size() > maxSize) return LLVMFuzzerMutate(data, size, maxSize);
  std::copy(packed.begin(), packed.end(), data);
  return packed.size();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::filesystem::path input = Scratch() / "input.xlsx";
  if (FILE* f = std::fopen(input.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  } else {
    return 0;
  }
  sheet::Application app;
  sheet::xlsx::LoadResult r = sheet::xlsx::LoadWorkbook(app, input.wstring());
  if (!r) return 0;
  // What was read can be written, and what was written can be read again.
  std::filesystem::path saved = Scratch() / "saved.xlsx";
  sheet::xlsx::SaveResult s = sheet::xlsx::SaveWorkbook(*r.book, saved.wstring());
  if (!s) {
    std::fprintf(stderr, "a workbook that opened cannot be saved: %ls\n", s.error.c_str());
    abort();
  }
  sheet::Application again;
  sheet::xlsx::LoadResult back = sheet::xlsx::LoadWorkbook(again, saved.wstring());
  if (!back) {
    std::fprintf(stderr, "a saved workbook cannot be opened again: %ls\n", back.error.c_str());
    abort();
  }
  return 0;
}
