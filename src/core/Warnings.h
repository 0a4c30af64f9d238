#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vanride {

// Says each fault of a scene once: a missing published instance or a short
// designer list would otherwise write the same line every frame or press. A
// behaviour keeps one as a member; the keys are its own.
class Warnings {
public:
    // True the first time `key` is given: for a message worth building
    // only once, on a path that runs every frame.
    bool first(std::string_view key);
    // Logs `message` as a warning the first time `key` is given.
    void once(std::string_view key, std::string_view message);

    // The published instance, or null after one warning (once per `name`):
    //     "<who>: <name> is missing; <skipped>"
    template <class T>
    T* published(T* instance, std::string_view who, std::string_view name, std::string_view skipped) {
        if (!instance) missing(who, name, skipped);
        return instance;
    }

private:
    void missing(std::string_view who, std::string_view name, std::string_view skipped);

    std::vector<std::string> keys_;
};

}  // namespace vanride
