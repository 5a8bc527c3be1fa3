# A window's screen pixels on X11 go through shared memory (MIT-SHM, in libXext).
pkg_check_modules(XEXT REQUIRED IMPORTED_TARGET xext)
target_link_libraries(winport PRIVATE PkgConfig::XEXT)
