// Cases of the registered suite, defined in code across two sources.
#include "bridle/harness/check.hpp"
#include "bridle/harness/registry.hpp"

BRIDLE_CASE(zeta_passes) { bridle::check_eq(1 + 1, 2); }

BRIDLE_CASE(beta_fails) { bridle::check_lt(5, 4, "order"); }

BRIDLE_CASE(gamma_must_abort, .should_panic = bridle::panics_with("boom"),
            .kind = bridle::CaseKind::integration) {
  bridle::fail("boom");
}
