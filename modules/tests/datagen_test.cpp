// The build-time generator stops on malformed data files instead of producing a module.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

// Runs the generator as a child process on small data files in a temporary folder and judges it by
// its exit status and the cm_data files it leaves. SetUp makes the folder and calls WellFormed, so
// a test starts from accepted input, then replaces or adds a file and calls Run. A test that runs
// the generator again calls WellFormed in between, because an output left by an earlier run would
// spoil the checks for existing files. Successful runs are also searched for the names and sizes
// expected in the generated text.
class Datagen : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "korvane-datagen-XXXXXX").string();
    // mkdtemp writes the unique folder name over the X's, so it needs the string's own writable
    // buffer, and only afterwards does pattern hold the real path.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    WellFormed();
  }
  void WellFormed() {
    // The outputs go first, so that a cm_data file found after the next Run was written by that
    // run. Files other tests add (second.txt, pictures.txt, templates.txt) stay in place; they
    // reach the generator only when a test passes their flag.
    fs::remove(dir_ / "cm_data.h");
    fs::remove(dir_ / "cm_data.cpp");
    Write("neural.txt", Networks(3));
    Write("automaton.txt", "classes 2\nclass 0 65 255\nclass 1 66\nstates 2\naccepting 1\ncell 0 0 1 1 2 1\n");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Text of one network pair, set 12 with 48 inputs and then set 13 with 64, every weight being 1.
  // The output count is the caller's choice, so a test can tell from the generated sizes which
  // pair a constant came from.
  static std::string Networks(int outputs) {
    std::string s;
    for (int set : {12, 13}) {
      const int inputs = set == 12 ? 48 : 64;
      s += "net " + std::to_string(set) + " A " + std::to_string(inputs) + " " + std::to_string(outputs) + "\n";
      // With 3 outputs and 48 inputs this writes 30 + 3 + 1440 + 90 = 1563 weights; with 64
      // inputs, 2043.
      for (int i = 0; i < 30 + outputs + 30 * inputs + 30 * outputs; ++i) s += "1 ";
      s += "\n";
    }
    return s;
  }
  // The temporary stream is closed at the end of the statement, so the text is on disk before a
  // following Run reads it. An existing file of the same name is overwritten.
  void Write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name) << text; }
  // The generator's exit status.
  int Run(const std::string& extra = "") {
    // `extra` is glued straight onto the automaton path, so it must begin with a space. It stands
    // before the redirection, which hides the error messages that the malformed cases are expected
    // to cause.
    const std::string command = std::string(KORVANE_DATAGEN) + " --code XT --out " + dir_.string() + " --neural " +
                                (dir_ / "neural.txt").string() + " --automaton " + (dir_ / "automaton.txt").string() +
                                extra + " 2>/dev/null";
    const int status = std::system(command.c_str());
    // A child that did not exit normally gives -1, so 0 is returned only for a real exit with
    // status 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

TEST_F(Datagen, WellFormedFilesGiveTheSources) {
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(fs::exists(dir_ / "cm_data.h"));
  EXPECT_TRUE(fs::exists(dir_ / "cm_data.cpp"));
}

TEST_F(Datagen, ASecondNetworkPairIsGeneratedBesideTheFirst) {
  // Reads the file anew at each call, so the result belongs to the latest Run.
  auto header = [&] {
    std::ifstream in(dir_ / "cm_data.h");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  ASSERT_EQ(Run(), 0);
  EXPECT_NE(header().find("kNetworkPairs = 1;"), std::string::npos);
  EXPECT_EQ(header().find("kNet12Second"), std::string::npos);
  WellFormed();
  // One file now holds the networks 12, 13, 12, 13. The pairs differ in their outputs, 3 and 2,
  // which is how the checks below tell them apart.
  Write("neural.txt", Networks(3) + Networks(2));
  ASSERT_EQ(Run(), 0);
  const std::string h = header();
  EXPECT_NE(h.find("kNetworkPairs = 2;"), std::string::npos);
  EXPECT_NE(h.find("kNet12SecondOutputs = 2;"), std::string::npos);
  // The size is that of the second pair's set 13: 30 + 2 + 1920 + 60 = 2012 weights.
  EXPECT_NE(h.find("kNet13SecondWeights[" + std::to_string(30 + 2 + 30 * 64 + 30 * 2) + "]"), std::string::npos);
  // The first pair must keep its own names and sizes when a second one follows.
  EXPECT_NE(h.find("kNet13Outputs = 3;"), std::string::npos);
  // Not twice: in the file and in a file of its own.
  WellFormed();
  Write("neural.txt", Networks(3) + Networks(2));
  Write("second.txt", Networks(2));
  EXPECT_NE(Run(" --neural2 " + Path("second.txt")), 0);
  EXPECT_FALSE(fs::exists(dir_ / "cm_data.cpp"));
  // A second pair cut short, out of order, or a fifth network stops the build.
  const std::string pair = Networks(2);
  // The networks come in these orders: 12, 13, 12 with the last 13 missing; 12, 13, 13, 12, 13
  // with the third out of turn; and 12, 13, 12, 13, 12 with one too many.
  for (const std::string& text :
       {Networks(3) + pair.substr(0, pair.find("net 13")), Networks(3) + pair.substr(pair.find("net 13")) + pair,
        Networks(3) + pair + pair.substr(0, pair.find("net 13"))}) {
    WellFormed();
    Write("neural.txt", text);
    EXPECT_NE(Run(), 0);
    EXPECT_FALSE(fs::exists(dir_ / "cm_data.cpp"));
  }
}

TEST_F(Datagen, MalformedNetworksAutomataPicturesAndTemplatesStopTheBuild) {
  // Each row spoils one file and leaves the others well formed, so a failure can be put down to
  // that row. The first keeps 200 characters: 14 of the header line and 186 of weights, which is
  // 93 of the 1563 needed. In "AA*A" the length is right for 1 by 3 pixels, so only the '*' is
  // wrong.
  struct Case {
    const char* file;
    std::string text;
    // Null for the files that Run names on every command line; otherwise the option, with a space
    // on both sides because the path is appended to it.
    const char* flag;
  } cases[] = {
      {"neural.txt", Networks(3).substr(0, 200), nullptr},                                   // weights missing
      {"neural.txt", "net 12 C 48 3\n", nullptr},                                            // no such variant
      {"automaton.txt", "classes 1\nclass 0 65\nstates 3\naccepting 1\ncell 0 0 1 1 2 0\n", nullptr},  // row 2 unused
      {"automaton.txt", "classes 1\nclass 0 65\nstates 2\naccepting 1\ncell 0 0 1 0 4 0\ncell 1 0 0 0 4 0\n",
       nullptr},                                                                             // inserting cycle
      {"automaton.txt", "classes 1\nclass 0 65\nstates 1\naccepting 0\ncell 0 0 0 1 2 0\ncell 0 0 0 1 2 0\n",
       nullptr},                                                                             // cell twice
      {"pictures.txt", "picture \"P1\" 0 2 2 0\nAAAA\nend\n", " --pictures "},               // 3 bytes for 4 pixels
      {"pictures.txt", "picture \"P1\" 0 1 3 0\nAA*A\nend\n", " --pictures "},               // outside the alphabet
      {"templates.txt", "font-model 2 15 240 2 2 3 3 HT\nnetwork A\ntemplate A F 100 0 0 0 00000000 2 2\n*.\n*x\n",
       " --templates "},                                                                     // pixel 'x'
      {"templates.txt", "font-model 2 15 240 2 2 3 3 HT\nnetwork A\ntemplate A F 100 0 0 0 00000000 2 2\n??\n??\n",
       " --templates "},                                                                     // nothing defined
  };
  for (const Case& c : cases) {
    // Needed in each round: without it the automaton rows would still run with the broken
    // neural.txt of the rows before them and fail for the wrong reason.
    WellFormed();
    Write(c.file, c.text);
    EXPECT_NE(Run(c.flag ? std::string(c.flag) + Path(c.file) : ""), 0) << c.file << ": " << c.text.substr(0, 60);
    EXPECT_FALSE(fs::exists(dir_ / "cm_data.cpp"));
  }
}

// A network's set is named after its templates' character unless its line names it (the
// umlaut network "eA" reports 'a' and makes "Set_\304"); a set line joins the templates of
// several networks in its order.
TEST_F(Datagen, SetsAreNamedByTheirCharacterAndJoinedOverNetworks) {
  // Templates are numbered through the whole file: network 0 holds 0 and 1, O holds 2 and eA holds
  // 3. The set line names O before 0, so its joined list must be 2, 0, 1 and not ascending.
  const std::string t = "font-model 2 15 240 2 2 3 3 HT\n"
                        "network 0\ntemplate 0 F 100 0 0 0 00000000 2 2\n*.\n.*\ntemplate 0 G 100 0 0 0 00000000 2 2\n**\n..\n"
                        "network O\ntemplate O F 100 0 0 0 00000000 2 2\n*.\n**\n"
                        "network eA Set_\xC4\ntemplate a F 100 0 0 0 00000000 2 2\n.*\n**\n"
                        "set Set_O0 O 0\n";
  Write("templates.txt", t);
  ASSERT_EQ(Run(" --templates " + Path("templates.txt")), 0);
  std::ifstream in(dir_ / "cm_data.cpp");
  // The extra parentheses around the first iterator are required; without them the line would
  // declare a function instead of reading the file.
  const std::string c((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The byte 0xC4 is written as the octal escape \304 in the generated source. The match function
  // takes the network's name, eA, after the code XT, and not the character 'a' its template
  // reports.
  for (const char* expected : {"{\"Set_0\", 2, kSetTemplates0}", "{\"Set_O\", 1, kSetTemplates1}",
                               "{\"Set_\\304\", 1, kSetTemplates2}", "{\"Set_O0\", 3, kJoinedTemplates0}",
                               "const int32_t kJoinedTemplates0[3] = {2, 0, 1, };", "kCharacterSets[4]",
                               "{MatchXTeA, \"MatchXTeA\"}"})
    EXPECT_NE(c.find(expected), std::string::npos) << expected << "\n" << c;
  std::ifstream header(dir_ / "cm_data.h");
  const std::string h((std::istreambuf_iterator<char>(header)), std::istreambuf_iterator<char>());
  // Four sets: one for each of the three networks and the joined one. The network count below
  // stays at 3, as a joined set adds no network.
  EXPECT_NE(h.find("extern const CmCharacterSet kCharacterSets[4];"), std::string::npos) << h;
  EXPECT_NE(h.find("kNetworkCount = 3;"), std::string::npos) << h;
}

TEST_F(Datagen, SetsThatCannotBeMadeStopTheBuild) {
  // Gives one network whose set is "Set_A", the name that several cases below collide with.
  const std::string head = "font-model 2 15 240 2 2 3 3 HT\nnetwork A\ntemplate A F 100 0 0 0 00000000 2 2\n*.\n.*\n";
  const std::string b = "network B\ntemplate B F 100 0 0 0 00000000 2 2\n*.\n.*\n";
  const std::string cases[] = {
      head + "set Set_AB A C\n",                                                 // no network C
      head + "set Set_A B\n" + b,                                                // the name of a network's set
      head + "set Set_AB A B\nset Set_AB B\n" + b,                              // a name twice
      head + "set ALL_TEMPLATES A\n",                                            // the engine's own set
      head + "set Set_AB\n",                                                     // names no network
      head + "network eA\ntemplate A F 100 0 0 0 00000000 2 2\n*.\n.*\n",       // two networks make "Set_A"
      head + "network eA Set_A\ntemplate a F 100 0 0 0 00000000 2 2\n*.\n.*\n",  // the same by name
      head + "template B F 100 0 0 0 00000000 2 2\n*.\n.*\n",                   // two characters in one network
  };
  for (const std::string& text : cases) {
    // Clears the outputs, so the check below speaks for this case alone.
    WellFormed();
    Write("templates.txt", text);
    EXPECT_NE(Run(" --templates " + Path("templates.txt")), 0) << text;
    EXPECT_FALSE(fs::exists(dir_ / "cm_data.cpp"));
  }
}

TEST_F(Datagen, ASecondNetworkPairIsWrittenUnderNamesOfItsOwn) {
  // Five outputs against the three of the pair SetUp wrote, so a mix-up of the two pairs shows in
  // the constants.
  Write("second.txt", Networks(5));
  ASSERT_EQ(Run(" --neural2 " + Path("second.txt")), 0);
  std::ifstream in(dir_ / "cm_data.h");
  const std::string header((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const char* line : {"kNet12Outputs = 3;", "kNet13Outputs = 3;", "kNet12SecondOutputs = 5;",
                           "kNet13SecondOutputs = 5;", "kNet12SecondWeights[", "kNet13SecondWeights["})
    EXPECT_NE(header.find(line), std::string::npos) << line;
  // A malformed second pair stops the build like the first.
  WellFormed();
  // 300 characters hold the header line and 143 of the 1625 weights that set 12 needs with 5
  // outputs.
  Write("second.txt", Networks(5).substr(0, 300));
  EXPECT_NE(Run(" --neural2 " + Path("second.txt")), 0);
  EXPECT_FALSE(fs::exists(dir_ / "cm_data.cpp"));
}

}  // namespace
