#pragma once

#include "platform/Describe.h"

namespace vanride {

// The behaviours of the weather folder that scene files may attach.
void addWeatherClasses(Catalog& catalog);

}  // namespace vanride
