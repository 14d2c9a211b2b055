#pragma once
// The engine's own screens as a program runs them: the menu, the backlog and the save and load
// screen over the game thread, and the quick-load form on the dialog host.

namespace kel {

struct EngineDevices;
class DialogHost;

void InstallEngineScreens(EngineDevices& devices, DialogHost& host);

}  // namespace kel
