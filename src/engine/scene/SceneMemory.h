#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace vanride {

// Memory handed out in the order asked for, from a few large blocks, and
// given back only all at once when the owner goes. A scene keeps its
// components here: those added one after another sit side by side, so a
// frame's pass over its behaviours reads memory in order instead of
// chasing one small allocation each among the objects'. Nothing is ever
// freed singly (components live as long as their scene).
class BlockMemory {
public:
    BlockMemory() = default;
    BlockMemory(const BlockMemory&) = delete;
    BlockMemory& operator=(const BlockMemory&) = delete;
    ~BlockMemory();

    // `size` bytes aligned to `align` (a power of two); never null.
    void* take(std::size_t size, std::size_t align);
    std::size_t blockCount() const { return blocks_.size(); }

private:
    struct Block {
        std::byte* data;
        std::size_t align;
    };
    void* fresh(std::size_t size, std::size_t align);
    std::vector<Block> blocks_;
    std::byte* at_ = nullptr;   // the free part of the newest block
    std::byte* end_ = nullptr;
    std::size_t nextSize_ = 4096;
};

// Objects at stable addresses, made in place one after another in blocks
// of `PerBlock`, listed in the order made; ended in that order too.
template <class T, std::size_t PerBlock>
class StableList {
public:
    StableList() = default;
    StableList(const StableList&) = delete;
    StableList& operator=(const StableList&) = delete;
    ~StableList() {
        for (std::size_t i = 0; i < size_; ++i) (*this)[i].~T();
        for (auto* b : blocks_) ::operator delete(b, std::align_val_t{alignof(T)});
    }

    template <class... Args>
    T& emplace_back(Args&&... args) {
        if (size_ == blocks_.size() * PerBlock) {
            blocks_.reserve(blocks_.size() + 1);
            blocks_.push_back(static_cast<Slot*>(::operator new(sizeof(Slot) * PerBlock, std::align_val_t{alignof(T)})));
        }
        Slot& s = blocks_.back()[size_ % PerBlock];
        T* made = ::new (static_cast<void*>(s.bytes)) T(std::forward<Args>(args)...);
        ++size_;
        return *made;
    }
    std::size_t size() const { return size_; }
    T& operator[](std::size_t i) { return *std::launder(reinterpret_cast<T*>(blocks_[i / PerBlock][i % PerBlock].bytes)); }
    const T& operator[](std::size_t i) const {
        return *std::launder(reinterpret_cast<const T*>(blocks_[i / PerBlock][i % PerBlock].bytes));
    }

private:
    struct Slot {
        alignas(T) std::byte bytes[sizeof(T)];
    };
    std::vector<Slot*> blocks_;
    std::size_t size_ = 0;
};

}  // namespace vanride
