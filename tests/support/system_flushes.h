// The test binary's own fsync, through which every flush the program asks
// for reaches the system's. A fault hook inside the program answers after
// the real call whatever that call did, so only a call seen on its way out
// of the program shows that a file or folder really was handed to the system.
#pragma once

#include <string>

// Counts, while it lives, the flushes the system made of each file and folder
// (one record at a time).
class SystemFlushes {
public:
    SystemFlushes();
    ~SystemFlushes();
    SystemFlushes(const SystemFlushes&) = delete;
    SystemFlushes& operator=(const SystemFlushes&) = delete;

    // How many flushes the system made of the file or folder that `path`
    // names now: a file flushed under another name and then renamed to
    // `path` is the same file, and counts.
    int Of(const std::string& path) const;
};
