/*
 * Rewrites keys from older file versions into their current meanings. NormaliseOlderData chooses
 * the steps by file version and runs them in a fixed order over every layer of every motion. The
 * steps turn corner pairs into sizes, shift blend codes, move anchored positions, default zero
 * sizes to 100 percent and turn anchor codes into percentages.
 */
#include "animation/ABMPNormalise.h"

#include "foundation/MiscMath.h"

namespace kel {

namespace {

template <typename F>
void ForEachLayer(TABMPData10& data, F&& f) {
  for (auto& motion : data.Motions) {
    for (auto& layer : motion->Layers) f(*layer);
  }
}

// 16-bit stores wrap, as the record's fields do.
int16_t Wrap16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }

bool IsOneOf(uint8_t v, std::initializer_list<uint8_t> set) {
  for (uint8_t s : set) {
    if (v == s) return true;
  }
  return false;
}

// Turns the second corner into a size: RectA (10, 20, 50, 80) becomes (10, 20, 40, 60). The
// difference wraps to 16 bits.
void WidenRectA(TABMPKey& k) {
  k.RectA[2] = Wrap16(k.RectA[2] - k.RectA[0]);
  k.RectA[3] = Wrap16(k.RectA[3] - k.RectA[1]);
}

void WidenPosition(TABMPKey& k) {
  k.SizeX = Wrap16(k.SizeX - k.PosX);
  k.SizeY = Wrap16(k.SizeY - k.PosY);
}

}  // namespace

void OpenFirstLayerGroups(TABMPData10& data) {
  for (auto& motion : data.Motions) {
    // Group mode 1 marks a layer that opens a group; DefaultSizes and DefaultGroupSizes both test
    // for it.
    if (!motion->Layers.empty()) motion->Layers[0]->GroupMode = 1;
  }
}

void WidenRectangles(TABMPData10& data) {
  ForEachLayer(data, [](TABMPLayer10& layer) {
    // p, pa and pb hold the previous key's kind, rectangle curve and placement curve; all are 0
    // before the first key.
    uint8_t p = 0, pa = 0, pb = 0;
    for (TABMPKey& k : layer.Keys) {
      // The previous key's kind and curves as they were before this key changed anything.
      uint8_t kind = k.Kind, rectCurve = k.RectCurve, placeCurve = k.PlaceCurve;
      k.RectStrength = 100;
      k.PlaceStrength = 100;
      switch (kind) {
        case 0:
          // A kind 0 key widens only what the previous key animated into it. After kind 4, it
          // widens its rectangle if that key had a rectangle curve. After kinds 1, 2, 3, 6 and 8,
          // it widens the rectangle and the position according to the previous key's two curves.
          if (p == 4 && pa != 0) WidenRectA(k);
          if (IsOneOf(p, {1, 2, 3, 6, 8})) {
            if (pa != 0) WidenRectA(k);
            if (pb != 0) WidenPosition(k);
          }
          break;
        case 1:
        case 3:
        case 6:
        case 8:
          WidenRectA(k);
          WidenPosition(k);
          break;
        case 2:
          WidenRectA(k);
          if (IsOneOf(p, {1, 3, 6, 8}) && pb != 0) WidenPosition(k);
          break;
        case 4:
          WidenRectA(k);
          // Code 4 is column 1, row 1, which ConvertAnchors leaves unshifted.
          k.PlaceAnchorCode = 4;
          break;
        default:
          break;
      }
      // Negative sizes from reversed corners become 0: x1 50 and x2 10 give width -40, which is
      // stored as 0.
      for (int16_t* v : {&k.RectA[2], &k.RectA[3], &k.SizeX, &k.SizeY}) {
        if (*v < 0) *v = 0;
      }
      p = kind;
      pa = rectCurve;
      pb = placeCurve;
    }
  });
}

void ShiftBlendModes(TABMPData10& data) {
  ForEachLayer(data, [](TABMPLayer10& layer) {
    // uint8_t addition wraps, so 255 becomes 0.
    for (TABMPKey& k : layer.Keys) k.Blend = static_cast<uint8_t>(k.Blend + 1);
  });
}

