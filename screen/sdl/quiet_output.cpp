/*
 * Points descriptors 1 and 2 at /dev/null for the object's lifetime and restores them from saved
 * duplicates on destruction; nothing changes if /dev/null cannot be opened.
 */
#include "screen/sdl/quiet_output.h"

#include <fcntl.h>
#include <unistd.h>

QuietOutput::QuietOutput() {
    const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null_fd < 0) return;
    saved_stdout_ = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    saved_stderr_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    dup2(null_fd, STDOUT_FILENO);
    dup2(null_fd, STDERR_FILENO);
    close(null_fd);
}

QuietOutput::~QuietOutput() {
    if (saved_stdout_ >= 0) {
        dup2(saved_stdout_, STDOUT_FILENO);
        close(saved_stdout_);
    }
    if (saved_stderr_ >= 0) {
        dup2(saved_stderr_, STDERR_FILENO);
        close(saved_stderr_);
    }
}
