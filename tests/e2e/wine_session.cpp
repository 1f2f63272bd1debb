#include "tests/e2e/wine_session.h"

#include "tests/e2e/child_process.h"

namespace e2e {

namespace {

constexpr Milliseconds server_end_timeout{30'000};

std::vector<std::string> server_environment() {
    std::vector<std::string> environment = wine_environment();
    environment.push_back(variable("PATH", "/usr/bin:/bin"));
    return environment;
}

// `wineserver -k` fails when there was no server to end, so only its end is waited for; `-w`
// then returns once the server is gone.
void end_wine_server() {
    const std::filesystem::path log =
        std::filesystem::path(DESSIN_WINE_PREFIX).parent_path() / "wineserver.log";
    const Descriptor output = open_for_writing(log);
    Process kill({{DESSIN_WINESERVER, "-k"}, server_environment(), output.get(), output.get()});
    kill.wait_for_exit(server_end_timeout);
    run_to_end({DESSIN_WINESERVER, "-w"}, server_environment(), log, server_end_timeout);
}

// Ends the server once the test program is done, so that no Wine process outlives the test.
struct ServerEndedAtExit {
    ~ServerEndedAtExit() {
        try {
            end_wine_server();
        } catch (...) {
        }
    }
};

}  // namespace

std::filesystem::path wine_program() {
    return DESSIN_WINE;
}

std::vector<std::string> wine_environment() {
    return {"WINEPREFIX=" + std::string(DESSIN_WINE_PREFIX), "WINEDEBUG=-all"};
}

void restart_wine_server() {
    static ServerEndedAtExit ended_at_exit;
    end_wine_server();
}

void set_display_dpi(int dpi) {
    static ServerEndedAtExit ended_at_exit;
    // Wine reads the DPI from both keys; the server is ended so that the registry is written out
    // and the next program starts with it.
    const char* const keys[] = {
        R"(HKCU\Control Panel\Desktop)",
        R"(HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts)"};
    const std::filesystem::path log =
        std::filesystem::path(DESSIN_WINE_PREFIX).parent_path() / "wine_registry.log";
    for (const char* key : keys) {
        run_to_end({DESSIN_WINE, "reg", "add", key, "/v", "LogPixels", "/t", "REG_DWORD", "/d",
                    std::to_string(dpi), "/f"},
                   server_environment(), log, server_end_timeout);
    }
    end_wine_server();
}

}  // namespace e2e
