// Trains a module's neural omni-font model offline, reproducibly:
//   korvane-cm-train TRAINING OUT [--threads N]
// renders the training set from the plan's fonts and seed, measures it with the
// engine's feature code, trains one 30-hidden-unit perceptron per feature set in
// floating point, quantises both to the fixed-point tables of their variants, and
// checks on a validation set (other seeds) that the fixed-point networks pick the
// same top class as the float ones. Writes the networks in the data format of
// korvane-cm-datagen, with the figures of the run in its header.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "cm_module.h"
#include "mlp.h"
#include "neural/neural_library.h"
#include "neural_net.h"
#include "pieces.h"
#include "tool_files.h"
#include "training_plan.h"

namespace {

using training::Mlp;
using training::Sample;

// Weights stay within this bound, so no product of a weight and a feature value
// (at most 65535) leaves 32 bits.
constexpr int32_t kWeightLimit = 30000;

// Flattens the samples row by row, so the row of sample s begins at s * n, which is how
// training::Train indexes it. The divisor 1024 turns a feature value of 512 into 0.5. Measure
// repeats the same scaling for its own inputs, so a change here must be made there too.
std::vector<double> Inputs(const std::vector<Sample>& samples, bool f13) {
  const int n = f13 ? 64 : 48;
  std::vector<double> x;
  x.reserve(samples.size() * n);
  for (const Sample& s : samples)
    for (int i = 0; i < n; ++i) x.push_back((f13 ? s.f13[i] : s.f12[i]) / 1024.0);
  return x;
}

// Counts over one sample set. agree counts equal choices of the float and fixed-point networks,
// right or wrong, so it can be higher than both correct counts.
struct Figures {
  int count = 0, float_correct = 0, fixed_correct = 0, agree = 0;
};

// Runs both feature sets of each sample through the float and the fixed-point networks and picks
// the class with the highest sum over the two sets. All four networks must have the output count
// of m12, and that count must not exceed kCmMaxOutputs, the size of the integer buffers.
Figures Measure(const std::vector<Sample>& samples, const Mlp& m12, const Mlp& m13, const CmTableNetwork& t12,
                const CmTableNetwork& t13) {
  Figures f;
  const int n = m12.outputs;
  std::vector<double> h(30), o12(n), o13(n), x12(48), x13(64);
  int32_t q12[kCmMaxOutputs], q13[kCmMaxOutputs];
  for (const Sample& s : samples) {
    // Skipped samples do not enter count either, so non-characters shape the training but not the
    // percentages.
    if (s.label < 0) continue;  // a non-character: no output is right
    for (int i = 0; i < 48; ++i) x12[i] = s.f12[i] / 1024.0;
    for (int i = 0; i < 64; ++i) x13[i] = s.f13[i] / 1024.0;
    // Both Forward calls overwrite the same h, since only the outputs are needed here.
    m12.Forward(x12.data(), h.data(), o12.data());
    m13.Forward(x13.data(), h.data(), o13.data());
    CmEvaluateTableNetwork(t12, s.f12, q12);
    CmEvaluateTableNetwork(t13, s.f13, q13);
    int best_float = 0, best_fixed = 0;
    // The strict comparisons keep the lower index on a tie, in both searches.
    for (int k = 1; k < n; ++k) {
      if (o12[k] + o13[k] > o12[best_float] + o13[best_float]) best_float = k;
      // The integer division can merge sums that lie close together: 2048 and 2049 both become
      // 1000, so the lower index stays although the raw sum of the other is larger. The agreement
      // figure therefore includes the effect of this rounding as well as that of the rounded
      // weights.
      if ((q12[k] + q13[k]) * 1000 / 2048 > (q12[best_fixed] + q13[best_fixed]) * 1000 / 2048) best_fixed = k;
    }
    ++f.count;
    f.float_correct += best_float == s.label;
    f.fixed_correct += best_fixed == s.label;
    f.agree += best_float == best_fixed;
  }
  return f;
}

// Writes one header line and then the block in the order in which Quantise filled it. With 48
// inputs and 36 outputs that is 30 + 36 + 1440 + 1080 = 2586 values on 68 lines.
void WriteBlock(std::ostream& out, int set, bool b, const Mlp& m, const std::vector<int32_t>& block) {
  out << "net " << set << " " << (b ? "B" : "A") << " " << m.inputs << " " << m.outputs << "\n";
  size_t at = 0;
  // The position runs on from call to call, so the order of the calls below is the layout of the
  // block.
  auto line = [&](size_t count) {
    for (size_t i = 0; i < count; ++i) out << (i ? " " : "") << block[at++];
    out << "\n";
  };
  line(30);
  line(m.outputs);
  for (int j = 0; j < 30; ++j) line(m.inputs);
  for (int k = 0; k < m.outputs; ++k) line(30);
}

// An empty set gives 0 rather than a division by zero, so an empty validation set fails the 99.5 %
// test in pair.
double Percent(int a, int b) { return b ? 100.0 * a / b : 0.0; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: korvane-cm-train TRAINING OUT [--threads N]\n";
    return 2;
  }
  int threads = static_cast<int>(std::thread::hardware_concurrency());
  // Options are read as name and value pairs: an unknown name is passed over with its value, and a
  // last name without a value is ignored.
  for (int i = 3; i + 1 < argc; i += 2)
    if (std::string(argv[i]) == "--threads") threads = std::atoi(argv[i + 1]);
  const training::TrainingPlan plan = training::ReadTrainingPlan(argv[1]);
  PreprocInitialize();

