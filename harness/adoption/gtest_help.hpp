#pragma once

#include <string>

namespace bridle::adoption {

/// What an adopted program prints after GoogleTest's help, which
/// GoogleTest's own InitGoogleTest prints there, byte for byte as in the
/// native program: where Bridle's options are listed and how they are
/// spelled. Its first line is the one `bridle run` knows an adopted
/// program by.
std::string bridle_help_addition();

}  // namespace bridle::adoption
