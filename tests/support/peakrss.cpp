// peakrss RESULT PROGRAM ARGS...: runs PROGRAM and writes "<exit status> <peak resident KiB>"
// to the file RESULT (status -1 when it did not exit normally or could not start).
//
// A program started straight from a large process (a test program, under the address
// sanitizer above all) is charged that process's resident peak as its own: a vfork'd child
// inherits the high-water mark of the address space it shares, a forked one the resident size
// of the copy. This small process forks the program itself, so that the peak it reports is the
// program's own (and this process's few pages).

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: peakrss RESULT PROGRAM ARGS...\n");
    return 2;
  }
  const pid_t pid = fork();
  if (pid < 0) return 1;
  if (pid == 0) {
    execv(argv[2], argv + 2);
    _exit(127);
  }
  int raw = 0;
  rusage usage{};
  if (wait4(pid, &raw, 0, &usage) != pid) return 1;
  FILE* out = std::fopen(argv[1], "w");
  if (!out) return 1;
  const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  const bool written = std::fprintf(out, "%d %ld\n", status, usage.ru_maxrss) > 0;
  return std::fclose(out) == 0 && written ? 0 : 1;
}
