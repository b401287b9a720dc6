#include "app/options.h"

namespace perch {
std::vector<eng::ExtraOption> gameOptions() { return {}; }
}  // namespace perch
