#include "bridle/harness/execution/case_on_thread.hpp"

namespace bridle {
namespace {

thread_local const CaseDescriptor* thread_case = nullptr;

}  // namespace

// A case's thread gets no signal stack of its own: setting one costs a
// system call per case, about a tenth of a trivial case here, and all it
// would add is the last words of a stack overflow. Without them the
// supervisor still finds the case, by running it again alone.
CaseOnThread::CaseOnThread(const CaseDescriptor& descriptor) { thread_case = &descriptor; }

CaseOnThread::~CaseOnThread() { thread_case = nullptr; }

const CaseDescriptor* case_on_thread() { return thread_case; }

}  // namespace bridle
