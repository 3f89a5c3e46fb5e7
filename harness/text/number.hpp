#pragma once

#include <cstdint>
#include <expected>
#include <string_view>

namespace bridle {

enum class NumberError { empty, invalid_digit, too_large };

/// The text that tells a number failure.
std::string_view number_error_text(NumberError error);

/// Reads an optional single "+" and one or more ASCII digits, nothing else,
/// as an unsigned 64-bit number. Problems are found left to right.
std::expected<std::uint64_t, NumberError> parse_number(std::string_view text);

}  // namespace bridle
