/*
 * A widget's text, colour and size as plain fields; writes notify nobody.
 */
#pragma once

#include <string>

#include "platform/Component.h"
#include "platform/Material.h"

namespace vanride {

class TextLabel : public Component {
public:
    std::string text;
    Color color;
    int fontSize = 24;
};

}  // namespace vanride
