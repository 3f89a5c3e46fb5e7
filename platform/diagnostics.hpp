#pragma once

// The warnings that taking an expression apart provokes in the code that
// writes it: to the compiler, `Decomposer() <= a == b` reads as comparisons
// chained without parentheses, though each side is taken as written.
#if defined(__GNUC__)
#define BRIDLE_PLATFORM_EXPRESSION_WARNINGS_OFF \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wparentheses\"")
#define BRIDLE_PLATFORM_EXPRESSION_WARNINGS_ON _Pragma("GCC diagnostic pop")
#else
#define BRIDLE_PLATFORM_EXPRESSION_WARNINGS_OFF
#define BRIDLE_PLATFORM_EXPRESSION_WARNINGS_ON
#endif
