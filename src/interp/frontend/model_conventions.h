// The model-conventions mask: one 32-bit word that the cell formula parser holds and that both the
// readers of other add-ins' model conventions and the function catalogue's name families read. Each
// bit has one meaning only, so a reader's bit never turns on a family of names and the reverse.
// The interpreter bridge passes 0: no reader runs and no family name is known.
#pragma once
#include <cstdint>

namespace interp {

enum ModelConventionBits : uint32_t {
  // Readers run by PrepareModel.
  kConventionAdjustableReader = 0x01,   // WBMIN/WBMAX names and "Adjustable" cells
  kConventionSimulationScan = 0x04,     // the simulation-model scan
  kConventionRiskReader = 0x08,         // cells calling risk functions
  kConventionXlsimReader = 0x10,        // XLSIM names
  kConventionCellTagReader = 0x20,      // cell-tagging names such as "ZA%dR%d"
  // Name families of the function catalogue.
  kConventionOwnSimulationNames = 0x40,  // the add-in's own simulation names (ids 1301-1387)
  kConventionRiskNames = 0x80,           // risk names (ids 1301-1364)
  kConventionGenNames = 0x100,           // gen names (ids 1101-1117)
  kConventionCbNames = 0x200,            // cb names, with and without the dot (ids 1201-1228, 1251-1256)
};

constexpr uint32_t kConventionReaderBits = kConventionAdjustableReader | kConventionSimulationScan |
                                           kConventionRiskReader | kConventionXlsimReader | kConventionCellTagReader;
constexpr uint32_t kConventionFamilyBits =
    kConventionOwnSimulationNames | kConventionRiskNames | kConventionGenNames | kConventionCbNames;
static_assert((kConventionReaderBits & kConventionFamilyBits) == 0, "a bit of the mask has one meaning");

constexpr bool HasConvention(uint32_t mask, ModelConventionBits bit) { return (mask & bit) != 0; }

}  // namespace interp
