// The host's side of the engine interface: entry table, slots, load/run/free, engine names and
// limits, the parameter table of an opened engine and the engine table written by action 8.
#include "solve/engine_table.h"

#include <array>
#include <cstdio>
#include <cwchar>
#include <string>

#include "engineapi/callback_module.h"
#include "engines/grg/grg_engine.h"
#include "engines/simplex/simplex_engine.h"
#include "solve/cell_transfer.h"
#include "solve/engine_callbacks.h"
#include "solve/run_driver.h"
#include "solve/solve_context.h"
#include "solve/xl_value.h"
#if AMBREL_HAVE_EVOLUTIONARY
#include "engines/evolutionary/evolutionary_engine.h"
#endif

namespace {

struct BuiltinEngine {
  const wchar_t* file;
  const wchar_t* workbook;
  const wchar_t* name;
  EngineEntryPoint load, setup, solve, finish, free;
};

const BuiltinEngine kBuiltins[kBuiltinEngineCount] = {
    {L"Norquil.DLL", L"Norquil.XLA", L"Standard GRG Nonlinear  ", GrgLoad, GrgSetup, GrgSolve, GrgFinish, GrgFree},
    {L"Halvet.DLL", L"Halvet.XLA", L"Standard LP/Quadratic   ", SimplexLoad, SimplexSetup, SimplexSolve,
     SimplexFinish, BuiltinEngineFree},
#if AMBREL_HAVE_EVOLUTIONARY
    {L"Tembrow.DLL", L"Tembrow.XLA", L"Standard Evolutionary   ", EvLoad, EvSetup, EvSolve, EvFinish, EvFree},
#else
    {L"Tembrow.DLL", L"Tembrow.XLA", L"Standard Evolutionary   ", nullptr, nullptr, nullptr, nullptr, nullptr},
#endif
};

// The engines past the built-in ones that a module registered (index 3 to 19; empty file: none).
struct LibraryEngine {
  std::wstring file, workbook, name;
};
std::array<LibraryEngine, kEngineSlotCount>& LibraryEngines() {
  static std::array<LibraryEngine, kEngineSlotCount> engines;
  return engines;
}

// The workbook and display name of engine index i (built in or registered).
const wchar_t* WorkbookOf(int32_t i) {
  return i < kBuiltinEngineCount ? kBuiltins[i].workbook : LibraryEngines()[static_cast<size_t>(i)].workbook.c_str();
}
const wchar_t* EngineNameOf(int32_t i) {
  return i < kBuiltinEngineCount ? kBuiltins[i].name : LibraryEngines()[static_cast<size_t>(i)].name.c_str();
}

// The slot of an engine this build lacks carries its information as the interface's table gives it.
void FillAbsentSlot(EngineSlot& slot, int32_t index) {
  if (index != 2) return;
  slot.maxVariables = 200;
  slot.maxConstraints = 101;
  slot.thirdLimit = 400;
  slot.maxIntegers = 200;
  slot.word7 = 0;
  slot.features = 0x73C0;
  slot.capabilities = 0x2210011;
}

void Copy(wchar_t* out, const wchar_t* text, bool counted) {
  const size_t n = std::min(std::wcslen(text), static_cast<size_t>(kEngineNameChars - 2));
  if (counted) {
    out[0] = static_cast<wchar_t>(n);
    std::wmemcpy(out + 1, text, n);
    out[n + 1] = 0;
  } else {
    std::wmemcpy(out, text, n);
    out[n] = 0;
  }
}

// The module folder (kept as UTF-8 in the context) as wide text.
std::wstring WideFolder(const SolveContext& context) {
  std::wstring path;
  const int wide = MultiByteToWideChar(CP_UTF8, 0, context.moduleFolder.c_str(), -1, nullptr, 0);
  if (wide > 1) {
    path.assign(static_cast<size_t>(wide), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, context.moduleFolder.c_str(), -1, path.data(), wide);
    path.resize(static_cast<size_t>(wide - 1));
  }
  return path;
}

// The library road's failure: the reason with the module folder and file name, then the system's
// text for the last error, each in its box; the library is released by the caller.
int32_t LibraryRoadFails(SolveContext& context, int32_t index, const wchar_t* reason) {
  const DWORD lastError = GetLastError();
  const std::wstring file =
      index >= 0 && index < kEngineSlotCount ? context.engineFiles[static_cast<size_t>(index)] : std::wstring();
  wchar_t text[1024];
  std::swprintf(text, 1024, L"%ls\nPath=%ls%ls", reason, WideFolder(context).c_str(), file.c_str());
  MessageBoxW(nullptr, text, L"Solver Engine DLL Error", MB_OK);
  wchar_t system[512] = {};
  FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, lastError, 0, system, 512, nullptr);
  MessageBoxW(nullptr, system, L"DLL Error System Message", MB_OK);
  return 13;
}

