// Arrays, the graph walk, base64 and MD5.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "env/du.h"

namespace {

// Capacity is counted in bytes and count in values. The third append needs 24 bytes and therefore
// gets 32.
TEST(DuArrayTest, GrowthByPowersOfTwo) {
  DuArray* a = nullptr;
  ASSERT_EQ(DuArrayCreate(&a), 0);
  EXPECT_EQ(a->capacity, 0);
  // Values are pointer-sized: 16 bytes hold two.
  ASSERT_EQ(DuArrayAppend(a, 10), 0);
  EXPECT_EQ(a->capacity, 16);
  ASSERT_EQ(DuArrayAppend(a, 11), 0);
  EXPECT_EQ(a->capacity, 16);
  ASSERT_EQ(DuArrayAppend(a, 12), 0);
  EXPECT_EQ(a->capacity, 32);
  void* storage = a->items;
  ASSERT_EQ(DuArraySetLength(a, 1), 0);
  EXPECT_EQ(a->capacity, 32);
  // Four values of 8 bytes fill the 32 bytes exactly, the largest length that must still keep the
  // old storage.
  ASSERT_EQ(DuArraySetLength(a, 4), 0);
  EXPECT_EQ(a->items, storage);  // no reallocation while the capacity suffices
  // A negative length is refused with 21 and must leave the count alone.
  EXPECT_EQ(DuArraySetLength(a, -1), 21);
  EXPECT_EQ(a->count, 4);
  ArrayFree(a);
}

TEST(DuArrayTest, FindRemoveCopyConcat) {
  DuArray* a = nullptr;
  DuArrayCreate(&a);
  for (DuValue v : {5, 6, 7, 6}) DuArrayAppend(a, v);
  int32_t index = 0;
  DuArrayFind(a, 6, &index);
  EXPECT_EQ(index, 1);
  DuArrayFind(a, 9, &index);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(DuArrayRemove(a, 9), 16);
  // Removal keeps the order: 5, 6, 7, 6 becomes 5, 7, 6, as the values behind the gap move down.
  EXPECT_EQ(DuArrayRemove(a, 6), 0);  // the first 6 only
  ASSERT_EQ(a->count, 3);
  EXPECT_EQ(DuArrayItems(a)[1], 7);
  EXPECT_EQ(DuArrayItems(a)[2], 6);
  EXPECT_EQ(DuArrayRemove(a, 6), 0);  // the last one
  EXPECT_EQ(a->count, 2);

  DuArray *copy = nullptr, *both = nullptr, *sized = nullptr;
  ASSERT_EQ(DuArrayCopy(a, &copy), 0);
  // The result is 5, 7, 5, 7, so index 2 is the first value taken from the copy.
  ASSERT_EQ(DuArrayConcat(a, copy, &both), 0);
  ASSERT_EQ(both->count, 4);
  EXPECT_EQ(DuArrayItems(both)[2], 5);
  // The refused size must also leave the output pointer null, so there is nothing to free for it.
  EXPECT_EQ(DuArrayCreateSized(-2, &sized), 21);
  EXPECT_EQ(sized, nullptr);
  for (DuArray* x : {a, copy, both}) ArrayFree(x);
  ArrayFree(nullptr);
}

TEST(ElementBufferTest, AppendsRecords) {
  struct Pair {
    int32_t a, b;
  };
  ElementBuffer* b = nullptr;
  ASSERT_EQ(ElementBufferCreate(sizeof(Pair), &b), 0);
  for (int i = 0; i < 5; ++i) {
    Pair p{i, -i};
    ASSERT_EQ(ElementBufferAppend(b, &p), 0);
  }
  EXPECT_EQ(b->capacity, 64);  // 40 bytes round up to 64
  EXPECT_EQ(static_cast<Pair*>(b->data)[4].b, -4);
  ArrayFree(b);
}

// Names an edge by its end nodes' numbers: 13 is the edge from node 1 to node 3.
int EdgeName(GraphEdge* e) {
  void* from = nullptr;
  void* to = nullptr;
  GraphNodeData(e->from, &from);
  GraphNodeData(e->to, &to);
  return static_cast<int>(reinterpret_cast<intptr_t>(from) * 10 + reinterpret_cast<intptr_t>(to));
}

// Each node carries its own number, stored in the data pointer, so that EdgeName can turn edges
// into readable numbers. The graph is rebuilt for each test, which lets a test add edges freely.
class GraphTest : public ::testing::Test {
 protected:
  // 0 -> 1 -> 3, 0 -> 2 -> 3, 1 -> 2, 4 -> 3, 0 -> 5 (dead end)
  void SetUp() override {
    ASSERT_EQ(GraphCreate(&g_), 0);
    for (int i = 0; i < 6; ++i) {
      GraphNode* n = nullptr;
      ASSERT_EQ(GraphAddNode(g_, reinterpret_cast<void*>(static_cast<intptr_t>(i)), &n), 0);
      n_.push_back(n);
    }
    // The order of this list matters: the walks follow edges in the order they were added, so 1 ->
    // 3 comes before 1 -> 2 and the expected paths below depend on it.
    for (auto [from, to] : std::vector<std::pair<int, int>>{{0, 1}, {0, 2}, {0, 5}, {1, 3}, {1, 2}, {2, 3}, {4, 3}}) {
      GraphEdge* e = nullptr;
      ASSERT_EQ(GraphAddEdge(n_[from], n_[to], nullptr, &e), 0);
    }
  }
  void TearDown() override { GraphFree(g_); }

