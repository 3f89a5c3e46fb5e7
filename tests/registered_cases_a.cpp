// Cases of the registered suite, defined in code across two sources.
#include "bridle/harness/check.hpp"
#include "bridle/harness/registry.hpp"

BRIDLE_CASE(zeta_passes) { harness::check_eq(1 + 1, 2); }

BRIDLE_CASE(beta_fails) { harness::check_lt(5, 4, "order"); }

BRIDLE_CASE(gamma_must_abort, .should_panic = harness::panics_with("boom"),
            .kind = harness::CaseKind::integration) {
  harness::fail("boom");
}
