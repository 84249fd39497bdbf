/*
 * Defines the process-wide command text, cursor, run and process state.
 */
#include "command/run_state.h"

namespace zq {

char CommandBuffer[kCommandBufferSize];
size_t ParseCursor = 0;
const char* ParseText = CommandBuffer;
RunState CurrentRun;
ProcessState Process;

}  // namespace zq
