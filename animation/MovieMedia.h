#pragma once
// Makes the animations' movie and model image entries real: ".m" motion movies, silent Theora
// movies and ".mdl" models drawn into the compositor, through the media makers.

namespace kel {

void InstallMovieMakers();

}  // namespace kel
