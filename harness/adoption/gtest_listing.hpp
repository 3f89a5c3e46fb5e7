#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace bridle::adoption {

// What --gtest_list_tests gives, as GoogleTest 1.12.1 gives it byte for
// byte: the listing it prints, and with --gtest_output=xml|json the
// listing document it writes, each test with its file and line, which
// editors' test explorers read.

/// A type or value parameter as the listing prints it: on one line, each
/// line end written `\n` (two characters), and cut with `...` once 250
/// characters are printed, as GoogleTest's PrintOnOneLine cuts it.
std::string googletest_one_line(std::string_view parameter);

/// One registered test, as the listing document names it.
struct ListedTest {
  std::string name = {};
  std::optional<std::string> value_param = {};
  std::optional<std::string> type_param = {};
  std::string file = {};
  int line = 0;
  /// It passes the filter and is in this shard: the document names only
  /// these, yet counts every test in its total.
  bool reportable = true;
};

/// A test suite and each of its registered tests, in registration order.
struct ListedSuite {
  std::string name = {};
  std::vector<ListedTest> tests = {};
};

/// GoogleTest's XML listing document (`--gtest_list_tests
/// --gtest_output=xml`): every suite, the tests it reports of each.
std::string googletest_xml_listing(std::span<const ListedSuite> suites);
/// The same as GoogleTest's JSON listing document.
std::string googletest_json_listing(std::span<const ListedSuite> suites);

}  // namespace bridle::adoption
