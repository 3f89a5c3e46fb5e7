// Cases in a static library: only bridle_keep_cases keeps them.
#include <bridle/harness/check.hpp>
#include <bridle/harness/registry.hpp>

BRIDLE_CASE(kept_from_the_library) { bridle::check_eq(2 + 2, 4); }
