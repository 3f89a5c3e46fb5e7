#pragma once

#include <cstdint>
#include <type_traits>

#include "bridle/harness/registry.hpp"

namespace bridle {

class Meter;

namespace detail {

/// What the harness reads from a meter and how it makes one.
struct MeterAccess;

/// Takes the address of a value somewhere the compiler cannot see into.
void keep_address(const volatile void* address) noexcept;

}  // namespace detail

/// A benchmark's measuring handle. With --bench, `measure` runs its work as
/// many times as a stable figure needs, in batches, and the benchmark reports
/// the median time per iteration and its spread; without --bench the
/// benchmark is a plain case and `measure` runs the work once.
class Meter {
 public:
  /// Measures `work`, a callable taking no argument; what the body does
  /// before and after is not timed. Call it once per benchmark (a second
  /// call's figures replace the first's). A failing check inside fails the
  /// benchmark at once.
  template <class Work>
  void measure(Work&& work) {
    using Callable = std::remove_reference_t<Work>;
    measure_batches(const_cast<void*>(static_cast<const void*>(&work)), &run_batch<Callable>);
  }

 private:
  using Batch = void (*)(void* work, std::uint64_t iterations);

  template <class Callable>
  static void run_batch(void* work, std::uint64_t iterations) {
    Callable& callable = *static_cast<Callable*>(work);
    for (std::uint64_t i = 0; i < iterations; ++i) callable();
  }

  void measure_batches(void* work, Batch batch);

  friend struct detail::MeterAccess;
  bool measuring_ = false;
  bool measured_ = false;
  double median_ns_ = 0;
  double deviation_ns_ = 0;
  std::uint64_t iterations_ = 0;
};

/// Keeps the compiler from leaving out the computation of `value` because
/// nothing reads it: `meter.measure([&] { bridle::keep(parse(text)); })`.
template <class T>
void keep(const T& value) noexcept {
  detail::keep_address(&value);
}

/// The descriptor of a benchmark whose name starts at `line`:`column` of
/// `file`. (A template only so that a file that makes none does not compile
/// its body.)
template <class = void>
constexpr CaseDescriptor benchmark_descriptor(std::string_view name, std::string_view file,
                                              unsigned line, unsigned column, BenchmarkBody body,
                                              CaseOptions options = {}) {
  options.benchmark = true;
  CaseDescriptor descriptor = case_descriptor(name, file, line, column, nullptr, options);
  descriptor.benchmark_body = body;
  return descriptor;
}

}  // namespace bridle

/// Defines and registers the benchmark `static void NAME(bridle::Meter& meter)`;
/// the options follow the name, as for BRIDLE_CASE. The body sets up, then
/// hands the work to time to `meter.measure`:
///
///     BRIDLE_BENCHMARK(sorts_a_thousand) {
///       std::vector<int> numbers = shuffled(1000);
///       meter.measure([&] {
///         auto copy = numbers;
///         std::ranges::sort(copy);
///         bridle::keep(copy);
///       });
///     }
#define BRIDLE_BENCHMARK(name, ...)                                                             \
  static void name(::bridle::Meter& meter);                                                     \
  static constexpr ::bridle::detail::Registration name##_registration{                          \
      ::bridle::benchmark_descriptor(#name, __FILE__, __LINE__,                                 \
                                     static_cast<unsigned>(sizeof("BRIDLE_BENCHMARK(")), &name, \
                                     ::bridle::CaseOptions{__VA_ARGS__})};                      \
  [[maybe_unused]] static const bool name##_registered =                                        \
      ::bridle::detail::register_case(name##_registration);                                     \
  static void name([[maybe_unused]] ::bridle::Meter& meter)