  std::vector<Sample> train;
  // Each rendered set has a seed offset of its own, so that validation does not repeat the
  // training renderings. For plan seed 7 the training sets use 71 and 72, the small characters 73,
  // and validation 75 and 76.
  for (int degraded = 0; degraded < 2; ++degraded) {
    auto part = training::MakeSamples(
        training::MakeRequest(plan, plan.fonts, plan.samples, plan.seed * 10 + 1 + degraded,
                              training::PlanVariation(plan, degraded)),
        threads);
    train.insert(train.end(), part.begin(), part.end());
  }
  if (plan.small > 0) {
    auto part = training::MakeSamples(
        training::MakeRequest(plan, plan.fonts, plan.small, plan.seed * 10 + 3, training::SmallVariation(plan)),
        threads);
    train.insert(train.end(), part.begin(), part.end());
  }
  // A fifth of the training's sample figure, but at least 10: 200 gives 40, and 30 gives 10
  // instead of 6.
  std::vector<Sample> validation;
  for (int degraded = 0; degraded < 2; ++degraded) {
    auto part = training::MakeSamples(
        training::MakeRequest(plan, plan.fonts, std::max(10, plan.samples / 5), plan.seed * 10 + 5 + degraded,
                              training::PlanVariation(plan, degraded)),
        threads);
    validation.insert(validation.end(), part.begin(), part.end());
  }
  // Harvested pieces: every tenth of each file for validation, the rest trained.
  std::vector<Sample> piece_validation;
  size_t piece_training = 0, nonchar_training = 0;
  for (const training::TrainingPlan::PieceFile& file : plan.pieces) {
    // Both counters start again with each file, so the tenth kept for validation and the share of
    // non-characters hold file by file.
    size_t index = 0, nonchar = 0;
    for (const training::HarvestedPiece& p : training::ReadPieces(file.path)) {
      const int output = training::PieceOutput(plan, p.symbol, p.font);
      // Dropped before any counter moves, so these pieces do not shift which later ones go to
      // validation.
      if (output == -2) continue;
      const bool mark = p.symbol == training::kNonCharacter;
      // Keeps the first nonchar_percent of every hundred non-characters: with 25, numbers 0 to 24
      // stay and 25 to 99 go. The counter also advances for those left out, otherwise the share
      // would be wrong.
      if (mark && static_cast<int>(nonchar++ % 100) >= plan.nonchar_percent) continue;
      Sample s;
      std::copy(p.f12, p.f12 + 48, s.f12);
      std::copy(p.f13, p.f13 + 64, s.f13);
      // A negative label matches no output, so Train pushes every output towards 0 for such a
      // piece.
      s.label = output;
      s.character = p.symbol;
      s.font = -1;
      // index counts only the pieces that passed the filters, so the 10th, 20th and 30th kept are
      // validated. They must not reach the repeat loop below, or the networks would be checked on
      // pieces they had learned.
      if (index++ % 10 == 9) {
        piece_validation.push_back(s);
        continue;
      }
      // Copies give the file more weight in training. The counters below count a piece once, so
      // the training set can grow by more than they show.
      for (int r = 0; r < file.repeat; ++r) train.push_back(s);
      ++(mark ? nonchar_training : piece_training);
    }
  }
  std::cout << "training samples " << train.size() << " (harvested pieces " << piece_training << ", non-characters "
            << nonchar_training << "), validation samples " << validation.size() << " and " << piece_validation.size()
            << " pieces\n";

