#include "platform/files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The system's text for `error` (0: the call did not say why).
std::string ErrorText(int error) { return std::strerror(error != 0 ? error : EIO); }

// Every call here hands on why it failed the same way: the system's text for
// `error` goes into the string the caller gave for it (none: dropped).
// Answers false, the failed call's result.
bool Failed(int error, std::string* why)
{
    if (why) *why = ErrorText(error);
    return false;
}

struct InjectedFaults {
    std::atomic<int> count{0};
    std::atomic<int> error{0};
};
InjectedFaults injectedFaults[static_cast<int>(FaultedCall::Delete) + 1];

// At each real call of that kind: the error a test wants it to report, or 0.
int InjectedError(FaultedCall call)
{
    InjectedFaults& faults = injectedFaults[static_cast<int>(call)];
    if (faults.count.load() <= 0 || faults.count.fetch_sub(1) <= 0) return 0;
    return faults.error.load();
}

// How often a flush that a signal interrupted is asked for again before the
// interruption counts as its failure: network and FUSE file systems let a
// signal cut a flush short, and the next try usually goes through.
constexpr int kSyncTries = 5;

// fsync, with the fault a test may inject after each call; 0 or the error.
int SyncToDisk(int descriptor, FaultedCall call)
{
    int error = EINTR;
    for (int tried = 0; tried < kSyncTries && error == EINTR; ++tried) {
        error = fsync(descriptor) != 0 ? (errno != 0 ? errno : EIO) : 0;
        if (error == 0) error = InjectedError(call);
    }
    return error;
}

}  // namespace

void FailNextCalls(FaultedCall call, int count, int error)
{
    InjectedFaults& faults = injectedFaults[static_cast<int>(call)];
    faults.error.store(error);
    faults.count.store(count);
}

std::string JoinPath(std::string_view folder, std::string_view name)
{
    if (folder.empty()) return std::string(name);
    if (name.empty()) return std::string(folder);
    std::string out(folder);
    if (out.back() != '/') out.push_back('/');
    while (!name.empty() && name.front() == '/') name.remove_prefix(1);
    out.append(name);
    return out;
}

std::string ExecutableDirectory()
{
    std::vector<char> buffer(PATH_MAX + 1, '\0');
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), PATH_MAX);
    if (length <= 0) return {};
    std::string path(buffer.data(), static_cast<size_t>(length));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

bool GetCurrentDirectory(std::string& out)
{
    std::vector<char> buffer(PATH_MAX);
    if (!getcwd(buffer.data(), buffer.size())) return false;
    out.assign(buffer.data());
    return true;
}

bool SetCurrentDirectory(const std::string& path) { return !path.empty() && chdir(path.c_str()) == 0; }

ScopedCurrentDirectory::ScopedCurrentDirectory() : valid_(GetCurrentDirectory(kept_)) {}

ScopedCurrentDirectory::~ScopedCurrentDirectory()
{
    if (valid_) SetCurrentDirectory(kept_);
}

bool ListDirectory(const std::string& folder, std::vector<DirectoryEntry>& out)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;
    std::vector<DirectoryEntry> entries;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        entries.push_back({name, DirectoryExists(JoinPath(folder, name))});
    }
    closedir(dir);
    std::sort(entries.begin(), entries.end(),
              [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
    out.insert(out.end(), entries.begin(), entries.end());
    return true;
}

bool FileExists(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool DirectoryExists(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool CreateDirectory(const std::string& path) { return mkdir(path.c_str(), 0755) == 0 || DirectoryExists(path); }

bool DeleteFile(const std::string& path, std::string* why)
{
    // A test's fault refuses before anything is removed, as a read-only file system does.
    if (const int injected = InjectedError(FaultedCall::Delete)) return Failed(injected, why);
    return unlink(path.c_str()) == 0 || Failed(errno, why);
}

bool RenameFile(const std::string& from, const std::string& to, std::string* why)
{
    return std::rename(from.c_str(), to.c_str()) == 0 || Failed(errno, why);
}

int64_t FileSize(const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return -1;
    return static_cast<int64_t>(info.st_size);
}

namespace {

std::atomic<int64_t> fileTimeTickNs{0};

}  // namespace

void CoarsenFileTimes(int64_t tickNs) { fileTimeTickNs.store(tickNs > 0 ? tickNs : 0); }

FileStamp StampOf(const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return {};
    const int64_t tick = fileTimeTickNs.load();
    const auto nanoseconds = [tick](const timespec& time) {
        const int64_t ns = int64_t{time.tv_sec} * 1000000000 + time.tv_nsec;
        return tick > 0 ? ns - ns % tick : ns;
    };
    return {true,
            static_cast<uint64_t>(info.st_dev),
            static_cast<uint64_t>(info.st_ino),
            static_cast<int64_t>(info.st_size),
            nanoseconds(info.st_mtim),
            nanoseconds(info.st_ctim)};
}

namespace {

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

std::string ResolveFileName(const std::string& folder, const std::string& name)
{
    const std::string exact = JoinPath(folder, name);
    if (FileExists(exact) || DirectoryExists(exact)) return exact;
    std::vector<DirectoryEntry> entries;
    if (ListDirectory(folder.empty() ? std::string(".") : folder, entries)) {
        for (const auto& entry : entries)
            if (EqualIgnoringAsciiCase(entry.name, name)) return JoinPath(folder, entry.name);
    }
    return exact;
}

size_t ReadFromFile(std::FILE* file, void* to, size_t bytes, int& error)
{
    if (bytes == 0) return 0;
    // A test's fault lets the system give only half, as a failing disk would.
    const int injected = InjectedError(FaultedCall::Read);
    errno = 0;
    const size_t read = std::fread(to, 1, injected ? bytes / 2 : bytes, file);
    if (injected) error = injected;
    else if (read < bytes && std::ferror(file)) error = errno != 0 ? errno : EIO;
    return read;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out, uint64_t maxBytes)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    struct stat info {};
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode) || static_cast<uint64_t>(info.st_size) > maxBytes) {
        std::fclose(file);
        return false;
    }
    out.resize(static_cast<size_t>(info.st_size));
    int error = 0;
    const size_t read = ReadFromFile(file, out.data(), out.size(), error);
    std::fclose(file);
    out.resize(read);
    return error == 0;
}

namespace {

// Flushes the folder that holds `path`: a rename changes the folder, not the
// file, and until the folder itself reaches the disk a crash may bring the
// old name (and so the old file) back. 0 or the error; `neverFlushable` then
// tells whether the answer means this program can never flush the folder,
// so that the save is as safe as the system lets it be:
//  - the folder's open is refused (EACCES): the program may write in the
//    folder but not open it for reading;
//  - the flush says the file system does not flush folders (EINVAL, as some
//    network and FUSE file systems answer, ENOTSUP, EOPNOTSUPP).
// Every other answer may mean that the rename never reaches the disk: EIO,
// ENOSPC, EROFS once an error made the file system read-only, EMFILE,
// ENOMEM, and EACCES from the flush itself (a FUSE or NFS server refusing
// it), as well as a flush that signals kept interrupting.
int FlushFolderOf(const std::string& path, bool& neverFlushable)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int error = descriptor < 0 ? (errno != 0 ? errno : EIO) : InjectedError(FaultedCall::FolderOpen);
    if (error != 0) {
        neverFlushable = error == EACCES;
    } else {
        error = SyncToDisk(descriptor, FaultedCall::FolderSync);
        neverFlushable = error == EINVAL || error == ENOTSUP || error == EOPNOTSUPP;
    }
    if (descriptor >= 0) close(descriptor);  // read-only: closing it loses nothing
    return error;
}

}  // namespace

