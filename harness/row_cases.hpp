#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "bridle/harness/debug_text.hpp"
#include "bridle/harness/registry.hpp"

namespace bridle::detail {

/// Registers a case per label, named "NAME[label]", each running `body` for
/// its row. The cases live as long as the program.
bool register_rows(std::string_view name, std::string_view file, unsigned line, unsigned column,
                   CaseOptions options, RowBody body, std::vector<std::string> labels) noexcept;

/// A row's label: its `label` member where it has one, the row itself where
/// it is a text, or else the row as the failure texts print it.
template <class Row>
std::string row_label(const Row& row) {
  if constexpr (requires { std::string_view(row.label); }) {
    return std::string(std::string_view(row.label));
  } else if constexpr (TextLike<Row>) {
    return std::string(std::string_view(row));
  } else {
    return debug_text(row);
  }
}

template <class Rows>
std::vector<std::string> row_labels(const Rows& rows) {
  std::vector<std::string> labels;
  for (const auto& row : rows) labels.push_back(row_label(row));
  return labels;
}

template <class Rows>
using RowOf = std::remove_cvref_t<decltype(*std::begin(std::declval<const Rows&>()))>;

}  // namespace bridle::detail

/// Defines one body and a case for each row of `ROWS` (an array or a
/// container defined before it): case "NAME[label]" runs the body with that
/// row as `row`. Each row case is listed, selected, run, reported and
/// discovered as a case of its own; a failing row fails alone, under its
/// name. The label is the row's `label` member, or the row itself printed.
///
///     constexpr std::pair<std::string_view, int> kNumbers[] = {{"7", 7}, {"-2", -2}};
///     BRIDLE_CASES(parses, kNumbers) { BRIDLE_CHECK(parse(row.first) == row.second); }
#define BRIDLE_CASES(name, ROWS, ...)                                                       \
  static void name(const ::bridle::detail::RowOf<decltype(ROWS)>& row);                     \
  static void name##_row(unsigned long index) {                                             \
    name(*std::next(std::begin(ROWS), static_cast<long>(index)));                           \
  }                                                                                         \
  [[maybe_unused]] static const bool name##_registered = ::bridle::detail::register_rows(   \
      #name, __FILE__, __LINE__, static_cast<unsigned>(sizeof("BRIDLE_CASES(")),            \
      ::bridle::CaseOptions{__VA_ARGS__}, &name##_row, ::bridle::detail::row_labels(ROWS)); \
  static void name([[maybe_unused]] const ::bridle::detail::RowOf<decltype(ROWS)>& row)
