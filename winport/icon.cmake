# Icon resources are drawn from the program's SVG assets with librsvg into Cairo surfaces.
pkg_check_modules(WINPORT_ICONS REQUIRED IMPORTED_TARGET librsvg-2.0 cairo)
target_link_libraries(winport PRIVATE PkgConfig::WINPORT_ICONS)
