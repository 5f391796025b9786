# Libraries from Debian packages (tools/deps installs them).
find_package(PkgConfig REQUIRED)
find_package(OpenGL REQUIRED)
find_package(ZLIB REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(SDL2_MIXER REQUIRED IMPORTED_TARGET SDL2_mixer)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(ASSIMP REQUIRED IMPORTED_TARGET assimp)
# Xlib, under SDL's X11 driver: the window's size as the X server shows it (SDL's record of it
# can be a full screen no window manager gave).
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)

add_library(pv_deps_platform INTERFACE)
target_link_libraries(pv_deps_platform INTERFACE
  PkgConfig::SDL2 PkgConfig::FREETYPE PkgConfig::FONTCONFIG
  PkgConfig::MINIZIP PkgConfig::X11 OpenGL::GL ZLIB::ZLIB ${CMAKE_DL_LIBS})
# SDL2_mixer and assimp are opened when first used (src/platform/shared_library.h), not linked:
# the start needs neither, and each brings a long chain of libraries of its own. Only their
# headers (and the flags they are compiled with) are taken here; the installed runtime libraries
# are what the game opens.
target_include_directories(pv_deps_platform INTERFACE /usr/include/stb)
foreach(opened PkgConfig::SDL2_MIXER PkgConfig::ASSIMP)
  target_include_directories(pv_deps_platform INTERFACE $<TARGET_PROPERTY:${opened},INTERFACE_INCLUDE_DIRECTORIES>)
  target_compile_options(pv_deps_platform INTERFACE $<TARGET_PROPERTY:${opened},INTERFACE_COMPILE_OPTIONS>)
endforeach()

# Dear ImGui (Debian's static library, with its SDL2 and OpenGL2 back ends) for the device
# dialog and the window menu.
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
target_link_libraries(pv_deps_platform INTERFACE PkgConfig::IMGUI)
