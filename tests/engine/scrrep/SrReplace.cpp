// A line-replace library for the tests: "a" becomes "A"; a line beginning "FILL" fills
// the whole buffer with "x" and leaves no zero byte; "CUT" ends the line after it.
#include <cstring>

extern "C" {

#ifndef WITHOUT_ENTRY
__attribute__((visibility("default"))) void SRReplace(char* buffer) {
  if (std::strncmp(buffer, "FILL", 4) == 0) {
    std::memset(buffer, 'x', 1024);
    return;
  }
  if (char* cut = std::strstr(buffer, "CUT")) cut[3] = '\0';
  for (char* p = buffer; *p; ++p)
    if (*p == 'a') *p = 'A';
}
#else
__attribute__((visibility("default"))) void SomethingElse(char*) {}
#endif
}
