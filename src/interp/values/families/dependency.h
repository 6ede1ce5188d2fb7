// Dependency classes, the family of kind 16 (dependency_classes.h).
#pragma once

namespace interp {

class KindFamily;

const KindFamily* DependencyFamily();

}  // namespace interp
