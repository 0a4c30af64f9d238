#include "engine/scene/ChildIndex.h"

#include <cstring>

namespace vanride {

std::uint64_t ChildIndex::hashOf(const SceneObject* parent, std::string_view name) {
    // FNV-1a over the name, eight bytes at a time, then the parent's address
    // mixed in and the bits spread (the table takes the low ones).
    std::uint64_t h = 0xcbf29ce484222325ull;
    std::size_t i = 0;
    for (; i + 8 <= name.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, name.data() + i, 8);
        h = (h ^ word) * 0x100000001b3ull;
    }
    for (; i < name.size(); ++i) h = (h ^ static_cast<unsigned char>(name[i])) * 0x100000001b3ull;
    h ^= reinterpret_cast<std::uintptr_t>(parent) * 0x9e3779b97f4a7c15ull;
    h ^= h >> 31;
    h *= 0xbf58476d1ce4e5b9ull;
    h ^= h >> 29;
    return h;
}

std::size_t ChildIndex::slotOf(std::uint64_t hash, const SceneObject* parent, std::string_view name) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& s = slots_[i];
        if (s.value.count == 0) return i;
        if (s.hash == hash && s.parent == parent && s.name == name) return i;
    }
}

ChildIndex::Named ChildIndex::find(const SceneObject* parent, std::string_view name) const {
    if (size_ == 0) return {};
    return slots_[slotOf(hashOf(parent, name), parent, name)].value;
}

void ChildIndex::add(const SceneObject* parent, std::string_view name, SceneObject* child) {
    if ((size_ + 1) * 4 > slots_.size() * 3) grow();
    const std::uint64_t hash = hashOf(parent, name);
    Slot& s = slots_[slotOf(hash, parent, name)];
    if (s.value.count == 0) {
        s = Slot{hash, parent, name, Named{child, 0}};
        ++size_;
    }
    ++s.value.count;
}

ChildIndex::Named* ChildIndex::entry(const SceneObject* parent, std::string_view name) {
    if (size_ == 0) return nullptr;
    Slot& s = slots_[slotOf(hashOf(parent, name), parent, name)];
    return s.value.count == 0 ? nullptr : &s.value;
}

void ChildIndex::erase(const SceneObject* parent, std::string_view name) {
    if (size_ == 0) return;
    const std::size_t mask = slots_.size() - 1;
    std::size_t hole = slotOf(hashOf(parent, name), parent, name);
    if (slots_[hole].value.count == 0) return;
    --size_;
    // Linear probing without markers: each entry after the hole that could
    // no longer be reached from its home slot moves back into it.
    for (std::size_t i = (hole + 1) & mask; slots_[i].value.count != 0; i = (i + 1) & mask) {
        const std::size_t home = slots_[i].hash & mask;
        // It stays where it is when its home lies cyclically in (hole, i].
        const bool stays = hole <= i ? (hole < home && home <= i) : (hole < home || home <= i);
        if (stays) continue;
        slots_[hole] = slots_[i];
        hole = i;
    }
    slots_[hole] = Slot{};
}

void ChildIndex::grow() {
    std::vector<Slot> old(slots_.empty() ? 16 : slots_.size() * 2);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (Slot& s : old) {
        if (s.value.count == 0) continue;
        std::size_t i = s.hash & mask;
        while (slots_[i].value.count != 0) i = (i + 1) & mask;
        slots_[i] = s;
    }
}

}  // namespace vanride