void ConvertAnchors(TABMPData10& data, const ImageSizeFunction& imageSize) {
  ForEachLayer(data, [&](TABMPLayer10& layer) {
    // Writes only PosX and PosY of the key and reads only other fields of the previous key, so
    // walking backward gives the same result as walking forward.
    for (size_t i = layer.Keys.size(); i-- > 0;) {
      TABMPKey& k = layer.Keys[i];
      const TABMPKey* prev = i > 0 ? &layer.Keys[i - 1] : nullptr;
      bool prevMovingOld = prev && prev->Kind == 4 && prev->PlaceCurve != 0;
      const TABMPKey* source = nullptr;
      if (k.Kind == 4) {
        // A kind 4 key takes its size and anchor from the previous key only when that key is a
        // moving kind 4 key with a different image. A kind 0 key after a moving kind 4 key takes
        // them from that key; all other keys are skipped.
        source = prevMovingOld && prev->ImageA != k.ImageA ? prev : &k;
      } else if (k.Kind == 0 && prevMovingOld) {
        source = prev;
      }
      if (!source) continue;
      int32_t w = 0, h = 0;
      // Without a size callback, w and h stay 0 and the position does not move.
      if (imageSize) imageSize(source->ImageA, w, h);
      // A size of 0 means unset: the picture's own size then.
      if (k.SizeX != 0 && k.SizeY != 0) {
        // Both sizes are percentages of the picture: a 64 × 32 picture at 150 and 50 gives w 96, h
        // 16.
        w = static_cast<int32_t>(RoundHalfAway(static_cast<float>(static_cast<double>(k.SizeX) * w / 100)));
        h = static_cast<int32_t>(RoundHalfAway(static_cast<float>(static_cast<double>(k.SizeY) * h / 100)));
      }
      uint8_t c = source->PlaceAnchorCode;
      int column = c % 3, row = c / 3;
      // Columns 0 and 2 move x half the width toward column 1, and rows 0 and 2 move y the same
      // way. Code 0 with w 96, h 16 turns (10, 5) into (58, 13); w / 2 truncates.
      if (column == 0) k.PosX = Wrap16(k.PosX + w / 2);
      if (column == 2) k.PosX = Wrap16(k.PosX - w / 2);
      if (row == 0) k.PosY = Wrap16(k.PosY + h / 2);
      if (row == 2) k.PosY = Wrap16(k.PosY - h / 2);
    }
  });
}

void DefaultSizes(TABMPData10& data) {
  ForEachLayer(data, [](TABMPLayer10& layer) {
    for (size_t i = layer.Keys.size(); i-- > 0;) {
      TABMPKey& k = layer.Keys[i];
      const TABMPKey* prev = i > 0 ? &layer.Keys[i - 1] : nullptr;
      // Kinds 4 and 7 always qualify; kinds 0 and 2 qualify after a moving kind 4 or 7 key, or in
      // a group-opening layer.
      bool applies = k.Kind == 4 || k.Kind == 7;
      if (k.Kind == 0 || k.Kind == 2) {
        if (prev && (prev->Kind == 4 || prev->Kind == 7) && prev->PlaceCurve != 0) applies = true;
        if (layer.GroupMode == 1) applies = true;
      }
      // Only keys with both sizes 0 get 100; a key with just one zero size keeps it.
      if (applies && k.SizeX == 0 && k.SizeY == 0) k.SizeX = k.SizeY = 100;
    }
  });
}

void AnchorPercentages(TABMPData10& data) {
  ForEachLayer(data, [](TABMPLayer10& layer) {
    for (TABMPKey& k : layer.Keys) {
      k.Anchors[0] = static_cast<uint16_t>((k.ImageAnchorCode % 3) * 50);
      k.Anchors[1] = static_cast<uint16_t>((k.ImageAnchorCode / 3) * 50);
      k.Anchors[2] = static_cast<uint16_t>((k.PlaceAnchorCode % 3) * 50);
      k.Anchors[3] = static_cast<uint16_t>((k.PlaceAnchorCode / 3) * 50);
    }
  });
}

void DefaultGroupSizes(TABMPLayer10& layer) {
  if (layer.GroupMode != 1) return;
  for (const TABMPKey& k : layer.Keys) {
    // A single nonzero size anywhere leaves the whole layer unchanged.
    if (k.SizeX != 0 || k.SizeY != 0) return;
  }
  for (TABMPKey& k : layer.Keys) k.SizeX = k.SizeY = 100;
}

void DefaultGroupSizes(TABMPData10& data) {
  ForEachLayer(data, [](TABMPLayer10& layer) { DefaultGroupSizes(layer); });
}

void NormaliseOlderData(TABMPData10& data, int fileVersion, const ImageSizeFunction& imageSize) {
  // Versions other than 7, 10 and 11 get no changes at all.
  if (fileVersion == 7) {
    WidenRectangles(data);
  } else if (fileVersion == 10 || fileVersion == 11) {
    // Only the first layer of the first motion is checked, and its answer applies to all the data.
    if (data.MotionCount() > 0 && data.Motion(0).LayerCount() > 0 && data.Motion(0).Layer(0).Version < 13) {
      WidenRectangles(data);
      ShiftBlendModes(data);
    }
  } else {
    return;
  }
  // These steps run for every handled version. WidenRectangles runs earlier, so the kind 4 keys it
  // widened already carry anchor code 4 when ConvertAnchors reads them.
  ConvertAnchors(data, imageSize);
  DefaultSizes(data);
  // Overwrites Anchors from the codes after ConvertAnchors has read those codes.
  AnchorPercentages(data);
  DefaultGroupSizes(data);
}

}  // namespace kel
