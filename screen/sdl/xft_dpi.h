// The dots per inch an X11 desktop states for its scale: the Xft.dpi resource of the root
// window's resource database (the RESOURCE_MANAGER property that xrdb sets).
#pragma once

namespace screen {

// Xft.dpi from resources in the resource file format ("Xft.dpi:\t192\n"); 96, which is 100 %,
// when resources is null or holds no positive number for it.
double xft_dpi_of(const char* resources);

}  // namespace screen
