/*
 * Stores bindings in a vector searched linearly, with at most one binding per key code, and Poll
 * checks them in list order against the input's current key state. Saving checks every string
 * before writing anything. Loading reads into a scratch object and takes its list and lock only
 * after the whole stream has been read.
 */
#include "scene/SystemKey.h"

#include <utility>

#include "foundation/StreamString.h"
#include "scene/Input.h"

namespace kel {

bool TKelSystemKey::Add(uint32_t keyCode, std::string action, std::string parameter, std::string number,
                        std::string extra) {
  // Rejecting a known code keeps IndexOf and Poll unambiguous.
  if (IndexOf(keyCode) >= 0) return false;
  bindings_.push_back({keyCode, std::move(action), std::move(parameter), std::move(number), std::move(extra)});
  return true;
}

bool TKelSystemKey::Remove(uint32_t keyCode) {
  const int i = IndexOf(keyCode);
  if (i < 0) return false;
  // erase keeps the remaining order, which decides which binding Poll reports first.
  bindings_.erase(bindings_.begin() + i);
  return true;
}

void TKelSystemKey::Clear() {
  bindings_.clear();
  Locked = 0;
}

int TKelSystemKey::IndexOf(uint32_t keyCode) const {
  for (size_t i = 0; i < bindings_.size(); ++i)
    if (bindings_[i].keyCode == keyCode) return static_cast<int>(i);
  return -1;
}

const TSystemKeyData* TKelSystemKey::Poll() const {
  if (Locked) return nullptr;
  for (const TSystemKeyData& b : bindings_)
    if (input_.GetKeyState(b.keyCode)) return &b;
  return nullptr;
}

bool TKelSystemKey::SaveToStream(Stream& stream) const {
  // A string over the limit fails before any byte goes out, so the stream is not left half
  // written.
  for (const TSystemKeyData& b : bindings_)
    for (const std::string* s : {&b.action, &b.parameter, &b.number, &b.extra})
      if (s->size() > kMaxStreamString) return false;
  if (!stream.WriteU8(Locked) || !stream.WriteU32(static_cast<uint32_t>(bindings_.size()))) return false;
  for (const TSystemKeyData& b : bindings_) {
    if (!stream.WriteU32(b.keyCode)) return false;
    for (const std::string* s : {&b.action, &b.parameter, &b.number, &b.extra}) WriteStreamString(&stream, *s);
  }
  return true;
}

bool TKelSystemKey::LoadFromStream(Stream& stream) {
  // Add drops a repeated code here, so the first binding of that code wins.
  TKelSystemKey loaded(input_);
  uint8_t lock = 0;
  uint32_t count = 0;
  if (!stream.ReadU8(lock) || !stream.ReadU32(count)) return false;
  // Each binding takes at least 12 bytes: a count beyond what is left is a broken stream.
  if (static_cast<int64_t>(count) > stream.Remaining() / 12) return false;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t code = 0;
    std::string s[4];
    if (!stream.ReadU32(code)) return false;
    for (std::string& text : s)
      if (!ReadStreamString(stream, text)) return false;
    loaded.Add(code, std::move(s[0]), std::move(s[1]), std::move(s[2]), std::move(s[3]));
  }
  bindings_ = std::move(loaded.bindings_);
  Locked = lock;
  return true;
}

}  // namespace kel
