#include "engine/scene/ChildIndex.h"

#include <algorithm>
#include <cstring>
#include <utility>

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
    place();
    if (size_ == 0) return {};
    return slots_[slotOf(hashOf(parent, name), parent, name)].value;
}

void ChildIndex::add(const SceneObject* parent, std::string_view name, SceneObject* child) {
    waiting_.push_back(Slot{hashOf(parent, name), parent, name, Named{child, 1}});
}

ChildIndex::Named* ChildIndex::entry(const SceneObject* parent, std::string_view name) {
    place();
    if (size_ == 0) return nullptr;
    Slot& s = slots_[slotOf(hashOf(parent, name), parent, name)];
    return s.value.count == 0 ? nullptr : &s.value;
}

void ChildIndex::erase(const SceneObject* parent, std::string_view name) {
    place();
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

void ChildIndex::insert(const Slot& add) const {
    Slot& s = slots_[slotOf(add.hash, add.parent, add.name)];
    if (s.value.count == 0) {
        s = add;
        ++size_;
    } else {
        ++s.value.count;
    }
}

void ChildIndex::resize(std::size_t slots) const {
    std::vector<Slot> old(slots);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& s : old) {
        if (s.value.count == 0) continue;
        std::size_t i = s.hash & mask;
        while (slots_[i].value.count != 0) i = (i + 1) & mask;
        slots_[i] = s;
    }
}

void ChildIndex::placeWaiting() const {
    // Room for every add as a new key, once.
    std::size_t slots = slots_.empty() ? 16 : slots_.size();
    while ((size_ + waiting_.size()) * 4 > slots * 3) slots *= 2;
    if (slots != slots_.size()) resize(slots);
    const std::size_t mask = slots - 1;
    if (waiting_.size() < 512) {
        for (const Slot& a : waiting_) insert(a);
    } else {
        // Sorted by home slot, keeping the order of adds within a slot (a
        // radix sort on the slot's bits, up to 11 at a time): the inserts
        // then walk the table in order.
        std::vector<Slot> sorted(waiting_.size());
        int bits = 0;
        while ((std::size_t{1} << bits) < slots) ++bits;
        const int passes = (bits + 10) / 11;
        const int digit = (bits + passes - 1) / passes;
        std::vector<std::size_t> counts(std::size_t{1} << digit);
        std::vector<Slot>* from = &waiting_;
        std::vector<Slot>* to = &sorted;
        for (int pass = 0, shift = 0; pass < passes; ++pass, shift += digit) {
            const std::size_t digitMask = (std::size_t{1} << digit) - 1;
            std::fill(counts.begin(), counts.end(), 0);
            for (const Slot& a : *from) ++counts[((a.hash & mask) >> shift) & digitMask];
            std::size_t at = 0;
            for (auto& c : counts) at += std::exchange(c, at);
            for (const Slot& a : *from) (*to)[counts[((a.hash & mask) >> shift) & digitMask]++] = a;
            std::swap(from, to);
        }
        for (const Slot& a : *from) insert(a);
    }
    // A large load's list is not kept for the scene's life.
    if (waiting_.capacity() > 4096)
        std::vector<Slot>().swap(waiting_);
    else
        waiting_.clear();
}

}  // namespace vanride
