/*
 * Plays a known 16-bit PCM buffer through SdlAudioDevice on SDL's disk driver and checks that the
 * written file holds exactly that buffer once, with only silence around it. A second test names a
 * driver that cannot open and checks that OpenAudioDevice returns some other open device whose
 * buffers still finish on their own.
 */
#include "platform/sdl/SdlAudioDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "platform/posix/SystemClock.h"
#include "tests/support/TempDir.h"

namespace kel::platform {
namespace {

// SDL's "disk" driver writes what the callback mixes to a file, in real time.
TEST(SdlAudioDeviceTest, CallbackMixIsWhatTheCardGets) {
  test::TempDir dir;
  const std::string file = (dir.path() / "out.raw").string();
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  // Interleaved samples for two channels: a stepped ramp with the sample index's low bit added, so
  // left and right differ and a one-sample shift would not match.
  std::vector<int16_t> pcm(2 * 4410);
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>((i * 37) % 20000 - 10000 + (i % 2));
  {
    SdlAudioDevice device;
    ASSERT_TRUE(device.Open());
    // Buffer sizes are in bytes, two per sample.
    auto buffer = device.CreateBuffer(2, kAudioRate, static_cast<uint32_t>(pcm.size() * 2));
    ASSERT_NE(buffer, nullptr);
    ASSERT_TRUE(buffer->Write(0, pcm.data(), static_cast<uint32_t>(pcm.size() * 2)));
    buffer->Play(false);
    // Status() drops to 0 once the buffer has played; this polls for up to 300 x 10 ms, three
    // seconds.
    for (int i = 0; i < 300 && buffer->Status() != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(buffer->Status(), 0u);
    // This gives the driver time to write silence after the buffer before the device closes.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    device.Close();
  }
  std::ifstream in(file, std::ios::binary);
  std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> out(raw.size() / 2);
  std::copy_n(raw.data(), out.size() * 2, reinterpret_cast<char*>(out.data()));
  // Silence until the buffer started, then the buffer exactly, then silence.
  auto start = std::search(out.begin(), out.end(), pcm.begin(), pcm.end());
  ASSERT_NE(start, out.end());
  // An even offset means the buffer starts on a left sample, with the channels not swapped.
  EXPECT_EQ((start - out.begin()) % 2, 0);
  EXPECT_TRUE(std::all_of(out.begin(), start, [](int16_t s) { return s == 0; }));
  // Zeros after the buffer show it played once and did not loop.
  EXPECT_TRUE(std::all_of(start + static_cast<long>(pcm.size()), out.end(), [](int16_t s) { return s == 0; }));
}

TEST(SdlAudioDeviceTest, FallsBackToTheNullSink) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  SystemClock clock;
  auto device = OpenAudioDevice(clock);
  ASSERT_NE(device, nullptr);
  EXPECT_TRUE(device->IsOpen());
  // The device returned is not the SDL one, so the fall-back path was taken.
  EXPECT_EQ(dynamic_cast<SdlAudioDevice*>(device.get()), nullptr);
  // The null sink consumes in real time: a short buffer ends on its own.
  auto buffer = device->CreateBuffer(2, kAudioRate, 4 * 441);
  buffer->Play(false);
  for (int i = 0; i < 300 && buffer->Status() != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(buffer->Status(), 0u);
}

}  // namespace
}  // namespace kel::platform
