#include "../readimage/ri_clock.h"
#include "fc_internal.h"

int FcFindCharacters(FcConfig* config, FcRequest* request, FcState* state) {
  if (!config || config->check != config) return 7;
  if (!request || request->check != request) return 6;
  if (!state || state->check != state) return 8;
  state->progress = -1000;
  const ImageArray* region = state->region;
  if (!region || region->width <= 0 || region->height <= 0 || !region->grey8) return 5;
  // The stages are not wired in yet.
  return 1;
}
