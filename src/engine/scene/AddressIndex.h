#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vanride {

// A number for each of a set of addresses that only grows: one flat table
// (open addressing, linear probing), so a lookup is a probe or two in one
// block rather than a walk to a node of its own, and a scene with ten
// thousand movers is one allocation to free.
class AddressIndex {
public:
    static constexpr std::uint32_t kNone = UINT32_MAX;

    std::uint32_t find(const void* key) const {
        if (size_ == 0 || !key) return kNone;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = home(key, mask);; i = (i + 1) & mask) {
            const Slot& s = slots_[i];
            if (s.key == key) return s.value;
            if (!s.key) return kNone;
        }
    }
    bool contains(const void* key) const { return find(key) != kNone; }
    // Keeps the number of an address listed already; a null address is never listed.
    void add(const void* key, std::uint32_t value) {
        if (!key) return;
        if ((size_ + 1) * 2 > slots_.size()) grow();
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = home(key, mask);; i = (i + 1) & mask) {
            Slot& s = slots_[i];
            if (s.key == key) return;
            if (!s.key) {
                s = {key, value};
                ++size_;
                return;
            }
        }
    }
    std::size_t size() const { return size_; }

private:
    struct Slot {
        const void* key = nullptr;
        std::uint32_t value = 0;
    };
    static std::size_t home(const void* key, std::size_t mask) {
        std::uint64_t h = reinterpret_cast<std::uintptr_t>(key) * 0x9e3779b97f4a7c15ull;
        return static_cast<std::size_t>(h ^ (h >> 29)) & mask;
    }
    void grow() {
        std::vector<Slot> old(slots_.empty() ? 16 : slots_.size() * 2);
        old.swap(slots_);
        const std::size_t mask = slots_.size() - 1;
        for (const Slot& s : old) {
            if (!s.key) continue;
            std::size_t i = home(s.key, mask);
            while (slots_[i].key) i = (i + 1) & mask;
            slots_[i] = s;
        }
    }
    std::vector<Slot> slots_;  // a power of two long, at most half full
    std::size_t size_ = 0;
};

}  // namespace vanride
