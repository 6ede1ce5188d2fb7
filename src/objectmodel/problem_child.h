// How the children of a Problem know their problem: through a shared anchor that the problem
// empties when it goes, so a child that outlives its problem answers as a free object ("Problem
// is not defined") instead of reading a destroyed one. A class whose objects a Problem creates
// derives from CProblemChild; the Problem finds it by dynamic_cast from the child's IDispatch.
#pragma once

#include <memory>

namespace Ambrel::COMSDK {

class Problem;

struct ProblemAnchor {
  Problem* problem = nullptr;
};
using ProblemRef = std::shared_ptr<const ProblemAnchor>;

class CProblemChild {
 public:
  virtual ~CProblemChild() = default;
  // The owning problem, null when there is none (made by a program) or it is gone.
  Problem* OwnerProblem() const { return m_owner ? m_owner->problem : nullptr; }
  void SetOwner(ProblemRef owner) { m_owner = std::move(owner); }
  // Called once when a problem has made the child for one of its slots (a collection fills or
  // resets itself here); the default takes the owner only.
  virtual void OnCreatedByProblem(Problem& problem, ProblemRef owner) {
    (void)problem;
    SetOwner(std::move(owner));
  }

 protected:
  ProblemRef m_owner;
};

}  // namespace Ambrel::COMSDK
