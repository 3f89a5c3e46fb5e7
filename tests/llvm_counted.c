/* Built by clang with LLVM's profile instrumentation, for cases built by
   GCC: its profile counts how often the cases called it. */
int llvm_counted(int n) {
  int sum = 0;
  for (int i = 0; i < n; ++i) sum += i;
  return sum;
}
