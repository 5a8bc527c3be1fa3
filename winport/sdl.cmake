# Windows, the message queue's input and the clipboard sit on SDL2.
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
target_link_libraries(winport PUBLIC PkgConfig::SDL2)
