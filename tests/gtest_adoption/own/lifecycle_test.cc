// Fixtures, suites and environments: each set up and torn down as
// GoogleTest does, in the process that runs the suite.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <locale>
#include <string>

namespace {

int environment_set_up = 0;
int suite_set_up = 0;

class CountingEnvironment : public testing::Environment {
 public:
  // GoogleTest destroys its environments as the program ends.
  ~CountingEnvironment() override {
    if (std::getenv("TELL_ENVIRONMENT_END") != nullptr) std::fputs("environment destroyed\n", stderr);
  }
  void SetUp() override { ++environment_set_up; }
};

const testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new CountingEnvironment);

class Suite : public testing::Test {
 protected:
  static void SetUpTestSuite() { ++suite_set_up; }
  void SetUp() override { value_ = 7; }
  int value_ = 0;
};

TEST_F(Suite, EnvironmentWasSetUpOnce) { EXPECT_EQ(environment_set_up, 1); }
TEST_F(Suite, SuiteWasSetUpOnce) { EXPECT_EQ(suite_set_up, 1); }
TEST_F(Suite, FixtureWasSetUp) { EXPECT_EQ(value_, 7); }

// Cases of two suites that write one fixed file name in the working
// directory, as suites written for a serial runner do.
void WriteAndReadBack(const std::string& text) {
  {
    std::ofstream file("shared_name.txt");
    file << text;
  }
  std::ifstream file("shared_name.txt");
  std::string read;
  std::getline(file, read);
  EXPECT_EQ(read, text);
  std::remove("shared_name.txt");
}

TEST(FixedFileA, WritesItsText) { WriteAndReadBack("from A"); }
TEST(FixedFileB, WritesItsText) { WriteAndReadBack("from B"); }

TEST(Locale, SetsTheGlobalLocale) {
  std::locale::global(std::locale::classic());
  EXPECT_EQ(std::locale().name(), "C");
}

}  // namespace
