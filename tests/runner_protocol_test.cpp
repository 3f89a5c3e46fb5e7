// What a test runner asks of a program through the environment besides its
// shard: a JUnit document in a file of its choice, and a marker that shows
// when the program ended before its normal end.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "bridle/platform/temp_dir.hpp"
#include "tests/junit_schemas.hpp"
#include "tests/program_run.hpp"

namespace {

namespace fs = std::filesystem;
using end_to_end::file_text;
using end_to_end::run_program;
using end_to_end::XmlDocument;

const std::string kSampleSuite = SAMPLE_SUITE_PATH;
const std::string kMisbehavingSuite = MISBEHAVING_SUITE_PATH;

class RunnerProtocol : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture object for each test, so no test sees the files another one
  // left.
  bridle::platform::TempDir folder = bridle::platform::TempDir::create().value();
};

// The document a test runner asks for gives each case's measured time and a
// failure's first line, as CI dashboards show them; the console report
// stays as it is without the file.
TEST_F(RunnerProtocol, TheJunitDocumentGoesToTheFileBesideTheConsoleReport) {
  const fs::path xml = folder.path() / "test.xml";
  const std::vector<std::string> arguments = {"--exact", "pass_plain",     "fail_assert",
                                              "sleep_a", "--test-threads", "1"};
  for (const char* isolate : {"1", "0"}) {
    SCOPED_TRACE(isolate);
    auto run = run_program(kSampleSuite, arguments,
                           {{"XML_OUTPUT_FILE", xml.string()},
                            {"HARNESS_ISOLATE", isolate},
                            {"SAMPLE_SLEEP_MS", "200"}});
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_TRUE(
        run.out.starts_with("\nrunning 3 tests\ntest fail_assert ... FAILED\n"
                            "test pass_plain ... ok\ntest sleep_a ... ok\n"))
        << run.out;
    const std::string text = file_text(xml);
    EXPECT_TRUE(text.starts_with(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><testsuites><testsuite name=\"test\" "
        "package=\"test\" id=\"0\" errors=\"0\" failures=\"1\" tests=\"3\" skipped=\"0\" >"
        "<testcase classname=\"integration\" name=\"fail_assert\" time=\""))
        << text;
    EXPECT_NE(text.find("\"><failure message=\"assertion `left == right` failed\" "
                        "type=\"assert\"/><system-out>"),
              std::string::npos)
        << text;
    EXPECT_TRUE(text.ends_with("\"/><system-out/><system-err/></testsuite></testsuites>\n"))
        << text;
    XmlDocument document(text);
    ASSERT_NE(document.document, nullptr) << text;
    EXPECT_TRUE(validates(document, "jenkins-xunit-junit-10.xsd"));
    EXPECT_TRUE(validates(document, "junit5-jenkins-junit.xsd"));
    const double slept = std::stod(document.text_of("//testcase[@name='sleep_a']/@time"));
    EXPECT_GE(slept, 0.2) << text;
    EXPECT_LT(std::stod(document.text_of("//testcase[@name='pass_plain']/@time")), slept) << text;
  }
}

TEST_F(RunnerProtocol, AJunitFileThatCannotBeCreatedEndsTheRunBeforeAnyCase) {
  // The folder `missing` is never made, so opening a file in it fails with the system's message
  // for a path that does not exist.
  const fs::path xml = folder.path() / "missing" / "test.xml";
  auto run = run_program(kSampleSuite, {"pass_plain"}, {{"XML_OUTPUT_FILE", xml.string()}});
  EXPECT_EQ(run.exit_code, 101);
  // The empty report shows that the file is opened before the run is announced.
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "error: XML_OUTPUT_FILE names `" + xml.string() +
                         "`, which cannot be created: open: No such file or directory\n");
}

TEST_F(RunnerProtocol, ThePrematureExitFileStaysOnlyWhenTheProgramEndsEarly) {
  const fs::path marker = folder.path() / "premature_exit";
  // One run of a program and whether the marker file must still be there afterwards. At least one
  // argument is needed, because the trace below reads the first.
  struct Row {
    std::string program;
    std::vector<std::string> arguments;
    std::string isolate;
    bool stays;
  };
  const Row rows[] = {
      // A case that exits ends the one process of an unsupervised run.
      {kMisbehavingSuite, {"--exact", "bad_exit_0"}, "0", true},
      // Supervised, the case costs only its own result.
      {kMisbehavingSuite, {"--exact", "bad_exit_0"}, "1", false},
      {kSampleSuite, {"--exact", "pass_plain", "fail_assert"}, "0", false},
      {kSampleSuite, {"--list"}, "1", false},
  };
  // The results of the runs are not looked at, as only the marker matters: a failed case such as
  // fail_assert is still a normal end and must not leave it behind.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.program + " " + row.arguments.front() + " isolate " + row.isolate);
    // The first row leaves the marker in place, and it would spoil the next one. Removing a file
    // that is not there is no error.
    fs::remove(marker);
    run_program(row.program, row.arguments,
                {{"TEST_PREMATURE_EXIT_FILE", marker.string()}, {"HARNESS_ISOLATE", row.isolate}});
    EXPECT_EQ(fs::exists(marker), row.stays);
  }
}

}  // namespace
