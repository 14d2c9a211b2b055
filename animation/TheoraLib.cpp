/*
 * Decodes the Theora picture of an Ogg file into ARGB rows and its Vorbis sound into 16-bit stereo
 * frames with libogg, libtheora and libvorbis, and publishes both as C-style entries in a name
 * table that TTheoraLibDLL::Load binds. Each decoder's Load reads the file once through a
 * PageReader to index its stream's pages, plus key frames for the picture; later requests restart
 * a StreamCursor at an indexed page and decode forward. TheoraLib binds the table on first use
 * under a mutex, and FreeTheoraDLL stops that until BindTheoraDLL runs again.
 */
#include "animation/TheoraLib.h"

#include <ogg/ogg.h>
#include <theora/theoradec.h>
#include <vorbis/codec.h>

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "graphics/ALSGBitmap.h"

namespace kel {

namespace {

using theoralib::ReadCallback;
using theoralib::ResizeCallback;
using theoralib::RowCallback;
using theoralib::SizeCallback;

// Bytes asked of the read callback per refill; the last refill asks only for the rest, e.g. 20000
// when readPos_ is 100000 of a 120000-byte file.
constexpr int32_t kChunk = 65536;
// Decoded sound frames held before a granule position places them; a stream that never
// gives one is refused past this.
constexpr size_t kMaxUnplacedFrames = size_t{1} << 22;

// Reads the pages of the file in order from any offset.
class PageReader {
 public:
  PageReader(void* stream, ReadCallback read, int64_t size) : stream_(stream), read_(read), size_(size) {
    ogg_sync_init(&sync_);
  }
  ~PageReader() { ogg_sync_clear(&sync_); }
  PageReader(const PageReader&) = delete;
  PageReader& operator=(const PageReader&) = delete;

  // Drops buffered bytes so the next page is searched from offset; pageOffset_ then follows each
  // page found and each byte skipped, which keeps the reported offsets exact.
  void Seek(int64_t offset) {
    ogg_sync_reset(&sync_);
    readPos_ = pageOffset_ = offset;
  }
  // The next whole page and where it starts; false at the end of the file.
  bool Next(ogg_page& page, int64_t& offset) {
    for (;;) {
      // Positive r is the length of a whole page starting at pageOffset_, negative r means -r
      // bytes were skipped hunting for one, and zero means more bytes are needed.
      const long r = ogg_sync_pageseek(&sync_, &page);
      if (r > 0) {
        offset = pageOffset_;
        pageOffset_ += r;
        return true;
      }
      if (r < 0) {
        pageOffset_ -= r;
        continue;
      }
      if (readPos_ >= size_) return false;
      const int32_t want = static_cast<int32_t>(std::min<int64_t>(kChunk, size_ - readPos_));
      char* buffer = ogg_sync_buffer(&sync_, want);
      if (buffer == nullptr) return false;
      const int32_t n = read_(stream_, buffer, readPos_, want);
      // A read of zero or fewer bytes ends the file; more than asked is capped at want so the sync
      // state counts only bytes in its own buffer.
      if (n <= 0) return false;
      ogg_sync_wrote(&sync_, std::min(n, want));
      readPos_ += std::min(n, want);
    }
  }

 private:
  void* stream_;
  ReadCallback read_;
  int64_t size_;
  ogg_sync_state sync_{};
  int64_t readPos_ = 0;
  int64_t pageOffset_ = 0;
};

// One page of the decoded logical stream: where it starts, how many data packets the
// stream completed before it, whether it begins inside a packet, and its granule position.
struct PageEntry {
  int64_t offset = 0;
  // Data packets completed on earlier pages; the sound index leaves it 0 and places packets by
  // granule instead.
  int64_t packetsBefore = 0;
  // Set when the page opens with the tail of an earlier packet, so demuxing from here loses that
  // packet and the first whole one is packetsBefore + 1.
  bool continued = false;
  int64_t granule = -1;
};

// One logical stream of the file, demuxed from a page on.
class StreamCursor {
 public:
  StreamCursor() { ogg_stream_init(&os_, 0); }
  ~StreamCursor() { ogg_stream_clear(&os_); }
  StreamCursor(const StreamCursor&) = delete;
  StreamCursor& operator=(const StreamCursor&) = delete;

  void Start(std::unique_ptr<PageReader>& reader, int serial, int64_t offset) {
    ogg_stream_reset_serialno(&os_, serial);
    serial_ = serial;
    reader->Seek(offset);
    ended_ = false;
  }
  // The next packet of the stream; false at its end.
  bool Next(PageReader& reader, ogg_packet& packet) {
    for (;;) {
      const int r = ogg_stream_packetout(&os_, &packet);
      if (r > 0) return true;
      if (r < 0) continue;  // a gap: the packets after it are still whole
      if (ended_) return false;
      ogg_page page;
      int64_t offset = 0;
      if (!reader.Next(page, offset)) {
        ended_ = true;
        continue;
      }
      if (ogg_page_serialno(&page) == serial_) ogg_stream_pagein(&os_, &page);
    }
  }

