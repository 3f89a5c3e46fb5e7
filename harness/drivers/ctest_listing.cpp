#include "bridle/harness/drivers/ctest_listing.hpp"

#include <nlohmann/json.hpp>

namespace bridle::drivers {
namespace {

using nlohmann::json;

std::vector<std::string> strings(const json& value) {
  std::vector<std::string> items;
  if (value.is_string()) {
    items.push_back(value.get<std::string>());
  } else {
    for (const json& item : value) items.push_back(item.get<std::string>());
  }
  return items;
}

bool truthy(const json& value) {
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number()) return value.get<double>() != 0;
  return false;
}

/// Sets what CTest's property says of the test; properties Bridle has no
/// use for are left out.
void apply_property(const json& property, CtestTest& test) {
  const std::string name = property.at("name").get<std::string>();
  const json& value = property.at("value");
  if (name == "WORKING_DIRECTORY") {
    test.working_directory = value.get<std::string>();
  } else if (name == "ENVIRONMENT") {
    test.environment = strings(value);
  } else if (name == "TIMEOUT") {
    test.timeout = value.get<double>();
  } else if (name == "DISABLED") {
    test.disabled = truthy(value);
  } else if (name == "WILL_FAIL") {
    test.will_fail = truthy(value);
  } else if (name == "SKIP_RETURN_CODE") {
    test.skip_return_code = value.get<int>();
  } else if (name == "LABELS") {
    test.labels = strings(value);
  }
}

CtestTest read_test(const json& entry) {
  CtestTest test;
  test.name = entry.at("name").get<std::string>();
  if (auto command = entry.find("command"); command != entry.end())
    test.command = strings(*command);
  if (auto properties = entry.find("properties"); properties != entry.end()) {
    for (const json& property : *properties) apply_property(property, test);
  }
  return test;
}

}  // namespace

std::expected<std::vector<CtestTest>, std::string> read_ctest_listing(std::string_view text) {
  json document = json::parse(text, nullptr, false);
  if (document.is_discarded()) return std::unexpected(std::string("CTest's listing is not JSON"));
  if (!document.is_object() || document.value("kind", "") != "ctestInfo") {
    return std::unexpected(std::string("CTest's listing is not of kind ctestInfo"));
  }
  if (document["version"].value("major", 0) != 1) {
    return std::unexpected("CTest's listing is of version " + document["version"].dump() +
                           ", not 1");
  }
  std::vector<CtestTest> tests;
  try {
    for (const json& entry : document.at("tests")) tests.push_back(read_test(entry));
  } catch (const json::exception& error) {
    return std::unexpected("CTest's listing has a test of another shape: " +
                           std::string(error.what()));
  }
  return tests;
}

}  // namespace bridle::drivers
