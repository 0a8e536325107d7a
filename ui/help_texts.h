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

// The keys and the commands that have no control of their own (F1 in the
// main window).
const std::vector<std::string>& keysHelpLines();

}  // namespace tp
