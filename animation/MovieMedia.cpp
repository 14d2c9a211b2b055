#include "animation/MovieMedia.h"

#include "animation/ARGB8888Movie.h"
#include "animation/AnimationMedia.h"

namespace kel {

void InstallMovieMakers() {
  TAnimationMediaMakers makers = AnimationMediaMakers();
  makers.Movie = [] { return std::make_unique<TARGB8888Movie>(); };
  SetAnimationMediaMakers(std::move(makers));
}

}  // namespace kel
