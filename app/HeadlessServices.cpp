/*
 * Builds the shared headless objects and points the ScriptServices fields at them. Each address
 * stays valid because the members live as long as this object, which cannot be copied.
 */
#include "app/HeadlessServices.h"

#include "animation/MovieMedia.h"
#include "graphics/SystemFontCache.h"
#include "screens/KelSaveFile.h"
#include "platform/GlyphRasterizer.h"

namespace kel {

HeadlessServices::HeadlessServices(platform::GameFileSystem& files, int streamChannels, int effectChannels)
    : sound(streamChannels, effectChannels), graphicParts(&files, &clock) {
  services.files = &files;
  services.clock = &clock;
  services.sound = &sound;
  services.input = &input;
  services.logData = &logData;
  services.stackSave = &stackSave;
  services.fileUseLog = &fileUseLog;
  services.readTextLog = &readTextLog;
  services.parts = &parts;
  InstallMovieMakers();
  services.makeSaveData = [](uint32_t key) { return std::make_unique<KelSaveFile>(key); };
  // Headless text is drawn with one pinned font file: the same glyphs on every machine.
  if (!GlyphCache().Rasterizer()) GlyphCache().SetRasterizer(platform::MakePinnedFontRasterizer(platform::kPinnedFontFile));
}

}  // namespace kel
