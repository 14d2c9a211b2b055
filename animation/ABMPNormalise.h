#pragma once
// The passes that bring motion data of older files to the current meaning of the key
// fields. Each runs over every key of every layer of every motion; "previous" is the key
// before in the same layer (for the first key, kind and curves count as 0).

#include <cstdint>
#include <functional>

#include "animation/ABMPData.h"

namespace kel {

// Width and height of the picture of image entry i; 0 x 0 when there is none.
using ImageSizeFunction = std::function<void(size_t index, int32_t& width, int32_t& height)>;

// The first layer of every motion that has layers opens a group.
void OpenFirstLayerGroups(TABMPData10& data);
// Rectangles stored as corners (x1, y1, x2, y2) become x, y, width, height.
void WidenRectangles(TABMPData10& data);
// Every blend mode moves up by one.
void ShiftBlendModes(TABMPData10& data);
// Old anchor codes become position offsets of half the picture's size.
void ConvertAnchors(TABMPData10& data, const ImageSizeFunction& imageSize);
// Keys that scale a picture and have no size get 100 %.
void DefaultSizes(TABMPData10& data);
// Anchor codes become anchor percentages.
void AnchorPercentages(TABMPData10& data);
// A group-opening layer whose keys all have no size gets 100 % in every key.
void DefaultGroupSizes(TABMPData10& data);
void DefaultGroupSizes(TABMPLayer10& layer);

// The passes older files get, in their order. fileVersion: 7, 10 or 11 (12 gets none).
void NormaliseOlderData(TABMPData10& data, int fileVersion, const ImageSizeFunction& imageSize);

}  // namespace kel
