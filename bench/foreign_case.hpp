#pragma once

// The body of every case of the generated programs of other frameworks that
// `bridle run` runs in the bench report: it spins for BENCH_SPIN_US
// microseconds of processor time (none when unset), and the case whose
// number BENCH_CRASH_AT names writes through a null pointer.
void bench_foreign_case(int number);
