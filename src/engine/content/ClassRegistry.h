#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Describe.h"

namespace vanride {

// The classes that scene files may attach, by the name the files use.
// Filled once at start-up by the game folders and the engine's own
// components; read-only while scenes load.
class ClassRegistry : public Catalog {
public:
    // A second class of the same name, a class without a name or without
    // create/find, is a programming error: it is logged and left out, so the
    // first registration stays in force.
    void addClass(ClassSpec spec) override;

    const ClassSpec* find(std::string_view name) const;
    std::size_t size() const { return classes_.size(); }
    std::vector<std::string> names() const;  // sorted

private:
    std::map<std::string, ClassSpec, std::less<>> classes_;
};

}  // namespace vanride
