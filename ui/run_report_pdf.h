// The report of a run as a PDF for the technical documentation: A4, Polish,
// the fonts embedded (PDF/A-1b, as Qt's writer makes it).  The text is a
// QTextDocument laid out on the writer itself and printed page by page
// with a footer; the residual picture (the analysis window's own drawing,
// ui/residual_plot.h) follows on a page of its own.
//
// Sections: the job (object, folder, date, author, program, digests of
// xy1 and xy2); the reference systems and the PROJ operation with the
// discrepancies after PROJ alone; the model, degree, u, r and the accuracy
// figures; the parameters with their mean errors (shift, rotation in
// grads and degrees, scale and ppm for the conformal model of degree 1 and
// the isometric model, the coefficients otherwise); the control points
// with residuals, leverage, leave-one-out residuals and tests; the
// excluded points with their reason; the check points; the comparison of
// the models (--compare); the tolerances and the verdict; the Hausbrandt
// correction applied; the picture.
#pragma once

#include <QString>
#include <string>

#include "run/run_report.h"

namespace tp {

// The text of the report as the document's HTML (without the picture).
QString runReportHtml(const RunReport& report);

// Writes the PDF to the path by the rules of every file the program writes
// (a temporary name, then the rename: a failure leaves an older file as
// it was).  Needs a QApplication (the picture is the window's widget).  Returns an empty text, or the reason
// (Polish) why nothing was written.
std::string writeRunReportPdf(const RunReport& report, const std::string& path);

// The same for the headless command: a QApplication on the offscreen
// platform is made for the call when the process has none.
std::string writeRunReportHeadless(const RunReport& report, const std::string& path, int argc, char** argv);

}  // namespace tp
