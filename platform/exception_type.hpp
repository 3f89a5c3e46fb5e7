#pragma once

#include <string>
#include <typeinfo>

namespace bridle::platform {

/// The readable type name of the exception being handled, for a catch-all
/// handler that cannot name it otherwise; "unknown" where the compiler's
/// runtime does not say.
std::string current_exception_type_name();

/// The readable (demangled) name of a type.
std::string readable_type_name(const std::type_info& type);

}  // namespace bridle::platform
