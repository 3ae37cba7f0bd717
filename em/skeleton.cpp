/*
 * Runs a fit from its start values to its Test lines and writes either its block or the reason it
 * was abandoned. run_em drives the loop: each pass is followed by a check of the registered
 * values, a new log-likelihood, the threshold test, the cycle test and the cap, in that order.
 * CycleCheck keeps one earlier state as raw bits and compares later ones with it. write_variant
 * does the same checks and writing for values computed without passes.
 */
#include "skeleton.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "console.h"

namespace zel::em {

int pass_cap = 100000;

// Names the first unusable value, estimates before variances in the order registered. Carried
// values are not checked here.
std::string check_estimates(const Watched& fit) {
  for (const auto& w : fit.estimates_)
    if (!std::isfinite(*w.value)) return std::string(w.name) + " is not a finite number";
  for (const auto& w : fit.variances_) {
    // Tested first so that NaN and infinity get this reason; what fails the next test is then zero
    // or negative.
    if (!std::isfinite(*w.value)) return std::string("the variance ") + w.name + " is not a finite number";
    if (!(*w.value > 0)) return std::string("the variance ") + w.name + " is not positive";
  }
  return "";
}

// Sizes the saved state once, so every value must be registered before this runs, and the fit must
// outlive the check.
CycleCheck::CycleCheck(const Watched& fit) : fit_(fit) {
  saved_.resize(fit.estimates_.size() + fit.variances_.size() + fit.carried_.size());
}

int CycleCheck::after_pass(int iteration) {
  // A fit with nothing registered has no state to compare.
  if (saved_.empty()) return 0;
  // Compares before saving, since a state just saved would match itself. With a cycle of 3 from
  // pass 1, states are saved after passes 1, 2 and 4; pass 7 matches pass 4 and the result is 7 -
  // 4 = 3.
  if (saved_at_ > 0 && same()) return iteration - saved_at_;
  if (iteration == next_save_) {
    save();
    saved_at_ = iteration;
    next_save_ *= 2;
  }
  return 0;
}

namespace {
// Copies the float's bytes, so +0 and -0 differ, as they may for the next pass.
std::uint32_t bits(const float* value) {
  std::uint32_t b;
  std::memcpy(&b, value, sizeof b);
  return b;
}
}  // namespace

template <class F>
void CycleCheck::each(F&& f) const {
  // The index runs on through the three lists in a fixed order, so save and same give each value
  // the same slot.
  std::size_t k = 0;
  for (const auto* list : {&fit_.estimates_, &fit_.variances_, &fit_.carried_})
    for (const auto& w : *list) f(k++, bits(w.value));
}

void CycleCheck::save() {
  each([this](std::size_t k, std::uint32_t b) { saved_[k] = b; });
}

bool CycleCheck::same() const {
  bool equal = true;
  each([&](std::size_t k, std::uint32_t b) { equal = equal && saved_[k] == b; });
  return equal;
}

namespace {

// Why values computed without a pass cannot be written (an estimate, a
// variance or their log-likelihood not usable), or "" when they can.
std::string unusable(const Watched& fit, double L, const char* what) {
  // A bad estimate is reported ahead of the log-likelihood, which it would probably spoil as well.
  std::string reason = check_estimates(fit);
  if (reason.empty() && !std::isfinite(L)) reason = std::string("the ") + what + " is not finite";
  return reason;
}

// The model's header and one line with the reason instead of its fit.
void abandon(const std::string& label, const std::string& header, const std::string& reason) {
  con() << "\nModel " << label << " abandoned: " << reason << ".\n";
  Results in;
  in.printf("%s", header.c_str());
  // A header without a line end gets one, so the reason starts on its own line.
  if (header.empty() || header.back() != '\n') in.printf("\n");
  in.printf("Not fitted: %s.\n", reason.c_str());
  in.close();
}

void abandon(const Fit& fit, const std::string& reason) { abandon(fit.label(), fit.header(), reason); }

}  // namespace

// For L = -100 and c = 8 the AIC is 208.
void fit_line(Results& in, double L, int c) { in.printf("max_logL=%f AIC=%f\n", L, L * (-2.0) + c); }

// Leaves by abandon when a value is unusable, otherwise by one of three breaks: threshold met,
// state repeated, cap reached. Only the last two fill the note, and all three go on to the block
// and the Test lines.
void run_em(Fit& fit, float error) {
  fit.start();
  double L0 = fit.logL();
  con() << fit.start_text() << L0 << "\n";
  std::string reason = unusable(fit, L0, "start log-likelihood");
  if (!reason.empty()) return abandon(fit, reason);

  int iteration = 0;
  double L1 = L0;
  bool capped = false;
  int period = 0;
  CycleCheck cycle(fit);
  for (;;) {
    // Shows the values this pass starts from; those of the last pass are printed after the loop.
    fit.print_params(false);
    try {
      fit.pass();
    } catch (const FitFailure& failure) {
      return abandon(fit, failure.what());
    }
    iteration = iteration + 1;
    con() << "Number of iteration: " << iteration;
    // Comes before logL so that a variance of zero or below is named as the reason and never
    // reaches the densities.
    reason = check_estimates(fit);
    if (!reason.empty()) return abandon(fit, reason);
    L1 = fit.logL();
    con() << "\nlogL=" << L1;
    const double err = std::fabs(L1 - L0);
    con() << " error=" << err << "\n";
    if (!std::isfinite(L1)) return abandon(fit, "the log-likelihood is not finite");
    L0 = L1;
    // Comes before the cycle test, so a fit that settles on a fixed point counts as converged and
    // gets no note.
    if (err <= error) break;
    period = cycle.after_pass(iteration);
    if (period > 0) break;
    if (iteration >= pass_cap) {
      capped = true;
      break;
    }
  }
  fit.print_params(true);

  char note[160] = "";
  if (capped)
    std::snprintf(note, sizeof note,
                  "Stopped at the cap of %d passes without meeting the threshold.\n", pass_cap);
  if (period == 1)
    std::snprintf(note, sizeof note,
                  "Stopped after %d passes: the estimates repeat after every pass without "
                  "meeting the threshold.\n",
                  iteration);
  else if (period > 1)
    std::snprintf(note, sizeof note,
                  "Stopped after %d passes: the estimates repeat every %d passes without "
                  "meeting the threshold.\n",
                  iteration, period);
  con() << note;

  Results in;
  in.printf("%s", fit.header().c_str());
  fit.write_block(in, L1);
  in.printf("%s", note);
  // Closed before the tests, which may open zel.txt for their own lines.
  in.close();
  fit.tests();
}

// Nothing is written until the values are judged, so the heading appears once, either with the
// block or with the reason. False tells the caller that the Test lines were left out as well.
bool write_variant(Variant& variant) {
  const double L = variant.logL();
  const std::string reason = unusable(variant, L, "log-likelihood");
  if (!reason.empty()) {
    abandon(variant.label(), variant.heading(), reason);
    return false;
  }
  Results in;
  in.printf("%s", variant.heading().c_str());
  variant.write_block(in, L);
  in.close();
  variant.tests();
  return true;
}

}  // namespace zel::em
