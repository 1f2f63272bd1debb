/*
 * Carries out the end-to-end harness helpers on Linux: polling waits, descriptors and temporary
 * directories that clean up after themselves, and forked child processes. A Process forks and
 * execs from a Launch, and is reaped through finished(), which caches the wait status that
 * wait_for_exit, send_signal, terminate and the destructor all consult. run_to_end joins these: it
 * starts a helper on a pipe, reads until end of file or the deadline, and then waits for the exit
 * status.
 */
#include "tests/e2e/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

bool wait_until(const std::function<bool()>& condition, Milliseconds timeout,
                Milliseconds interval) {
    // The condition is checked once more after the last sleep before giving up, so one that holds
    // at once succeeds even with a zero timeout.
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (condition()) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(interval);
    }
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string variable(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    // An empty value counts as unset, so both give the fallback.
    return std::string(name) + "=" + (value && *value ? value : fallback);
}

std::vector<std::string> environment_of_parent() {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry) entries.emplace_back(*entry);
    return entries;
}

Descriptor::Descriptor(int fd) : fd_(fd) {
    // Throwing here means the destructor never has a negative descriptor to close.
    if (fd_ < 0) throw std::runtime_error("cannot open a file descriptor");
}

Descriptor::~Descriptor() {
    ::close(fd_);
}

Descriptor open_for_writing(const std::filesystem::path& path) {
    return Descriptor(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
}

WorkDirectory::WorkDirectory(std::string_view prefix, std::filesystem::perms permissions) {
    // mkdtemp replaces the XXXXXX in place, so the pattern has to be a writable string rather than
    // a path.
    std::string pattern =
        std::filesystem::temp_directory_path() / (std::string(prefix) + ".XXXXXX");
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a directory");
    path_ = pattern;
    std::filesystem::permissions(path_, permissions);
}

WorkDirectory::~WorkDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

Process::Process(const Launch& launch) {
    // The pointers point into the Launch's strings and are built before fork, so the child only
    // calls exec with them and allocates nothing.
    std::vector<char*> argv;
    for (const auto& argument : launch.arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& entry : launch.environment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    // Taken before fork: if the parent dies before prctl takes effect, the death signal never
    // comes, and the getppid check below catches that.
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("cannot fork");
    if (pid_ == 0) {
        // Only async-signal-safe calls between fork and exec.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(126);
        const int null_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (null_fd < 0 || ::dup2(null_fd, STDIN_FILENO) < 0 ||
            ::dup2(launch.stdout_fd, STDOUT_FILENO) < 0 ||
            ::dup2(launch.stderr_fd, STDERR_FILENO) < 0) {
            ::_exit(126);
        }
        // Clearing FD_CLOEXEC lets this one descriptor survive exec while every other O_CLOEXEC
        // descriptor closes.
        if (launch.inherited_fd >= 0) ::fcntl(launch.inherited_fd, F_SETFD, 0);
        ::execvpe(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
}

Process::~Process() {
    if (!finished()) ::kill(pid_, SIGKILL);
    // A child already reaped must not be waited for again; a killed one is reaped here, so no
    // zombie is left behind.
    if (!status_) ::waitpid(pid_, nullptr, 0);
}

bool Process::finished() {
    int status = 0;
    // The status is stored only once, because a second waitpid on a reaped child would fail.
    if (!status_ && ::waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
    return status_.has_value();
}

std::optional<int> Process::wait_for_exit(Milliseconds timeout) {
    wait_until([this] { return finished(); }, timeout);
    return status_;
}

void Process::send_signal(int signal_number) {
    if (!finished()) ::kill(pid_, signal_number);
}

void Process::terminate(Milliseconds timeout) {
    if (finished()) return;
    ::kill(pid_, SIGTERM);
    // A child killed here is reaped later by finished() or the destructor.
    if (!wait_for_exit(timeout)) ::kill(pid_, SIGKILL);
}

std::string run_to_end(const std::vector<std::string>& arguments,
                       const std::vector<std::string>& environment,
                       const std::filesystem::path& error_file, Milliseconds timeout) {
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("cannot create a pipe");
    Descriptor read_end(pipe_fds[0]);
    std::string output;
    bool output_ended = false;
    std::optional<int> status;
    {
        std::optional<Process> helper;
        {
            // The parent's copy of the write end closes at the end of this block, right after the
            // fork. Without that, the read below would never see end of file.
            Descriptor write_end(pipe_fds[1]);
            const Descriptor error = open_for_writing(error_file);
            helper.emplace(Launch{arguments, environment, write_end.get(), error.get()});
        }
        const auto deadline = Clock::now() + timeout;
        for (;;) {
            const auto left = std::chrono::duration_cast<Milliseconds>(deadline - Clock::now());
            pollfd request{read_end.get(), POLLIN, 0};
            if (left.count() <= 0 || ::poll(&request, 1, static_cast<int>(left.count())) == 0) {
                break;
            }
            char buffer[65536];
            const ssize_t count = ::read(read_end.get(), buffer, sizeof buffer);
            // A read cut short by a signal is retried; any other error ends the loop with
            // output_ended false.
            if (count < 0 && errno == EINTR) continue;
            output_ended = count == 0;
            if (count <= 0) break;
            output.append(buffer, static_cast<std::size_t>(count));
        }
        // A helper whose output never ended is killed at once, at the end of this block.
        if (output_ended) status = helper->wait_for_exit(timeout);
    }
    // A helper that timed out, was killed by a signal or exited non-zero all throw, with its
    // standard error attached.
    if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
        std::string command;
        for (const auto& argument : arguments) command += argument + " ";
        throw std::runtime_error("failed: " + command + "\n" + read_file(error_file));
    }
    return output;
}

}  // namespace e2e
