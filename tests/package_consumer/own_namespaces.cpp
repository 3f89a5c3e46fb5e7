// The consumer's own namespaces and functions, named as the library names
// its insides. They must neither clash at link time nor change what the
// library does.
#include <bridle/harness/check.hpp>
#include <bridle/harness/registry.hpp>
#include <string>
#include <string_view>

namespace platform {
int current_process_id() { return 7; }
std::string readable_type_name() { return "consumer's own"; }
void end_this_process(int) {}
}  // namespace platform

namespace harness {
bool register_case(int) { return false; }
std::string quote_text(std::string_view text) { return "consumer's " + std::string(text); }
int registered_main(int, char**) { return 3; }
}  // namespace harness

namespace detail {
std::string quote_text(std::string_view text) { return "consumer's " + std::string(text); }
void fail_comparison() {}
struct Registration {
  int consumer_field = 5;
};
}  // namespace detail

BRIDLE_CASE(own_names_are_the_consumers) {
  bridle::check_eq(platform::current_process_id(), 7);
  bridle::check_eq(harness::quote_text("x"), "consumer's x");
  bridle::check_eq(detail::quote_text("y"), "consumer's y");
  bridle::check_eq(detail::Registration{}.consumer_field, 5);
  bridle::check(!harness::register_case(0), "the consumer's register_case");
  BRIDLE_CHECK(platform::current_process_id() == 7);
  BRIDLE_CHECK(harness::registered_main(0, nullptr) >= 3 && detail::Registration{}.consumer_field);
}

BRIDLE_CASE(library_texts_are_the_librarys) {
  // The library's own quoting, not the consumer's, shows in this failure.
  bridle::check_eq(std::string("a"), std::string("b"));
}
