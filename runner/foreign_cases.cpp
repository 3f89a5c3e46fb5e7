#include "runner/foreign_cases.hpp"

namespace bridle::runner {

ForeignCases::ForeignCases(std::vector<ForeignProgram> programs) : programs_(std::move(programs)) {
  const bool several = programs_.size() > 1;
  for (std::size_t p = 0; p < programs_.size(); ++p) {
    const ForeignProgram& program = programs_[p];
    const bool named = !program.shown_names.empty();
    const std::string prefix = several && !named ? program.shown_name + "::" : std::string{};
    for (std::size_t i = 0; i < program.cases.size(); ++i) {
      const ListedCase& listed = program.cases[i];
      if (named && program.shown_names[i].empty()) continue;
      CaseDescriptor descriptor;
      descriptor.name = texts_.emplace_back(named ? program.shown_names[i] : prefix + listed.name);
      descriptor.source_path = listed.file;
      descriptor.start_line = listed.line;
      descriptor.end_line = listed.line;
      descriptor.kind = CaseKind::unit;
      descriptor.ignore = !listed.runs;
      // A GoogleTest suite is the class its cases are filed under.
      if (!listed.suite.empty() && listed.name.starts_with(listed.suite + "."))
        descriptor.class_name = texts_.emplace_back(prefix + listed.suite);
      descriptors_.push_back(descriptor);
      refs_.push_back({p, i});
    }
  }
  for (std::size_t i = 0; i < descriptors_.size(); ++i)
    first_by_name_.try_emplace(descriptors_[i].name, i);
}

std::optional<CaseRef> ForeignCases::locate(const CaseDescriptor& descriptor) const {
  if (!descriptors_.empty() && &descriptor >= descriptors_.data() &&
      &descriptor < descriptors_.data() + descriptors_.size())
    return refs_[static_cast<std::size_t>(&descriptor - descriptors_.data())];
  if (auto found = first_by_name_.find(descriptor.name); found != first_by_name_.end())
    return refs_[found->second];
  return std::nullopt;
}

}  // namespace bridle::runner
