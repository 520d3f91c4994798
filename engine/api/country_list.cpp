// Country lists: codes and group names, expanded into a sorted list of codes.
#include "country_list.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t kMaxToken = 31;

struct Group {
  const char* name;
  const char* members;
};

// Members may be group names themselves: ALL_COUNTRIES holds AUSTRALIA, CANADA and UNITED_STATES,
// which a later pass of the expansion replaces.
constexpr Group kGroups[] = {
    {"AUSTRALIA", "AUS_NSW,AUS_QLD,AUS_SA,AUS_TAS,AUS_VIC,AUS_WA,AUS_ACT,AUS_NT"},
    {"CANADA", "CDN_AB,CDN_BC,CDN_MB,CDN_NB,CDN_NL,CDN_NS,CDN_NT,CDN_NU,CDN_ON,CDN_PE,CDN_QC,CDN_SK,CDN_YT"},
    {"UNITED_STATES",
     "USA_AL,USA_AK,USA_AZ,USA_AR,USA_CA,USA_CO,USA_CT,USA_DE,USA_DC,USA_FL,USA_GA,USA_HI,USA_ID,USA_IL,USA_IN,"
     "USA_IA,USA_KS,USA_KY,USA_LA,USA_ME,USA_MD,USA_MA,USA_MI,USA_MN,USA_MS,USA_MO,USA_MT,USA_NE,USA_NV,USA_NH,"
     "USA_NJ,USA_NM,USA_NY,USA_NC,USA_ND,USA_OH,USA_OK,USA_OR,USA_PA,USA_RI,USA_SC,USA_SD,USA_TN,USA_TX,USA_UT,"
     "USA_VT,USA_VA,USA_WA,USA_WV,USA_WI,USA_WY"},
    {"ALL_COUNTRIES",
     "A,AFG,AL,AM,AND,AUSTRALIA,AX,AZ,BD,B,BDS,BF,BG,BIH,BOL,BR,BRN,BRU,BS,BUR,BVI,BW,BY,BZ,C,CAM,CH,CI,CL,CO,CR,"
     "CY,CZ,CANADA,D,DK,DOM,DY,DZ,E,EAK,EAT,EAZ,EAU,EC,ES,EST,ET,ETH,F,FIN,FJI,FL,FO,G,GB,GBA,GBG,GBJ,GBM,GBZ,GCA,"
     "GE,GH,GR,GUY,H,HK,HKJ,HR,I,IL,IND,IR,IRL,IRQ,IS,J,JA,K,KS,KWT,KZ,L,LAO,LAR,LB,LS,LT,LV,M,MA,MAL,MC,MD,MEX,MGL,"
     "MK,MOC,MS,MW,N,NA,NAM,NAU,NEP,NGR,NIC,NL,NZ,P,PA,PE,PK,PL,PNG,PY,Q,RA,RC,RCA,RCB,RCH,RG,RH,RI,RIM,RL,RM,RMM,RN,"
     "RO,ROK,ROU,RP,RSM,RU,RUS,RWA,S,SA,SCG,SD,SGP,SK,SME,SN,SLO,SO,SUD,SY,SYR,T,TCH,TG,TJ,TMN,TN,TR,TT,UA,"
     "UNITED_STATES,UZ,V,VN,WAG,WAL,WD,WG,WL,WS,WV,YMN,YU,YV,Z,ZA,ZRE,ZW"},
};

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool TokenStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool TokenChar(char c) { return TokenStart(c) || (c >= '0' && c <= '9'); }

const Group* FindGroup(const std::string& name) {
  for (const Group& g : kGroups)
    if (name == g.name) return &g;
  return nullptr;
}

}  // namespace

// Accepts names separated by single commas, with blanks around either. "A, B" passes and so does
// "A,", because the end may follow a comma; "A,,B", "A B", ",A" and a text of blanks alone are
// refused. Returns 1 or 0.
int KorvaneCheckCountryList(const char* text) {
  if (!text || !*text) return 0;
  int tokens = 0;
  bool need_comma = false;
  const char* p = text;
  for (;;) {
    while (Blank(*p)) ++p;
    if (!*p) return tokens > 0;
    if (need_comma) {
      if (*p != ',') return 0;
      ++p;
      need_comma = false;
      continue;
    }
    if (!TokenStart(*p)) return 0;
    size_t n = 0;
    while (TokenChar(*p)) {
      ++p;
      ++n;
    }
    // Counted over the whole name before it is judged, so a name of 31 characters passes and one
    // of 32 refuses the whole list.
    if (n > kMaxToken) return 0;
    ++tokens;
    need_comma = true;
  }
}

// Splits, expands, then joins. The output pointer is left alone when an argument is null or the
// list is illegal; after that it is null until the text is allocated.
KorvaneReturnCode KorvaneExpandCountryList(const char* text, char** expanded) {
  if (!text || !expanded) return KORVANE_RETURN_ILLEGAL_NULL_POINTER;
  if (!KorvaneCheckCountryList(text)) return KORVANE_RETURN_ILLEGAL_COUNTRY_LIST;
  *expanded = nullptr;
  std::vector<std::string> slots;
  std::string current;
  for (const char* p = text;; ++p) {
    if (*p == ',' || *p == '\0') {
      // A trailing comma leaves an empty name, which is not stored.
      if (!current.empty()) slots.push_back(current);
      current.clear();
      if (!*p) break;
    } else if (!Blank(*p)) {
      current.push_back(*p);
    }
  }
  // ALL_COUNTRIES becomes codes and three group names in the first pass, codes alone in the
  // second, and the third finds no group and stops. The fixed limit ends the loop even if groups
  // named each other.
  for (int pass = 0; pass < 4; ++pass) {
    std::sort(slots.begin(), slots.end());
    // std::unique drops only neighbouring duplicates, so the sort must come first.
    // "USA_TX,UNITED_STATES" holds USA_TX twice after one expansion and once after the next pass.
    slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
    bool expanded_any = false;
    std::vector<std::string> next;
    for (const std::string& s : slots) {
      if (const Group* g = FindGroup(s)) {
        expanded_any = true;
        std::string members = g->members;
        // The last member ends at the text's size, which puts start one past it and ends the loop.
        for (size_t start = 0; start <= members.size();) {
          size_t comma = members.find(',', start);
          if (comma == std::string::npos) comma = members.size();
          next.push_back(members.substr(start, comma - start));
          start = comma + 1;
        }
      } else {
        next.push_back(s);
      }
    }
    slots.swap(next);
    if (!expanded_any) break;
  }
  std::sort(slots.begin(), slots.end());
  slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
  std::string joined;
  for (size_t i = 0; i < slots.size(); ++i) {
    if (i) joined += ',';
    joined += slots[i];
  }
  *expanded = static_cast<char*>(std::malloc(joined.size() + 1));
  if (!*expanded) return KORVANE_RETURN_OUT_OF_MEMORY;
  std::memcpy(*expanded, joined.c_str(), joined.size() + 1);
  return KORVANE_RETURN_OK;
}
