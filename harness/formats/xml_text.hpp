#pragma once

#include <string>
#include <string_view>

namespace bridle {

/// UTF-8 text with every character that XML 1.0 forbids (U+0000-U+0008,
/// U+000B, U+000C, U+000E-U+001F, U+FFFE, U+FFFF) replaced by U+FFFD, so that
/// a single control byte in a case's output cannot spoil the document.
std::string replace_xml_forbidden(std::string_view text);

/// An attribute value: forbidden characters replaced, then "&", "<" and the
/// double quote escaped, and line feed, carriage return and tab written as
/// character references, so that the value reads back exactly and keeps the
/// document on one line; everything else unchanged.
std::string xml_attribute(std::string_view text);

/// Captured output bytes as CDATA sections: invalid UTF-8 and forbidden
/// characters become U+FFFD, "]]>" and "<?" are split so that they neither
/// close the section nor open an instruction, and every line feed becomes a
/// character reference between sections.
std::string cdata_wrap(std::string_view bytes);

}  // namespace bridle
