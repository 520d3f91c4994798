// Template-match networks: the static data of one network and the generic routine
// behind every generated Match<CC><c> entry.
#pragma once

#include <cstdint>

#include "cm_abi.h"

// Read-only data of one network. Template pictures are texts of width x height
// characters: '*' ink, '.' background, '?' don't care.
struct CmNetworkData {
  uint8_t first_level;   // 15
  uint8_t second_level;  // 240
  int32_t template_count;
  const int32_t* widths;
  const int32_t* heights;
  const int32_t* normalisers;  // pixels of each template that are not don't-care
  const char* const* names;
  const CmTemplateInfo* infos;
  const char* const* pictures;
};

// Windows larger than this are refused (the maps stay null): the region comes from
// the caller and its extent is checked before anything is allocated.
constexpr int64_t kCmMaxWindowSide = 4096;

// The four operations of a network entry; any other value does nothing.
void CmMatchEntry(const CmNetworkData& net, uint32_t operation, CmMatchDescriptor* descriptor);

// Decoded pictures (0 ink, 255 background, 127 don't care), or null when memory runs out.
uint8_t** CmMatchDecodeTemplates(const CmNetworkData& net);
// Response maps over the descriptor's window, or null when the window is refused or memory runs out.
float*** CmMatchRunNetwork(const CmNetworkData& net, const CmMatchDescriptor& descriptor);
void CmMatchFreeMaps(int32_t template_count, float*** maps);
void CmMatchFreeTemplates(int32_t template_count, uint8_t** templates);

// How windows of up to 64 rows count agreements: the fastest the processor offers (the
// default), or one variant chosen, for tests that compare them. Every variant gives the
// same maps. 1 when the variant is set, 0 when the processor lacks it (nothing changes).
enum : int32_t {
  CM_MATCH_COUNTING_AUTO = 0,
  CM_MATCH_COUNTING_PLAIN = 1,   // portable bit counts
  CM_MATCH_COUNTING_POPCNT = 2,  // the processor's population count
  CM_MATCH_COUNTING_VECTOR = 3,  // AVX-512 vector population counts
};
int CmMatchSetCounting(int32_t counting);
