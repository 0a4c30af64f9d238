#pragma once

#include "platform/Describe.h"

namespace vanride {

// The behaviours of the ads folder that scene files may attach.
void addAdsClasses(Catalog& catalog);

}  // namespace vanride
