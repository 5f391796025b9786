# Copies content/ into the game directory, leaving out the readable sources that the content
# tools turn into the game's files (they would only confuse the game's listings): world files,
# texture recipes, scripts (written as UTF-16), the archive's sources and the text files that
# are written with CR LF lines.
file(GLOB_RECURSE files RELATIVE ${SOURCE} ${SOURCE}/*)
foreach(file ${files})
  if(file MATCHES "\\.(zone|ent|obj|weather|textures|c)\\.txt$" OR file MATCHES "^archive/" OR
     file MATCHES "(^|/)(textures|mod_info)\\.txt$")
    continue()
  endif()
  get_filename_component(dir ${DEST}/${file} DIRECTORY)
  file(MAKE_DIRECTORY ${dir})
  file(COPY_FILE ${SOURCE}/${file} ${DEST}/${file} ONLY_IF_DIFFERENT)
endforeach()
