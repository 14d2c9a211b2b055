#pragma once
// Makes the animations' movie image entries real: ".m" motion movies and silent Theora movies
// through the media makers, leaving the other makers as they are.

namespace kel {

void InstallMovieMakers();

}  // namespace kel