  Graph* g_ = nullptr;
  std::vector<GraphNode*> n_;
};

// Passed to the callbacks as their user pointer. It records what they were called with and
// supplies the answers that OnEnter and OnPath give back to the walk.
struct Walk {
  std::vector<std::string> paths;
  std::vector<int> entered, left;
  int enter_answer = 0;
  int path_answer = 0;
};

int OnEnter(GraphEdge* e, void* user) {
  auto* w = static_cast<Walk*>(user);
  w->entered.push_back(EdgeName(e));
  return w->enter_answer;
}

int OnLeave(GraphEdge* e, void* user) {
  static_cast<Walk*>(user)->left.push_back(EdgeName(e));
  return 0;
}

// Turns the edges into text during the call, so the record doesn't depend on the walk's array
// afterwards.
int OnPath(int32_t count, GraphEdge** edges, void* user) {
  auto* w = static_cast<Walk*>(user);
  std::string p;
  for (int i = 0; i < count; ++i) p += std::to_string(EdgeName(edges[i])) + " ";
  w->paths.push_back(p);
  return w->path_answer;
}

TEST_F(GraphTest, DuplicateAndForeignEdges) {
  // Starts as a non-null dummy, so the check below proves that the refused call reset it. The
  // dummy is never dereferenced.
  GraphEdge* e = reinterpret_cast<GraphEdge*>(1);
  EXPECT_EQ(GraphAddEdge(n_[0], n_[1], nullptr, &e), 20);
  EXPECT_EQ(e, nullptr);
  Graph* other = nullptr;
  GraphCreate(&other);
  GraphNode* stranger = nullptr;
  GraphAddNode(other, nullptr, &stranger);
  EXPECT_EQ(GraphAddEdge(n_[0], stranger, nullptr, &e), 29);
  EXPECT_EQ(GraphFindEdge(n_[0], stranger, &e), 29);
  GraphFree(other);
  int32_t count = 0;
  GraphEdge** edges = nullptr;
  GraphGetEdges(g_, &count, &edges);
  // The duplicate edge and the one to another graph's node left no trace: the count is still the
  // seven from SetUp.
  EXPECT_EQ(count, 7);
  ASSERT_EQ(GraphFindEdge(n_[1], n_[2], &e), 0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->from, n_[1]);
  // Edges have a direction. A missing edge between nodes of one graph is no error: the code is 0
  // and the result null.
  ASSERT_EQ(GraphFindEdge(n_[2], n_[1], &e), 0);
  EXPECT_EQ(e, nullptr);
}

TEST_F(GraphTest, MarksNodesThatReachTheTarget) {
  ASSERT_EQ(GraphMarkReaching(n_[3]), 0);
  std::vector<int> marks;
  for (GraphNode* n : n_) marks.push_back(n->mark);
  // The target marks itself, and node 4 is marked although node 0 can't reach it. Only the dead
  // end, node 5, stays 0.
  EXPECT_EQ(marks, (std::vector<int>{1, 1, 1, 1, 1, 0}));
}

TEST_F(GraphTest, WalksEveryPathInEdgeOrder) {
  Walk w;
  ASSERT_EQ(GraphForEachPath(n_[0], n_[3], OnEnter, OnLeave, OnPath, &w), 0);
  EXPECT_EQ(w.paths, (std::vector<std::string>{"1 13 ", "1 12 23 ", "2 23 "}));
  // The dead end 0 -> 5 is never entered; every entered edge is left once.
  EXPECT_EQ(w.entered, (std::vector<int>{1, 13, 12, 23, 2, 23}));
  // An edge is left after everything below it: 1 is entered first, but left only after 13, 23 and
  // 12.
  EXPECT_EQ(w.left, (std::vector<int>{13, 23, 12, 1, 23, 2}));
}

TEST_F(GraphTest, CallbackAnswersStopOrPrune) {
  struct Case {
    int enter_answer, path_answer, result;
    size_t paths;
  };
  // On entering, 5 skips what lies below the edge but still leaves it and goes on, and 1 ends the
  // walk with result 1. On a path, 1 and 2 both stop after the first one, with results 1 and 0. An
  // answer outside the known ones, such as 7 or 9, gives 18.
  const Case cases[] = {{5, 0, 0, 0}, {1, 0, 1, 0}, {2, 0, 0, 0}, {7, 0, 18, 0}, {0, 1, 1, 1}, {0, 2, 0, 1}, {0, 9, 18, 1}};
  for (const Case& c : cases) {
    Walk w;
    w.enter_answer = c.enter_answer;
    w.path_answer = c.path_answer;
    EXPECT_EQ(GraphForEachPath(n_[0], n_[3], OnEnter, OnLeave, OnPath, &w), c.result) << c.enter_answer << c.path_answer;
    EXPECT_EQ(w.paths.size(), c.paths);
    if (c.enter_answer == 5) EXPECT_EQ(w.left, (std::vector<int>{1, 2}));  // start's edges that reach the target
  }
}

TEST_F(GraphTest, WalksThatFindNothing) {
  Walk w;
  EXPECT_EQ(GraphForEachPath(n_[5], n_[3], OnEnter, OnLeave, OnPath, &w), 0);
  EXPECT_EQ(GraphForEachPath(n_[3], n_[3], OnEnter, OnLeave, OnPath, &w), 0);
  // Null enter and leave callbacks are allowed, and the three paths are still reported. As this
  // walk can't record entries, the empty list below speaks for the first two walks.
  EXPECT_EQ(GraphForEachPath(n_[0], n_[3], nullptr, nullptr, OnPath, &w), 0);
  EXPECT_EQ(w.paths.size(), 3u);
  EXPECT_TRUE(w.entered.empty());
}

TEST_F(GraphTest, CycleDoesNotOverrunTheStacks) {
  GraphEdge* e = nullptr;
  ASSERT_EQ(GraphAddEdge(n_[2], n_[1], nullptr, &e), 0);  // 1 -> 2 -> 1
  Walk w;
  // Going round 1 -> 2 -> 1 would give endless paths; the walk must give up with 18.
  EXPECT_EQ(GraphForEachPath(n_[0], n_[3], nullptr, nullptr, OnPath, &w), 18);
}

TEST(Base64, DecodeCases) {
  struct Case {
    const char* text;
    int code;
    std::string bytes;
  };
  const Case cases[] = {{"", 0, ""},          {"QQ==", 0, "A"},      {"QUI=", 0, "AB"},   {"QUJD", 0, "ABC"},
                        {"QUJDRA==", 0, "ABCD"}, {"QUJ", 24, ""},    {"Q===", 24, ""},    {"QU*D", 24, ""},
                        {"Q=JD", 24, ""},        {"QUJDR", 24, ""}};
  for (const Case& c : cases) {
    // A value that no case expects, so a decoder that forgot to set the length would be noticed.
    size_t length = 99;
    unsigned char out[16] = {};
    EXPECT_EQ(DuBase64Decode(c.text, out, &length), c.code) << c.text;
    if (c.code == 0) {
      EXPECT_EQ(std::string(reinterpret_cast<char*>(out), length), c.bytes) << c.text;
      size_t query = 0;
      EXPECT_EQ(DuBase64Decode(c.text, nullptr, &query), 0);
      EXPECT_EQ(query, c.bytes.size());
    }
    // The same cases must fail in both decoders, with 1 here where the other gives 24.
    EXPECT_EQ(EncBase64Decode(c.text, out, &length), c.code ? 1 : 0) << c.text;
  }
  char* encoded = DuBase64Encode(reinterpret_cast<const unsigned char*>("ABCD"), 4);
  EXPECT_STREQ(encoded, "QUJDRA==");
  std::free(encoded);
}

TEST(Md5, KnownDigests) {
  struct Case {
    std::string text;
    const char* hex;
  };
  // The texts of 0, 3 and 14 bytes fit in one padded block; 80 bytes leave 16 after one full
  // block, and 1000 leave 40 after fifteen.
  const Case cases[] = {{"", "d41d8cd98f00b204e9800998ecf8427e"},
                        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
                        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
                        {std::string(1000, 'a'), "cabe45dcc9ae5b66ba86600cca6b8ba8"},
                        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
                         "57edf4a22be3c955ac49da2e2107b67a"}};
  for (const Case& c : cases) {
    unsigned char d[16];
    DuMd5Digest(c.text.data(), c.text.size(), d);
    char hex[33];
    // Each call writes two digits and a terminator that the next call overwrites; the last one
    // lands at index 32.
    for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", d[i]);
    EXPECT_STREQ(hex, c.hex) << c.text.substr(0, 20);
  }
}

TEST(Concat, JoinsTexts) {
  // The empty text in the middle adds nothing and must not end the list; only the null does.
  char* t = DuConcat("ab", "", "cd", "e", nullptr);
  EXPECT_STREQ(t, "abcde");
  std::free(t);
  EXPECT_EQ(DuConcat(nullptr, "x", nullptr), nullptr);
}

}  // namespace
