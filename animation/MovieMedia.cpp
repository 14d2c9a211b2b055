/*
 * Copies the current media maker set, replaces its movie, Theora and model makers, and stores it
 * back, leaving the other makers as they were. Each model made draws through DrawModelPolygon.
 */
#include "animation/MovieMedia.h"

#include "animation/ARGB8888Model.h"
#include "animation/ARGB8888Movie.h"
#include "animation/ARGB8888Theora.h"
#include "animation/AnimationMedia.h"

namespace kel {

void InstallMovieMakers() {
  TAnimationMediaMakers makers = AnimationMediaMakers();
  makers.Movie = [] { return std::make_unique<TARGB8888Movie>(); };
  makers.Theora = [] { return std::make_unique<TARGB8888Theora>(); };
  makers.Model = [] {
    auto model = std::make_unique<TARGB8888Model>();
    model->SetDrawCallback(DrawModelPolygon);
    return model;
  };
  SetAnimationMediaMakers(std::move(makers));
}

}  // namespace kel
