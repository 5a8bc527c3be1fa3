# The X server's error reports are handled by the stand-in, through the libX11 SDL opens.
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
target_link_libraries(winport PRIVATE PkgConfig::X11)
