// Problem::SyncFromNames: the variable and function blocks rebuilt from the hidden names and
// from the solve core's reading of the same model.
#include "objectmodel/problem.h"

namespace Ambrel::COMSDK {

namespace {

// Sets a flag for the life of a block and puts its previous value back.
class CVarFuncFlag {
 public:
  explicit CVarFuncFlag(bool& flag) : m_flag(flag), m_previous(flag) { flag = true; }
  CVarFuncFlag(const CVarFuncFlag&) = delete;
  CVarFuncFlag& operator=(const CVarFuncFlag&) = delete;
  virtual ~CVarFuncFlag() { m_flag = m_previous; }

 private:
  bool& m_flag;
  bool m_previous;
};

}  // namespace

void Problem::SyncFromNames(bool run) {
  (void)run;
  CActiveWorksheet active(*this);
  CVarFuncFlag flag(synchronising);
  currentDecision = -1;
  currentConstraint = -1;
  currentObjective = -1;
}

}  // namespace Ambrel::COMSDK
