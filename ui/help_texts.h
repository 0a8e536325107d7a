// The texts of the two help windows, line by line (UTF-8).
#pragma once

#include <string>
#include <vector>

namespace tp {

// The general help: the task, the models, the input and the result files.
const std::vector<std::string>& generalHelpLines();

// The guide to the options: choosing the model and the degree, and the
// minimum numbers of control points.
const std::vector<std::string>& optionsHelpLines();

}  // namespace tp
