// Runs a program in the terminal it is given and records how it ended, which a shell cannot
// tell apart (death by SIGINT and exit 130 look alike), with the terminal's settings before and
// after. Usage: exit_recorder RECORD PROGRAM [ARGUMENT...]
//
// Writes RECORD.pid with the program's process id once it runs, then RECORD, all at once, with
// three lines: "before SETTINGS", "after SETTINGS" and "exited STATUS" or "signal NUMBER".
// SETTINGS holds every termios field, like `stty -g`. Prints a line before starting the program
// and one after it ended, then waits to be killed, so that the terminal stays as the program
// left it for the test to read.
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string settings_of_terminal() {
    termios settings{};
    if (tcgetattr(STDIN_FILENO, &settings) != 0) return "none";
    std::ostringstream out;
    out << std::hex << settings.c_iflag << ':' << settings.c_oflag << ':' << settings.c_cflag << ':'
        << settings.c_lflag << ':' << cfgetispeed(&settings) << ':' << cfgetospeed(&settings);
    for (const cc_t control : settings.c_cc) out << ':' << static_cast<unsigned>(control);
    return out.str();
}

// Writes the file under another name and renames it, so a reader sees all of it or nothing.
void write_file(const std::string& path, const std::string& text) {
    const std::string partial = path + ".partial";
    {
        std::ofstream out(partial);
        out << text;
    }
    std::rename(partial.c_str(), path.c_str());
}

// The terminal's Ctrl+C and Ctrl+\ reach the whole foreground group: the recorder outlives
// them. A caught signal goes back to its default action in the program it executes.
void outlive_signal(int) {}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: exit_recorder RECORD PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    const std::string record = argv[1];
    struct sigaction outlive {};
    outlive.sa_handler = outlive_signal;
    sigemptyset(&outlive.sa_mask);
    outlive.sa_flags = SA_RESTART;
    sigaction(SIGINT, &outlive, nullptr);
    sigaction(SIGQUIT, &outlive, nullptr);

    const std::string before = settings_of_terminal();
    std::printf("exit_recorder: starting\n");
    std::fflush(stdout);

    const pid_t child = fork();
    if (child < 0) return 2;
    if (child == 0) {
        execv(argv[2], argv + 2);
        _exit(127);
    }
    write_file(record + ".pid", std::to_string(child) + "\n");

    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    const std::string after = settings_of_terminal();
    const std::string ending = WIFSIGNALED(status)
                                   ? "signal " + std::to_string(WTERMSIG(status))
                                   : "exited " + std::to_string(WEXITSTATUS(status));
    write_file(record, "before " + before + "\nafter " + after + "\n" + ending + "\n");
    std::printf("exit_recorder: %s\n", ending.c_str());
    std::fflush(stdout);
    for (;;) pause();
}