 private:
  ogg_stream_state os_{};
  int serial_ = 0;
  bool ended_ = false;
};

// Theora marks header packets with the top bit of the first byte; data packets have it clear.
bool IsTheoraHeader(const ogg_packet& p) { return p.bytes > 0 && (p.packet[0] & 0x80) != 0; }
// Vorbis header packets have an odd type byte and audio packets an even one, so bit 0 separates
// them.
bool IsVorbisHeader(const ogg_packet& p) { return p.bytes > 0 && (p.packet[0] & 0x01) != 0; }

// The first page of the decoded stream that a packet numbered n can be demuxed from.
size_t StartPage(const std::vector<PageEntry>& pages, int64_t n) {
  // Binary search for the last page whose first whole packet (packetsBefore, plus one when
  // continued) is at or below n: first packets 0, 4 and 9 with n = 6 end at lo = 2 and give page
  // 1; n below all of them gives page 0.
  size_t lo = 0, hi = pages.size();
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (pages[mid].packetsBefore + (pages[mid].continued ? 1 : 0) <= n) lo = mid + 1;
    else hi = mid;
  }
  return lo == 0 ? 0 : lo - 1;
}

// Fixed-point BT.601 video-range terms scaled by 256, with the +128 rounding folded into y: Y =
// 235 gives 298 * 219 + 128 = 65390, which shifts to 255, and Y = 16 gives 128, which shifts to 0.
struct YuvTables {
  std::array<int32_t, 256> y{}, rv{}, gu{}, gv{}, bu{};
  // Read from an offset of 1024, so any shifted sum, which lies between -277 (from 298 * -16 + 128
  // + 516 * -128 = -70688) and 534, maps to 0..255 without a branch.
  std::array<uint8_t, 1024 * 3> clamp{};
  YuvTables() {
    for (int i = 0; i < 256; ++i) {
      y[i] = 298 * (i - 16) + 128;
      rv[i] = 409 * (i - 128);
      gu[i] = -100 * (i - 128);
      gv[i] = -208 * (i - 128);
      bu[i] = 516 * (i - 128);
    }
    for (int i = 0; i < 1024 * 3; ++i) clamp[i] = static_cast<uint8_t>(std::clamp(i - 1024, 0, 255));
  }
};

const YuvTables& Tables() {
  static const YuvTables tables;
  return tables;
}

// ---- the picture half ----

struct PictureDecoder {
  ~PictureDecoder() { Reset(); }

  // Returns every field to the unloaded state so the handle can load another file; th_info and
  // th_comment are cleared only when infoInit shows they were initialised.
  void Reset() {
    if (dec) th_decode_free(dec);
    dec = nullptr;
    if (setup) th_setup_free(setup);
    setup = nullptr;
    if (infoInit) {
      th_info_clear(&info);
      th_comment_clear(&comment);
    }
    infoInit = false;
    exists = false;
    pages.clear();
    keyframes.clear();
    frames = 0;
    decoded = now = -1;
    reader.reset();
    cursor.reset();
    record.fill(0);
    commentText.clear();
  }

  bool Load();
  int32_t DecodeFrame(int64_t n);
  void Convert();

  void* stream = nullptr;
  ReadCallback read = nullptr;
  SizeCallback size = nullptr;
  void* target = nullptr;
  RowCallback row = nullptr;
  ResizeCallback resize = nullptr;
  // Off, decoded row y goes to target row h - 1 - y, turning the picture upside down; on, rows
  // keep their decoded order.
  bool vrevers = false;
  int32_t decodeMode = 0;

