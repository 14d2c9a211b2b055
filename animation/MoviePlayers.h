#pragma once
// The two movie players a script context owns, as the script frame and the game state see
// them: the full-format movie drawn over the scene ("show"), and the vector-movie object
// that sends commands back to the script ("flash").

#include "animation/KelDirectShowPlayer.h"
#include "animation/KelFlashLib.h"
