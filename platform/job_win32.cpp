#include "bridle/platform/job_win32.hpp"

namespace bridle::platform {

std::expected<Handle, PlatformError> make_job() {
  Handle job(CreateJobObjectW(nullptr, nullptr));
  if (job.get() == nullptr) return std::unexpected(last_error("CreateJobObjectW"));
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits,
                               sizeof limits)) {
    return std::unexpected(last_error("SetInformationJobObject"));
  }
  return job;
}

std::expected<std::array<Pipe, 3>, PlatformError> make_child_pipes() {
  std::array<Pipe, 3> pipes;
  for (std::size_t i = 0; i < pipes.size(); ++i) {
    auto made = make_pipe();
    if (!made) return std::unexpected(made.error());
    pipes[i] = std::move(*made);
    HANDLE child_end = i == 0 ? pipes[i].read_end.get() : pipes[i].write_end.get();
    if (auto done = make_inheritable(child_end); !done) return std::unexpected(done.error());
  }
  return pipes;
}

std::expected<Handle, PlatformError> start_in_job(const Command& command,
                                                  std::array<HANDLE, 3> standard,
                                                  RegisteredJob& job) {
  in_flight::StartLock lock;
  if (lock.closed()) return std::unexpected(make_error("CreateProcessW", ERROR_OPERATION_ABORTED));
  // Put in the job at once after its start. Starting it suspended would close
  // the moment in which it could start something outside the job, but under
  // Wine that start now and then failed ("Internal error").
  auto process = start_child({command.program,
                              command.arguments,
                              command.environment,
                              standard,
                              {},
                              command.working_directory});
  if (!process) return std::unexpected(process.error());
  Handle process_handle(process->hProcess);
  Handle thread_handle(process->hThread);
  if (!AssignProcessToJobObject(job.get(), process_handle.get())) {
    auto failure = last_error("AssignProcessToJobObject");
    TerminateProcess(process_handle.get(), 1);
    return std::unexpected(failure);
  }
  lock.add_child(job.tree());
  job.registered();
  return process_handle;
}

}  // namespace bridle::platform
