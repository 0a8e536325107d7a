#include "ui/help_windows.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "ui/fonts.h"
#include "ui/help_texts.h"
#include "ui/pictures.h"
#include "ui/screen_fit.h"

namespace tp {

HelpWindow::HelpWindow(const char* name, const std::vector<std::string>& lines)
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(name);
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("Pomoc");
  setWindowIcon(applicationIcon());
  setFont(sansSerifFont(11));
  // A fixed frame: client area 470 x 348 at 192, 107 (within a smaller
  // screen: the memo scrolls).
  placeOnScreen(this, QPoint(192, 107), QSize(470, 348), true);
  keepOnScreen(this, QPoint(192, 107), QSize(470, 348), true);

  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName("Memo1");
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QPalette pal = Memo1->palette();
  pal.setColor(QPalette::Base, QColor(0, 255, 255));
  pal.setColor(QPalette::Text, Qt::black);
  Memo1->setPalette(pal);
  // The frame's own font, as the memo inherits it: "MS Sans Serif", 11 pixels
  // (its metric twin where it is missing).
  Memo1->setFont(sansSerifFont(11));
  // A memo's text starts a pixel from its frame.  The lines were written
  // to fit its width; of the rules of 74 underscores, a few pixels wider
  // in the Linux face, the end is cut rather than wrapped to a line of
  // their own.
  Memo1->document()->setDocumentMargin(1);
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  QStringList text;
  for (const std::string& l : lines) text << QString::fromStdString(l);
  Memo1->setPlainText(text.join('\n'));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Memo1);
}

TForm1::TForm1() : HelpWindow("Form1", generalHelpLines()) {}

TForm3::TForm3() : HelpWindow("Form3", optionsHelpLines()) {}

KeysHelp::KeysHelp() : HelpWindow("FormKeys", keysHelpLines()) {}

KeysHelp* openKeysHelp() {
  auto* w = new KeysHelp;
  w->show();
  return w;
}

TForm1* openGeneralHelp() {
  auto* w = new TForm1;
  w->show();
  return w;
}

TForm3* openOptionsHelp() {
  auto* w = new TForm3;
  w->show();
  return w;
}

void closeAllHelpWindows() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* h = qobject_cast<HelpWindow*>(w)) h->close();
}

}  // namespace tp
