#pragma once
// Makes the animations' movie image entries real: ".m" motion movies (and, once bound, Theora
// movies) through the media makers, leaving the other makers as they are.

namespace kel {

void InstallMovieMakers();

}  // namespace kel
