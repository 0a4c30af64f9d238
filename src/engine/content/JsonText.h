#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vanride {

class JsonNode;

// Reads the engine's JSON files (scenes, the build list) without throwing,
// keeping the keys in file order so faults come in the order of the file.
// Comments are allowed, as designers annotate content. A syntax error is
// reported with its line and column; a key given twice in one object (which
// a plain parse would silently resolve to the last value) is a fault too.
class JsonText {
public:
    // Faults go to `faults` as "<label>: ..."; nullopt when there is any.
    static std::optional<nlohmann::ordered_json> parse(std::string_view text, std::string_view label,
                                                       std::vector<std::string>& faults);

    // parse's two readers, each alone, so that they can be held side by
    // side. The quick one reads a file of plain JSON in one pass, and gives
    // up (nullopt, no fault) at anything else, a fault or anything unusual;
    // parse then hands the file to the full one, which names every fault.
    // Whatever the quick one reads, the full one reads to the same tree.
    // The quick one is JsonDoc's reader, its document turned into this tree.
    static std::optional<nlohmann::ordered_json> parseQuickly(std::string_view text);
    static std::optional<nlohmann::ordered_json> parseFully(std::string_view text, std::string_view label,
                                                            std::vector<std::string>& faults);

    // The whole of a file into `text` at its size, in one piece; false when
    // it is not a regular file or cannot be read.
    static bool readFile(const std::filesystem::path& file, std::string& text);

    // "a string", "an integer", "a JSON object", ... for messages.
    static std::string_view kindOf(const nlohmann::ordered_json& value);
    static std::string_view kindOf(const JsonNode& value);
};

}  // namespace vanride