// An engine library's file name as the engine table holds it: a bare file name, never a path, so
// that nothing but the table decides which file of the module folder is loaded.
bool IsBareFileName(const std::wstring& name) {
  if (name.empty() || name.size() >= kEngineNameChars || name == L"." || name == L"..") return false;
  return name.find_first_of(L"\\/:") == std::wstring::npos;
}

// Releases the library whatever way the road leaves.
class LibraryHold {
 public:
  explicit LibraryHold(HMODULE module) : module_(module) {}
  ~LibraryHold() {
    if (module_) FreeLibrary(module_);
  }
  LibraryHold(const LibraryHold&) = delete;
  LibraryHold& operator=(const LibraryHold&) = delete;
  HMODULE get() const { return module_; }

 private:
  HMODULE module_;
};

EngineEntryPoint Ordinal(HMODULE module, int ordinal) {
  return reinterpret_cast<EngineEntryPoint>(GetProcAddress(module, MAKEINTRESOURCEA(ordinal)));
}

// The engine-library road: the library named by the index's file-name entry, in the module folder, bound
// by ordinals 2 to 6 into the entry after the built-in engines, loaded, run when asked, freed and
// released again.
// A model with cones goes only to an engine that reads them (feature 0x800), or as rows of the
// interpreter's model; any other engine would optimise as if they were absent. Refused with 7:
// the engine's conditions on the model are not met.
constexpr int32_t kFeatureCones = 0x800, kResultEngineConditions = 7;

// Capability nibbles 4 and 5: the levels at which an engine solves smooth nonlinear and
// non-smooth models.
constexpr int32_t kNonlinearCapabilities = 0xFF0000;

int32_t RunUnlessConesLost(SolveContext& context, const EngineSlot& slot, const EngineEntry* entry) {
  const bool interpreterRows = context.interpreter && context.interpreter->Built();
  if (context.counters.cones > 0 && !(slot.features & kFeatureCones) && !interpreterRows)
    return kResultEngineConditions;
  // An engine of linear and quadratic models takes the model's class from the interpreter's
  // structure of the formulas, whatever diagnosis the options asked for: its own probes of the
  // values see a kink (ABS, MIN, MAX, IF or a lookup on the variables) only where they happen to
  // cross it, and a curvature only as large as the points they take. Nothing else of that
  // diagnosis stays: the engine reads the model as it does without one.
  context.structureClass = 0;
  if (context.interpreterBuilt && !context.diagnosisDone && context.modelBuilder &&
      !(slot.capabilities & kNonlinearCapabilities))
    context.structureClass = context.modelBuilder->StructureClass(&context, context.application);
  return RunEngineOnce(entry);
}

