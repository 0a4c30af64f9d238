#pragma once

#include "platform/Describe.h"

namespace vanride {

// The behaviours of the gameplay folder that scene files may attach.
void addGameplayClasses(Catalog& catalog);

}  // namespace vanride
