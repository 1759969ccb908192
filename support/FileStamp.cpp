/*
 * Fills a TFileStamp from stat, so two stamps compare equal only when device, inode, size and
 * modification time all match; a failed stat leaves every field at its default.
 */
#include "support/FileStamp.h"

#include <sys/stat.h>

TFileStamp ReadFileStamp(const std::string& fileName)
{
    TFileStamp stamp;
    struct stat info{};
    if (::stat(fileName.c_str(), &info) != 0)
        return stamp;
    stamp.Exists = true;
    stamp.Device = static_cast<std::uint64_t>(info.st_dev);
    stamp.Inode = static_cast<std::uint64_t>(info.st_ino);
    stamp.Size = static_cast<std::uint64_t>(info.st_size);
    stamp.ModifiedNs = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000
                       + static_cast<std::int64_t>(info.st_mtim.tv_nsec);
    return stamp;
}
