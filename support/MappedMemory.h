#pragma once

// Memory taken from the system directly, page by page, rather than from the
// heap: large tables and buffers go back to the system whole when freed,
// and are never left behind in the heap (where a large block freed by one
// thread makes the allocator keep the next ones).

#include <cstddef>
#include <utility>

// The system's page size in bytes.
std::size_t SystemPageBytes();

// bytes of zeroed memory, readable and writable; raises std::bad_alloc when
// the system has none. Give it back with UnmapMemory and the same size.
void* MapZeroedMemory(std::size_t bytes);
// Gives [from, from + bytes) back to the system; from and bytes whole pages
// of memory from MapZeroedMemory.
void UnmapMemory(void* from, std::size_t bytes);

// Asks for the pages of [from, from + bytes) at once, ready to be written:
// one call costs far less than a fault per page. Only the whole pages inside
// the range; without the call (an older system) the pages come one by one as
// they are touched.
void PopulateForWriting(void* from, std::size_t bytes);

// Asks for large pages for [from, from + bytes), all of which will be used:
// a table probed at random places then misses the processor's page cache
// (TLB) far less often. Where the system gives none, nothing changes.
void AskForLargePages(void* from, std::size_t bytes);

// A zeroed array of size elements of a trivial type, mapped directly.
template <class T>
class TMappedArray {
public:
    TMappedArray() = default;
    explicit TMappedArray(std::size_t size)
    {
        if (size == 0)
            return;
        FData = static_cast<T*>(MapZeroedMemory(size * sizeof(T)));
        FSize = size;
    }
    TMappedArray(TMappedArray&& other) noexcept
        : FData(std::exchange(other.FData, nullptr)), FSize(std::exchange(other.FSize, 0))
    {
    }
    TMappedArray& operator=(TMappedArray&& other) noexcept
    {
        if (this != &other) {
            Free();
            FData = std::exchange(other.FData, nullptr);
            FSize = std::exchange(other.FSize, 0);
        }
        return *this;
    }
    ~TMappedArray() { Free(); }

    bool empty() const { return FSize == 0; }
    std::size_t size() const { return FSize; }
    T* data() { return FData; }
    T& operator[](std::size_t i) { return FData[i]; }
    T operator[](std::size_t i) const { return FData[i]; }

private:
    void Free()
    {
        if (FData != nullptr)
            UnmapMemory(FData, FSize * sizeof(T));
    }

    T* FData = nullptr;
    std::size_t FSize = 0;
};
