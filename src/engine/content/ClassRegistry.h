#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Describe.h"

namespace vanride {

// The classes that scene files may attach, by the name the files use.
// Filled once at start-up by the game folders and the engine's own
// components; read-only while scenes load.
//
// A class added with its describe is described when it is first found: a
// run that shows the menu builds the field lists of the menu's classes, not
// those of every level's (the start's cost then stays with what it loads as
// the game gains classes). Finding is safe from several threads at once.
class ClassRegistry : public Catalog {
public:
    ClassRegistry() = default;
    ClassRegistry(const ClassRegistry&) = delete;
    ClassRegistry& operator=(const ClassRegistry&) = delete;
    ClassRegistry(ClassRegistry&&) = default;
    ClassRegistry& operator=(ClassRegistry&&) = default;

    // A second class of the same name, a class without a name or without
    // create/find, is a programming error: it is logged and left out, so the
    // first registration stays in force. A field or handler described twice
    // is logged when its class is described.
    void addClass(ClassSpec spec) override;
    void addClass(ClassSpec spec, void (*describe)(ClassSpec&)) override;

    // The class, described; null when there is none of that name.
    const ClassSpec* find(std::string_view name) const;
    std::size_t size() const { return classes_.size(); }
    std::vector<std::string> names() const;  // sorted
    // How many classes have been described so far, for tests.
    std::size_t described() const;

private:
    struct Entry {
        ClassSpec spec;
        void (*describe)(ClassSpec&) = nullptr;  // null once described
        std::once_flag once;
    };
    // Nodes stay put, and each entry with them.
    std::map<std::string, std::unique_ptr<Entry>, std::less<>> classes_;
};

}  // namespace vanride
