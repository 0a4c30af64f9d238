/*
 * Answers for scene documents and path checks from memory and goes to the disk on a miss. The lock
 * is held only around the maps and the counter, and the file work runs without it. A slow read
 * therefore does not hold up other threads.
 */
#include "engine/content/SceneFiles.h"

#include "engine/content/JsonText.h"
#include "engine/content/SceneLoader.h"

namespace vanride {

std::shared_ptr<const JsonDoc> SceneFiles::document(const std::filesystem::path& file, std::string_view label,
                                                             std::vector<std::string>& faults, Read& read) {
    const std::string key = file.generic_string();
    {
        std::lock_guard lock(mutex_);
        if (auto it = documents_.find(key); it != documents_.end()) {
            read = Read::ok;
            return it->second;
        }
    }
    std::string text;
    if (!JsonText::readFile(file, text)) {
        read = Read::unreadable;
        return nullptr;
    }
    auto root = JsonDoc::parseKept(std::move(text), label, faults);
    std::lock_guard lock(mutex_);
    ++parses_;
    if (!root) {
        read = Read::faulty;
        return nullptr;
    }
    read = Read::ok;
    auto doc = std::make_shared<const JsonDoc>(std::move(*root));
    // Two threads may both miss and parse the same file; emplace then keeps the first document,
    // and the other caller's own stays valid through its shared_ptr.
    documents_.emplace(key, doc);
    return doc;
}

bool SceneFiles::staysInside(const std::filesystem::path& dir, std::string_view path) {
    std::string key = dir.generic_string();
    // Keeps folder and path apart, so that "a" with "bc" and "ab" with "c" get different keys.
    key += '\0';
    key += path;
    {
        std::lock_guard lock(mutex_);
        if (auto it = inside_.find(key); it != inside_.end()) return it->second;
    }
    const bool inside = SceneLoader::staysInside(dir, path);
    std::lock_guard lock(mutex_);
    inside_.emplace(std::move(key), inside);
    return inside;
}

std::size_t SceneFiles::parses() const {
    std::lock_guard lock(mutex_);
    return parses_;
}

}  // namespace vanride