int32_t RunLibraryEngine(SolveContext& context, int32_t index, bool run) {
  const std::wstring& file = context.engineFiles[static_cast<size_t>(index)];
  SetLastError(ERROR_MOD_NOT_FOUND);
  if (!IsBareFileName(file)) return LibraryRoadFails(context, index, L"Attempt to load Engine DLL failed");
  const std::wstring path = WideFolder(context);
  LibraryHold library(LoadLibraryW((path + file).c_str()));
  if (!library.get()) return LibraryRoadFails(context, index, L"Attempt to load Engine DLL failed");
  const EngineEntryPoint load = Ordinal(library.get(), 2);
  if (!load) return LibraryRoadFails(context, index, L"Engine Load() entry point not found");
  const EngineEntryPoint freeEntry = Ordinal(library.get(), 6);
  if (!freeEntry) return LibraryRoadFails(context, index, L"Engine Free() entry point not found");
  EngineSlot& slot = context.slots[static_cast<size_t>(index)];
  slot.handle = library.get();
  if (!slot.handle) return LibraryRoadFails(context, index, L"DLL hInstance invalid");
  SetEngineCallbackModule(context.module);
  if (!load(&slot) || !slot.info) {
    if (slot.info) freeEntry(&slot);
    slot.info = nullptr;
    slot.handle = nullptr;
    return LibraryRoadFails(context, index, L"Engine Load() call returned error");
  }
  EngineEntry& entry = context.entries[static_cast<size_t>(std::min(context.engineCount, kEngineEntryCount - 1))];
  entry = EngineEntry{&context, load, Ordinal(library.get(), 3), Ordinal(library.get(), 4), Ordinal(library.get(), 5),
                      freeEntry, slot.info};
  slot.word6 = slot.info->slotWord;
  slot.maxVariables = slot.info->maxVariables;
  slot.maxConstraints = slot.info->maxConstraints;
  slot.thirdLimit = slot.info->thirdLimit;
  slot.maxIntegers = slot.info->maxIntegers;
  int32_t result = 0;
  try {
    result = run ? RunUnlessConesLost(context, slot, &entry) : 0;
  } catch (...) {
    freeEntry(&slot);
    entry = EngineEntry{};
    slot.info = nullptr;
    slot.handle = nullptr;
    throw;
  }
  freeEntry(&slot);
  entry = EngineEntry{};
  slot.info = nullptr;
  slot.handle = nullptr;
  return result;
}

}  // namespace

void InstallBuiltinEngines(SolveContext& context) {
  for (int i = 0; i < kBuiltinEngineCount; ++i) {
    EngineEntry& e = context.entries[static_cast<size_t>(i)];
    const BuiltinEngine& b = kBuiltins[i];
    e.context = &context;
    e.load = b.load;
    e.setup = b.setup;
    e.solve = b.solve;
    e.finish = b.finish;
    e.free = b.free;
  }
  // Ordinal 49's local solver is the built-in GRG engine.
  const BuiltinEngine& grg = kBuiltins[0];
  context.local.entries = {grg.setup, grg.solve, grg.finish};
}

int32_t LoadAndRunEngine(SolveContext& context, int32_t index, bool run) {
  InstallBuiltinEngines(context);
  if (index == -1) {
    index = HostGetEngineIndex(&context);
    context.currentEngine = index;
  }
  if (index < 0 || index >= kEngineSlotCount) return 13;
  EngineSlot& slot = context.slots[static_cast<size_t>(index)];
  slot.context = &context;
  if (index >= context.engineCount || index >= kBuiltinEngineCount) return RunLibraryEngine(context, index, run);
  EngineEntry& entry = context.entries[static_cast<size_t>(index)];
  if (!entry.load || !entry.free) {
    FillAbsentSlot(slot, index);
    return 13;
  }
  SetEngineCallbackModule(context.module);
  if (!entry.load(&slot) || !slot.info) {
    entry.info = nullptr;
    return 13;
  }
  entry.info = slot.info;
  slot.word6 = slot.info->slotWord;
  slot.maxVariables = slot.info->maxVariables;
  slot.maxConstraints = slot.info->maxConstraints;
  slot.thirdLimit = slot.info->thirdLimit;
  slot.maxIntegers = slot.info->maxIntegers;
  const int32_t result = run ? RunUnlessConesLost(context, slot, &entry) : 0;
  entry.free(&slot);
  entry.info = nullptr;
  slot.info = nullptr;
  return result;
}

