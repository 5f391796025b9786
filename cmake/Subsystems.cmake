# One static library per subsystem folder of src/. Every .cpp of a folder belongs to its library,
# except main.cpp files and those of tools (which build executables of their own).
function(pellovar_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${name}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(NOT sources)
    # A subsystem with no code yet still takes part in the link graph.
    add_library(pv_${name} INTERFACE)
    target_include_directories(pv_${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(pv_${name} INTERFACE ${ARG_DEPENDS} ${ARG_LIBS})
    return()
  endif()
  add_library(pv_${name} STATIC ${sources})
  target_include_directories(pv_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(pv_${name} PUBLIC ${ARG_DEPENDS} ${ARG_LIBS})
endfunction()

pellovar_subsystem(platform LIBS pv_deps_platform)
pellovar_subsystem(shell DEPENDS pv_platform)
pellovar_subsystem(scene DEPENDS pv_shell)
pellovar_subsystem(script DEPENDS pv_shell)
pellovar_subsystem(sound DEPENDS pv_scene)
pellovar_subsystem(world DEPENDS pv_scene pv_script pv_sound)
pellovar_subsystem(ui DEPENDS pv_scene pv_script pv_sound pv_world)
pellovar_subsystem(particles DEPENDS pv_scene pv_world)
pellovar_subsystem(scriptlib DEPENDS pv_world pv_ui pv_particles pv_script pv_sound)
pellovar_subsystem(game DEPENDS pv_scriptlib pv_world pv_ui pv_particles)

# Shell code (key bindings) runs scripts, and scripts reach back into the shell: let the linker
# see the whole group whatever the order.
get_target_property(shell_type pv_shell TYPE)
get_target_property(script_type pv_script TYPE)
if(shell_type STREQUAL "STATIC_LIBRARY" AND script_type STREQUAL "STATIC_LIBRARY")
  target_link_libraries(pv_shell PUBLIC pv_script)
  set_property(TARGET pv_shell APPEND PROPERTY LINK_INTERFACE_MULTIPLICITY 3)
endif()

# The index of script functions names the game's own handlers (registered by the game's
# AddMowFunctions), while the game builds on the script library.
get_target_property(scriptlib_type pv_scriptlib TYPE)
get_target_property(game_type pv_game TYPE)
if(scriptlib_type STREQUAL "STATIC_LIBRARY" AND game_type STREQUAL "STATIC_LIBRARY")
  target_link_libraries(pv_scriptlib PUBLIC pv_game)
  set_property(TARGET pv_scriptlib APPEND PROPERTY LINK_INTERFACE_MULTIPLICITY 3)
endif()

# Everything the game links, for the executable, the tools and the tests.
add_library(pv_all INTERFACE)
target_link_libraries(pv_all INTERFACE pv_game pv_scriptlib pv_world pv_ui pv_particles pv_sound pv_scene pv_script pv_shell pv_platform)
