// kelogg: writes Ogg Vorbis test sounds synthesised from tones, a sweep and noise.
//   kelogg OUT.ogg [--rate HZ] [--channels 1|2] [--seconds S | --frames N] [--tone HZ]...
//          [--amplitude A] [--sweep-to HZ] [--noise A] [--lead-silence S] [--seed N] [--quality Q]
//          [--comment KEY=VALUE]...
// A comment value may hold "\n", which becomes CR LF (loop tags take one record per line).

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>

#include "tools/OggToneWriter.h"

namespace {

int Usage() {
  std::fputs(
      "usage: kelogg OUT.ogg [--rate HZ] [--channels 1|2] [--seconds S | --frames N] [--tone HZ]...\n"
      "              [--amplitude A] [--sweep-to HZ] [--noise A] [--lead-silence S] [--seed N] [--quality Q]\n"
      "              [--comment KEY=VALUE]...\n",
      stderr);
  return 2;
}

std::string Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      out += "\r\n";
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  kel::tools::ToneDesc tone;
  std::string outPath;
  bool tonesGiven = false;
  double seconds = -1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help") {
      Usage();
      return 0;
    }
    const bool hasValue = i + 1 < argc;
    if (arg.rfind("--", 0) == 0 && !hasValue) return Usage();
    if (arg == "--rate") {
      tone.rate = std::atoi(argv[++i]);
    } else if (arg == "--channels") {
      tone.channels = std::atoi(argv[++i]);
    } else if (arg == "--seconds") {
      seconds = std::atof(argv[++i]);
    } else if (arg == "--frames") {
      tone.frames = std::atoll(argv[++i]);
    } else if (arg == "--tone") {
      if (!tonesGiven) tone.tones.clear();
      tonesGiven = true;
      tone.tones.push_back(std::atof(argv[++i]));
    } else if (arg == "--amplitude") {
      tone.amplitude = std::atof(argv[++i]);
    } else if (arg == "--sweep-to") {
      tone.sweepTo = std::atof(argv[++i]);
    } else if (arg == "--noise") {
      tone.noise = std::atof(argv[++i]);
    } else if (arg == "--lead-silence") {
      tone.leadSilence = std::atof(argv[++i]);
    } else if (arg == "--seed") {
      tone.seed = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
    } else if (arg == "--quality") {
      tone.quality = std::atof(argv[++i]);
    } else if (arg == "--comment") {
      tone.comments.push_back(Unescape(argv[++i]));
    } else if (arg.rfind("--", 0) == 0 || !outPath.empty()) {
      return Usage();
    } else {
      outPath = arg;
    }
  }
  if (outPath.empty() || tone.rate <= 0 || (tone.channels != 1 && tone.channels != 2)) return Usage();
  if (seconds >= 0) tone.frames = static_cast<int64_t>(seconds * tone.rate + 0.5);
  if (tone.frames < 0 || tone.frames > int64_t{3600} * tone.rate) return Usage();
  try {
    const std::string bytes = kel::tools::EncodeToneOgg(tone);
    std::ofstream out(outPath, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::fprintf(stderr, "kelogg: cannot write %s\n", outPath.c_str());
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kelogg: %s\n", e.what());
    return 1;
  }
  return 0;
}
