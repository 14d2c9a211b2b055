/*
 * Bounds-checked channel state for the headless sound system. Find yields null outside 0..count-1,
 * and each getter then falls back to 0. At reuses Find, SwapChannels exchanges whole channel
 * states only when both channels exist, and Clear resets every channel to its defaults.
 */
#include "sound/NullSound.h"

#include <utility>

namespace kel {

const NullStreamChannels::Channel* NullStreamChannels::Find(int channel) const {
  if (channel < 0 || channel >= GetCount()) return nullptr;
  return &channels_[static_cast<size_t>(channel)];
}

NullStreamChannels::Channel* NullStreamChannels::At(int channel) {
  // Find points into this object's own channels_, which this non-const method may change.
  return const_cast<Channel*>(Find(channel));
}

int NullStreamChannels::GetStatus(int channel) const {
  const Channel* c = Find(channel);
  return c ? c->status : 0;
}

double NullStreamChannels::GetPosition(int channel) const {
  const Channel* c = Find(channel);
  return c ? c->positionMs : 0;
}

int NullStreamChannels::GetVolumeGroup(int channel) const {
  const Channel* c = Find(channel);
  return c ? c->volumeGroup : 0;
}

void NullStreamChannels::SwapChannels(int a, int b) {
  Channel* ca = At(a);
  Channel* cb = At(b);
  if (ca && cb) std::swap(*ca, *cb);
}

void NullStreamChannels::Clear() {
  for (Channel& c : channels_) c = Channel{};
}

}  // namespace kel