std::string TemporaryPathOf(std::string_view path) { return std::string(path) + ".tmp"; }

AtomicFileWriter::~AtomicFileWriter() { Abandon(); }

bool AtomicFileWriter::Fail(int error) { return Failed(error, &failure_); }

bool AtomicFileWriter::Open(const std::string& path)
{
    Abandon();
    path_ = path;
    temporaryPath_ = TemporaryPathOf(path);
    failed_ = inPlace_ = false;
    failure_.clear();
    unflushedFolder_.clear();
    written_ = sentToDisk_ = 0;
    file_ = std::fopen(temporaryPath_.c_str(), "wb");
    return file_ != nullptr || Fail(errno);
}

bool AtomicFileWriter::Write(const void* data, size_t bytes)
{
    if (!file_ || failed_) return false;
    if (bytes == 0) return true;
    // A test's fault lets the system take only half, as a full disk would.
    const int injected = InjectedError(FaultedCall::Write);
    errno = 0;
    const size_t taken = std::fwrite(data, 1, injected ? bytes / 2 : bytes, file_);
    if (taken != bytes) failed_ = !Fail(injected ? injected : errno);
    written_ += bytes;
    if (!failed_ && written_ - sentToDisk_ >= kSendToDiskBytes) {
        // Only a request to start writing: errors surface at Commit's fsync.
        sync_file_range(fileno(file_), static_cast<off_t>(sentToDisk_), 0, SYNC_FILE_RANGE_WRITE);
        sentToDisk_ = written_;
    }
    return !failed_;
}

bool AtomicFileWriter::MakeOwnerExecutable()
{
    if (!file_ || failed_) return false;
    struct stat status {};
    if (fstat(fileno(file_), &status) != 0 || fchmod(fileno(file_), (status.st_mode & 07777) | S_IXUSR) != 0)
        failed_ = !Fail(errno);
    return !failed_;
}

bool AtomicFileWriter::Commit()
{
    if (!file_) return false;
    bool ok = !failed_;
    if (ok && std::fflush(file_) != 0) ok = Fail(errno);
    if (ok) {
        const int error = SyncToDisk(fileno(file_), FaultedCall::FileSync);
        if (error != 0) ok = Fail(error);
    }
    const bool closed = std::fclose(file_) == 0;
    const int closeError = errno;
    file_ = nullptr;
    if (ok && !closed) ok = Fail(closeError);
    if (ok && std::rename(temporaryPath_.c_str(), path_.c_str()) != 0) ok = Fail(errno);
    if (!ok) unlink(temporaryPath_.c_str());
    temporaryPath_.clear();
    if (!ok) return false;
    inPlace_ = true;
    bool neverFlushable = false;
    const int error = FlushFolderOf(path_, neverFlushable);
    if (error != 0 && !neverFlushable) return Fail(error);
    if (error != 0) unflushedFolder_ = ErrorText(error);
    return true;
}

void AtomicFileWriter::Abandon()
{
    if (!file_) return;
    std::fclose(file_);
    file_ = nullptr;
    unlink(temporaryPath_.c_str());
    temporaryPath_.clear();
}

}  // namespace platform
