#include "tests/e2e/wayland_session.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <utility>

namespace wayland {

namespace {

using nlohmann::json;

// sway refuses to run as root; under root it runs as nobody.
constexpr uid_t compositor_user = 65534;
constexpr gid_t compositor_group = 65534;
constexpr Milliseconds compositor_start_timeout{20'000};
constexpr Milliseconds compositor_stop_timeout{5'000};
// The helpers (swaymsg, grim, wtype) answer at once; this only keeps a broken one from hanging.
constexpr Milliseconds command_timeout{10'000};

// The output's logical size.
constexpr int output_width = 1024;
constexpr int output_height = 768;

std::string compositor_config(int output_scale) {
    std::string config = "xwayland disable\noutput HEADLESS-1 resolution " +
                         std::to_string(output_width * output_scale) + "x" +
                         std::to_string(output_height * output_scale);
    if (output_scale != 1) config += " scale " + std::to_string(output_scale);
    return config + "\n";
}

// The picture of a binary PPM (P6, 8 bits a channel), as grim writes it.
std::optional<Picture> parse_ppm(const std::string& data) {
    std::size_t at = 0;
    auto next_token = [&]() -> std::string {
        while (at < data.size() && std::isspace(static_cast<unsigned char>(data[at]))) ++at;
        const std::size_t start = at;
        while (at < data.size() && !std::isspace(static_cast<unsigned char>(data[at]))) ++at;
        return data.substr(start, at - start);
    };
    if (next_token() != "P6") return std::nullopt;
    const int width = std::stoi(next_token());
    const int height = std::stoi(next_token());
    if (next_token() != "255") return std::nullopt;
    ++at;  // the single white space before the pixels
    const auto count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (data.size() - at < count * 3) return std::nullopt;
    std::vector<e2e::Rgb> pixels(count);
    for (std::size_t i = 0; i < count; ++i, at += 3) {
        pixels[i] = {static_cast<std::uint8_t>(data[at]), static_cast<std::uint8_t>(data[at + 1]),
                     static_cast<std::uint8_t>(data[at + 2])};
    }
    return Picture(width, height, std::move(pixels));
}

// The first node of the tree, depth first over tiled and floating nodes, whose pid is this one.
const json* find_node_of(const json& node, pid_t pid) {
    if (node.value("pid", -1) == pid) return &node;
    for (const char* children : {"nodes", "floating_nodes"}) {
        if (!node.contains(children)) continue;
        for (const json& child : node[children]) {
            if (const json* found = find_node_of(child, pid)) return found;
        }
    }
    return nullptr;
}

std::string string_or_empty(const json& node, const char* key) {
    return node.contains(key) && node[key].is_string() ? node[key].get<std::string>() : "";
}

}  // namespace

// Declared in the order they are started, so that they stop in the reverse order: the program,
// the keyboard, the compositor, then the directory with the logs.
struct Session::Parts {
    // Others may pass through it: the compositor's user must reach its runtime directory and
    // configuration inside.
    e2e::WorkDirectory directory{"wayland_session", std::filesystem::perms::owner_all |
                                                        std::filesystem::perms::group_exec |
                                                        std::filesystem::perms::others_exec};
    std::filesystem::path runtime_directory;
    std::string display_name;
    std::string ipc_socket;
    std::optional<e2e::Process> compositor;
    std::optional<e2e::Process> keyboard;
    std::optional<e2e::Process> program;

    // What the program is given to reach the compositor, with the sanitizers' options; the
    // helpers also get the compositor's IPC socket. SDL draws through EGL on Wayland, and Mesa's
    // software driver brings what the sanitizers cannot tell from the game's faults: allocations
    // kept by a driver that is unloaded by the time of the leak check, which no suppression can
    // name (the game's own leaks are checked where it runs on X11 and headless), and races
    // between its own threads, suppressed by name.
    std::vector<std::string> client_environment() const {
        std::vector<std::string> environment{
            e2e::variable("PATH", "/usr/bin:/bin"), e2e::variable("HOME", "/"),
            "XDG_RUNTIME_DIR=" + runtime_directory.string(), "WAYLAND_DISPLAY=" + display_name};
        if (const char* value = std::getenv("UBSAN_OPTIONS")) {
            environment.push_back("UBSAN_OPTIONS=" + std::string(value));
        }
        if (const char* value = std::getenv("ASAN_OPTIONS")) {
            environment.push_back("ASAN_OPTIONS=" + std::string(value) + ":detect_leaks=0");
        }
        if (const char* value = std::getenv("TSAN_OPTIONS")) {
            environment.push_back("TSAN_OPTIONS=" + std::string(value) +
                                  ":suppressions=" DESSIN_WAYLAND_TSAN_SUPPRESSIONS);
        }
        return environment;
    }
    std::vector<std::string> helper_environment() const {
        std::vector<std::string> environment = client_environment();
        environment.push_back("SWAYSOCK=" + ipc_socket);
        return environment;
    }

    std::string run_helper(const std::vector<std::string>& arguments) const {
        return e2e::run_to_end(arguments, helper_environment(),
                               directory.path() / "helper_errors.txt", command_timeout);
    }
};

Session::Session(bool with_keyboard, int output_scale) : parts_(std::make_unique<Parts>()) {
    Parts& parts = *parts_;
    const auto& work = parts.directory.path();
    parts.runtime_directory = work / "runtime";
    std::filesystem::create_directory(parts.runtime_directory);
    ::chmod(parts.runtime_directory.c_str(), 0700);
    const bool root = ::geteuid() == 0;
    if (root && ::chown(parts.runtime_directory.c_str(), compositor_user, compositor_group) != 0) {
        throw std::runtime_error("cannot give the runtime directory to the compositor's user");
    }
    const auto config = work / "sway.conf";
    std::ofstream(config) << compositor_config(output_scale);
    ::chmod(config.c_str(), 0644);

    std::vector<std::string> command;
    if (root) {
        command = {"setpriv", "--reuid=" + std::to_string(compositor_user),
                   "--regid=" + std::to_string(compositor_group), "--clear-groups",
                   "--pdeathsig=KILL"};
    }
    command.insert(command.end(), {"sway", "-c", config.string()});
    const std::vector<std::string> environment{
        e2e::variable("PATH", "/usr/bin:/bin"),
        "HOME=" + work.string(),
        "XDG_RUNTIME_DIR=" + parts.runtime_directory.string(),
        "WLR_BACKENDS=headless",
        "WLR_RENDERER=pixman",
        "WLR_LIBINPUT_NO_DEVICES=1"};
    const e2e::Descriptor log = e2e::open_for_writing(work / "sway.log");
    parts.compositor.emplace(e2e::Launch{command, environment, log.get(), log.get()});

    // The compositor is ready once both its Wayland socket and its IPC socket exist.
    const bool ready = e2e::wait_until(
        [&] {
            if (parts.compositor->finished()) return true;
            for (const auto& entry : std::filesystem::directory_iterator(parts.runtime_directory)) {
                const std::string name = entry.path().filename();
                if (!entry.is_socket()) continue;
                if (name.starts_with("wayland-")) parts.display_name = name;
                if (name.starts_with("sway-ipc.")) parts.ipc_socket = entry.path();
            }
            return !parts.display_name.empty() && !parts.ipc_socket.empty();
        },
        compositor_start_timeout);
    if (!ready || parts.compositor->finished()) {
        throw std::runtime_error("sway did not start; its log:\n" +
                                 e2e::read_file(work / "sway.log"));
    }
    // The compositor's outputs answer once it runs its event loop.
    parts.run_helper({"swaymsg", "-t", "get_outputs"});

    if (with_keyboard) add_keyboard();
}

Session::~Session() {
    parts_->program.reset();
    parts_->keyboard.reset();
    if (parts_->compositor) parts_->compositor->terminate(compositor_stop_timeout);
}

void Session::start_command(const std::vector<std::string>& command) {
    if (parts_->program) throw std::logic_error("a program is already running in this session");
    const auto& work = parts_->directory.path();
    const e2e::Descriptor out = e2e::open_for_writing(work / "stdout.txt");
    const e2e::Descriptor err = e2e::open_for_writing(work / "stderr.txt");
    parts_->program.emplace(
        e2e::Launch{command, parts_->client_environment(), out.get(), err.get()});
}

bool Session::program_running() {
    return parts_->program && !parts_->program->finished();
}

std::optional<int> Session::wait_for_exit(Milliseconds timeout) {
    if (!parts_->program) throw std::logic_error("no program was started");
    return parts_->program->wait_for_exit(timeout);
}

std::string Session::captured_stdout() const {
    return e2e::read_file(parts_->directory.path() / "stdout.txt");
}

std::string Session::captured_stderr() const {
    return e2e::read_file(parts_->directory.path() / "stderr.txt");
}

std::optional<WindowState> Session::program_window() {
    if (!parts_->program) throw std::logic_error("no program was started");
    const json tree = json::parse(parts_->run_helper({"swaymsg", "-r", "-t", "get_tree"}));
    const json* node = find_node_of(tree, parts_->program->pid());
    if (!node) return std::nullopt;
    const json& rect = (*node)["rect"];
    const json& window_rect = (*node)["window_rect"];
    WindowState state;
    state.title = string_or_empty(*node, "name");
    state.app_id = string_or_empty(*node, "app_id");
    state.floating = string_or_empty(*node, "type") == "floating_con";
    state.full_screen = node->value("fullscreen_mode", 0) != 0;
    state.inhibits_idle = node->value("inhibit_idle", false);
    state.content = {rect.value("x", 0) + window_rect.value("x", 0),
                     rect.value("y", 0) + window_rect.value("y", 0), window_rect.value("width", 0),
                     window_rect.value("height", 0)};
    return state;
}

std::optional<WindowState> Session::wait_for_program_window(Milliseconds timeout) {
    std::optional<WindowState> state;
    e2e::wait_until(
        [&] {
            state = program_window();
            return state.has_value();
        },
        timeout);
    return state;
}

std::optional<Picture> Session::grab(const Geometry& area) {
    const std::string region = std::to_string(area.x) + "," + std::to_string(area.y) + " " +
                               std::to_string(area.width) + "x" + std::to_string(area.height);
    try {
        return parse_ppm(parts_->run_helper({"grim", "-g", region, "-t", "ppm", "-"}));
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

void Session::add_keyboard() {
    Parts& parts = *parts_;
    if (parts.keyboard) throw std::logic_error("the session has a keyboard already");
    const auto& work = parts.directory.path();
    // One keyboard that stays: SDL 2.26 can crash on a keyboard that came and went before it
    // bound the seat, as each key sent below does. This one releases a key no program uses,
    // then waits.
    const e2e::Descriptor keyboard_log = e2e::open_for_writing(work / "keyboard.log");
    parts.keyboard.emplace(e2e::Launch{{"wtype", "-p", "F24", "-s", "3600000"},
                                       parts.helper_environment(),
                                       keyboard_log.get(),
                                       keyboard_log.get()});
    const bool keyboard_in_seat = e2e::wait_until(
        [&] {
            const json seats = json::parse(parts.run_helper({"swaymsg", "-r", "-t", "get_seats"}));
            for (const json& seat : seats) {
                for (const json& device : seat.value("devices", json::array())) {
                    if (string_or_empty(device, "type") == "keyboard") return true;
                }
            }
            return false;
        },
        compositor_start_timeout);
    if (!keyboard_in_seat) throw std::runtime_error("the virtual keyboard never joined the seat");
}

void Session::press_key(const std::string& key, std::initializer_list<std::string> held) {
    std::vector<std::string> command{"wtype"};
    for (const auto& modifier : held) command.insert(command.end(), {"-M", modifier});
    command.insert(command.end(), {"-k", key});
    for (const auto& modifier : held) command.insert(command.end(), {"-m", modifier});
    parts_->run_helper(command);
}

void Session::send_close_request() {
    if (!parts_->program) throw std::logic_error("no program was started");
    parts_->run_helper({"swaymsg", "[pid=" + std::to_string(parts_->program->pid()) + "]", "kill"});
}

}  // namespace wayland
