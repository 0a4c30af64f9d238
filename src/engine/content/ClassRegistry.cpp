/*
 * Files class specs by name and completes them late: addClass checks and stores a spec, and the
 * first find of that name runs its describe. The map has no lock, so registration must be over
 * before several threads start to look names up. The once flag in an entry guards the describing
 * of that entry alone.
 */
#include "engine/content/ClassRegistry.h"

#include <set>

#include <fmt/format.h>

#include "platform/Log.h"

namespace vanride {

namespace {
// Duplicate names inside one class would make a scene file's field or
// binding bind to whichever comes first, so they are reported at once.
void reportDuplicates(const ClassSpec& spec) {
    std::set<std::string, std::less<>> fields;
    for (const auto& f : spec.fields)
        if (!fields.insert(f.name).second)
            Log::error(fmt::format("Class \"{}\" describes field \"{}\" twice", spec.name, f.name));
    std::set<std::string, std::less<>> handlers;
    for (const auto& h : spec.handlers)
        if (!handlers.insert(h.name).second)
            Log::error(fmt::format("Class \"{}\" describes handler \"{}\" twice", spec.name, h.name));
}
}  // namespace

void ClassRegistry::addClass(ClassSpec spec) {
    addClass(std::move(spec), nullptr);
    // Described as given: the duplicate check runs now.
}

void ClassRegistry::addClass(ClassSpec spec, void (*describe)(ClassSpec&)) {
    if (spec.name.empty() || !spec.create || !spec.find) {
        Log::error(fmt::format("Class \"{}\" cannot be registered: it needs a name, create and find", spec.name));
        return;
    }
    if (classes_.contains(spec.name)) {
        Log::error(fmt::format("Class \"{}\" is registered twice; the first one stays", spec.name));
        return;
    }
    auto entry = std::make_unique<Entry>();
    entry->spec = std::move(spec);
    entry->describe = describe;
    // This also spends the once flag, so find skips its own call for this entry; otherwise it
    // would call a null describe.
    if (!describe) std::call_once(entry->once, [&spec = entry->spec] { reportDuplicates(spec); });
    std::string name = entry->spec.name;
    classes_.emplace(std::move(name), std::move(entry));
}

const ClassSpec* ClassRegistry::find(std::string_view name) const {
    auto it = classes_.find(name);
    if (it == classes_.end()) return nullptr;
    Entry& entry = *it->second;
    // Threads that find the same class together wait here until one of them has described it, so
    // none sees a half-built field list. The null set afterwards is what described() counts.
    std::call_once(entry.once, [&entry] {
        entry.describe(entry.spec);
        entry.describe = nullptr;
        reportDuplicates(entry.spec);
    });
    return &entry.spec;
}

std::size_t ClassRegistry::described() const {
    std::size_t n = 0;
    for (const auto& [name, entry] : classes_) n += entry->describe == nullptr;
    return n;
}

std::vector<std::string> ClassRegistry::names() const {
    std::vector<std::string> out;
    out.reserve(classes_.size());
    for (const auto& [name, entry] : classes_) out.push_back(name);
    return out;
}

}  // namespace vanride
