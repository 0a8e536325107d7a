#include "ui/document_window.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>

#include "ui/document_logic.h"
#include "ui/modal_dialogs.h"

// Printing of the document window: a hidden copy of the text with every
// line indented, laid out for the printer's page.
namespace tp {

namespace {

// Every line of every paragraph of the document begins the given number
// of layout pixels from the left edge.
void setParagraphIndent(QTextDocument& doc, qreal pixels) {
  QTextCursor all(&doc);
  all.select(QTextCursor::Document);
  QTextBlockFormat indent;
  indent.setLeftMargin(pixels);
  all.mergeBlockFormat(indent);
}

const qreal kPrintIndentPoints = 35.0;

}  // namespace

void TForm4::preparePrintCopy() {
  r1_.setPlainText(text());
  r1_.setDefaultFont(textFont_);
  // 35 points in the pixels of the screen the copy is laid out for.
  const qreal dpi = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->logicalDotsPerInchX() : 96.0;
  setParagraphIndent(r1_, kPrintIndentPoints * dpi / 72.0);
}

void TForm4::printPrintCopy(QPrinter& printer) {
  printer.setDocName(captionFilePart(caption_));
  printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
  // Lay the copy out for the printable area of the page, in printer
  // pixels: the indent, the fonts (in points) and the page width follow.
  setParagraphIndent(r1_, kPrintIndentPoints * printer.resolution() / 72.0);
  r1_.documentLayout()->setPaintDevice(&printer);
  r1_.setDocumentMargin(0);
  r1_.setPageSize(printer.pageRect(QPrinter::DevicePixel).size());
  r1_.print(&printer);
  // Back to the screen.
  r1_.documentLayout()->setPaintDevice(nullptr);
  r1_.setPageSize(QSizeF());
  const qreal dpi = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->logicalDotsPerInchX() : 96.0;
  setParagraphIndent(r1_, kPrintIndentPoints * dpi / 72.0);
}

void TForm4::filePrint() {
  preparePrintCopy();
  QPrinter printer(QPrinter::HighResolution);
  QPrintDialog dialog(&printer, this);
  if (execDialog(dialog) != QDialog::Accepted) return;
  printPrintCopy(printer);
}

}  // namespace tp
