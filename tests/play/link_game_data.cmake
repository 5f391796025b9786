# Links every data folder of the game's directory (GAME) into the play-through's directory
# (DEST), so a program there finds the game's files as the game does from its own. The mod
# folder is copied instead: a test installs mods of its own in it, beside the sample, and they
# must not reach the game's own folder.
file(MAKE_DIRECTORY ${DEST})
file(GLOB entries LIST_DIRECTORIES true RELATIVE ${GAME} ${GAME}/*)
foreach(entry ${entries})
  if(NOT IS_DIRECTORY ${GAME}/${entry})
    continue()
  endif()
  if(entry STREQUAL "mod")
    if(IS_SYMLINK ${DEST}/${entry})
      file(REMOVE ${DEST}/${entry})
    endif()
    file(COPY ${GAME}/${entry} DESTINATION ${DEST})
  elseif(NOT EXISTS ${DEST}/${entry})
    file(CREATE_LINK ${GAME}/${entry} ${DEST}/${entry} SYMBOLIC)
  endif()
endforeach()
