// Keeps the terminal silent while the window is open: the libraries behind the window (X11,
// ALSA, Mesa, libwayland) print warnings on stdout and stderr that the user must not see.
#pragma once

class QuietOutput {
public:
    // Sends file descriptors 1 and 2 to /dev/null.
    QuietOutput();
    // Gives them back as they were.
    ~QuietOutput();
    QuietOutput(const QuietOutput&) = delete;
    QuietOutput& operator=(const QuietOutput&) = delete;

private:
    int saved_stdout_ = -1;
    int saved_stderr_ = -1;
};
