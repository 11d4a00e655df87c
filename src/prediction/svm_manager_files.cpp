// The files of a run, all plain text:
//
//     auxiliary file        the settings, the scaling, the tasks and cells; then per cell its folds
//     train log             per cell and fold one line for each grid point
//     train solution file   per cell a count, then the solutions in the order of the train log
//     select log            per cell the selected lines
//     solution file         the scaling and the decision functions; in a ".fsol" file after the scaled samples
//     summary log           the texts of Tfull_run_info

#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

#include "foundation/console.h"
#include "foundation/io/file.h"
#include "foundation/io/file_types.h"
#include "foundation/io/text_record.h"
#include "foundation/stopwatch.h"
#include "prediction/svm_manager.h"

namespace nimbar {

namespace {

template <class Tcontrol, class Visit>
void visit_stored_settings(Tcontrol& control, Visit visit) {
  visit(control.parallel_control, control.grid_control, control.fold_control, control.solver_control);
}

void write_samples(FILE* fp, const Ttraining_data& data) {
  Trecord_writer{fp}(data.samples().size(), data.dim(), line_end);
  for (unsigned i = 0; i < data.samples().size(); i++)
    data.samples()[i].write_to_file(fp, CSV, data.dim(), Tdigits::exact);
}

// Each sample on the line after the one before, as it is written: the reader of data files would pass over empty lines
// and lines of quoted names, and take other numbers and separators.
Tdataset read_samples(FILE* fp) {
  unsigned size = 0;
  unsigned dim = 0;
  Trecord_reader{fp}(size, dim, line_end);
  check_file_content(size > 0, fp);
  Tdataset samples;
  samples.enforce_ownership();
  for (unsigned i = 0; i < size; i++) {
    Tsample sample;
    check_file_content(sample.read_from_file(fp, CSV, dim, Tdigits::exact) == SAMPLE_READ, fp);
    sample.number = i;
    samples.push_back(std::move(sample));
  }
  return samples;
}

// Only solution files end the line of the flag.
Tscaling read_scaling(FILE* fp, bool flag_ends_line) {
  Tscaling scaling;
  scaling.read_from_file(fp, flag_ends_line);
  return scaling;
}

Ttraining_data read_scaled_samples(FILE* fp) {
  Tdataset samples = read_samples(fp);
  Ttraining_data data(std::move(samples), read_scaling(fp, true));
  data.check_values();
  return data;
}

// After the decision functions, white space or a whole trailer: nothing else can have been written. The trailer
// begins on the line that follows them.
std::optional<Tsolution_trailer> read_trailer(FILE* fp) {
  if (file_at_white_space_or_end(fp)) {
    check_file_content(file_at_end_behind_white_space(fp), fp);
    return std::nullopt;
  }
  Tsolution_trailer trailer;
  file_read(fp, trailer.configuration);
  trailer.caller_data = file_read_closing_bytes(fp);
  return trailer;
}

void write_trailer(FILE* fp, const Tsolution_trailer& trailer) {
  file_write(fp, trailer.configuration);
  file_write_closing_bytes(fp, trailer.caller_data);
}

// Opening a pipe or a device would wait for whoever is at its other end. The lines of the samples in a full file carry
// labels, which samples without labels would be given, and a model restored from it could then be trained on them.
void check_writing(const Tsvm_decision_function_manager& manager, const Ttraining_data& data,
                   const std::string& filename) {
  check_solution_filename(filename);
  if (get_filetype(filename) == FSOL && data.samples().is_unsupervised_data())
    flush_exit(ERROR_DATA_MISMATCH, "Cannot write samples without labels to the full solution file '%s'.",
               filename.c_str());
  require_regular_file(filename, "A solution");
  manager.write_to_file(nullptr);  // refuses an empty manager
}

}  // namespace

void Tsvm_manager::write_train_aux_to_file(FILE* fp) const {
  visit_stored_settings(train_control, Trecord_writer{fp});
  data.scaling().write_to_file(fp, false);
  working_set_manager.write_to_file(fp);
}

void Tsvm_manager::read_train_aux_from_file(FILE* fp) {
  if (fp == nullptr) return;
  // The file holds only some of the settings of the training run, and the others stay.
  Ttrain_control control = train_control;
  visit_stored_settings(control, Trecord_reader{fp});
  Ttraining_data scaled = data.scaled_by(read_scaling(fp, false));
  Tworking_set_manager division;
  division.read_from_file(fp, scaled.samples());

  clear();
  train_control = std::move(control);
  data = std::move(scaled);
  working_set_manager = std::move(division);
}

void Tsvm_manager::commit_outputs(std::vector<Toutput_file*> outputs, const Tlast_step& last_step) {
  outputs.insert(outputs.end(), last_step.outputs.begin(), last_step.outputs.end());
  commit_together(outputs);
}

// The summary log is rewritten by every training run, and the other three belong together: a training run that writes
// an auxiliary file writes all of them anew.
Tsvm_manager::Ttraining_files Tsvm_manager::start_run_files(double& file_time) const {
  const Tstopwatch watch(file_time);
  Ttraining_files files;
  files.summary_log = std::make_unique<Treplacing_file>(train_control.summary_log_filename);
  if (train_control.aux_filename.empty()) return files;
  files.aux = std::make_unique<Treplacing_file>(train_control.aux_filename);
  files.log = std::make_unique<Treplacing_file>(train_control.log_train_filename);
  files.solutions = std::make_unique<Treplacing_file>(train_control.sol_train_filename);
  write_train_aux_to_file(files.aux->get());
  return files;
}

void Tsvm_manager::store_train_controls(const Ttraining_files& files, const Tfold_manager& fold_manager,
                                        const std::vector<Tgrid>& grids, double& file_time) const {
  if (!files.aux) return;
  const Tstopwatch watch(file_time);
  fold_manager.write_to_file(files.aux->get());
  Trecord_writer{files.solutions->get()}(grids.front().size() * fold_manager.folds(), line_end);
  for (const Tgrid& grid : grids) grid.write_to_file(files.log->get(), files.solutions->get());
}

Tstored_solution Tsvm_manager::read_solution(FILE* fp) const {
  const std::string filename = get_filename_of_fp(fp);
  check_solution_filename(filename);
  Tstored_solution solution;
  solution.has_samples = get_filetype(filename) == FSOL;
  solution.data = solution.has_samples ? read_scaled_samples(fp) : data.scaled_by(read_scaling(fp, true));
  // Decision functions can be combined only if they refer to samples that are stored alike.
  if (solution.data.is_same_as(data))
    solution.data = data;
  else
    solution.new_data = prepare_for(solution.data);
  solution.decision_function_manager.read_from_file(fp, solution.data.samples());
  solution.trailer = read_trailer(fp);
  return solution;
}

Tstored_solution Tsvm_manager::read_solution(const std::string& filename, double& seconds) const {
  const Tstopwatch watch(seconds);
  require_regular_file(filename, "A solution");
  Tfile file(filename, "r");
  Tstored_solution solution = read_solution(file.get());
  file.close();
  return solution;
}

void Tsvm_manager::adopt_solution(Tstored_solution&& solution) noexcept {
  adopt_solution(std::move(solution), decision_function_manager);
}

// A training run on the very same data stays, and can still be selected from.
void Tsvm_manager::adopt_solution(Tstored_solution&& solution, Tsvm_decision_function_manager& manager) noexcept {
  if (solution.new_data) take_data(std::move(solution.data), std::move(*solution.new_data));
  manager = std::move(solution.decision_function_manager);
}

void Tsvm_manager::read_decision_function_manager_from_file(FILE* fp, bool& samples_read) {
  read_decision_function_manager_from_file(decision_function_manager, fp, samples_read);
}

void Tsvm_manager::read_decision_function_manager_from_file(Tsvm_decision_function_manager& manager, FILE* fp,
                                                            bool& samples_read) {
  Tstored_solution solution = read_solution(fp);
  samples_read = solution.has_samples;
  adopt_solution(std::move(solution), manager);
}

void Tsvm_manager::read_decision_function_manager_from_file(Tsvm_decision_function_manager& manager,
                                                            const std::string& filename, double& seconds) {
  adopt_solution(read_solution(filename, seconds), manager);
}

void Tsvm_manager::check_solution_can_be_written(const std::string& filename) const {
  check_writing(decision_function_manager, data, filename);
}

void Tsvm_manager::write_solution_file(const std::string& filename, const Tsolution_trailer& trailer) const {
  double seconds = 0.0;
  commit_solution_file(decision_function_manager, filename, trailer, seconds);
}

void Tsvm_manager::write_decision_function_manager_to_file(FILE* fp) const {
  write_decision_function_manager_to_file(decision_function_manager, fp);
}

void Tsvm_manager::write_decision_function_manager_to_file(const Tsvm_decision_function_manager& manager,
                                                           FILE* fp) const {
  const std::string filename = get_filename_of_fp(fp);
  check_writing(manager, data, filename);
  if (get_filetype(filename) == FSOL) write_samples(fp, data);
  data.scaling().write_to_file(fp, true);
  manager.write_to_file(fp);
}

void Tsvm_manager::write_decision_function_manager_to_file(const Tsvm_decision_function_manager& manager,
                                                           const std::string& filename, double& seconds) const {
  commit_solution_file(manager, filename, std::nullopt, seconds);
}

void Tsvm_manager::commit_solution_file(const Tsvm_decision_function_manager& manager, const std::string& filename,
                                        const std::optional<Tsolution_trailer>& trailer, double& seconds) const {
  const std::unique_ptr<Treplacing_file> file = prepare_solution_file(manager, filename, trailer, seconds);
  const Tstopwatch watch(seconds);
  file->commit();
}

// A special file would be written directly, so it is refused before the file is made.
std::unique_ptr<Treplacing_file> Tsvm_manager::prepare_solution_file(const Tsvm_decision_function_manager& manager,
                                                                     const std::string& filename,
                                                                     const std::optional<Tsolution_trailer>& trailer,
                                                                     double& seconds) const {
  const Tstopwatch watch(seconds);
  check_writing(manager, data, filename);
  auto file = std::make_unique<Treplacing_file>(filename);
  write_decision_function_manager_to_file(manager, file->get());
  if (trailer) write_trailer(file->get(), *trailer);
  return file;
}

// The trailer of a file that the flat functions wrote stays, so that they read back what they stored.
std::unique_ptr<Treplacing_file> Tsvm_manager::prepare_appended_solution_file(
    const Tsvm_decision_function_manager& manager, const std::string& filename, double& seconds) const {
  Tstored_solution solution = read_solution(filename, seconds);
  if (!solution.data.is_same_as(data))
    flush_exit(ERROR_DATA_MISMATCH,
               "Cannot append to solution file '%s', which belongs to other data or another scaling.",
               filename.c_str());
  solution.decision_function_manager.push_back(manager);
  return prepare_solution_file(solution.decision_function_manager, filename, solution.trailer, seconds);
}

}  // namespace nimbar
