/*
 * Thin wrappers over mmap and madvise. MapZeroedMemory takes anonymous private pages, which the
 * system hands out zeroed, and UnmapMemory returns them with the same size. The two madvise
 * helpers only give advice and ignore its result, so a refusal changes speed alone.
 */
#include "support/MappedMemory.h"

#include <cstdint>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

std::size_t SystemPageBytes()
{
    // The page size is asked once; the function-local static is initialised on the first call.
    static const auto pageBytes = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return pageBytes;
}

void* MapZeroedMemory(std::size_t bytes)
{
    void* const data =
        ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (data == MAP_FAILED)
        throw std::bad_alloc();
    return data;
}

void UnmapMemory(void* from, std::size_t bytes)
{
    ::munmap(from, bytes);
}

void PopulateForWriting(void* from, std::size_t bytes)
{
#if defined(MADV_POPULATE_WRITE)
    const auto pageBytes = static_cast<std::uintptr_t>(SystemPageBytes());
    // The start is rounded up and the end down to page boundaries, so only whole pages are
    // advised: with 4096-byte pages, from 0x1010 and 0x3000 bytes give 0x2000 to 0x4000, two
    // pages.
    const auto start = (reinterpret_cast<std::uintptr_t>(from) + pageBytes - 1) & ~(pageBytes - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(from) + bytes) & ~(pageBytes - 1);
    if (end > start)
        ::madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
#else
    static_cast<void>(from);
    static_cast<void>(bytes);
#endif
}

void AskForLargePages(void* from, std::size_t bytes)
{
#if defined(MADV_HUGEPAGE)
    constexpr std::size_t LargePageBytes = std::size_t{2} << 20;
    // Ranges under 2 MiB (2 << 20) are left alone.
    if (bytes >= LargePageBytes)
        ::madvise(from, bytes, MADV_HUGEPAGE);
#else
    static_cast<void>(from);
    static_cast<void>(bytes);
#endif
}
