// File-system services in place of the Win32 file and directory calls.
// Paths are UTF-8 and joined with '/'. Listings are sorted by name (byte order)
// so libraries and lists come out the same on every run.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

std::string JoinPath(std::string_view folder, std::string_view name);

// The folder that holds the running executable (its start directory), or an
// empty string when the system cannot tell.
std::string ExecutableDirectory();

// GetCurrentDirectoryW / SetCurrentDirectoryW.
bool GetCurrentDirectory(std::string& out);
bool SetCurrentDirectory(const std::string& path);

// Keeps the current directory and restores it when it goes out of scope, on
// every path out of the caller.
class ScopedCurrentDirectory {
public:
    ScopedCurrentDirectory();
    ~ScopedCurrentDirectory();
    ScopedCurrentDirectory(const ScopedCurrentDirectory&) = delete;
    ScopedCurrentDirectory& operator=(const ScopedCurrentDirectory&) = delete;

private:
    std::string kept_;
    bool valid_;
};

struct DirectoryEntry {
    std::string name;
    bool isDirectory = false;
};

// FindFirstFileW/FindNextFileW over "*.*": every entry but "." and "..", sorted.
// False when the folder cannot be opened.
bool ListDirectory(const std::string& folder, std::vector<DirectoryEntry>& out);

bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
bool CreateDirectory(const std::string& path);
// DeleteFileW: false when the file could not be removed (it is then left as
// it was); `why` (when given) then receives the system's words for the
// reason ("Permission denied").
bool DeleteFile(const std::string& path, std::string* why = nullptr);
// Replaces `to` if it exists (MoveFileEx with MOVEFILE_REPLACE_EXISTING).
// False when it could not; `why` as for DeleteFile.
bool RenameFile(const std::string& from, const std::string& to, std::string* why = nullptr);
// Size in bytes, or -1 when the file cannot be examined.
int64_t FileSize(const std::string& path);

// What tells a file apart from the one read under its name before: which
// file it is (another file renamed over the name is another file even when
// its size and times agree, as they may within one tick of a coarse file
// system clock), its size, and the times its contents and its entry last
// changed. A file that cannot be examined has the stamp FileStamp{}.
struct FileStamp {
    bool exists = false;
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t writtenNs = 0;
    int64_t changedNs = 0;
    bool operator==(const FileStamp&) const = default;
};
FileStamp StampOf(const std::string& path);
// Test hook: StampOf keeps its times only to whole multiples of `tickNs`, as
// a file system with a coarse clock does; 0 keeps them as they are.
void CoarsenFileTimes(int64_t tickNs);

// Windows finds "Stone.DDS" when asked for "stone.dds"; Linux does not. Returns
// folder/name when it exists, else the first entry of the folder whose name
// matches ignoring ASCII case, else folder/name unchanged.
std::string ResolveFileName(const std::string& folder, const std::string& name);

// Reads a whole file into `out`; fails on files larger than maxBytes and
// when the system fails a read (a file that shrank meanwhile is read to its
// new end).
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out, uint64_t maxBytes = uint64_t{1} << 32);

// fread: up to `bytes` from `file` into `to`; the number read. Fewer than
// asked at the file's end, or when the system failed the read: `error` then
// holds its errno (it is left alone otherwise).
size_t ReadFromFile(std::FILE* file, void* to, size_t bytes, int& error);

// The name AtomicFileWriter writes `path` under until it commits:
// "<path>.tmp". A writer cut off by a crash leaves it behind.
std::string TemporaryPathOf(std::string_view path);

// Writes a file so that a failure never destroys the file already there: the
// bytes go to "<path>.tmp", are flushed to disk, and only then renamed over the
// target; the folder is flushed last, so the new name survives a power cut.
// Destroying an uncommitted writer removes the temporary file, and so does a
// Commit that fails before the rename. Each writer keeps the reason of its own
// failure (FailureText), never another call's.
//
// When a save counts as made: once the new file is whole, renamed into place,
// and its folder flushed. A file system that says it does not flush folders
// (fsync answers EINVAL, ENOTSUP or EOPNOTSUPP) or a folder the program may
// not open for reading (its open answers EACCES) leaves nothing more to do:
// the save counts, and UnflushedFolderText says why the folder was not
// flushed, for the caller's log. Any other failure to open or flush the
// folder fails the save (a file system that went read-only after an error
// answers EROFS, a FUSE or NFS server may refuse the flush with EACCES, and
// the rename may never reach the disk); the new file is then in place but
// may not outlast a restart (FileInPlace). A flush that a signal interrupts
// (EINTR) is asked for again a few times before it fails.
class AtomicFileWriter {
public:
    AtomicFileWriter() = default;
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    bool Open(const std::string& path);
    // False once any write came short: the file would be cut, so Commit then
    // refuses to put it in place.
    bool Write(const void* data, size_t bytes);
    // Adds the owner's execute permission to the bytes written so far, so the
    // file is a program from the moment it appears under its name.
    bool MakeOwnerExecutable();
    // Flushes, closes, renames and flushes the folder. False on a failure:
    // before the rename the old file is intact and the temporary one gone;
    // after it, see FileInPlace.
    bool Commit();
    void Abandon();
    bool IsOpen() const { return file_ != nullptr; }

    // Why the last call of this writer that failed did fail, in the system's
    // words; empty while none failed.
    const std::string& FailureText() const { return failure_; }
    // After Commit: true once the new file has replaced the old one under its
    // name, also when the folder's flush failed after that.
    bool FileInPlace() const { return inPlace_; }
    // After a Commit that succeeded: empty when the folder was flushed, else
    // why the file system would not flush it.
    const std::string& UnflushedFolderText() const { return unflushedFolder_; }

private:
    // Keeps the system's text for `error` as this writer's failure; false.
    bool Fail(int error);

    std::string path_;
    std::string temporaryPath_;
    std::FILE* file_ = nullptr;
    bool failed_ = false;
    bool inPlace_ = false;
    std::string failure_;
    std::string unflushedFolder_;
    // The disk starts on what the system already holds every this many
    // bytes, while the caller produces the rest; Commit then waits only for
    // the last of them, not for the whole file.
    static constexpr uint64_t kSendToDiskBytes = uint64_t{8} << 20;
    uint64_t written_ = 0;
    uint64_t sentToDisk_ = 0;  // the offset the last request started from
};

// Test hooks, each at the system call it names: the call is made as always,
// and then the next `count` calls of that kind report `error` as the system
// would. A write stops after half of its bytes, as on a full disk; a read
// after half of what it asked; a delete is refused before it removes
// anything, as on a read-only file system. `count` 0 ends the faults.
enum class FaultedCall {
    Write,       // AtomicFileWriter::Write
    FileSync,    // the temporary file's flush in Commit
    FolderOpen,  // opening the folder to flush it, after the rename
    FolderSync,  // the folder's flush
    Read,        // ReadFromFile, ReadWholeFile
    Delete,      // DeleteFile
};
void FailNextCalls(FaultedCall call, int count, int error);

}  // namespace platform
