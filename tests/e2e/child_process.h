// What the end-to-end harnesses share: waiting for a condition, temporary directories, and child
// processes that never outlive the test, whether kept running or run to their end.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

using Milliseconds = std::chrono::milliseconds;

// Asks the condition again every `interval` until it holds or the timeout has passed. Returns
// whether it held.
bool wait_until(const std::function<bool()>& condition, Milliseconds timeout,
                Milliseconds interval = Milliseconds{5});

// The whole file, or nothing when it cannot be read.
std::string read_file(const std::filesystem::path& path);

// NAME=value from the test's own environment, or NAME=fallback when it is unset or empty.
std::string variable(const char* name, const char* fallback);

// The test's own environment, entry by entry.
std::vector<std::string> environment_of_parent();

// A descriptor closed when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd);
    ~Descriptor();
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// The file, created or emptied, open for writing.
Descriptor open_for_writing(const std::filesystem::path& path);

// A new temporary directory named after the prefix, with these permissions, removed with
// everything in it when this goes out of scope.
class WorkDirectory {
public:
    explicit WorkDirectory(std::string_view prefix,
                           std::filesystem::perms permissions = std::filesystem::perms::owner_all);
    ~WorkDirectory();
    WorkDirectory(const WorkDirectory&) = delete;
    WorkDirectory& operator=(const WorkDirectory&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// What a child process is started with: exactly this environment, standard input from
// /dev/null. The program is looked up on PATH when it has no slash.
struct Launch {
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    int stdout_fd;
    int stderr_fd;
    int inherited_fd = -1;  // stays open in the child, as for Xvfb's -displayfd
};

// A child process, killed and reaped when this goes out of scope if it is still running. It
// also dies when the test process dies, so nothing outlives a crashed or timed-out test.
class Process {
public:
    explicit Process(const Launch& launch);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return pid_; }
    bool finished();
    // The wait status, or nothing if it is still running after the timeout.
    std::optional<int> wait_for_exit(Milliseconds timeout);
    void send_signal(int signal_number);
    // SIGTERM, then SIGKILL if it has not ended within the timeout.
    void terminate(Milliseconds timeout);

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// Runs a helper program to its end and gives its standard output; its standard error goes to
// the file. Throws, with that standard error, when it fails, when its output has not ended
// within the timeout, or when it has not ended within the timeout after its output.
std::string run_to_end(const std::vector<std::string>& arguments,
                       const std::vector<std::string>& environment,
                       const std::filesystem::path& error_file, Milliseconds timeout);

}  // namespace e2e
