// Blanks the syntax inserts between groups, judged by the gaps of the plate.
#pragma once

#include "cm_module.h"

// 0 when a blank of the reading ('_' without a box) stands at a close gap of its line while
// another gap of that line parts two groups (by the look-alike groups' measure: wider than
// the reading's usual gap by more than their share of the character height): the groups
// are parted there, not at the blank. 1 otherwise; a reading without such blanks passes. Plates print their groups apart, so a blank set
// between two close characters puts the group boundary in the wrong place.
int CmBlanksAtGroupGaps(const CmSyntaxCandidate& c);

// The keep-all check of modules whose syntax inserts group blanks: readings whose blanks
// stand at group gaps are kept with their plate box written.
int CmCheckSyntaxKeepAllGroupBlanks(const CmModuleDesc& desc, CmSyntaxCandidate* c);
