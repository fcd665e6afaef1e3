/*
 * Registers this object's settings for as long as it lives; the destructor withdraws them only if
 * they are still the registered ones.
 */
#include "app/model/app_context.h"

namespace qvn {

AppContext::AppContext() { SetAppSettings(&settings); }

AppContext::~AppContext() {
  if (GetAppSettings() == &settings) SetAppSettings(nullptr);
}

void AppContext::LoadOptions(void* owner) { LoadAppOptions(settings, options, owner); }

void AppContext::SetLoginAgentEnabled(bool on) {
  if (on) {
    options.optionFlags |= kOptionLoginAgent;
  } else {
    options.optionFlags &= ~kOptionLoginAgent;
  }
}

}  // namespace qvn
