#include "app/HeadlessServices.h"

namespace kel {

HeadlessServices::HeadlessServices(platform::GameFileSystem& files, int streamChannels, int effectChannels)
    : sound(streamChannels, effectChannels) {
  services.files = &files;
  services.clock = &clock;
  services.sound = &sound;
  services.input = &input;
  services.logData = &logData;
  services.stackSave = &stackSave;
  services.fileUseLog = &fileUseLog;
  services.readTextLog = &readTextLog;
  services.parts = &parts;
}

}  // namespace kel
