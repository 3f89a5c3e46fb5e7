#include "bridle/harness/settings/variables.hpp"

#include "bridle/harness/text/number.hpp"
#include "bridle/harness/text/utf8.hpp"
#include "bridle/platform/environment.hpp"

namespace bridle {
namespace {

// Lookups use the enum value as an index into the table, so a row out of place would give another
// variable's name and form; this makes that fail to compile.
constexpr bool table_follows_the_enum() {
  for (std::size_t i = 0; i < kVariables.size(); ++i) {
    if (static_cast<std::size_t>(kVariables[i].variable) != i) return false;
  }
  return true;
}
static_assert(table_follows_the_enum(), "kVariables lists the variables in the enum's order");

}  // namespace

HarnessEnvironment HarnessEnvironment::read() {
  HarnessEnvironment environment;
  for (const VariableForm& variable : kVariables) {
    environment.values_[static_cast<std::size_t>(variable.variable)] =
        platform::environment_variable(std::string(variable.name));
  }
  return environment;
}

HarnessEnvironment::HarnessEnvironment(std::vector<std::pair<Variable, std::string>> values) {
  // When a variable is given twice, the later value wins.
  for (auto& [variable, value] : values) {
    values_[static_cast<std::size_t>(variable)] = std::move(value);
  }
}

std::optional<std::string> HarnessEnvironment::bytes(Variable variable) const {
  const std::optional<std::string>& value = values_[static_cast<std::size_t>(variable)];
  if (!value || value->empty()) return std::nullopt;
  return value;
}

std::expected<std::optional<std::string>, std::string> HarnessEnvironment::text(
    Variable variable) const {
  if (variable_form(variable).rule == ValueRule::present_is_set) return present_text(variable);
  const std::optional<std::string>& value = values_[static_cast<std::size_t>(variable)];
  if (!value || value->empty()) return std::nullopt;
  if (!is_valid_utf8(*value)) {
    return std::unexpected(std::string(variable_name(variable)) + " is not UTF-8 text, should be " +
                           std::string(variable_form(variable).form));
  }
  return *value;
}

std::optional<std::string> HarnessEnvironment::present_text(Variable variable) const {
  const std::optional<std::string>& value = values_[static_cast<std::size_t>(variable)];
  if (!value || !is_valid_utf8(*value)) return std::nullopt;
  return value;
}

bool HarnessEnvironment::present_flag(Variable variable) const {
  auto value = present_text(variable);
  return value && *value != "0";
}

std::expected<bool, std::string> HarnessEnvironment::flag(Variable variable) const {
  auto value = text(variable);
  if (!value) return std::unexpected(value.error());
  // Unset or empty gives false without looking at the text; otherwise only the exact text `0`
  // does, so `00` is on.
  return *value && **value != "0";
}

std::expected<std::optional<std::uint64_t>, std::string> HarnessEnvironment::number(
    Variable variable, std::uint64_t least, std::uint64_t most) const {
  auto value = text(variable);
  if (!value) return std::unexpected(value.error());
  if (!*value) return std::nullopt;
  auto number = parse_number(**value);
  // Syntax and range failures share one message: with a range from 1, `0` is reported just as `x`
  // would be, quoting the text as it was given.
  if (!number || *number < least || *number > most) {
    return std::unexpected(bad_variable_value(variable, **value));
  }
  return *number;
}

std::string bad_variable_value(Variable variable, std::string_view value) {
  return std::string(variable_name(variable)) + " is `" + std::string(value) + "`, should be " +
         std::string(variable_form(variable).form);
}

}  // namespace bridle
