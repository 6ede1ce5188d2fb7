// The id-to-body table of the simulation families.
#include "interp/uncertainty/functions/simulation_functions.h"

#include "interp/uncertainty/functions/cb_functions.h"
#include "interp/uncertainty/functions/distribution_functions.h"
#include "interp/uncertainty/functions/distribution_table.h"
#include "interp/uncertainty/functions/gen_functions.h"
#include "interp/uncertainty/functions/model_functions.h"
#include "interp/uncertainty/functions/property_functions.h"
#include "interp/uncertainty/functions/simulation_statistics.h"
#include "interp/uncertainty/functions/worksheet_data.h"

namespace interp {

using namespace simulation;

// Tests run from top to bottom and the first match wins, so an id that FindDistributionMember
// knows goes to EvalDistribution even if a later range or case names it too. An id that nothing
// matches, such as 1257, ends as null.
FunctionBody FindSimulationBody(int16_t id) {
  if ((id >= 1101 && id <= 1117) || id == 1150) return EvalGenFunction;
  if (id >= 1201 && id <= 1228) return EvalCbFunction;
  if (id >= 1251 && id <= 1254) return EvalCbResult;
  if (FindDistributionMember(id)) return EvalDistribution;
  // EvalSimulationStatistic tells these ids apart again through its own tables and switch, so
  // widening a range here also needs an entry there.
  if ((id >= 1339 && id <= 1350) || (id >= 1370 && id <= 1379)) return EvalSimulationStatistic;
  // Ids listed together share one body; EvalSimulationStatistic and EvalCbResult show the pattern,
  // reading call.id to pick the calculation.
  switch (id) {
    case 1255: return EvalCbRunPreferences;
    case 1256: return EvalCbIterations;
    case 1351: return EvalZymCollect;
    case 1352: case 1353: case 1355: case 1356: case 1357: case 1358: case 1359: case 1366:
      return EvalPropertyFunction;
    case 1360: return EvalZymOutput;
    case 1361: return EvalZymCurrentTrial;
    case 1362: return EvalZymCurrentSim;
    case 1364: return EvalSimulationParameter;
    case 1367: return EvalZymCertify;
    case 1380: return EvalSlurp;
    case 1387: return EvalSip;
    case 1401: case 1402: return EvalZymCon;
    case 1403: case 1405: return EvalZymOption;
    case 1404: return EvalZymObj;
    case 1406: return EvalZymVar;
    default: return nullptr;
  }
}

}  // namespace interp
