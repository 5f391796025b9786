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
  PkgConfig::MINIZIP PkgConfig::ASSIMP PkgConfig::X11 OpenGL::GL ZLIB::ZLIB ${CMAKE_DL_LIBS})
# SDL2_mixer is opened when the sound manager starts on a device (src/platform/mixer_library.h),
# not linked: it brings FluidSynth and a decoder for every kind of file, each with libraries of
# its own, which a start without a sound device never needs. Only its headers (and the flags
# they are compiled with) are taken here; the installed runtime library is what the game opens.
# assimp stays linked: the first frame's zone has X meshes, and opening it then costs the start
# more than linking it does.
target_include_directories(pv_deps_platform INTERFACE /usr/include/stb
  $<TARGET_PROPERTY:PkgConfig::SDL2_MIXER,INTERFACE_INCLUDE_DIRECTORIES>)
target_compile_options(pv_deps_platform INTERFACE $<TARGET_PROPERTY:PkgConfig::SDL2_MIXER,INTERFACE_COMPILE_OPTIONS>)

# Dear ImGui (Debian's static library, with its SDL2 and OpenGL2 back ends) for the device
# dialog and the window menu.
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
target_link_libraries(pv_deps_platform INTERFACE PkgConfig::IMGUI)
