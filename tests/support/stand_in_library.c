/* A shared library with none of the functions of the library it stands in for: the game meets
   it first on the library path, as it would a broken or foreign installation. */
int pellovar_stand_in_library(void) { return 0; }