  // Each call of pair appends to these two, and they reach the output file only after every check
  // has passed.
  std::ostringstream blocks;
  std::string report;
  // Trains, quantises and checks one network pair; false when its fixed-point tables
  // decide otherwise than the float networks.
  const auto pair = [&](const std::vector<Sample>& train_set, const std::vector<Sample>& validation_set, int outputs,
                        const bool* variant_b, uint64_t seed, const char* name,
                        const std::vector<Sample>* pieces = nullptr) {
    std::vector<int> labels;
    for (const Sample& s : train_set) labels.push_back(s.label);
    // One generator fills m12 first and then m13. Changing that order changes the starting weights
    // of both for the same seed.
    std::mt19937_64 init(seed);
    Mlp m12(48, outputs, init), m13(64, outputs, init);
    training::TrainOptions options;
    options.epochs = plan.epochs;
    options.seed = seed;
    training::Train(m12, Inputs(train_set, false), labels, options);
    // The second network gets a seed of its own, so its samples are shuffled in another order.
    options.seed = seed + 1;
    training::Train(m13, Inputs(train_set, true), labels, options);
    std::vector<int32_t> w12, w13;
    const int clipped = training::Quantise(m12, variant_b[0], kWeightLimit, &w12) +
                        training::Quantise(m13, variant_b[1], kWeightLimit, &w13);
    // The tables are built on the data of w12 and w13, so those vectors must stay alive and
    // unchanged until the measurements are done.
    const CmTableNetwork t12{48, outputs, variant_b[0] ? CmNetVariant::kB : CmNetVariant::kA, w12.data()};
    const CmTableNetwork t13{64, outputs, variant_b[1] ? CmNetVariant::kB : CmNetVariant::kA, w13.data()};
    const Figures fv = Measure(validation_set, m12, m13, t12, t13);
    const Figures ft = Measure(train_set, m12, m13, t12, t13);
    char text[640];
    std::snprintf(text, sizeof text,
                  "# %sseed %llu, %zu training samples, %d epochs; clipped weights %d\n"
                  "# training top-1: float %.2f %%, fixed point %.2f %%\n"
                  "# validation (%d samples, other seeds): float %.2f %%, fixed point %.2f %%, top classes agree "
                  "%.2f %%\n",
                  name, static_cast<unsigned long long>(seed), train_set.size(), plan.epochs, clipped,
                  Percent(ft.float_correct, ft.count), Percent(ft.fixed_correct, ft.count), fv.count,
                  Percent(fv.float_correct, fv.count), Percent(fv.fixed_correct, fv.count),
                  Percent(fv.agree, fv.count));
    std::cout << text;
    report += text;
    // Stays at zero when no pieces are passed, as for the second pair, and the test at the end
    // then leaves the pieces out.
    Figures fp{};
    if (pieces && !plan.pieces.empty()) {
      fp = Measure(*pieces, m12, m13, t12, t13);
      std::snprintf(text, sizeof text,
                    "# harvested pieces: %zu trained, %zu non-characters; validation (%d pieces): float %.2f %%, "
                    "fixed point %.2f %%, top classes agree %.2f %%\n",
                    piece_training, nonchar_training, fp.count, Percent(fp.float_correct, fp.count),
                    Percent(fp.fixed_correct, fp.count), Percent(fp.agree, fp.count));
      std::cout << text;
      report += text;
    }
    WriteBlock(blocks, 12, variant_b[0], m12, w12);
    WriteBlock(blocks, 13, variant_b[1], m13, w13);
    // Of 1000 validation samples at most 5 may differ, and of 1000 harvested pieces at most 10.
    return Percent(fv.agree, fv.count) >= 99.5 && (fp.count == 0 || Percent(fp.agree, fp.count) >= 99.0);
  };
  // The fixed-point tables must decide as the float networks do.
  bool agree = pair(train, validation, plan.outputs, plan.variant_b, plan.seed, "", &piece_validation);
  // A failed first pair skips the second, because nothing would be written anyway.
  if (agree && !plan.pair_classes.empty()) {
    // The second pair learns its own classes from their samples, one output each.
    const auto only = [&](const std::vector<Sample>& all) {
      std::vector<Sample> part;
      // Works on copies, so the labels in the full set stay as they are. The new label is the
      // position in pair_classes: with "AB", a 'B' gets 1. Harvested pieces in the training set
      // come along, repeats included.
      for (Sample s : all)
        if (const size_t k = plan.pair_classes.find(s.character); k != std::string::npos) {
          s.label = static_cast<int>(k);
          part.push_back(s);
        }
      return part;
    };
    if (plan.pair_small) {
      // Small characters amid blank rows, rendered for the pair alone (seeds of their own).
      std::vector<Sample> small_train, small_validation;
      const auto add = [&](std::vector<Sample>* to, int per, uint64_t seed, const training::Variation& v) {
        auto part = training::MakeSamples(training::MakePairRequest(plan, per, seed, training::PaddedVariation(v)),
                                          threads);
        to->insert(to->end(), part.begin(), part.end());
      };
      // The offsets go on from those of the first pair: plan seed 3 gives 37 and 38 for training,
      // 39 and 40 for validation, and 41 for the small characters.
      for (int degraded = 0; degraded < 2; ++degraded) {
        add(&small_train, plan.samples, plan.seed * 10 + 7 + degraded, training::PlanVariation(plan, degraded));
        add(&small_validation, std::max(10, plan.samples / 5), plan.seed * 10 + 9 + degraded,
            training::PlanVariation(plan, degraded));
      }
      if (plan.small > 0) add(&small_train, plan.small, plan.seed * 10 + 11, training::SmallVariation(plan));
      agree = pair(small_train, small_validation, static_cast<int>(plan.pair_classes.size()), plan.pair_variant_b,
                   plan.seed + 7, "second pair, small characters amid blank rows: ");
    } else {
      agree = pair(only(train), only(validation), static_cast<int>(plan.pair_classes.size()), plan.pair_variant_b,
                   plan.seed + 7, "second pair: ");
    }
  }
  // The figures are already on standard output by now, which shows how far the networks differ. An
  // existing OUT file is left as it was.
  if (!agree) {
    std::cerr << "fixed-point and float top classes disagree too often; nothing written\n";
    return 1;
  }
  std::ostringstream out;
  // The report lines all begin with '#' and come before the networks: sets 12 and 13 of the first
  // pair, then those of the second if there is one.
  out << "# Neural networks trained by korvane-cm-train from the module's training.txt.\n" << report << blocks.str();
  if (!tool_files::WriteAtomically(argv[2], out.str())) {
    std::cerr << "cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