  bool infoInit = false;
  bool exists = false;
  th_info info{};
  th_comment comment{};
  th_setup_info* setup = nullptr;
  th_dec_ctx* dec = nullptr;
  int serial = 0;
  std::vector<PageEntry> pages;
  // Key-frame data packet numbers, ascending because they are found in file order, as the
  // upper_bound in DecodeFrame needs.
  std::vector<int64_t> keyframes;
  int64_t frames = 0;
  int64_t decoded = -1;  // the last packet handed to the decoder
  int64_t nextPacket = 0;
  int64_t now = -1;  // the frame in the target
  std::unique_ptr<PageReader> reader;
  std::unique_ptr<StreamCursor> cursor;
  std::array<int32_t, theoralib::kInfoWords> record{};
  std::string commentText;
};

bool PictureDecoder::Load() {
  const int64_t fileSize = size(stream);
  if (fileSize <= 0) return false;
  reader = std::make_unique<PageReader>(stream, read, fileSize);
  th_info_init(&info);
  th_comment_init(&comment);
  infoInit = true;

  // The first stream whose first packet is a Theora header is the picture.
  ogg_stream_state os{};
  bool found = false, headersDone = false;
  ogg_page page;
  int64_t offset = 0;
  int64_t dataPackets = 0;
  while (reader->Next(page, offset)) {
    if (!found) {
      if (!ogg_page_bos(&page)) continue;
      ogg_stream_init(&os, ogg_page_serialno(&page));
      ogg_stream_pagein(&os, &page);
      ogg_packet p;
      // The first packet on a Theora stream's opening page is its identification header, which
      // th_decode_headerin accepts with a positive result; other streams' trial states are cleared
      // and the scan goes on.
      if (ogg_stream_packetout(&os, &p) == 1 && th_decode_headerin(&info, &comment, &setup, &p) > 0) {
        found = true;
        serial = ogg_page_serialno(&page);
        pages.push_back({offset, 0, false, ogg_page_granulepos(&page)});
      } else {
        ogg_stream_clear(&os);
        continue;
      }
    } else {
      if (ogg_page_serialno(&page) != serial) continue;
      pages.push_back({offset, dataPackets, ogg_page_continued(&page) != 0, ogg_page_granulepos(&page)});
      ogg_stream_pagein(&os, &page);
    }
    ogg_packet p;
    for (int r; (r = ogg_stream_packetout(&os, &p)) != 0;) {
      if (r < 0) continue;
      if (!headersDone) {
        // Positive means a header was taken; 0 means the first data packet arrived, which ends
        // header parsing and falls through to be counted; negative stops draining this page.
        const int h = th_decode_headerin(&info, &comment, &setup, &p);
        if (h > 0) continue;
        if (h < 0) break;
        headersDone = true;
      }
      if (IsTheoraHeader(p)) continue;
      if (th_packet_iskeyframe(&p) == 1) keyframes.push_back(dataPackets);
      ++dataPackets;
    }
  }
  if (found) ogg_stream_clear(&os);
  frames = dataPackets;
  if (!found || !headersDone || frames == 0 || setup == nullptr) return false;
  // Sizes within kMaxBitmapSide, the picture region inside the frame and a nonzero frame rate,
  // which MTotalTime divides by.
  if (info.frame_width == 0 || info.frame_height == 0 || info.frame_width > kMaxBitmapSide ||
      info.frame_height > kMaxBitmapSide || info.pic_x + info.pic_width > info.frame_width ||
      info.pic_y + info.pic_height > info.frame_height || info.fps_numerator == 0 || info.fps_denominator == 0)
    return false;
  dec = th_decode_alloc(&info, setup);
  if (dec == nullptr) return false;
  cursor = std::make_unique<StreamCursor>();
  record = {static_cast<int32_t>(info.frame_width), static_cast<int32_t>(info.frame_height),
            static_cast<int32_t>(info.pic_width),   static_cast<int32_t>(info.pic_height),
            static_cast<int32_t>(info.pic_x),       static_cast<int32_t>(info.pic_y),
            static_cast<int32_t>(info.fps_numerator), static_cast<int32_t>(info.fps_denominator),
            static_cast<int32_t>(info.pixel_fmt)};
  // Vendor string, then each user comment on its own line, copied by its stored length with
  // negative lengths taken as 0; vendor "v" with comments "a=1" and "b=2" gives "v\na=1\nb=2".
  if (comment.vendor) commentText = comment.vendor;
  for (int i = 0; i < comment.comments; ++i) {
    commentText += "\n";
    commentText.append(comment.user_comments[i], static_cast<size_t>(std::max(comment.comment_lengths[i], 0)));
  }
  exists = true;
  // The target takes the full frame size, not the picture region, before any frame is decoded,
  // since Convert writes whole frames.
  resize(target, record[0], record[1]);
  return true;
}

int32_t PictureDecoder::DecodeFrame(int64_t n) {
  if (!exists) return 0;
  // Out-of-range frames are clamped, e.g. 250 in a 100-frame movie becomes 99 and -3 becomes 0; a
  // frame already in the target returns 1 without decoding.
  n = std::clamp<int64_t>(n, 0, frames - 1);
  if (n == now) return 1;
  // The last key frame at or before n; a stream that does not open with one starts at 0.
  auto k = std::upper_bound(keyframes.begin(), keyframes.end(), n);
  const int64_t key = k == keyframes.begin() ? 0 : *(k - 1);
  // Decoding on works only when the last packet decoded lies in [key, n): decoded = 40 continues
  // to 45, while 50 (going back) or 20 (before the key) restarts at the key frame.
  if (!(decoded >= key && decoded < n)) {
    // Demuxing restarts at the page holding the key frame's packet; with decoded set to key - 1,
    // earlier packets from that page are skipped by the number check below.
    const PageEntry& start = pages[StartPage(pages, key)];
    cursor->Start(reader, serial, start.offset);
    nextPacket = start.packetsBefore + (start.continued ? 1 : 0);
    decoded = key - 1;
  }
  ogg_packet p;
  while (decoded < n && cursor->Next(*reader, p)) {
    if (IsTheoraHeader(p)) continue;
    const int64_t number = nextPacket++;
    if (number <= decoded) continue;
    th_decode_packetin(dec, &p, nullptr);  // a damaged packet leaves the previous picture
    decoded = number;
  }
  if (decoded < key) return 0;
  // The target shows the last decoded picture even when the stream ended short of n, and now names
  // it; only the exact frame returns 1.
  Convert();
  now = decoded;
  return decoded == n ? 1 : 0;
}

void PictureDecoder::Convert() {
  th_ycbcr_buffer planes;
  if (th_decode_ycbcr_out(dec, planes) != 0) return;
  const int32_t w = record[0], h = record[1];
  resize(target, w, h);
  // 4:4:4 shifts neither axis, 4:2:2 halves only x and 4:2:0 halves both, so in 4:2:0 luma row 7
  // reads chroma row 3.
  const int xShift = info.pixel_fmt == TH_PF_444 ? 0 : 1;
  const int yShift = info.pixel_fmt == TH_PF_420 ? 1 : 0;
  for (int32_t y = 0; y < h; ++y) {
    uint32_t* out = row(target, vrevers ? y : h - 1 - y);
    if (out == nullptr) continue;
    const int32_t cy = y >> yShift;
    ConvertYCbCrRow(planes[0].data + static_cast<ptrdiff_t>(y) * planes[0].stride,
                    planes[1].data + static_cast<ptrdiff_t>(cy) * planes[1].stride,
                    planes[2].data + static_cast<ptrdiff_t>(cy) * planes[2].stride, xShift, out, w);
  }
}

// ---- the sound half ----

struct SoundDecoder {
  ~SoundDecoder() { Reset(); }

