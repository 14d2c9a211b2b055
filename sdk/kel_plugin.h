/*
 * Script-object plug-ins.
 *
 * A plug-in is a shared library that implements one class of script object. The game
 * names it in its settings ("DLLObject[0]=DLL\MyObject.dll,myobject"); the player loads
 * the native counterpart "DLL/MyObject.so" from the game folder at start-up, and scripts
 * then create objects of the class by its name, like a built-in object type.
 *
 * Build it as a position-independent shared library exporting the seven functions below
 * with C linkage, e.g.  cc -shared -fPIC -o MyObject.so myobject.c
 * A library missing any of them is refused and start-up ends with a message.
 *
 * Texts are zero-terminated code-page-932 (Shift-JIS) bytes.
 */
#ifndef KEL_PLUGIN_H
#define KEL_PLUGIN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__) || defined(__clang__)
#define KEL_PLUGIN_EXPORT __attribute__((visibility("default")))
#else
#define KEL_PLUGIN_EXPORT
#endif

#define KEL_PLUGIN_PARAMS 8        /* parameters per command */
#define KEL_PLUGIN_TEXT_SIZE 256   /* bytes of each text field, terminator included */
#define KEL_PLUGIN_COMMAND_SIZE 256

/* One object instance, as the plug-in chooses to represent it (a pointer fits). */
typedef intptr_t KelObjectHandle;

/*
 * The parameters of one command (2080 bytes). Entry i holds the command's parameter
 * i + 1 as an integer and as text; absent parameters are 0 and empty. Texts longer than
 * 255 bytes arrive cut. On return KEL_OP_RESULTS, the player copies every non-zero Int[i]
 * to the script's ResultInt element i and every non-empty Str[i] to ResultStr element i.
 */
typedef struct KelObjectParams {
  int32_t Int[KEL_PLUGIN_PARAMS];
  char Str[KEL_PLUGIN_PARAMS][KEL_PLUGIN_TEXT_SIZE];
} KelObjectParams;

#ifdef __cplusplus
static_assert(sizeof(KelObjectParams) == 2080, "KelObjectParams must be 2080 bytes");
#else
_Static_assert(sizeof(KelObjectParams) == 2080, "KelObjectParams must be 2080 bytes");
#endif

/* Results of ObjectOP. */
#define KEL_OP_UNKNOWN 0 /* the command failed or is not known */
#define KEL_OP_DONE 1    /* done */
#define KEL_OP_RESULTS 2 /* done, and the parameters carry results back */

/* Once after the library is loaded, and once before it is unloaded. */
KEL_PLUGIN_EXPORT void _DLLInitialize(void);
KEL_PLUGIN_EXPORT void _DLLFinalize(void);

/* A new object; its handle is passed to every later call. */
KEL_PLUGIN_EXPORT KelObjectHandle ObjectCreate(void);
KEL_PLUGIN_EXPORT void ObjectDestroy(KelObjectHandle object);
/* Called whenever the script object holding the instance is reset. */
KEL_PLUGIN_EXPORT int32_t ObjectInit(KelObjectHandle object);
/* Must be exported; the player never calls it. */
KEL_PLUGIN_EXPORT int32_t ObjectTimeMove(KelObjectHandle object);
/*
 * One script command on the object: the command as the script wrote it, backslash
 * included (e.g. "\add"; at most 255 bytes, in a 256-byte buffer), and its parameters.
 * Never called with an empty command. KEL_OP_UNKNOWN makes the script report an
 * undefined command.
 */
KEL_PLUGIN_EXPORT int32_t ObjectOP(KelObjectHandle object, char* command, KelObjectParams* params);

#ifdef __cplusplus
}
#endif

#endif /* KEL_PLUGIN_H */
