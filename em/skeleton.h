// The EM skeleton every iterative model routine runs: start values, start
// log-likelihood, passes of E-step, M-step and variance update until the
// log-likelihood changes by no more than the threshold, the console trace,
// the model block in zel.txt and the Test lines.
//
// A fit that cannot go on (a log-likelihood or estimate that is not finite,
// a variance that is not positive, a Lagrange system that is singular or
// holds an entry that is not finite) is abandoned with its reason, on the
// console and in zel.txt, and the run goes on with the next model. No data
// can make a fit pass for ever: a fit whose state comes back exactly to an
// earlier one is stopped as a cycle, and a pass cap ends any other.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "results.h"

namespace zel::em {

// Thrown inside a pass when the fit cannot go on; its text is the reason.
struct FitFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Passes after which a fit stops even though it has not met the threshold.
extern int pass_cap;

// The estimates of a fit or a directly computed model, registered so that
// they can be checked (and, for a fit, compared from pass to pass).
class Watched {
 protected:
  // Registers an estimate that must stay finite / a variance that must stay
  // positive; checked after every pass.
  void estimate(const char* name, const float& value) { estimates_.push_back({name, &value}); }
  void variance(const char* name, const float& value) { variances_.push_back({name, &value}); }
  // Registers any other value that a pass reads from the pass before it (a
  // share, a value carried over); with the estimates and variances it is
  // the whole state of the fit between passes. Two passes that leave the
  // same bits in all of them are followed by the same passes, so a fit whose
  // state comes back is stopped as a cycle: what a pass reads and is not
  // registered would make that stop wrong.
  void carried(const char* name, const float& value) { carried_.push_back({name, &value}); }

 private:
  struct Value {
    const char* name;
    const float* value;
  };
  friend std::string check_estimates(const Watched& fit);
  friend class CycleCheck;
  std::vector<Value> estimates_, variances_, carried_;
};

// Float rounding can trap a fit in passes that come back to the same
// values while the log-likelihood change stays above the threshold; then
// only the cap would end it. The registered state after a pass is compared
// bit for bit with one saved state, renewed after passes 1, 2, 4, 8, ...: a
// cycle of K passes entered by pass P is found by pass 2*max(P, K) + K, in
// memory that does not grow with the passes. run_em keeps one per fit.
class CycleCheck {
 public:
  explicit CycleCheck(const Watched& fit);
  // After pass `iteration` (counted from 1): the number of passes in which
  // the state repeats, or 0 while none has come back.
  int after_pass(int iteration);

 private:
  template <class F>
  void each(F&& f) const;
  void save();
  bool same() const;

  const Watched& fit_;
  std::vector<std::uint32_t> saved_;
  int saved_at_ = 0;
  long long next_save_ = 1;
};

// One fit of one model. A model routine derives from it, keeps its own
// estimates as members and fills in its own distributions, start values,
// M-step, lines and tests.
class Fit : public Watched {
 public:
  virtual ~Fit() = default;

  // The model as written after "Model ", e.g. "A-1".
  virtual std::string label() const = 0;
  // The console text before the start log-likelihood.
  virtual std::string start_text() const { return "\nModel " + label() + ": logL="; }
  // The model's header in zel.txt, e.g. "\nModel A-1:\n".
  virtual std::string header() const = 0;

  // Start values and component sets.
  virtual void start() = 0;
  // The log-likelihood at the current values.
  virtual double logL() = 0;
  // The console parameter line(s); `final` after the last pass.
  virtual void print_params(bool final) = 0;
  // E-step, M-step, variance update, component sets refreshed.
  virtual void pass() = 0;
  // The fit line and parameter lines after the header.
  virtual void write_block(Results& in, double L1) = 0;
  // One Test line per generation.
  virtual void tests() = 0;
};

// One variant of a model computed directly from the samples, without
// passes (model C). Each variant is judged on its own: one that is not
// usable is written as its heading and the reason, and the next goes on.
class Variant : public Watched {
 public:
  virtual ~Variant() = default;
  // Names the variant in the console line of an abandoned one, e.g.
  // "C (same variance)".
  virtual std::string label() const = 0;
  // What zel.txt gets before the fit line (the model's header with the
  // first variant, then the variant's heading).
  virtual std::string heading() const = 0;
  // The log-likelihood of the computed values.
  virtual double logL() const = 0;
  // The fit line and parameter lines after the heading.
  virtual void write_block(Results& in, double L) = 0;
  // One Test line per generation.
  virtual void tests() = 0;
};

// Writes one computed variant: heading, lines and Test lines, or heading
// and "Not fitted: <reason>." when an estimate or the log-likelihood is not
// usable. Returns whether it was written as fitted.
bool write_variant(Variant& variant);

// Empty when every registered estimate is usable, otherwise the reason.
std::string check_estimates(const Watched& fit);

// The fit line of a model block: "max_logL=%f AIC=%f\n" with L and
// -2 L + c, c the model's AIC constant.
void fit_line(Results& in, double L, int c);

// Runs one fit from start to Test lines. `error` is the threshold.
void run_em(Fit& fit, float error);

// One fit of a model built from `args` (its start set, say).
template <class Model, class... Args>
void fit(float error, Args&&... args) {
  Model model(std::forward<Args>(args)...);
  run_em(model, error);
}

}  // namespace zel::em
