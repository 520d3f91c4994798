// Between the recognizer's own files.
#pragma once

#include "rc.h"

// An output as given: no template, box, factor or scores (-1), no template image, no holder.
void RcSetOutput(RcCharacterOutput* out, char symbol, int32_t font_index, int32_t score);
// An output checked against the template of the alternative's match candidate.
void RcSetVerifiedOutput(RcCharacterOutput* out, const CmReadcharAlternative& alternative,
                         const RcCharacter& character);