bool SetEngineLibraryFile(SolveContext& context, int32_t index, const std::wstring& fileName) {
  if (index < kBuiltinEngineCount || index >= kEngineSlotCount) return false;
  if (!fileName.empty() && !IsBareFileName(fileName)) return false;
  context.engineFiles[static_cast<size_t>(index)] = fileName;
  return true;
}

bool RegisterLibraryEngine(int32_t index, const std::wstring& fileName, const std::wstring& workbook,
                           const std::wstring& engineName) {
  if (index < kBuiltinEngineCount || index >= kEngineSlotCount) return false;
  if (!fileName.empty() && !IsBareFileName(fileName)) return false;
  const size_t longest = kEngineNameChars - 2;
  if (workbook.size() > longest || engineName.size() > longest) return false;
  LibraryEngines()[static_cast<size_t>(index)] =
      fileName.empty() ? LibraryEngine{} : LibraryEngine{fileName, workbook, engineName};
  return true;
}

int32_t GetEngineNames(EngineNameTable* files, EngineNameTable* workbooks, EngineNameTable* engines) {
  int32_t count = 0;
  for (; count < kEngineSlotCount; ++count) {
    const bool builtin = count < kBuiltinEngineCount;
    if (!builtin && LibraryEngines()[static_cast<size_t>(count)].file.empty()) break;
    const wchar_t* file = builtin ? kBuiltins[count].file : LibraryEngines()[static_cast<size_t>(count)].file.c_str();
    if (files) Copy((*files)[count], file, false);
    if (workbooks) Copy((*workbooks)[count], WorkbookOf(count), true);
    if (engines) Copy((*engines)[count], EngineNameOf(count), true);
  }
  return count;
}

int32_t WriteEngineTable(SolveContext& context) {
  std::wstring sheet = SheetNameOf(ActiveSheetId());
  std::wstring quoted;
  for (wchar_t c : sheet) {
    quoted += c;
    if (c == L'\'') quoted += L'\'';  // a quote inside the quoted sheet name is doubled
  }
  XlValuePtr text = NewXlText(L"'" + quoted + L"'!solver_tbl");
  ExcelAnswer target;
  if (!text || !target(xlfEvaluate, text.get()) || target.type() != xltypeRef || XlAreas(target.value()).empty())
    return 0;
  const int32_t count = GetEngineNames(nullptr, nullptr, nullptr);
  for (int32_t i = 0; i < count; ++i)
    if (LoadAndRunEngine(context, i, false) != 0 && i < 2) return 0;
  XlValuePtr table = NewXlArray(count, 2);
  if (!table) return 0;
  std::span<XLOPER12> items = XlElements(*table);
  for (int32_t i = 0; i < count; ++i) {
    for (int c = 0; c < 2; ++c) {
      const wchar_t* name = c == 0 ? WorkbookOf(i) : EngineNameOf(i);
      XlValuePtr v = NewXlText(name);
      if (!v || !CopyXlValue(items[static_cast<size_t>(i * 2 + c)], *v)) return 0;
    }
  }
  const XLREF12 first = XlAreas(target.value())[0];
  const XLREF12 area{first.rwFirst, first.rwFirst + count - 1, first.colFirst, first.colFirst + 1};
  XlValuePtr where = NewXlRef(target.value().val.mref.idSheet, std::span<const XLREF12>(&area, 1));
  ExcelAnswer written;
  return where && written(xlSet, where.get(), table.get()) ? count : 0;
}

