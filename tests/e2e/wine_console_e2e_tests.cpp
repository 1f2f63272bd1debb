// The Windows build in a console with no desktop, as over SSH: dessin.exe under Wine inside tmux,
// which Wine's console shows the game's cells on. Keys are sent as a terminal sends them, and the
// pane's cells are read with their colours.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/tmux_session.h"
#include "tests/e2e/wine_session.h"

namespace {

using tmux::Milliseconds;

// Generous: Wine starts slowly, and the program keeps one of the two cores busy.
constexpr Milliseconds start_timeout{30'000};
constexpr Milliseconds key_effect_timeout{5'000};
constexpr Milliseconds exit_timeout{10'000};
// How long a key that must change nothing is given before the next key.
constexpr Milliseconds settle_time{300};

const std::string block = "\xe2\x96\x88";  // █
const std::string prompt = "pressez <RETURN> pour continuer";
// The console's 16 colours reach the terminal as its 16 ANSI ones, in their order.
const std::string black = "ansi 0";
const std::string grey = "ansi 8";
const std::string light_red = "ansi 9";
const std::string white = "ansi 15";

bool is_block(const tmux::PaneCell& cell, const std::string& colour) {
    return cell.character == block && cell.foreground == colour && cell.background == colour;
}

// Wine's console writes a black background either as black or as the terminal's default.
bool is_blank(const tmux::PaneCell& cell) {
    return cell.character == " " && (cell.background == black || cell.background == "default");
}

class WineConsoleGame : public testing::Test {
protected:
    void SetUp() override { start({DESSIN_WINDOWS_BINARY}); }

    // Starts Wine with the arguments in the pane, under the exit recorder.
    void start(const std::vector<std::string>& wine_arguments) {
        e2e::restart_wine_server();
        std::vector<std::string> command{EXIT_RECORDER, "ending", e2e::wine_program().string()};
        command.insert(command.end(), wine_arguments.begin(), wine_arguments.end());
        session_ = std::make_unique<tmux::Session>(80, 25, command, e2e::wine_environment());
        record_ = session_->directory() / "ending";
    }

    bool wait_for(const std::function<bool(const tmux::PaneCapture&)>& shows,
                  Milliseconds timeout = key_effect_timeout) {
        return tmux::wait_until([&] { return shows(session_->capture()); }, timeout);
    }

    void press(const std::string& key, const std::function<bool(const tmux::PaneCapture&)>& done) {
        session_->send_key(key);
        ASSERT_TRUE(wait_for(done)) << "no effect of " << key << "; the pane:\n"
                                    << session_->capture().text();
    }

    void reach_board() {
        for (const char* title : {"DESSIN", "MODE D'EMPLOI"}) {
            ASSERT_TRUE(wait_for(
                [&](const tmux::PaneCapture& pane) {
                    return pane.contains(prompt) && pane.text().rfind(title, 0) == 0;
                },
                start_timeout))
                << "no prompt under " << title << "; the pane:\n"
                << session_->capture().text();
            session_->send_key("Enter");
        }
        ASSERT_TRUE(wait_for([](const tmux::PaneCapture& pane) {
            return is_block(pane.at(12, 40), white) && is_blank(pane.at(1, 1));
        })) << "the board never showed; the pane:\n"
            << session_->capture().text();
    }

    // How the game ended, from the recorder: "exited N" or "signal N".
    std::string wait_for_ending() {
        if (!tmux::wait_until([&] { return std::filesystem::exists(record_); }, exit_timeout)) {
            return "still running";
        }
        std::string record = e2e::read_file(record_);
        while (!record.empty() && record.back() == '\n') record.pop_back();
        return record.substr(record.rfind('\n') + 1);
    }

    std::unique_ptr<tmux::Session> session_;
    std::filesystem::path record_;
};

TEST_F(WineConsoleGame, ShowsBothScreensWithTheirTextsAndEditsAtThePrompt) {
    ASSERT_TRUE(wait_for([](const tmux::PaneCapture& pane) { return pane.contains(prompt); },
                         start_timeout))
        << session_->capture().text();
    const tmux::PaneCapture notice = session_->capture();
    EXPECT_TRUE(notice.contains(
        "Si vous \xc3\xaates content de ce programme, merci de nous le faire savoir,"))
        << notice.text();
    EXPECT_TRUE(
        notice.contains("soit par mandat postal, ch\xc3\xa8que, lettre... \xc3\xa0 la "
                        "m\xc3\xaame adresse"));
    EXPECT_EQ(notice.at(22, 1).character, "p");
    EXPECT_EQ(notice.at(22, 1).foreground, white);

    ASSERT_NO_FATAL_FAILURE(
        press("a", [](const tmux::PaneCapture& pane) { return pane.contains(prompt + "a"); }));
    ASSERT_NO_FATAL_FAILURE(press("BSpace", [](const tmux::PaneCapture& pane) {
        return pane.contains(prompt) && !pane.contains(prompt + "a");
    }));
    // The screen is read once its last row and its prompt are there: a pass may show it part
    // drawn.
    ASSERT_NO_FATAL_FAILURE(press("Enter", [](const tmux::PaneCapture& pane) {
        return pane.text().rfind("MODE D'EMPLOI", 0) == 0 &&
               pane.contains("La touche <ESC> permet de quitter le jeu") &&
               pane.at(20, 1).character == "p";
    }));
    const tmux::PaneCapture instructions = session_->capture();
    EXPECT_TRUE(instructions.contains(
        "Les touches de direction <\xe2\x86\x91\xe2\x86\x93\xe2\x86\x92\xe2\x86\x90> "
        "d\xc3\xa9placent le crayon"))
        << instructions.text();
    EXPECT_TRUE(instructions.contains(prompt));
}

TEST_F(WineConsoleGame, DrawsInItsColoursIgnoresOtherKeysAndEndsWithEscape) {
    ASSERT_NO_FATAL_FAILURE(reach_board());
    EXPECT_TRUE(wait_for([](const tmux::PaneCapture& pane) {
        return is_block(pane.at(12, 40), grey);
    })) << "the pencil does not flicker";
    ASSERT_NO_FATAL_FAILURE(press("Right", [](const tmux::PaneCapture& pane) {
        return is_block(pane.at(12, 40), white) && is_block(pane.at(12, 41), white);
    }));
    ASSERT_NO_FATAL_FAILURE(press(
        "r", [](const tmux::PaneCapture& pane) { return is_block(pane.at(12, 41), light_red); }));
    // Keys with no use on the board, each alone (keys waiting behind a key are thrown away);
    // Down after them acts, so they were read and ignored.
    for (const char* key : {"C-Right", "M-Left", "F5", "Home", "x"}) {
        session_->send_key(key);
        std::this_thread::sleep_for(settle_time);
    }
    ASSERT_NO_FATAL_FAILURE(press("Down", [](const tmux::PaneCapture& pane) {
        return is_block(pane.at(13, 41), light_red) && is_block(pane.at(12, 41), light_red);
    }));
    const tmux::PaneCapture drawn = session_->capture();
    EXPECT_TRUE(is_block(drawn.at(12, 40), white));
    EXPECT_TRUE(is_blank(drawn.at(12, 42)));
    EXPECT_TRUE(is_blank(drawn.at(11, 41)));
    ASSERT_NO_FATAL_FAILURE(press("DC", [](const tmux::PaneCapture& pane) {
        return is_blank(pane.at(12, 40)) && is_blank(pane.at(12, 41));
    }));

    session_->send_key("Escape");
    EXPECT_EQ(wait_for_ending(), "exited 0");
}

// Started from cmd after a line it printed, as from a prompt: the game draws in a buffer of its
// own, and however it ends, the console shows its own buffer again, text and cursor as they were.
// (The terminal's own settings are Wine's console host's to give back, after the game has ended,
// so they are not compared here.)
struct Ending {
    const char* name;
    const char* key;
};

void PrintTo(const Ending& ending, std::ostream* out) {
    *out << ending.name;
}

class WineConsoleGivenBack : public WineConsoleGame, public testing::WithParamInterface<Ending> {
protected:
    void SetUp() override {
        start({"cmd", "/c", std::string("echo ") + printed_before + "& " + DESSIN_WINDOWS_BINARY});
    }

    static constexpr const char* printed_before = "avant le jeu";
};

TEST_P(WineConsoleGivenBack, ShowsTheConsolesOwnBufferAgain) {
    ASSERT_NO_FATAL_FAILURE(reach_board());
    ASSERT_NO_FATAL_FAILURE(press(
        "Right", [](const tmux::PaneCapture& pane) { return is_block(pane.at(12, 41), white); }));
    session_->send_key(GetParam().key);
    EXPECT_NE(wait_for_ending(), "still running");

    const bool shown_again = wait_for([](const tmux::PaneCapture& pane) {
        return pane.contains(printed_before) && !pane.contains(block);
    });
    EXPECT_TRUE(shown_again) << "the pane:\n" << session_->capture().text();
    EXPECT_TRUE(tmux::wait_until([&] { return session_->display("#{cursor_flag}") == "1"; },
                                 key_effect_timeout))
        << "the cursor stays hidden";
}

INSTANTIATE_TEST_SUITE_P(Endings, WineConsoleGivenBack,
                         testing::Values(Ending{"Escape", "Escape"}, Ending{"CtrlC", "C-c"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Wine's console ends the process with status 0 where Windows gives STATUS_CONTROL_C_EXIT; that
// the game ended at all, on the board, shows that Ctrl+C reached the system's handler.
TEST_F(WineConsoleGame, CtrlCEndsTheGame) {
    ASSERT_NO_FATAL_FAILURE(reach_board());
    session_->send_key("C-c");
    EXPECT_NE(wait_for_ending(), "still running");
}

}  // namespace
