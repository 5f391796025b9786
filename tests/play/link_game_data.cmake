# Links every file of the data folders of the game's directory (GAME) into the play-through's
# directory (DEST), so a program there finds the game's files as the game does from its own. The
# links are hard ones, made anew each build: the game reads no file through a symbolic link
# leading out of its directory. The mod folder is copied instead: a test installs mods of its own
# in it, beside the sample, and they must not reach the game's own folder.
file(MAKE_DIRECTORY ${DEST})
file(GLOB entries LIST_DIRECTORIES true RELATIVE ${GAME} ${GAME}/*)
foreach(entry ${entries})
  if(NOT IS_DIRECTORY ${GAME}/${entry})
    continue()
  endif()
  if(IS_SYMLINK ${DEST}/${entry})
    file(REMOVE ${DEST}/${entry})
  endif()
  if(entry STREQUAL "mod")
    file(COPY ${GAME}/${entry} DESTINATION ${DEST})
    continue()
  endif()
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${GAME}/${entry} ${GAME}/${entry}/*)
  foreach(file ${files})
    get_filename_component(parent ${DEST}/${entry}/${file} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(REMOVE ${DEST}/${entry}/${file})
    file(CREATE_LINK ${GAME}/${entry}/${file} ${DEST}/${entry}/${file} COPY_ON_ERROR)
  endforeach()
endforeach()
