/* A template-match network driven by its template data (test fixtures only): describe decodes
 * the ASCII pictures, a run counts per placement the template pixels that agree with the
 * binarised window. Like a compiled network it keeps its window in static scratch. */
#ifndef FIXTURE_NETWORK_H
#define FIXTURE_NETWORK_H

#include <stddef.h>
#include <stdint.h>

#include "cm_abi.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct FixtureNetwork {
  int32_t count;
  const int32_t* widths;
  const int32_t* heights;
  const char* const* pictures; /* '*' ink, '.' background, '?' don't care; width x height characters */
  const char* const* names;
  const CmTemplateInfo* infos;
  /* Scratch shared by every run of the network. */
  uint8_t* window;
  size_t window_size;
} FixtureNetwork;

void FixtureNetworkEntry(FixtureNetwork* network, uint32_t operation, CmMatchDescriptor* descriptor);

/* Runs and map frees counted since load (for tests that check a network runs once). */
extern int fixture_network_runs;
extern int fixture_network_frees;

#ifdef __cplusplus
}
#endif

#endif
