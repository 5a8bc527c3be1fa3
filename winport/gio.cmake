# The desktop's colour-scheme preference is read from the portal over D-Bus.
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)
target_link_libraries(winport PRIVATE PkgConfig::GIO)
