// Test module: exports by name and ordinal, a string table, custom resources and a bitmap.
#include <cstddef>

#include "recorder.h"

extern "C" int AlphaAdd(int a, int b) { return a + b; }
extern "C" int AlphaOrdinalOnly() { return 7; }
// Not in the export table: reachable by name through the dynamic linker only.
extern "C" __attribute__((visibility("default"))) int AlphaLinkerOnly() { return 42; }

namespace {

BOOL AlphaMain(HINSTANCE, DWORD reason, LPVOID) {
  RecordModuleEvent("alpha", reason);
  return TRUE;
}

const WIN32_EXPORT kExports[] = {
    {1, "AlphaAdd", WIN32_PROC(AlphaAdd)},
    {5, nullptr, WIN32_PROC(AlphaOrdinalOnly)},
};

const wchar_t kGreeting[] = L"Hello from alpha";
const wchar_t kEmpty[] = L"";
const unsigned char kModelData[] = {'M', 'O', 'D', 'E', 'L', 0, 1, 2, 3};
const unsigned char kRawData[] = {0xDE, 0xAD, 0xBE, 0xEF};
const unsigned char kBitmapData[] = {'B', 'M', 0, 0};

const WIN32_RESOURCE kResources[] = {
    {RT_STRING, MAKEINTRESOURCEW(101), kGreeting, sizeof(kGreeting) - sizeof(wchar_t)},
    {RT_STRING, MAKEINTRESOURCEW(102), kEmpty, 0},
    {L"MODEL", L"Sample", kModelData, sizeof(kModelData)},
    {RT_RCDATA, MAKEINTRESOURCEW(7), kRawData, sizeof(kRawData)},
    {RT_BITMAP, MAKEINTRESOURCEW(200), kBitmapData, sizeof(kBitmapData)},
};

// Resources packed into one block, addressed by offsets.
struct PackedBlock {
  wchar_t text[12];
  unsigned char raw[4];
};
constexpr PackedBlock kPackedBlock = {L"Packed text", {1, 2, 3, 4}};
constexpr WIN32_PACKED_RESOURCE kPackedResources[] = {
    {6, 103, 0, 11 * sizeof(wchar_t)},                  // RT_STRING
    {10, 9, offsetof(PackedBlock, raw), 4},               // RT_RCDATA
};

}  // namespace

WIN32_DECLARE_MODULE_PACKED(AlphaMain, kExports, kResources, kPackedResources, kPackedBlock)
