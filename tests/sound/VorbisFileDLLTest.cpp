/*
 * Checks that the Vorbis file library binding resolves its entry points and decodes Ogg data read
 * from the program's own Stream objects. The first test binds the library, opens an in-memory
 * fixture through OpenCallbacks, and queries its format, length and comments. It then reads it
 * whole and compares the bytes with the library's direct file decode, seeks, and clears. The
 * second test feeds three unreadable inputs and checks that each open fails and that the caller
 * keeps the stream.
 */
#include "sound/VorbisFileDLL.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kel {
namespace {

std::string ReadFixture(const std::string& name) {
  std::ifstream in(std::string(SOUND_FIXTURES) + "/" + name, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The whole 16-bit decode, as libvorbisfile gives it reading the file itself.
std::string ReferenceDecode(const std::string& name) {
  OggVorbis_File vf;
  EXPECT_EQ(::ov_fopen((std::string(SOUND_FIXTURES) + "/" + name).c_str(), &vf), 0);
  std::string out;
  char buffer[4096];
  int section = 0;
  // ov_read's arguments 0, 2, 1 ask for little-endian, 2-byte, signed samples; the loop ends on 0
  // at the end of the stream or on a negative error.
  for (long n; (n = ::ov_read(&vf, buffer, sizeof buffer, 0, 2, 1, &section)) > 0;) out.append(buffer, size_t(n));
  ::ov_clear(&vf);
  return out;
}

TEST(VorbisFileDLLTest, BindsEveryEntryAndDecodesOverOurStreams) {
  ASSERT_TRUE(CreateVorbisFileDLL("DLL\\wuvorbis.dll"));
  auto dll = VorbisFileDLL();
  EXPECT_EQ(dll->FileName(), "DLL\\wuvorbis.dll");
  // In this build the bound entry points are the linked library functions themselves, so their
  // addresses compare equal.
  EXPECT_EQ(dll->ov_read, &::ov_read);
  EXPECT_EQ(dll->ov_time_seek_page_lap, &::ov_time_seek_page_lap);
  EXPECT_NE(dll->wu_DetectCPU, nullptr);

  std::unique_ptr<Stream> source = std::make_unique<MemoryStream>(ReadFixture("loop2.ogg"));
  OggVorbis_File vf{};
  // On success OpenCallbacks takes the unique_ptr's stream and nulls the caller's pointer; on
  // failure it leaves the pointer set, as the second test shows.
  ASSERT_EQ(dll->OpenCallbacks(source, &vf), 0);
  EXPECT_EQ(source, nullptr);  // the decoder owns it now
  EXPECT_EQ(dll->Info(&vf)->channels, 2);
  EXPECT_EQ(dll->Info(&vf)->rate, 44100);
  // 1.5 s at 44100 Hz gives 66150 frames, which matches the TimeTotal check below.
  EXPECT_EQ(dll->PcmTotal(&vf), 66150);
  EXPECT_NEAR(dll->TimeTotal(&vf), 1.5, 1e-9);
  EXPECT_NE(dll->Seekable(&vf), 0);
  vorbis_comment* comment = dll->Comment(&vf);
  std::vector<std::string> lines(comment->user_comments, comment->user_comments + comment->comments);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "COMMENT=*looptime, 0, 0.25, 0.75, 2 // twice more"), lines.end());

  std::string decoded;
  char buffer[4096];
  int section = 0;
  for (long n; (n = dll->Read(&vf, buffer, sizeof buffer, &section)) > 0;) decoded.append(buffer, size_t(n));
  EXPECT_EQ(decoded, ReferenceDecode("loop2.ogg"));

  ASSERT_EQ(dll->TimeSeek(&vf, 0.5), 0);
  EXPECT_NEAR(dll->TimeTell(&vf), 0.5, 1e-9);
  EXPECT_EQ(dll->Clear(&vf), 0);  // frees the stream through the close call-back
  FreeVorbisFileDLL();
  // FreeVorbisFileDLL drops the binding, and the next VorbisFileDLL call binds the library again.
  EXPECT_NE(VorbisFileDLL(), nullptr);  // bound again on first use
}

TEST(VorbisFileDLLTest, FailedOpenLeavesTheStreamWithTheCaller) {
  // The inputs are an empty stream, one that starts with the Ogg capture pattern followed by text,
  // and the first 60 bytes of a real file.
  for (std::string bytes : {std::string(), std::string("OggS not really"), ReadFixture("plain44m.ogg").substr(0, 60)}) {
    std::unique_ptr<Stream> source = std::make_unique<MemoryStream>(bytes);
    OggVorbis_File vf{};
    EXPECT_LT(VorbisFileDLL()->OpenCallbacks(source, &vf), 0);
    EXPECT_NE(source, nullptr);
  }
}

}  // namespace
}  // namespace kel
