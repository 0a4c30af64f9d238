#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/Behaviour.h"
#include "platform/Describe.h"
#include "platform/TextLabel.h"
#include "platform/TimedSequence.h"

namespace vanride {

// Types its text widget's text letter by letter each time it is enabled,
// spread over `typingDuration` seconds of game time. Hiding it shows the
// whole text at once. Letters are UTF-8 code points, never single bytes,
// so an accented letter never shows half-written.
class autoType : public Behaviour {
public:
    float typingDuration = 5;
    TextLabel* targetTextComponent = nullptr;
    std::string word;  // the full text, taken from the widget when enabled

    static void describe(Describe<autoType>& d) {
        VANRIDE_FIELD(d, typingDuration);
        VANRIDE_FIELD(d, targetTextComponent);
        VANRIDE_FIELD(d, word);
    }

    void onEnable() override;
    void onDisable() override;

    TimedSequence TypeText();

    // Bytes of the letter that starts at `at`: 1 to 4 for well-formed UTF-8,
    // 1 for a stray byte (so broken text still types, a byte at a time).
    static std::size_t letterBytes(std::string_view text, std::size_t at);
    static std::size_t letterCount(std::string_view text);
};

}  // namespace vanride
