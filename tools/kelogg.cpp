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
#include "tools/ToolOutput.h"

namespace {

const char kUsage[] =
    "usage: kelogg OUT.ogg [--rate HZ] [--channels 1|2] [--seconds S | --frames N] [--tone HZ]...\n"
    "              [--amplitude A] [--sweep-to HZ] [--noise A] [--lead-silence S] [--seed N] [--quality Q]\n"
    "              [--comment KEY=VALUE]...\n"
    "\n"
    "Writes an Ogg Vorbis sound synthesised from sine tones (default one of 440 Hz; each --tone\n"
    "adds one), a sweep to --sweep-to HZ, and noise of amplitude A, after --lead-silence S seconds\n"
    "of silence. Defaults: 44100 Hz, 2 channels, 1 second, amplitude 0.5, quality 0.4.\n"
    "\n"
    "--comment adds a comment line KEY=VALUE; \"\\n\" in VALUE becomes CR LF. The player loops a\n"
    "sound by the lines of its COMMENT comment, one loop a line, fields split at \",\":\n"
    "  TAG,INDEX,START,END,COUNT\n"
    "  TAG    *looptime (START and END in seconds) or *loopsample (in samples of the sound's rate)\n"
    "  INDEX  0..15, the loop's slot (other indices are ignored)\n"
    "  COUNT  how many times the section repeats before the sound runs on past END (-1 or\n"
    "         empty: for ever)\n"
    "When playback reaches END it jumps back to START. Spaces are dropped and \"//\" starts a remark.\n"
    "Example, a 4 s sound that loops from 1 s to 3 s for ever:\n"
    "  kelogg music.ogg --seconds 4 --comment 'COMMENT=*looptime,0,1.0,3.0,-1'\n";

// Prints the usage text to `to` and returns `status`. Bad arguments get the defaults (stderr, exit
// 2), and --help passes stdout and 0.
int Usage(std::FILE* to = stderr, int status = 2) {
  std::fputs(kUsage, to);
  return status;
}

// Only a backslash directly followed by 'n' becomes CR LF. Any other backslash, including one at
// the very end, is copied unchanged. For example, "a\nb" written as five characters becomes "a",
// CR, LF, "b".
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
  // The first --tone clears the default tone list, so the given tones replace it instead of adding
  // to it. Later --tone options then add to the list.
  bool tonesGiven = false;
  // -1 means --seconds was not given. In that case `tone.frames` stays as set by --frames or by
  // the default.
  double seconds = -1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") return Usage(stdout, 0);
    const bool hasValue = i + 1 < argc;
    // A "--" argument in last place is rejected here before any matching. This lets every option
    // branch read argv[++i] without running past argc.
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
  // --seconds overrides --frames whatever their order, rounded to the nearest frame. For example,
  // 1.5 s at 44100 Hz gives 66150 frames.
  if (seconds >= 0) tone.frames = static_cast<int64_t>(seconds * tone.rate + 0.5);
  // The length is capped at one hour of frames. At 44100 Hz that is 158,760,000.
  if (tone.frames < 0 || tone.frames > int64_t{3600} * tone.rate) return Usage();
  // Encoding failures arrive as exceptions, while write failures come back as a message. Both are
  // printed and give exit status 1.
  try {
    const std::string error = kel::tools::WriteToolOutput(outPath, kel::tools::EncodeToneOgg(tone));
    if (!error.empty()) {
      std::fprintf(stderr, "kelogg: %s\n", error.c_str());
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kelogg: %s\n", e.what());
    return 1;
  }
  return 0;
}
