// The installed add-in hooks.
#include "hostbridge/addin_hooks.h"

namespace Ambrel {
namespace {
CAddinHooks* g_hooks = nullptr;
}

CAddinHooks* GetAddinHooks() { return g_hooks; }

CAddinHooks* SetAddinHooks(CAddinHooks* hooks) {
  CAddinHooks* previous = g_hooks;
  g_hooks = hooks;
  return previous;
}

}  // namespace Ambrel
