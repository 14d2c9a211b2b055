/*
 * Hands each sent command to the stored callback, if one is set.
 */
#include "animation/NullMoviePlayers.h"

namespace kel {

void NullFlashPlayer::SendCommand(const std::string& command, const std::string& args) {
  if (callback_) callback_(command, args);
}

}  // namespace kel