  void Reset() {
    if (blockInit) vorbis_block_clear(&block);
    if (dspInit) vorbis_dsp_clear(&dsp);
    if (infoInit) {
      vorbis_info_clear(&info);
      vorbis_comment_clear(&comment);
    }
    blockInit = dspInit = infoInit = exists = false;
    pages.clear();
    total = 0;
    now = 0;
    reader.reset();
    cursor.reset();
    buffer.clear();
    readAt = 0;
    known = false;
    bufferStart = 0;
    record.fill(0);
    commentText.clear();
  }

  bool Load();
  void Seek(int64_t position);
  bool Fill();
  int32_t Decode(int16_t* out, int64_t position, int32_t count);

  void* stream = nullptr;
  ReadCallback read = nullptr;
  SizeCallback size = nullptr;

  bool infoInit = false, dspInit = false, blockInit = false;
  bool exists = false;
  vorbis_info info{};
  vorbis_comment comment{};
  vorbis_dsp_state dsp{};
  vorbis_block block{};
  int serial = 0;
  std::vector<PageEntry> pages;
  int64_t total = 0;  // samples
  int64_t now = 0;    // the next sample a decode without a seek gives
  std::unique_ptr<PageReader> reader;
  std::unique_ptr<StreamCursor> cursor;
  // Decoded stereo frames from readAt on; their position is known once a packet with a
  // granule position has been decoded after the last seek.
  std::vector<int16_t> buffer;
  size_t readAt = 0;
  bool known = false;
  int64_t bufferStart = 0;  // position of buffer frame readAt
  std::array<int32_t, theoralib::kSoundInfoWords> record{};
  std::string commentText;
};

bool SoundDecoder::Load() {
  const int64_t fileSize = size(stream);
  if (fileSize <= 0) return false;
  reader = std::make_unique<PageReader>(stream, read, fileSize);
  vorbis_info_init(&info);
  vorbis_comment_init(&comment);
  infoInit = true;
  ogg_stream_state os{};
  bool found = false;
  int headers = 0;
  ogg_page page;
  int64_t offset = 0;
  while (reader->Next(page, offset)) {
    if (!found) {
      if (!ogg_page_bos(&page)) continue;
      ogg_stream_init(&os, ogg_page_serialno(&page));
      ogg_stream_pagein(&os, &page);
      ogg_packet p;
      if (ogg_stream_packetout(&os, &p) == 1 && vorbis_synthesis_idheader(&p) &&
          vorbis_synthesis_headerin(&info, &comment, &p) == 0) {
        found = true;
        headers = 1;
        serial = ogg_page_serialno(&page);
        pages.push_back({offset, 0, false, 0});
      } else {
        ogg_stream_clear(&os);
      }
      continue;
    }
    if (ogg_page_serialno(&page) != serial) continue;
    pages.push_back({offset, 0, ogg_page_continued(&page) != 0, ogg_page_granulepos(&page)});
    // Pages are fed to the stream state only until the three headers are parsed; afterwards they
    // are just indexed.
    if (headers < 3) {
      ogg_stream_pagein(&os, &page);
      ogg_packet p;
      while (headers < 3 && ogg_stream_packetout(&os, &p) == 1) {
        if (vorbis_synthesis_headerin(&info, &comment, &p) != 0) break;
        ++headers;
      }
    }
    if (ogg_page_granulepos(&page) > total) total = ogg_page_granulepos(&page);
  }
  if (found) ogg_stream_clear(&os);
  // Three headers, at least one channel and a positive rate, which WTotalTime divides by.
  if (!found || headers < 3 || info.channels < 1 || info.rate < 1) return false;
  // The block is initialised from the synthesis state, so the order matters; each flag is set
  // after its init so Reset frees only what exists.
  if (vorbis_synthesis_init(&dsp, &info) != 0) return false;
  dspInit = true;
  vorbis_block_init(&dsp, &block);
  blockInit = true;
  cursor = std::make_unique<StreamCursor>();
  record = {info.channels, 16, static_cast<int32_t>(std::min<long>(info.rate, INT32_MAX))};
  if (comment.vendor) commentText = comment.vendor;
  for (int i = 0; i < comment.comments; ++i) {
    commentText += "\n";
    commentText.append(comment.user_comments[i], static_cast<size_t>(std::max(comment.comment_lengths[i], 0)));
  }
  exists = true;
  Seek(0);
  return true;
}

void SoundDecoder::Seek(int64_t position) {
  // Two pages before the last one that ends at or before the position: the decoder's
  // first packet after a restart gives nothing, and the granule of a later page places
  // what follows.
  size_t q = 0;
  // q becomes the last page with a granule above 0 and at or below position, passing over header
  // pages (0) and pages ending no packet (-1): granules 0, 0, 4096, 8192, 12288 with position
  // 10000 give q = 3 and start page 1.
  for (size_t i = 0; i < pages.size(); ++i) {
    if (pages[i].granule >= 0 && pages[i].granule <= position && pages[i].granule > 0) q = i;
  }
  const size_t start = q >= 2 ? q - 2 : 0;
  cursor->Start(reader, serial, pages[start].offset);
  vorbis_synthesis_restart(&dsp);
  // Until a granule position arrives the buffer's position is unknown; now is the wanted sample,
  // and Decode drops anything decoded before it.
  buffer.clear();
  readAt = 0;
  known = false;
  bufferStart = 0;
  now = position;
}

// Once the buffer's position is known each call adds one packet's output and returns true; before
// that it keeps decoding until a granule position places the buffer. False at the stream's end or
// past kMaxUnplacedFrames unplaced frames.
bool SoundDecoder::Fill() {
  ogg_packet p;
  for (;;) {
    if (!cursor->Next(*reader, p)) return false;
    if (IsVorbisHeader(p)) continue;
    if (vorbis_synthesis(&block, &p) != 0) continue;
    vorbis_synthesis_blockin(&dsp, &block);
    float** pcm = nullptr;
    const int n = vorbis_synthesis_pcmout(&dsp, &pcm);
    const size_t before = (buffer.size() - readAt) / 2;
    if (n > 0) {
      // Mono is copied to both sides; channels past the second are dropped.
      const int right = info.channels > 1 ? 1 : 0;
      buffer.reserve(buffer.size() + static_cast<size_t>(n) * 2);
      for (int i = 0; i < n; ++i) {
        for (int c : {0, right}) {
          // Scaled to 16 bits and clamped: 0.5 becomes 16384, and 1.0 gives 32768, clamped to
          // 32767.
          const long v = std::lrint(pcm[c][i] * 32768.0f);
          buffer.push_back(static_cast<int16_t>(std::clamp<long>(v, -32768, 32767)));
        }
      }
      vorbis_synthesis_read(&dsp, n);
    }
    const int64_t buffered = static_cast<int64_t>(before) + n;
    if (p.granulepos >= 0) {
      if (!known) {
        // Taking the granule position as the position just past the frames decoded so far, the
        // first unread frame sits buffered frames earlier: granule 44100 with 1024 frames unread
        // gives bufferStart 43076.
        bufferStart = p.granulepos - buffered;
        known = true;
      } else if (p.e_o_s && bufferStart + buffered > p.granulepos) {
        // The last page trims what its final packet decodes beyond the stream's end.
        const int64_t keep = std::max<int64_t>(p.granulepos - bufferStart, 0);
        buffer.resize(readAt + static_cast<size_t>(keep) * 2);
      }
    }
    if (known) return true;
    if ((buffer.size() - readAt) / 2 > kMaxUnplacedFrames) return false;
  }
}

int32_t SoundDecoder::Decode(int16_t* out, int64_t position, int32_t count) {
  if (!exists || count <= 0 || position < 0 || position >= total) return 0;
  // Only a jump seeks, so a request that follows on from the last continues: 1024 frames from 0,
  // then a request from 1024, reads straight on.
  if (position != now) Seek(position);
  int32_t written = 0;
  while (written < count && now < total) {
    size_t frames = (buffer.size() - readAt) / 2;
    if (!known || frames == 0) {
      if (readAt > 0) {
        buffer.erase(buffer.begin(), buffer.begin() + static_cast<ptrdiff_t>(readAt));
        readAt = 0;
      }
      // At the stream's end or past the unplaced limit, the frames written so far are returned.
      if (!Fill()) break;
      continue;
    }
    if (bufferStart < now) {  // decoded ahead of the wanted sample: drop
      // E.g. after a seek to 10000, a buffer placed at 8500 with 2000 frames loses 1500 and then
      // starts at 10000.
      const int64_t drop = std::min<int64_t>(now - bufferStart, static_cast<int64_t>(frames));
      readAt += static_cast<size_t>(drop) * 2;
      bufferStart += drop;
      continue;
    }
    const int64_t take = std::min<int64_t>({static_cast<int64_t>(frames), count - written, total - now});
    std::memcpy(out + static_cast<ptrdiff_t>(written) * 2, buffer.data() + readAt, static_cast<size_t>(take) * 4);
    readAt += static_cast<size_t>(take) * 2;
    bufferStart += take;
    now += take;
    written += static_cast<int32_t>(take);
  }
  return written;
}

// ---- the entries ----

// Handles cross the C interface as plain pointers; each is owned again when freed.
void* MCreate() { return std::make_unique<PictureDecoder>().release(); }
// Adopting the pointer into a unique_ptr deletes the decoder with its library state and index; a
// null handle deletes nothing.
void MFree(void* h) { std::unique_ptr<PictureDecoder> owned(static_cast<PictureDecoder*>(h)); }
void MInit(void* h) {
  if (h) static_cast<PictureDecoder*>(h)->Reset();
}
int32_t MLoad(void* h, void* stream, ReadCallback read, SizeCallback size, void* target, RowCallback row,
              ResizeCallback resize, int32_t) {
  auto* d = static_cast<PictureDecoder*>(h);
  // All four callbacks are required; stream and target go to them unchecked.
  if (!d || !read || !size || !row || !resize) return 0;
  d->Reset();
  d->stream = stream;
  d->read = read;
  d->size = size;
  d->target = target;
  d->row = row;
  d->resize = resize;
  // A failed load is reset so the handle reports no file and holds no partial index or library
  // state.
  if (d->Load()) return 1;
  d->Reset();
  return 0;
}
int32_t MExists(void* h) { return h && static_cast<PictureDecoder*>(h)->exists ? 1 : 0; }
int32_t MDecodeFrame(void* h, int32_t frame) { return h ? static_cast<PictureDecoder*>(h)->DecodeFrame(frame) : 0; }
void MSetVRevers(void* h, int32_t on) {
  if (h) static_cast<PictureDecoder*>(h)->vrevers = on != 0;
}
void MSetDecodeMode(void* h, int32_t mode) {
  if (h) static_cast<PictureDecoder*>(h)->decodeMode = mode;
}
int32_t MNowFrame(void* h) { return h ? static_cast<int32_t>(static_cast<PictureDecoder*>(h)->now) : -1; }
int32_t MTotalFrame(void* h) {
  return h ? static_cast<int32_t>(std::min<int64_t>(static_cast<PictureDecoder*>(h)->frames, INT32_MAX)) : 0;
}
int32_t MTotalTime(void* h) {
  auto* d = static_cast<PictureDecoder*>(h);
  if (!d || !d->exists) return 0;
  // Frames times the frame duration in milliseconds: 300 frames at 30000/1001 give 300 * 1000 *
  // 1001 / 30000 = 10010 ms.
  const int64_t ms = d->frames * 1000 * d->info.fps_denominator / d->info.fps_numerator;
  return static_cast<int32_t>(std::min<int64_t>(ms, INT32_MAX));
}
// Points into the handle's own record; zeros when nothing is loaded.
const int32_t* MInfo(void* h) { return h ? static_cast<PictureDecoder*>(h)->record.data() : nullptr; }
const char* MComment(void* h) { return h ? static_cast<PictureDecoder*>(h)->commentText.c_str() : ""; }

void* WCreate() { return std::make_unique<SoundDecoder>().release(); }
void WFree(void* h) { std::unique_ptr<SoundDecoder> owned(static_cast<SoundDecoder*>(h)); }
void WInit(void* h) {
  if (h) static_cast<SoundDecoder*>(h)->Reset();
}
int32_t WLoad(void* h, void* stream, ReadCallback read, SizeCallback size) {
  auto* d = static_cast<SoundDecoder*>(h);
  if (!d || !read || !size) return 0;
  d->Reset();
  d->stream = stream;
  d->read = read;
  d->size = size;
  if (d->Load()) return 1;
  d->Reset();
  return 0;
}
int32_t WExists(void* h) { return h && static_cast<SoundDecoder*>(h)->exists ? 1 : 0; }
int32_t WDecodeSample(void* h, int16_t* buffer, int32_t position, int32_t count) {
  return h && buffer ? static_cast<SoundDecoder*>(h)->Decode(buffer, position, count) : 0;
}
int32_t WNowSample(void* h) {
  return h ? static_cast<int32_t>(std::min<int64_t>(static_cast<SoundDecoder*>(h)->now, INT32_MAX)) : 0;
}
int32_t WTotalSample(void* h) {
  return h ? static_cast<int32_t>(std::min<int64_t>(static_cast<SoundDecoder*>(h)->total, INT32_MAX)) : 0;
}
int32_t WTotalTime(void* h) {
  auto* d = static_cast<SoundDecoder*>(h);
  if (!d || !d->exists) return 0;
  // Samples over rate in milliseconds: 441000 samples at 44100 give 10000 ms.
  return static_cast<int32_t>(std::min<int64_t>(d->total * 1000 / d->info.rate, INT32_MAX));
}
const int32_t* WInfo(void* h) { return h ? static_cast<SoundDecoder*>(h)->record.data() : nullptr; }
const char* WComment(void* h) { return h ? static_cast<SoundDecoder*>(h)->commentText.c_str() : ""; }

// 関数(%s)の所得に失敗しました
const char kMissingEntry[] = "\x8A\xD6\x90\x94(%s)\x82\xCC\x8F\x8A\x93\xBE\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC\x82\xB5\x82\xBD";

using Entry = void (*)();
// Pairs an entry's name with its function pointer cast to one common type, so all 24 fit one
// table.
struct Binding {
  const char* name;
  Entry address;
};
template <typename F>
Entry Erase(F* f) {
  return reinterpret_cast<Entry>(f);
}

const Binding kExports[] = {
    {"theoralib_m_create", Erase(&MCreate)},
    {"theoralib_m_free", Erase(&MFree)},
    {"theoralib_m_init", Erase(&MInit)},
    {"theoralib_m_load", Erase(&MLoad)},
    {"theoralib_m_exists", Erase(&MExists)},
    {"theoralib_m_decodeframe", Erase(&MDecodeFrame)},
    {"theoralib_m_setvrevers", Erase(&MSetVRevers)},
    {"theoralib_m_setdecodemode", Erase(&MSetDecodeMode)},
    {"theoralib_m_nowframe", Erase(&MNowFrame)},
    {"theoralib_m_totalframe", Erase(&MTotalFrame)},
    {"theoralib_m_totaltime", Erase(&MTotalTime)},
    {"theoralib_m_info", Erase(&MInfo)},
    {"theoralib_m_comment", Erase(&MComment)},
    {"theoralib_w_create", Erase(&WCreate)},
    {"theoralib_w_free", Erase(&WFree)},
    {"theoralib_w_init", Erase(&WInit)},
    {"theoralib_w_load", Erase(&WLoad)},
    {"theoralib_w_exists", Erase(&WExists)},
    {"theoralib_w_decodesample", Erase(&WDecodeSample)},
    {"theoralib_w_nowsample", Erase(&WNowSample)},
    {"theoralib_w_totalsample", Erase(&WTotalSample)},
    {"theoralib_w_totaltime", Erase(&WTotalTime)},
    {"theoralib_w_info", Erase(&WInfo)},
    {"theoralib_w_comment", Erase(&WComment)},
};

template <typename F>
void Bind(F*& field, const char* name) {
  // Linear search by name; a name not found throws std::runtime_error with kMissingEntry filled in
  // with the name, cut to 255 characters.
  for (const Binding& b : kExports) {
    if (std::string_view(b.name) == name) {
      field = reinterpret_cast<F*>(b.address);
      return;
    }
  }
  char text[256];
  std::snprintf(text, sizeof text, kMissingEntry, name);
  throw std::runtime_error(text);
}

// Guards gBinding and gFreed together; gFreed tells a freed binding from one never made, so
// TheoraLib does not rebind after FreeTheoraDLL.
std::mutex gBindingMutex;
std::unique_ptr<TTheoraLibDLL> gBinding;
bool gFreed = false;

}  // namespace

