/*
 * Counts updates and draws for headless runs; DrawScene forwards to the installed scene callback
 * and returns 0 when none is set.
 */
#include "graphics/NullGraphic.h"

namespace kel {

void NullGraphic::Update(int elapsed) {
  updatedMs += elapsed;
  ++updates;
}

int NullGraphic::Draw(int, int, double, double, int, int) {
  ++draws;
  return 0;
}

int NullGraphic::DrawScene(int drawFlag, int withInterface, int limit) {
  return sceneDraw_ ? sceneDraw_(drawFlag, withInterface, limit) : 0;
}

}  // namespace kel
