// Walks a comma-separated list of country codes, as the start-up sequence hands it to each library.
#pragma once

#include <cstring>
#include <string>

template <class Fn>
void ForEachCountryCode(const char* list, Fn fn) {
  if (!list) return;
  for (const char* p = list;;) {
    const char* end = std::strchr(p, ',');
    const std::string code = end ? std::string(p, end) : std::string(p);
    if (!code.empty()) fn(code.c_str());
    if (!end) return;
    p = end + 1;
  }
}
