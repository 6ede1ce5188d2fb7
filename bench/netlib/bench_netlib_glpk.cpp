// GLPK's simplex on the same Netlib files, in-process and timed like bench_netlib_engine: the
// problem is read once (free MPS, or fixed MPS when the free reading fails, as for blend), then
// each run copies it and does what glpsol does by default for an LP: automatic scaling, an
// advanced initial basis and the primal simplex without presolve. Runs repeat until half a second
// has passed (at most 200 runs); the median is reported. One line per file, tab-separated:
//   name  status  objective  seconds  runs
// (status 0: optimal; otherwise GLPK's glp_get_status code or -1 for a failed call.)
#include <glpk.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_netlib_glpk FILE.mps...\n");
    return 2;
  }
  glp_term_out(GLP_OFF);
  int failures = 0;
  for (int a = 1; a < argc; ++a) {
    const std::string path = argv[a];
    std::string name = path.substr(path.find_last_of('/') + 1);
    name = name.substr(0, name.find('.'));
    glp_prob* original = glp_create_prob();
    if (glp_read_mps(original, GLP_MPS_FILE, nullptr, path.c_str()) != 0 &&
        glp_read_mps(original, GLP_MPS_DECK, nullptr, path.c_str()) != 0) {
      std::printf("%s\terror\tcannot read\n", name.c_str());
      glp_delete_prob(original);
      ++failures;
      continue;
    }
    std::vector<double> seconds;
    double total = 0, objective = 0;
    int status = -1;
    while (seconds.size() < 200 && (total < 0.5 || seconds.size() < 3)) {
      glp_prob* p = glp_create_prob();
      glp_copy_prob(p, original, GLP_OFF);
      glp_smcp parm;
      glp_init_smcp(&parm);
      parm.msg_lev = GLP_MSG_OFF;
      const auto start = std::chrono::steady_clock::now();
      glp_scale_prob(p, GLP_SF_AUTO);
      glp_adv_basis(p, 0);
      const int rc = glp_simplex(p, &parm);
      const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      status = rc != 0 ? -1 : glp_get_status(p) == GLP_OPT ? 0 : glp_get_status(p);
      objective = glp_get_obj_val(p);
      glp_delete_prob(p);
      seconds.push_back(s);
      total += s;
    }
    glp_delete_prob(original);
    std::sort(seconds.begin(), seconds.end());
    std::printf("%s\t%d\t%.12g\t%.6f\t%zu\n", name.c_str(), status, objective, seconds[seconds.size() / 2],
                seconds.size());
    std::fflush(stdout);
  }
  return failures ? 1 : 0;
}
