// A recognition context for the given countries with the settings' default character sizes,
// as the multi-expert run of a region sees it.
#pragma once

#include <gtest/gtest.h>

#include "readimage/context.h"
#include "readimage/model_table.h"

namespace korvane_test {

struct NaContext {
  RecognitionContext* c = nullptr;
  explicit NaContext(const char* countries) {
    RiCreateContext(&c);
    RiModelTable* table = nullptr;
    EXPECT_EQ(RiCreateModelTable(countries, 3, nullptr, &table), kRiTableOk);
    RiDestroyModelTable(c->model_table);
    c->model_table = table;
    c->char_min = 10;
    c->char_max = 120;
  }
  ~NaContext() { RiDestroyContext(c); }
  NaContext(const NaContext&) = delete;
  NaContext& operator=(const NaContext&) = delete;
};

}  // namespace korvane_test
