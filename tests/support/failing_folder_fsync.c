/* Preloaded (LD_PRELOAD) into a test run to make the system's fsync fail for
 * folders only, as a file system does once an error has made it read-only:
 * the real flush is made, then the number in VESK_FOLDER_FSYNC_ERROR is
 * answered as its errno. Files are flushed as always, and so are folders
 * while the variable is unset or empty. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>

int fsync(int descriptor)
{
    static int (*systemFsync)(int);
    if (!systemFsync) systemFsync = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    const int result = systemFsync ? systemFsync(descriptor) : -1;
    const char* error = getenv("VESK_FOLDER_FSYNC_ERROR");
    struct stat status;
    if (error && *error && fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode)) {
        errno = atoi(error);
        return -1;
    }
    return result;
}
