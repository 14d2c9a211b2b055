// kelmodel: writes the ".mdl" models of the tests and the demo game.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/ModelWriter.h"
#include "tools/ToolOutput.h"

namespace {

const char kUsage[] =
    "usage: kelmodel cube OUT.mdl [--size N]\n"
    "  a lit cube of edge N (default 160) in one orange material\n"
    "       kelmodel gem OUT.mdl [--sides N] [--radius R]\n"
    "  a gem of N sides (default 8) and radius R (default 90) in two blue materials with a\n"
    "  highlight\n";

// Prints the usage text to `to` and returns `status`. Bad arguments get the defaults (stderr, exit
// 2), and --help passes stdout and 0.
int Usage(std::FILE* to = stderr, int status = 2) {
  std::fputs(kUsage, to);
  return status;
}

// Every material shares the same diffuse, ambient, specular and power values, so the cube's and
// gem's materials differ only in name and colour. The colour is stored as {1, r, g, b}.
kel::TMQOMaterial Material(const char* name, float r, float g, float b) {
  kel::TMQOMaterial m;
  m.Name = name;
  m.Color = {1, r, g, b};
  m.Diffuse = 0.8f;
  m.Ambient = 0.6f;
  m.Specular = 0.7f;
  m.Power = 12;
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) return Usage(stdout, 0);
  if (argc < 3) return Usage();
  const std::string shape = argv[1];
  const char* out = argv[2];
  float size = 160, radius = 90;
  int sides = 8;
  // Each option takes the next argument as its value, so an option in last place is a usage error
  // before it is even matched.
  for (int i = 3; i < argc; ++i) {
    if (i + 1 >= argc) return Usage();
    if (std::strcmp(argv[i], "--size") == 0) {
      size = std::strtof(argv[++i], nullptr);
    } else if (std::strcmp(argv[i], "--radius") == 0) {
      radius = std::strtof(argv[++i], nullptr);
    } else if (std::strcmp(argv[i], "--sides") == 0) {
      sides = std::atoi(argv[++i]);
    } else {
      return Usage();
    }
  }
  kel::ModelFileDesc desc;
  desc.Scene.Ambient = {1, 0.45f, 0.45f, 0.5f};
  // The shape is checked only after the options are parsed, so an unknown shape and a bad option
  // both end in the usage text.
  if (shape == "cube") {
    desc.Materials = {Material("orange", 1.0f, 0.55f, 0.15f)};
    desc.Objects = {kel::MakeCube(size)};
  } else if (shape == "gem") {
    desc.Materials = {Material("deep", 0.2f, 0.45f, 1.0f), Material("pale", 0.5f, 0.8f, 1.0f)};
    desc.Objects = {kel::MakeGem(sides, radius)};
  } else {
    return Usage();
  }
  // WriteToolOutput returns an empty string on success. Any message is printed with the tool's
  // prefix, and the exit status becomes 1.
  const std::string error = kel::tools::WriteToolOutput(out, kel::WriteModelFile(desc));
  if (!error.empty()) std::fprintf(stderr, "kelmodel: %s\n", error.c_str());
  return error.empty() ? 0 : 1;
}
