#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vanride {

class SceneObject;

// The children of each object (and the roots) by name: for a parent and a
// name, the first such child in sibling order and how many there are. One
// flat table with open addressing, the hash kept beside each entry: growing
// it moves entries without hashing a name again, and a scene of 100k objects
// is a few large blocks to free, not 100k nodes. The names are views of the
// objects' own names, which never change while the object is listed.
//
// Adds are only noted, and put in the table together when it is next read
// or changed: the table is sized once for all of them, and they go in in
// the order of their places in it, so a scene's load writes the table
// from one end to the other instead of at a random place for each object.
class ChildIndex {
public:
    struct Named {
        SceneObject* first = nullptr;
        std::size_t count = 0;
    };

    // The entry, or an empty one.
    Named find(const SceneObject* parent, std::string_view name) const;
    // A child appended to its siblings: the first of its name only if none
    // was listed.
    void add(const SceneObject* parent, std::string_view name, SceneObject* child);
    // The entry to change in place, or null; valid until the next add or
    // erase. Its count is never set to 0: erase the entry instead.
    Named* entry(const SceneObject* parent, std::string_view name);
    void erase(const SceneObject* parent, std::string_view name);
    std::size_t size() const {
        place();
        return size_;
    }

private:
    struct Slot {
        std::uint64_t hash = 0;
        const SceneObject* parent = nullptr;
        std::string_view name;
        Named value;  // count 0: the slot is free
    };
    static std::uint64_t hashOf(const SceneObject* parent, std::string_view name);
    // The slot holding the key, or the free slot where it would go.
    std::size_t slotOf(std::uint64_t hash, const SceneObject* parent, std::string_view name) const;
    // Puts the noted adds in the table, in the order they were made for
    // each key (the first of a name stays the first added).
    void place() const {
        if (!waiting_.empty()) placeWaiting();
    }
    void placeWaiting() const;
    void insert(const Slot& add) const;
    void resize(std::size_t slots) const;

    // Filled in lazily by reads: logically the table is what was added.
    mutable std::vector<Slot> slots_;  // a power of two long, at most 3/4 full
    mutable std::size_t size_ = 0;
    mutable std::vector<Slot> waiting_;  // adds not in the table yet, in order
};

}  // namespace vanride
