// SPDX-License-Identifier: MIT
#include "Knapsack/Problem.hpp"

#include <fstream>
#include <iterator>

#include "Knapsack/InstanceIo.hpp"

namespace knapsack {

const Model* modelNamed(const std::vector<Model>& models, const std::string& name) {
   for (const Model& model : models) {
      if (model.name == name) return &model;
   }
   return nullptr;
}

std::vector<std::string> problemNames(const std::vector<Model>& models) {
   std::vector<std::string> names{"auto"};
   for (const Model& model : models) names.push_back(model.name);
   return names;
}

std::string textOf(const Source& source) {
   if (source.text || source.stream) return wholeText(source);
   std::ifstream in(source.file, std::ios::binary);
   std::string text(std::istreambuf_iterator<char>(in), {});
   if (!in.eof() && in.fail()) throw FormatError("the file could not be read");
   return text;
}

std::vector<LoadedProblem> readOneProblem(
    const Source& source, Format format,
    const std::function<std::shared_ptr<const Problem>(const std::string& text)>& make) {
   LoadedProblem problem;
   problem.file = source.file;
   problem.name = source.file;
   problem.format = format;
   problem.problem = make(source.text ? *source.text : textOf(source));
   return {std::move(problem)};
}

std::vector<LoadedProblem> readZeroOneLayouts(
    const Source& source, Format format, std::vector<std::string>& notes,
    std::vector<std::string>* skipped,
    const std::function<std::shared_ptr<const Problem>(Instance)>& make) {
   std::vector<LoadedProblem> problems;
   for (LoadedInstance& loaded : readInstances(source, format, notes, skipped)) {
      LoadedProblem problem;
      problem.file = std::move(loaded.file);
      problem.name = std::move(loaded.name);
      problem.format = loaded.format;
      problem.fileOptimum = loaded.fileOptimum;
      try {
         problem.problem = make(std::move(loaded.instance));
      } catch (const InvalidInstance& e) {  // the model refuses what the layout holds
         if (!skipped) throw;
         skipped->push_back(problem.name + ": " + e.what());
         continue;
      }
      problems.push_back(std::move(problem));
   }
   return problems;
}

SolverResult resultOfCounts(std::vector<std::int64_t> counts, std::int64_t profit,
                            std::int64_t weight, bool feasible) {
   SolverResult result;
   result.selection.resize(counts.size());
   for (std::size_t i = 0; i < counts.size(); ++i) result.selection[i] = counts[i] > 0;
   result.counts = std::move(counts);
   result.profit = profit;
   result.weight = weight;
   result.feasible = feasible;
   result.value = static_cast<double>(profit);
   return result;
}

namespace {

bool reads(const Model& model, Format format) {
   for (Format layout : model.layouts) {
      if (layout == format) return true;
   }
   return false;
}

// Whether a model tells `format` from the 0/1 layouts itself (its own layout).
bool toldByAModel(const std::vector<Model>& models, Format format) {
   for (const Model& model : models) {
      if (model.tell && reads(model, format)) return true;
   }
   return false;
}

// The layout of `source`: the one a model tells from its first bytes, else one of the 0/1
// layouts. A file that looked like a model's layout but is not, and that the 0/1 layouts do not
// settle either, is an error: never a 0/1 reading of another model's file.
Format layoutOf(const std::vector<Model>& models, Source& source, std::string& note) {
   std::string notTold;  // why a file whose first lines looked like a model's layout is not
   std::string doubt;    // a model's note on a text that its layout and a 0/1 one both fit
   for (const Model& model : models) {
      if (!model.tell) continue;
      try {
         if (const std::optional<Format> told = model.tell(source, doubt)) return *told;
      } catch (const FormatError& e) {
         notTold = "the first lines look like the " + formatName(model.layouts.front()) +
                   " layout, but " + e.what();
      }
   }
   const Format format = resolveFormat(source, Format::Auto, note);
   if (!notTold.empty() && !note.empty()) {
      throw FormatError(notTold + "; as a 0/1 file, " + note + " (choose with --format)");
   }
   if (!doubt.empty()) note = note.empty() ? doubt : note + "; " + doubt;
   return format;
}

}  // namespace

Format tellLayout(const std::vector<Model>& models, Source& source, Format requested,
                  std::string& note) {
   // A layout asked for is taken as it is; of the 0/1 layouts, the note says when the lines
   // show another.
   if (requested == Format::Auto) return layoutOf(models, source, note);
   if (toldByAModel(models, requested)) return requested;
   return resolveFormat(source, requested, note);
}

std::vector<LoadedProblem> readProblems(const std::vector<Model>& models, Source& source,
                                        Format requested, const std::string& problem,
                                        std::string& note, std::vector<std::string>& notes,
                                        std::vector<std::string>* skipped) {
   Format format = tellLayout(models, source, requested, note);
   const Model* model = nullptr;
   if (problem == "auto") {
      for (const Model& m : models) {
         if (reads(m, format)) {
            model = &m;
            break;
         }
      }
   } else {
      model = modelNamed(models, problem);
      if (!model) throw FormatError("no model is named \"" + problem + "\"");
   }
   // A model named for a file whose layout was told as a 0/1 one: its own layout, where it has
   // one (a file that a 0/1 layout fits as well), which its reader then checks. A file told as
   // another model's own layout is refused as that layout, which says more than a 0/1 reader.
   if (model && !reads(*model, format) && requested == Format::Auto && model->tell &&
       !toldByAModel(models, format)) {
      format = model->layouts.front();
      note.clear();  // the layout told is not the one read
   }
   if (!model || !reads(*model, format)) {
      throw FormatError("a file in the " + formatName(format) + " layout holds no " +
                        (model ? model->name : std::string("known")) + " instance");
   }
   try {
      return model->read(source, format, notes, skipped);
   } catch (const FormatError& e) {
      // A stream is read as it comes, and told from the models' own layouts only by its name:
      // a bounded or multiple-choice file piped in fails as a 0/1 one, which says little.
      if (requested != Format::Auto || !source.stream || !isZeroOneLayout(format)) throw;
      throw FormatError(std::string(e.what()) +
                        " (standard input and pipes are read as they come, and some models' "
                        "layouts are told from the 0/1 ones only in regular files: name the "
                        "layout)");
   }
}

}  // namespace knapsack
