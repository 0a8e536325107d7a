// For control points given as pairs of point lists (xy1 xy2 ...): every
// model and degree that the rank test against rounding alone accepts must
// also pass the rank test against the precision of the coordinates.
// Prints the smallest ratio of a pivot to the perturbation bound of its
// column (without the margin) per fit; exits with 1 when a fit is newly
// rejected.  Lines of a list: name x y [anything]; points matched by name.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fit_create.h"
#include "rank_test.h"

namespace {

using vexfit::Model;

std::map<std::string, std::pair<long double, long double>> read_list(const char* path) {
  std::map<std::string, std::pair<long double, long double>> points;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name, x, y;
    if (!(fields >> name >> x >> y)) continue;
    try {
      points[name] = {std::stold(x), std::stold(y)};
    } catch (const std::exception&) {
      // not a point line
    }
  }
  return points;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc % 2 != 1) {
    std::fprintf(stderr, "usage: %s xy1 xy2 [xy1 xy2 ...]\n", argv[0]);
    return 2;
  }
  int newly_rejected = 0, fits = 0;
  for (int a = 1; a + 1 < argc; a += 2) {
    const auto first = read_list(argv[a]), second = read_list(argv[a + 1]);
    std::vector<long double> x1, y1, x2, y2;
    for (const auto& [name, p] : first) {
      auto q = second.find(name);
      if (q == second.end()) continue;
      x1.push_back(p.first);
      y1.push_back(p.second);
      x2.push_back(q->second.first);
      y2.push_back(q->second.second);
    }
    const int32_t n = static_cast<int32_t>(x1.size());
    std::printf("%s: %d control points\n", argv[a], n);
    for (Model m : {Model::conformal, Model::polynomial, Model::isometric})
      for (int d = 1; d <= (m == Model::isometric ? 1 : 9); ++d) {
        std::shared_ptr<vexfit::FitState> today, now;
        const auto r0 = vexfit::create_fit<long double>(m, d, n, {x1.data()}, {y1.data()}, {x2.data()},
                                                        {y2.data()}, 0, today, vexfit::RankRule::rounding);
        if (!r0.ok()) continue;  // not determinable today
        ++fits;
        const auto r1 = vexfit::create_fit<long double>(m, d, n, {x1.data()}, {y1.data()}, {x2.data()},
                                                        {y2.data()}, 0, now);
        const long double delta = vexfit::coordinate_uncertainty(*today, 0);
        const auto bounds = vexfit::perturbation_bounds(*today, delta);
        long double worst = INFINITY;
        for (size_t j = 0; j < bounds.size(); ++j)
          if (bounds[j] > 0)
            worst = std::fmin(worst, std::fabs(today->r_at(j, j)) / (bounds[j] / vexfit::perturbation_margin));
        const char* names[] = {"", "conformal", "polynomial", "isometric"};
        std::printf("  %-10s %d  delta %.3Lg  smallest pivot / perturbation %.3Lg  %s\n",
                    names[static_cast<int>(m)], d, delta, worst, r1.ok() ? "ok" : "NEWLY REJECTED");
        if (!r1.ok()) ++newly_rejected;
      }
  }
  std::printf("%d fits, %d newly rejected\n", fits, newly_rejected);
  return newly_rejected == 0 && fits > 0 ? 0 : 1;
}
