#include "engine/scene/SceneMemory.h"

#include <algorithm>
#include <cstdint>

namespace vanride {

namespace {
// Blocks grow from 4 KiB (a menu's few components) to this, so a large
// scene is a few hundred blocks and a small one wastes little.
constexpr std::size_t kLargestBlock = 256 * 1024;
}  // namespace

BlockMemory::~BlockMemory() {
    for (const Block& b : blocks_) ::operator delete(b.data, std::align_val_t{b.align});
}

void* BlockMemory::take(std::size_t size, std::size_t align) {
    if (size == 0) size = 1;
    if (at_) {
        const auto at = reinterpret_cast<std::uintptr_t>(at_);
        const std::uintptr_t aligned = (at + align - 1) & ~(std::uintptr_t{align} - 1);
        const std::size_t room = static_cast<std::size_t>(end_ - at_);
        if (aligned - at <= room && size <= room - (aligned - at)) {
            at_ += (aligned - at) + size;
            return reinterpret_cast<void*>(aligned);
        }
    }
    return fresh(size, align);
}

void* BlockMemory::fresh(std::size_t size, std::size_t align) {
    const std::size_t blockAlign = std::max(align, alignof(std::max_align_t));
    // Something larger than a quarter of a block gets a block of its own,
    // and the block being filled stays the one to fill.
    if (size > kLargestBlock / 4) {
        blocks_.reserve(blocks_.size() + 1);
        auto* data = static_cast<std::byte*>(::operator new(size, std::align_val_t{blockAlign}));
        blocks_.push_back({data, blockAlign});
        return data;
    }
    const std::size_t blockSize = std::max(nextSize_, size);
    nextSize_ = std::min(nextSize_ * 2, kLargestBlock);
    blocks_.reserve(blocks_.size() + 1);
    auto* data = static_cast<std::byte*>(::operator new(blockSize, std::align_val_t{blockAlign}));
    blocks_.push_back({data, blockAlign});
    at_ = data + size;
    end_ = data + blockSize;
    return data;
}

}  // namespace vanride
