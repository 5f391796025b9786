// The log writers for fuzz targets built without the rest of the shell: messages are dropped so
// the fuzzer's output stays readable.
#include "shell/log.h"

void LogMsg(const char*, ...) {}
void LogError(const char*, ...) {}
