#include "platform/AdService.h"

namespace vanride {

namespace {
// Not owned: the app (or a test) owns the service and clears it before
// the service goes away.
AdService* installed = nullptr;
}  // namespace

AdService* AdService::instance() { return installed; }

void AdService::setInstance(AdService* service) { installed = service; }

}  // namespace vanride
