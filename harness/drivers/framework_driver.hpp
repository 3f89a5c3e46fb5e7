#pragma once

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bridle {

/// A case as a test program of another framework lists it.
struct ListedCase {
  /// The name as the framework writes it and its own filter selects it:
  /// GoogleTest `Suite.Name` or `Prefix/Suite.Name/0`, doctest's and Catch2's
  /// test case name.
  std::string name;
  /// What the framework groups the case under: the GoogleTest test suite,
  /// doctest's test suite (empty outside one); empty for Catch2.
  std::string suite;
  /// Catch2's tags, each with its brackets, as `[fast][io]`; empty elsewhere.
  std::string tags;
  /// GoogleTest's `TypeParam` or `GetParam()` note, as the listing gives it.
  std::string parameter;
  /// Where the case is defined, when the framework tells; line 0 otherwise.
  std::string file;
  unsigned line = 0;
  /// False for a case the framework lists but does not run unless asked
  /// (GoogleTest's `DISABLED_`): it is reported ignored, never selected.
  bool runs = true;
};

/// A batch to run: a contiguous stretch of one program's listing, in listing
/// order. Drivers select it by name or, where their framework can and the
/// names cannot be trusted to its filter, by position.
struct Batch {
  /// The whole listing, as `parse_listing` returned it.
  std::span<const ListedCase> listing;
  /// The first case of the stretch and how many follow, at least one. A
  /// case of the stretch that does not run (`ListedCase::runs`) is not run.
  std::size_t first = 0;
  std::size_t count = 0;

  std::span<const ListedCase> cases() const { return listing.subspan(first, count); }
};

/// How to start a program for a listing or a batch: arguments after the
/// program itself and variables set on top of the inherited environment (they
/// neutralise the framework's own variables that would change what runs).
/// `report_path` is the file the caller named, where the framework writes its
/// machine-readable answer when `reports_to_file` holds; otherwise that answer
/// streams on standard output.
struct DriverCommand {
  std::vector<std::string> arguments;
  std::vector<std::pair<std::string, std::string>> environment;
  bool reports_to_file = false;
};

/// What a program wrote when asked to list or run: its standard output and,
/// when the command reported to a file, that file's contents.
struct ProgramAnswer {
  std::string standard_output;
  std::string report;
};

enum class CaseVerdict { passed, failed, skipped };

/// One step of a batch as the framework's reporter tells it.
struct CaseEvent {
  enum class Kind { started, ended };
  Kind kind = Kind::started;
  /// The case's name as `ListedCase::name` holds it.
  std::string name;
  /// For `ended`: the verdict and, for a failure or a skip, what the
  /// framework said about it (assertions with their position, messages).
  CaseVerdict verdict = CaseVerdict::passed;
  std::string failure_text;
};

/// Reads a framework's reporter as the bytes arrive. Feed it chunks of any
/// size, split anywhere (inside a line, a tag, a UTF-8 sequence); it returns
/// the events each chunk completes, in order, each case's `started` before
/// its `ended`. A crash, an exit or a kill in a case shows as a case that
/// started and never ended: `running_case` names it once the stream is over.
class ReporterReader {
 public:
  virtual ~ReporterReader();
  /// The events the bytes complete. A line or element split across chunks is
  /// held until its end arrives.
  virtual std::vector<CaseEvent> feed(std::string_view bytes) = 0;
  /// The events a stream that has ended still completes (a last line without
  /// its line feed); call once, after the last `feed`.
  virtual std::vector<CaseEvent> finish() = 0;
  /// The case that has started and not ended, if any; after `finish`, the
  /// case during which the process stopped.
  virtual std::optional<std::string> running_case() const = 0;
};

/// What Bridle knows of one test framework. Every method is a pure function of
/// its arguments: a driver starts nothing, so each rule is tested on captured
/// text, and the code that runs programs carries out what the driver says.
class FrameworkDriver {
 public:
  virtual ~FrameworkDriver();
  /// The framework's name, as messages show it ("GoogleTest").
  virtual std::string_view name() const = 0;
  /// The arguments whose answer tells this framework's programs apart.
  virtual std::vector<std::string> probe_arguments() const = 0;
  /// Whether a program that answered the probe arguments so (its standard
  /// output and error, joined) is of this framework. True only for text the
  /// framework itself prints, whatever the program prints beside it.
  virtual bool recognises(std::string_view probe_answer) const = 0;
  /// The command that lists every case with its source position, writing to
  /// `report_path` when `reports_to_file` says so.
  virtual DriverCommand listing_command(const std::string& report_path) const = 0;
  /// The command that lists every case for a run that shows no source
  /// position (no JUnit or JSON report): where the framework lists its cases
  /// more cheaply without their positions, that listing, which
  /// `parse_listing` reads as well; otherwise `listing_command`.
  virtual DriverCommand listing_command_without_positions(const std::string& report_path) const {
    return listing_command(report_path);
  }
  /// The cases a listing command's answer names, in the framework's run order,
  /// or what made the answer unreadable.
  virtual std::expected<std::vector<ListedCase>, std::string> parse_listing(
      const ProgramAnswer& answer) const = 0;
  /// Whether two neighbouring cases of a listing must run in one process, so
  /// that no batch ends between them (GoogleTest's test suite, whose
  /// `SetUpTestSuite` runs once for all its cases).
  virtual bool shares_process(const ListedCase& before, const ListedCase& after) const = 0;
  /// Whether a batch may end between two neighbouring cases of a listing of
  /// `listed` cases: where they need not share a process, unless the
  /// framework selects a part of so long a listing cheaply only along some
  /// line (Catch2 v2: its source files).
  virtual bool may_part(const ListedCase& before, const ListedCase& after,
                        std::size_t /*listed*/) const {
    return !shares_process(before, after);
  }
  /// Whether a listing of this many cases is worth running in parts: false
  /// where selecting a part costs the framework more than running its
  /// cases, and the whole listing had better run in one process.
  virtual bool splits_listing(std::size_t cases) const = 0;
  /// The command that runs the batch's cases, once each, in listing order,
  /// with the reporter `reporter` reads, writing to `report_path` when
  /// `reports_to_file` says so. Where the framework's filter cannot be exact
  /// (Catch2 compares names without case), it may also run cases outside the
  /// batch; their events name them, and the caller leaves them out.
  virtual DriverCommand batch_command(const Batch& batch, const std::string& report_path) const = 0;
  /// A fresh reader for one batch command's reporter stream.
  virtual std::unique_ptr<ReporterReader> reporter() const = 0;
};

}  // namespace bridle
