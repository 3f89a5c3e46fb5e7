#pragma once

namespace bridle::adoption {

/// gMock's check for leaked mocks, which its registry of live mocks makes
/// as a process exits: a worker ends without its exit handlers (its
/// abandoned cases may still run), so it asks here as it ends. Prints each
/// mock alive that was not allowed to leak, as gMock does, and what that
/// means for the run, on standard error; says whether there was one.
///
/// The registry is reached by its name in the program's symbol table:
/// where the program has none (stripped) or the system keeps none at run
/// time (Windows), no leak is found.
bool mocks_leaked_here();

}  // namespace bridle::adoption
