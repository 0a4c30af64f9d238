/*
 * Empties a label when enabled and refills it letter by letter from a saved copy, paced by game
 * time. Enabling saves the copy in `word`, the sequence reads it, and disabling puts it back
 * whole, so the next enabling finds the full text again.
 */
#include "world/autoType.h"

#include "platform/Log.h"
#include "platform/Time.h"

namespace vanride {

std::size_t autoType::letterBytes(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t n = 1;
    // 0xC0, 0xC1 and bytes above 0xF4 start no valid letter, so they stay at one byte.
    if (lead >= 0xC2 && lead <= 0xDF) n = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) n = 3;
    else if (lead >= 0xF0 && lead <= 0xF4) n = 4;
    // A letter cut off by the end of the text counts as one byte, so callers do not step past the
    // end.
    if (at + n > text.size()) return 1;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return 1;
    return n;
}

std::size_t autoType::letterCount(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); at += letterBytes(text, at)) ++count;
    return count;
}

void autoType::onEnable() {
    if (!targetTextComponent) {
        Log::error("Target Text component is not assigned!");
        return;
    }
    word = targetTextComponent->text;
    targetTextComponent->text.clear();
    startSequence(TypeText());
}

void autoType::onDisable() {
    // Disabling the behaviour alone leaves its sequences running; typing on
    // after the whole text is shown would write the text twice.
    stopAllSequences();
    if (targetTextComponent) targetTextComponent->text = word;
}

TimedSequence autoType::TypeText() {
    if (word.empty()) {
        Log::error("Target text is empty!");
        co_return;
    }
    const double start = Time::time();
    const std::size_t letters = letterCount(word);
    targetTextComponent->text.reserve(targetTextComponent->text.size() + word.size());
    std::size_t i = 0;
    for (std::size_t at = 0; at < word.size(); ++i) {
        const std::size_t n = letterBytes(word, at);
        targetTextComponent->text.append(word, at, n);
        at += n;
        const double remaining = typingDuration - (Time::time() - start);
        // Shares the time left among the letters left: five letters in 5 s wait 1 s each. A late
        // frame shortens the later waits, and once the time is up the rest is written without
        // waiting.
        if (remaining > 0) co_await seconds(remaining / static_cast<double>(letters - i));
    }
}

}  // namespace vanride
