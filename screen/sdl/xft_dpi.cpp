#include "screen/sdl/xft_dpi.h"

#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace screen {

namespace {

constexpr double unscaled_dpi = 96.0;

}  // namespace

double xft_dpi_of(const char* resources) {
    if (!resources) return unscaled_dpi;
    XrmInitialize();
    XrmDatabase database = XrmGetStringDatabase(resources);
    if (!database) return unscaled_dpi;
    char* type = nullptr;
    XrmValue value{};
    double dpi = unscaled_dpi;
    if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr) {
        // The value is text of the given size, its ending zero counted in it when it has one.
        const std::string text(value.addr, strnlen(value.addr, value.size));
        char* end = nullptr;
        const double read = std::strtod(text.c_str(), &end);
        if (end != text.c_str() && std::isfinite(read) && read > 0) dpi = read;
    }
    XrmDestroyDatabase(database);
    return dpi;
}

}  // namespace screen