extern "C" {

int32_t EnumerateEngines(EngineNameTable* files, EngineNameTable* workbooks, EngineNameTable* engines) {
  try {
    SolveContext* context = GetSolveContext();
    if (!context) return 0;
    context->engineCount = kBuiltinEngineCount;
    EngineNameTable own{};
    const int32_t count = GetEngineNames(files ? files : &own, workbooks, engines);
    for (int32_t i = 0; i < count; ++i) context->engineFiles[static_cast<size_t>(i)] = (files ? *files : own)[i];
    int32_t loaded = count;
    for (int32_t i = 0; i < count; ++i)
      if (LoadAndRunEngine(*context, i, false) != 0 && context->entries[static_cast<size_t>(i)].load) loaded = 0;
    return loaded;
  } catch (...) {
    return 0;
  }
}

int32_t GetEngineLimits(int32_t index, int32_t* maxVariables, int32_t* maxConstraints, int32_t* thirdLimit,
                        int32_t* maxIntegers, int32_t* word6, int32_t* word7, int32_t* capabilities,
                        int32_t* features) {
  try {
    SolveContext* context = GetSolveContext();
    if (!context || index < 0 || index >= kEngineSlotCount) return 999;
    const EngineSlot& s = context->slots[static_cast<size_t>(index)];
    const int32_t values[8] = {s.maxVariables, s.maxConstraints, s.thirdLimit, s.maxIntegers,
                               s.word6,        s.word7,          s.capabilities, s.features};
    int32_t* outs[8] = {maxVariables, maxConstraints, thirdLimit, maxIntegers, word6, word7, capabilities, features};
    for (int i = 0; i < 8; ++i)
      if (outs[i]) *outs[i] = values[i];
    return 0;
  } catch (...) {
    return 999;
  }
}

const EngineParamEntry* OpenEngineParams(int32_t index) {
  try {
    CloseEngineParams();
    SolveContext* context = GetSolveContext();
    if (!context || index < 0 || index >= kEngineSlotCount) return nullptr;
    InstallBuiltinEngines(*context);
    EngineSlot& slot = context->slots[static_cast<size_t>(index)];
    slot.context = context;
    SetEngineCallbackModule(context->module);
    if (index >= kBuiltinEngineCount) {
      // An engine library: Load and Free by ordinal; the library stays loaded until it is closed.
      const std::wstring& file = context->engineFiles[static_cast<size_t>(index)];
      if (!IsBareFileName(file)) return nullptr;
      HMODULE library = LoadLibraryW((WideFolder(*context) + file).c_str());
      if (!library) return nullptr;
      const EngineEntryPoint load = Ordinal(library, 2), freeEntry = Ordinal(library, 6);
      slot.handle = library;
      if (!load || !freeEntry || !load(&slot)) {
        if (freeEntry && slot.info) freeEntry(&slot);
        slot.info = nullptr;
        slot.handle = nullptr;
        FreeLibrary(library);
        return nullptr;
      }
      context->openedEngine = index;
      context->openedLibrary = library;
      context->openedFree = freeEntry;
      return slot.params;
    }
    EngineEntry& entry = context->entries[static_cast<size_t>(index)];
    if (!entry.load || !entry.free) return nullptr;
    if (!entry.load(&slot)) return nullptr;
    context->openedEngine = index;
    return slot.params;
  } catch (...) {
    return nullptr;
  }
}

void CloseEngineParams() {
  try {
    SolveContext* context = GetSolveContext();
    if (!context || context->openedEngine < 0) return;
    const auto index = static_cast<size_t>(context->openedEngine);
    context->openedEngine = -1;
    if (context->openedLibrary) {
      HMODULE library = context->openedLibrary;
      const EngineEntryPoint freeEntry = context->openedFree;
      context->openedLibrary = nullptr;
      context->openedFree = nullptr;
      if (freeEntry) freeEntry(&context->slots[index]);
      context->slots[index].handle = nullptr;
      FreeLibrary(library);
    } else if (context->entries[index].free) {
      context->entries[index].free(&context->slots[index]);
    }
    context->slots[index].info = nullptr;
  } catch (...) {
  }
}

}  // extern "C"
