/* The RCB fixture font model: templates of height 10 for 'O' (width factors 90 and 110), '0'
 * and 'I', one margin column on each side; two range sets. Included by one file per binary. */
#ifndef FIXTURE_TEMPLATES_H
#define FIXTURE_TEMPLATES_H

#include "cm_abi.h"
#include "fixture_network.h"

/* The literals join into one string of 8 x 10 characters without row breaks. The network finds a
   pixel at y * width + x, so a row of another length would shift all rows after it. */
static const char kO90[] =
    ".******."
    ".******."
    ".**..**."
    ".**..**."
    ".**..**."
    ".**..**."
    ".**..**."
    ".**..**."
    ".******."
    ".******.";
static const char kO110[] =
    ".********."
    ".********."
    ".**....**."
    ".**....**."
    ".**....**."
    ".**....**."
    ".**....**."
    ".**....**."
    ".********."
    ".********.";
/* The four '?' corners count neither for nor against a placement, leaving 86 of 90 pixels to
   score. The dot in the middle sets this shape apart from the letter's. */
static const char kZero[] =
    ".?*****?."
    ".*******."
    ".**...**."
    ".**.*.**."
    ".**.*.**."
    ".**.*.**."
    ".**.*.**."
    ".**...**."
    ".*******."
    ".?*****?.";
static const char kI[] =
    ".***."
    ".***."
    ".***."
    ".***."
    ".***."
    ".***."
    ".***."
    ".***."
    ".***."
    ".***.";

/* Sizes, pictures, names and infos are parallel arrays: entry t of each describes the same
   template, and the network's count must equal their length. */
static const int32_t kOWidths[] = {8, 10}, kOHeights[] = {10, 10};
static const char* const kOPictures[] = {kO90, kO110};
static const char* const kONames[] = {"O_RCB_A_H10_F90_L1_R1", "O_RCB_A_H10_F110_L1_R1"};
static const CmTemplateInfo kOInfos[] = {{'O', "RCB_A", 0, 90, {0, 0}, 0, 1, 1},
                                         {'O', "RCB_A", 0, 110, {0, 0}, 0, 1, 1}};
static const int32_t kZeroWidths[] = {9}, kZeroHeights[] = {10};
static const char* const kZeroPictures[] = {kZero};
static const char* const kZeroNames[] = {"0_RCB_B_H10_L1_R1"};
static const CmTemplateInfo kZeroInfos[] = {{'0', "RCB_B", 0, 100, {0, 0}, 0, 1, 1}};
static const int32_t kIWidths[] = {5}, kIHeights[] = {10};
static const char* const kIPictures[] = {kI};
static const char* const kINames[] = {"I_RCB_A_H10_L1_R1"};
static const CmTemplateInfo kIInfos[] = {{'I', "RCB_A", 0, 100, {0, 0}, 0, 1, 1}};

/* Not const, because a run stores its scratch window here; NULL and 0 make the first run allocate
   it. */
static FixtureNetwork g_net_o = {2, kOWidths, kOHeights, kOPictures, kONames, kOInfos, NULL, 0};
static FixtureNetwork g_net_zero = {1, kZeroWidths, kZeroHeights, kZeroPictures, kZeroNames, kZeroInfos, NULL, 0};
static FixtureNetwork g_net_i = {1, kIWidths, kIHeights, kIPictures, kINames, kIInfos, NULL, 0};

/* A network procedure receives only the operation and the descriptor, so each wrapper supplies its
   own network's data. */
static void MatchRCBO(uint32_t op, CmMatchDescriptor* d) { FixtureNetworkEntry(&g_net_o, op, d); }
static void MatchRCB0(uint32_t op, CmMatchDescriptor* d) { FixtureNetworkEntry(&g_net_zero, op, d); }
static void MatchRCBI(uint32_t op, CmMatchDescriptor* d) { FixtureNetworkEntry(&g_net_i, op, d); }

/* Per template: DEFAULT_RANGES (above, below, left, right), then WIDE_RANGES. */
static const int32_t kRangesOf[] = {1, 1, 2, 2, 0, 0, 6, 6};
/* Differs from kRangesOf only in the WIDE_RANGES group, which is -1, 0, 0, 0 here against 0, 0, 6,
   6 there. */
static const int32_t kRangesOfI[] = {1, 1, 2, 2, -1, 0, 0, 0};
/* Entries follow the order of the networks and of the templates within them: 0 and 1 are the two
   'O' pictures, 2 is '0' and 3 is 'I'. */
static const CmTemplateEntry kFixtureTemplates[] = {
    {0, NULL, kRangesOf}, {0, NULL, kRangesOf}, {0, NULL, kRangesOf}, {0, NULL, kRangesOfI}};
static const CmMatchNetwork kFixtureNetworks[] = {{MatchRCBO, "MatchRCBO"}, {MatchRCB0, "MatchRCB0"},
                                                  {MatchRCBI, "MatchRCBI"}};
/* These are positions in kFixtureTemplates, not within a network, so kSetOZero can draw on two
   networks. Inserting a template means renumbering those after it. */
static const int32_t kSetO[] = {0, 1}, kSetZero[] = {2}, kSetI[] = {3}, kSetOZero[] = {0, 1, 2};
static const CmCharacterSet kFixtureSets[] = {
    {"Set_O", 2, kSetO}, {"Set_0", 1, kSetZero}, {"Set_I", 1, kSetI}, {"Set_O0", 3, kSetOZero}};
static const char* const kFixtureRangeSets[] = {"DEFAULT_RANGES", "WIDE_RANGES"};
/* The counts 4, 3, 4 and 2 are written by hand and must change together with the arrays they
   precede. */
static const CmFontModel kFixtureFontModel = {
    "RCB", "RCB model containing: RCB_A, RCB_B", 4, kFixtureTemplates, 3, kFixtureNetworks, 4, kFixtureSets, 2,
    kFixtureRangeSets, 10};

#endif
