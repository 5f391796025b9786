# Copies content/ into the game directory, leaving out the readable sources that the content
# tool turns into binary files (they would only confuse the game's listings).
file(GLOB_RECURSE files RELATIVE ${SOURCE} ${SOURCE}/*)
foreach(file ${files})
  if(file MATCHES "\\.(zone|ent|obj|weather|textures|c)\\.txt$")
    continue()
  endif()
  get_filename_component(dir ${DEST}/${file} DIRECTORY)
  file(MAKE_DIRECTORY ${dir})
  file(COPY_FILE ${SOURCE}/${file} ${DEST}/${file} ONLY_IF_DIFFERENT)
endforeach()
