#include "skeleton.h"

#include <cmath>

#include "console.h"

namespace zel::em {

int pass_cap = 100000;

std::string check_estimates(const Watched& fit) {
  for (const auto& w : fit.estimates_)
    if (!std::isfinite(*w.value)) return std::string(w.name) + " is not a finite number";
  for (const auto& w : fit.variances_) {
    if (!std::isfinite(*w.value)) return std::string("the variance ") + w.name + " is not a finite number";
    if (!(*w.value > 0)) return std::string("the variance ") + w.name + " is not positive";
  }
  return "";
}

namespace {

// The model's header and one line with the reason instead of its fit.
void abandon(const std::string& label, const std::string& header, const std::string& reason) {
  con() << "\nModel " << label << " abandoned: " << reason << ".\n";
  Results in;
  in.printf("%s", header.c_str());
  if (header.empty() || header.back() != '\n') in.printf("\n");
  in.printf("Not fitted: %s.\n", reason.c_str());
  in.close();
}

}  // namespace

void run_em(Fit& fit, float error) {
  fit.start();
  double L0 = fit.logL();
  con() << fit.start_text() << L0 << "\n";
  std::string reason = check_estimates(fit);
  if (reason.empty() && !std::isfinite(L0)) reason = "the start log-likelihood is not finite";
  if (!reason.empty()) return abandon(fit.label(), fit.header(), reason);

  int iteration = 0;
  double L1 = L0;
  bool capped = false;
  for (;;) {
    fit.print_params(false);
    try {
      fit.pass();
    } catch (const FitFailure& failure) {
      return abandon(fit.label(), fit.header(), failure.what());
    }
    iteration = iteration + 1;
    con() << "Number of iteration: " << iteration;
    reason = check_estimates(fit);
    if (!reason.empty()) return abandon(fit.label(), fit.header(), reason);
    L1 = fit.logL();
    con() << "\nlogL=" << L1;
    const double err = std::fabs(L1 - L0);
    con() << " error=" << err << "\n";
    if (!std::isfinite(L1)) return abandon(fit.label(), fit.header(), "the log-likelihood is not finite");
    L0 = L1;
    if (err <= error) break;
    if (iteration >= pass_cap) {
      capped = true;
      break;
    }
  }
  fit.print_params(true);

  char cap_note[120] = "";
  if (capped)
    std::snprintf(cap_note, sizeof cap_note,
                  "Stopped at the cap of %d passes without meeting the threshold.\n", pass_cap);
  con() << cap_note;

  Results in;
  in.printf("%s", fit.header().c_str());
  fit.write_block(in, L1);
  in.printf("%s", cap_note);
  in.close();
  fit.tests();
}

bool write_variant(Variant& variant) {
  std::string reason = check_estimates(variant);
  const double L = variant.logL();
  if (reason.empty() && !std::isfinite(L)) reason = "the log-likelihood is not finite";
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
