#include "diagnosis/comparison_table.h"

#include <gtest/gtest.h>

namespace tp {
namespace {

// The table the analysis window shows: a row a candidate with the file's
// figures, a model the points cannot determine said so (and why, in the
// notes), the recommended row, and the F-tests with the reasons after it.
TEST(ComparisonTable, RowsAreTheCandidatesAndTheNotesTheTestsAndTheChoice) {
  ModelComparison mc;
  mc.points = 12;
  mc.alpha = 0.001L;
  ModelCandidate iso;
  iso.model = kIsometric;
  iso.fitted = true;
  iso.u = 3;
  iso.r = 21;
  iso.m0 = 0.04567L;
  iso.looRms = 0.05123L;
  iso.testable = true;
  iso.largestT = 2.345L;
  iso.suspects = 1;
  ModelCandidate helmert = iso;
  helmert.model = kConformal;
  helmert.u = 4;
  helmert.r = 20;
  helmert.m0 = 0.01L;
  helmert.looRms = 0.0125L;
  ModelCandidate cubic;
  cubic.model = kGeneralPolynomial;
  cubic.degree = 3;
  cubic.u = 20;
  cubic.fitted = false;
  cubic.failure = "za mało punktów";
  mc.candidates = {iso, helmert, cubic};
  ModelTest t;
  t.lower = 0;
  t.higher = 1;
  t.made = true;
  t.F = 190.5L;
  t.p = 1e-9L;
  t.df1 = 1;
  t.df2 = 20;
  t.rejects = true;
  mc.tests = {t};
  mc.recommended = 1;
  mc.reasons = {"izometryczny odrzucony"};

  const ComparisonTable table = comparisonTable(mc, 4);
  ASSERT_EQ(table.rows.size(), 3u);
  for (const auto& row : table.rows) EXPECT_EQ(row.size(), table.header.size());
  EXPECT_EQ(table.rows[0][0], candidateName(iso));
  EXPECT_EQ(table.rows[0][3], "0.0457");
  EXPECT_EQ(table.rows[0][4], "0.0512");
  EXPECT_EQ(table.rows[0][6], "2.35");
  EXPECT_EQ(table.rows[1][2], "20");
  EXPECT_EQ(table.rows[2][3], "niewyznaczalny");
  EXPECT_EQ(table.recommendedRow, 1);
  // The unfitted model's reason first, then the file's lines from the
  // F-tests on, without their indent.
  ASSERT_GE(table.notes.size(), 4u);
  EXPECT_NE(table.notes[0].find("za mało punktów"), std::string::npos) << table.notes[0];
  EXPECT_EQ(table.notes[1].rfind("Testy F", 0), 0u) << table.notes[1];
  bool tested = false, chosen = false, reason = false;
  for (const std::string& n : table.notes) {
    tested = tested || (n.find("F(1, 20)") != std::string::npos && n.find("odrzuca prostszy") != std::string::npos);
    chosen = chosen || n.rfind("ZALECANY MODEL: " + candidateName(helmert), 0) == 0;
    reason = reason || n == "- izometryczny odrzucony";
  }
  EXPECT_TRUE(tested && chosen && reason);
}

}  // namespace
}  // namespace tp