void ConvertYCbCrRowReference(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int xShift, uint32_t* out,
                              int32_t width) {
  const YuvTables& t = Tables();
  const uint8_t* clamp = t.clamp.data() + 1024;
  for (int32_t x = 0; x < width; ++x) {
    // Each chroma sample serves 1 << xShift pixels, e.g. pixels 4 and 5 both use chroma 2 when
    // xShift is 1.
    const int32_t u = cb[x >> xShift], v = cr[x >> xShift];
    const int32_t l = t.y[y[x]];
    const uint32_t r = clamp[(l + t.rv[v]) >> 8];
    const uint32_t g = clamp[(l + t.gu[u] + t.gv[v]) >> 8];
    const uint32_t b = clamp[(l + t.bu[u]) >> 8];
    out[x] = 0xFF000000u | r << 16 | g << 8 | b;
  }
}

void ConvertYCbCrRow(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int xShift, uint32_t* out,
                     int32_t width) {
  // Eight pixels a step in SSE2: each channel as pairs of 16-bit terms summed into 32 bits
  // by one multiply-add, the same integers as the reference, saturated to bytes on packing.
  const __m128i zero = _mm_setzero_si128();
  const __m128i y16 = _mm_set1_epi16(16), c128 = _mm_set1_epi16(128);
  const __m128i round = _mm_set1_epi32(128);
  // Each 32-bit lane holds two 16-bit coefficients, the low one 298 for Y - 16 and the high one
  // for the chroma term, matching the pairs the unpacks build.
  const __m128i kR = _mm_set1_epi32(409 << 16 | 298);                       // y', v'
  const __m128i kB = _mm_set1_epi32(516 << 16 | 298);                       // y', u'
  const __m128i kG1 = _mm_set1_epi32(static_cast<int32_t>(0xFF9Cu << 16 | 298));  // y', u' (-100)
  const __m128i kG2 = _mm_set1_epi32(128 << 16 | 0xFF30);                   // v' (-208), 1 (+128)
  const __m128i one = _mm_set1_epi16(1);
  const __m128i alpha = _mm_set1_epi8(static_cast<char>(0xFF));
  int32_t x = 0;
  for (; x + 8 <= width; x += 8) {
    const __m128i yv = _mm_sub_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(y + x)), zero), y16);
    __m128i u8, v8;
    // With halved chroma, four Cb and four Cr bytes cover eight pixels, each byte doubled by the
    // unpack; memcpy reads them with no alignment demand.
    if (xShift) {
      int32_t ub, vb;
      std::memcpy(&ub, cb + (x >> 1), 4);
      std::memcpy(&vb, cr + (x >> 1), 4);
      u8 = _mm_cvtsi32_si128(ub);
      v8 = _mm_cvtsi32_si128(vb);
      u8 = _mm_unpacklo_epi8(u8, u8);
      v8 = _mm_unpacklo_epi8(v8, v8);
    } else {
      u8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cb + x));
      v8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cr + x));
    }
    const __m128i uv = _mm_sub_epi16(_mm_unpacklo_epi8(u8, zero), c128);
    const __m128i vv = _mm_sub_epi16(_mm_unpacklo_epi8(v8, zero), c128);
    // Shifts each 32-bit sum right by 8 and packs to 16 bits; the sums shift into -277..534, so
    // the unsigned byte pack clamps to 0..255 as the table does.
    auto channel = [&](__m128i lo, __m128i hi) { return _mm_packs_epi32(_mm_srai_epi32(lo, 8), _mm_srai_epi32(hi, 8)); };
    const __m128i yvLo = _mm_unpacklo_epi16(yv, vv), yvHi = _mm_unpackhi_epi16(yv, vv);
    const __m128i yuLo = _mm_unpacklo_epi16(yv, uv), yuHi = _mm_unpackhi_epi16(yv, uv);
    const __m128i v1Lo = _mm_unpacklo_epi16(vv, one), v1Hi = _mm_unpackhi_epi16(vv, one);
    const __m128i r = channel(_mm_add_epi32(_mm_madd_epi16(yvLo, kR), round), _mm_add_epi32(_mm_madd_epi16(yvHi, kR), round));
    const __m128i b = channel(_mm_add_epi32(_mm_madd_epi16(yuLo, kB), round), _mm_add_epi32(_mm_madd_epi16(yuHi, kB), round));
    const __m128i g = channel(_mm_add_epi32(_mm_madd_epi16(yuLo, kG1), _mm_madd_epi16(v1Lo, kG2)),
                              _mm_add_epi32(_mm_madd_epi16(yuHi, kG1), _mm_madd_epi16(v1Hi, kG2)));
    const __m128i b8 = _mm_packus_epi16(b, b), g8 = _mm_packus_epi16(g, g), r8 = _mm_packus_epi16(r, r);
    // Interleaving B with G and R with alpha, then the 16-bit pairs, lays each pixel out as B, G,
    // R, A bytes, the little-endian 0xAARRGGBB the reference writes.
    const __m128i bg = _mm_unpacklo_epi8(b8, g8), ra = _mm_unpacklo_epi8(r8, alpha);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_unpacklo_epi16(bg, ra));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x + 4), _mm_unpackhi_epi16(bg, ra));
  }
  if (x < width) {
    // The rest, from the chroma sample of the first pixel left (x is even here).
    ConvertYCbCrRowReference(y + x, cb + (x >> xShift), cr + (x >> xShift), xShift, out + x, width - x);
  }
}

