/* A plug-in for the tests: objects holding one number. Built twice, once without
 * ObjectOP, to check that a library missing an entry is refused. */
#include <stdlib.h>
#include <string.h>
#include <stdio.h>

#include "sdk/kel_plugin.h"

typedef struct Counter {
  int32_t value;
} Counter;

static int initialized, finalized, live;

/* What the tests read back, through a handle of their own on the library. */
KEL_PLUGIN_EXPORT void TestPluginCounts(int* init, int* fini, int* objects) {
  *init = initialized;
  *fini = finalized;
  *objects = live;
}

KEL_PLUGIN_EXPORT void _DLLInitialize(void) { ++initialized; }
KEL_PLUGIN_EXPORT void _DLLFinalize(void) { ++finalized; }

KEL_PLUGIN_EXPORT KelObjectHandle ObjectCreate(void) {
  Counter* counter = calloc(1, sizeof *counter);
  if (counter) ++live;
  return (KelObjectHandle)counter;
}

KEL_PLUGIN_EXPORT void ObjectDestroy(KelObjectHandle object) {
  if (object) --live;
  free((Counter*)object);
}

KEL_PLUGIN_EXPORT int32_t ObjectInit(KelObjectHandle object) {
  ((Counter*)object)->value = 0;
  return 1;
}

KEL_PLUGIN_EXPORT int32_t ObjectTimeMove(KelObjectHandle object) {
  (void)object;
  return 0;
}

#ifndef TEST_PLUGIN_WITHOUT_OBJECTOP
/* Commands come as written in the script ("\add"); the backslash is optional here.
 * "add" adds Int[0]; "get" answers the value in Int[0] and as text in Str[0];
 * "measure" answers the lengths of Str[0..6] in Int[1..7];
 * "long..." answers the length of the whole command in Int[0]. */
KEL_PLUGIN_EXPORT int32_t ObjectOP(KelObjectHandle object, char* command, KelObjectParams* params) {
  Counter* counter = (Counter*)object;
  if (*command == '\\') ++command;
  if (strcmp(command, "add") == 0) {
    counter->value += params->Int[0];
    return KEL_OP_DONE;
  }
  if (strcmp(command, "get") == 0) {
    params->Int[0] = counter->value;
    snprintf(params->Str[0], KEL_PLUGIN_TEXT_SIZE, "value=%d", (int)counter->value);
    return KEL_OP_RESULTS;
  }
  if (strcmp(command, "measure") == 0) {
    for (int i = 0; i < KEL_PLUGIN_PARAMS - 1; ++i) params->Int[i + 1] = (int32_t)strlen(params->Str[i]);
    return KEL_OP_RESULTS;
  }
  if (strncmp(command, "long", 4) == 0) {
    params->Int[0] = (int32_t)strlen(command);
    return KEL_OP_RESULTS;
  }
  return KEL_OP_UNKNOWN;
}
#endif
