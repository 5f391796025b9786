# Links every data folder of the game's directory (GAME) into the play-through's directory
# (DEST), so a program there finds the game's files as the game does from its own.
file(MAKE_DIRECTORY ${DEST})
file(GLOB entries LIST_DIRECTORIES true RELATIVE ${GAME} ${GAME}/*)
foreach(entry ${entries})
  if(IS_DIRECTORY ${GAME}/${entry} AND NOT EXISTS ${DEST}/${entry})
    file(CREATE_LINK ${GAME}/${entry} ${DEST}/${entry} SYMBOLIC)
  endif()
endforeach()
