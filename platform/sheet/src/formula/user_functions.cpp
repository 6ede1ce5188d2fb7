// The application's resolver of user-defined functions, kept in one of its extension slots.
#include "sheet/user_functions.h"

#include "sheet/extension.h"
#include "sheet/workbook.h"

namespace sheet {
namespace {

const int kSlot = 0;  // the key: this object's address

struct ResolverSlot final : Extension {
  std::unique_ptr<UserFunctionResolver> resolver;
};

}  // namespace

void SetUserFunctionResolver(Application& app, std::unique_ptr<UserFunctionResolver> resolver) {
  if (!resolver) {
    app.extensions().Take(&kSlot);
    return;
  }
  auto slot = std::make_unique<ResolverSlot>();
  slot->resolver = std::move(resolver);
  app.extensions().Set(&kSlot, std::move(slot));
}

UserFunctionResolver* GetUserFunctionResolver(const Application& app) {
  const auto* slot = app.extensions().Find<ResolverSlot>(&kSlot);
  return slot ? slot->resolver.get() : nullptr;
}

}  // namespace sheet
