// The decimals of the figures of the analysis (Analiza.tra, the analysis
// window): those of the results, but never fewer than 4, since residuals of
// a few centimetres rounded to 2 decimals say nothing about a point.
#pragma once

namespace tp {

inline constexpr int kLeastAnalysisDecimals = 4;

inline int analysisDecimals(int resultDecimals) {
  return resultDecimals > kLeastAnalysisDecimals ? resultDecimals : kLeastAnalysisDecimals;
}

}  // namespace tp
