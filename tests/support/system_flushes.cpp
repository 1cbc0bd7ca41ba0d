#include "support/system_flushes.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace {

struct FileIdentity {
    uint64_t device;
    uint64_t inode;
};

std::mutex recordLock;
bool recording = false;
std::vector<FileIdentity> flushed;

}  // namespace

// Linked into the test binary, this definition takes the place of the C
// library's for every call the program makes, and hands each call on to the
// next definition in the search order: the C library's, or a preloaded
// library's that stands in for it.
extern "C" int fsync(int descriptor)
{
    using Fsync = int (*)(int);
    static const auto next = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
    if (!next) {
        errno = ENOSYS;
        return -1;
    }
    struct stat status {};
    const bool known = fstat(descriptor, &status) == 0;
    const int result = next(descriptor);
    const int error = errno;
    if (result == 0 && known) {
        const std::lock_guard<std::mutex> lock(recordLock);
        if (recording)
            flushed.push_back({static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)});
    }
    errno = error;
    return result;
}

SystemFlushes::SystemFlushes()
{
    const std::lock_guard<std::mutex> lock(recordLock);
    if (recording) throw std::logic_error("one record of flushes at a time");
    recording = true;
    flushed.clear();
}

SystemFlushes::~SystemFlushes()
{
    const std::lock_guard<std::mutex> lock(recordLock);
    recording = false;
    flushed.clear();
}

int SystemFlushes::Of(const std::string& path) const
{
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return 0;
    const std::lock_guard<std::mutex> lock(recordLock);
    int count = 0;
    for (const FileIdentity& file : flushed)
        if (file.device == static_cast<uint64_t>(status.st_dev) && file.inode == static_cast<uint64_t>(status.st_ino))
            ++count;
    return count;
}