void TTheoraLibDLL::Load() {
  // Each field is bound by its own name; the first name missing throws and leaves the fields after
  // it null.
  Bind(theoralib_m_create, "theoralib_m_create");
  Bind(theoralib_m_free, "theoralib_m_free");
  Bind(theoralib_m_init, "theoralib_m_init");
  Bind(theoralib_m_load, "theoralib_m_load");
  Bind(theoralib_m_exists, "theoralib_m_exists");
  Bind(theoralib_m_decodeframe, "theoralib_m_decodeframe");
  Bind(theoralib_m_setvrevers, "theoralib_m_setvrevers");
  Bind(theoralib_m_setdecodemode, "theoralib_m_setdecodemode");
  Bind(theoralib_m_nowframe, "theoralib_m_nowframe");
  Bind(theoralib_m_totalframe, "theoralib_m_totalframe");
  Bind(theoralib_m_totaltime, "theoralib_m_totaltime");
  Bind(theoralib_m_info, "theoralib_m_info");
  Bind(theoralib_m_comment, "theoralib_m_comment");
  Bind(theoralib_w_create, "theoralib_w_create");
  Bind(theoralib_w_free, "theoralib_w_free");
  Bind(theoralib_w_init, "theoralib_w_init");
  Bind(theoralib_w_load, "theoralib_w_load");
  Bind(theoralib_w_exists, "theoralib_w_exists");
  Bind(theoralib_w_decodesample, "theoralib_w_decodesample");
  Bind(theoralib_w_nowsample, "theoralib_w_nowsample");
  Bind(theoralib_w_totalsample, "theoralib_w_totalsample");
  Bind(theoralib_w_totaltime, "theoralib_w_totaltime");
  Bind(theoralib_w_info, "theoralib_w_info");
  Bind(theoralib_w_comment, "theoralib_w_comment");
}

bool BindTheoraDLL(const std::string&) {
  // The binding is built outside the lock and installed only on success, so a failed bind leaves
  // any earlier binding in place.
  auto binding = std::make_unique<TTheoraLibDLL>();
  try {
    binding->Load();
  } catch (const std::exception&) {
    return false;
  }
  std::lock_guard lock(gBindingMutex);
  gBinding = std::move(binding);
  gFreed = false;
  return true;
}

void FreeTheoraDLL() {
  std::lock_guard lock(gBindingMutex);
  gBinding.reset();
  gFreed = true;
}

const TTheoraLibDLL* TheoraLib() {
  std::lock_guard lock(gBindingMutex);
  // Binds under the lock on first use, so concurrent first callers make one binding.
  if (!gBinding && !gFreed) {
    gBinding = std::make_unique<TTheoraLibDLL>();
    gBinding->Load();
  }
  return gBinding.get();
}

}  // namespace kel
