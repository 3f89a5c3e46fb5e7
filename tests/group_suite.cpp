// Cases that would race if they overlapped. Each member of the group marks
// itself inside and waits a moment for another member to arrive; the
// exclusive case does the same for any case. Built twice: with the group and
// the exclusive mark (SHARED_GROUP names the group) and without them
// (SHARED_GROUP empty), where the same cases are free to overlap.
#include <atomic>
#include <chrono>
#include <thread>

#include "bridle/harness/check.hpp"
#include "bridle/harness/registry.hpp"

namespace {

constexpr bool kExclusive = std::string_view(SHARED_GROUP).size() != 0;

std::atomic<int> members_inside{0};
std::atomic<int> cases_inside{0};

/// Stays inside `inside` for a moment; true when another was inside with it.
bool met_another(std::atomic<int>& inside) {
  using namespace std::chrono_literals;
  bool met = inside.fetch_add(1) != 0;
  for (auto until = std::chrono::steady_clock::now() + 10ms;
       !met && std::chrono::steady_clock::now() < until;) {
    std::this_thread::sleep_for(200us);
    met = inside.load() > 1;
  }
  inside.fetch_sub(1);
  return met;
}

void member() {
  cases_inside.fetch_add(1);
  bool met = met_another(members_inside);
  cases_inside.fetch_sub(1);
  bridle::check(!met, "another member of the group ran at the same time");
}

void anyone() {
  cases_inside.fetch_add(1);
  std::this_thread::sleep_for(std::chrono::milliseconds(3));
  cases_inside.fetch_sub(1);
}

}  // namespace

BRIDLE_CASE(member_0, .group = SHARED_GROUP) { member(); }
BRIDLE_CASE(member_1, .group = SHARED_GROUP) { member(); }
BRIDLE_CASE(member_2, .group = SHARED_GROUP) { member(); }
BRIDLE_CASE(member_3, .group = SHARED_GROUP) { member(); }
BRIDLE_CASE(member_4, .group = SHARED_GROUP) { member(); }
BRIDLE_CASE(member_5, .group = SHARED_GROUP) { member(); }

BRIDLE_CASE(alone, .exclusive = kExclusive) {
  bridle::check(!met_another(cases_inside), "another case ran beside the exclusive one");
}

BRIDLE_CASE(free_0) { anyone(); }
BRIDLE_CASE(free_1) { anyone(); }
BRIDLE_CASE(free_2) { anyone(); }
BRIDLE_CASE(free_3) { anyone(); }
BRIDLE_CASE(free_4) { anyone(); }
BRIDLE_CASE(free_5) { anyone(); }
BRIDLE_CASE(free_6) { anyone(); }
BRIDLE_CASE(free_7) { anyone(); }
