// Field tables of the parsed objects: each record lists its fields once, as
// X(type, name, construction value); members, accessors, dump, load, equality and reset
// are all derived from that one list.
#pragma once

#include <stdexcept>
#include <vector>

#include "dump_text.h"

#define KV_FIELD_MEMBER(T, name, init) \
  T m_##name = init;                   \
  T name() const { return m_##name; }  \
  void set_##name(T v) { m_##name = v; }
#define KV_FIELD_DUMP(T, name, init) ::NmMediaProcessing::DumpText::Value(os, "m_" #name, m_##name);
#define KV_FIELD_LOAD(T, name, init) ::NmMediaProcessing::DumpText::ReadValue(is, m_##name);
#define KV_FIELD_EQUAL(T, name, init) &&m_##name == o.m_##name
#define KV_FIELD_RESET(T, name, init) m_##name = init;

// A list member with checked indexed access and a resize.
#define KV_LIST_MEMBER(T, name)                                            \
  std::vector<T> m_##name;                                                 \
  T name(size_t i) const { return m_##name.at(i); }                        \
  void set_##name(size_t i, T v) { m_##name.at(i) = v; }                   \
  void resize_##name(size_t n) { m_##name.resize(n); }                     \
  size_t name##_size() const { return m_##name.size(); }
