// The controls of the main window at their pixel geometry.
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QVBoxLayout>

#include "ui/guarded.h"
#include "ui/clickable_label.h"
#include "ui/fonts.h"
#include "ui/main_window.h"
#include "ui/pictures.h"
#include "transformacja_version.h"

namespace tp {

namespace {

const QColor kAqua(0, 255, 255);
const QColor kNavy(0, 0, 128);
const QColor kYellow(255, 255, 0);

QString q(const std::string& s) { return QString::fromStdString(s); }

// A control at its pixel geometry; a text that needs more room than the
// layout gives it (the fonts differ a little from those it was made for)
// widens the control to the right and downwards instead of being cut.
template <class W>
W* place(W* w, int left, int top, int width, int height) {
  QSize need = w->sizeHint();
  w->setGeometry(left, top, std::max(width, need.width()), std::max(height, need.height()));
  return w;
}

QLabel* label(QWidget* parent, const char* name, const QString& text, const QFont& font) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  l->setFont(font);
  l->setTextFormat(Qt::PlainText);
  return l;
}

QFrame* bevel(QWidget* parent, const char* name, int left, int top, int width, int height) {
  auto* b = new QFrame(parent);
  b->setObjectName(name);
  b->setFrameStyle(QFrame::Box | QFrame::Sunken);
  b->setGeometry(left, top, width, height);
  b->setAttribute(Qt::WA_TransparentForMouseEvents);
  return b;
}

void setBackground(QWidget* w, const QColor& c) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, c);
  w->setPalette(pal);
  w->setAutoFillBackground(true);
}

void setForeground(QWidget* w, const QColor& c) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::WindowText, c);
  pal.setColor(QPalette::Text, c);
  w->setPalette(pal);
}

}  // namespace

void TForm2::createControls() {
  setObjectName("Form2");
  setWindowTitle(QString::fromUtf8("TRANSFORMACJA PŁASKA - podprogram  MORVIK -  wersja " TP_VERSION_SHORT));
  setWindowIcon(applicationIcon());
  setFont(sansSerifFont(11));
  setCursor(Qt::CrossCursor);
  {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);
    setAutoFillBackground(true);
  }
  // 779 x 590 outside; the client area below the caption and within the
  // frame is 769 x 561.  The controls stand on a canvas of that size in a
  // scroll area without a frame: where the screen has the room, the window
  // is the canvas and nothing scrolls; where it has not, the window takes
  // the room there is and the canvas scrolls in it (placeOnScreen).
  canvas_ = new QWidget;
  canvas_->setObjectName("Canvas");
  canvas_->setFixedSize(kClientSize);
  canvas_->setPalette(palette());
  canvas_->setAutoFillBackground(true);
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName("CanvasScroll");
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidget(canvas_);
  scroll_->setFocusPolicy(Qt::NoFocus);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll_);
  // Where the canvas scrolls, the control with the focus is kept in sight.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    if (now && canvas_->isAncestorOf(now)) scroll_->ensureWidgetVisible(now, 8, 8);
  });
  setFixedSize(kClientSize);
  move(kPosition);

  const QFont bold = sansSerifFont(11, true);

  Image1 = new QLabel(canvas_);
  Image1->setObjectName("Image1");
  Image1->setPixmap(coordinateSystemsPicture());
  Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Image1->setGeometry(16, 8, 105, 89);

  bevel(canvas_, "Bevel1", 128, 0, 625, 97);
  bevel(canvas_, "Bevel2", 16, 8, 105, 89);
  bevel(canvas_, "Bevel3", 16, 216, 353, 217);
  bevel(canvas_, "Bevel4", 16, 456, 737, 57);

  Label1 = label(canvas_, "Label1", QString::fromUtf8("    układ pierwotny   "), font());
  setBackground(Label1, palette().color(QPalette::HighlightedText));
  place(Label1, 48, 184, 97, 13);
  Label2 = label(canvas_, "Label2", QString::fromUtf8("      układ wtórny      "), font());
  setBackground(Label2, palette().color(QPalette::HighlightedText));
  place(Label2, 184, 184, 98, 13);
  Label7 = label(canvas_, "Label7",
                 QString::fromUtf8("    [ dla  maksymalnie 200 000  punktów, w tym punktów dostosowania ] [dla PROMERIX] "),
                 font());
  place(Label7, 280, 64, 423, 13);

  Image2 = new ClickableLabel(canvas_);
  Image2->setObjectName("Image2");
  Image2->setPixmap(infoButtonPicture());
  Image2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Image2->setCursor(Qt::WhatsThisCursor);
  Image2->setToolTip(QString::fromUtf8("Pomoc.  F1: klawisze i polecenia"));
  Image2->setGeometry(144, 40, 94, 41);
  connect(Image2, &ClickableLabel::clicked, this, guarded(this, &TForm2::Image2Click));

  Label6 = label(canvas_, "Label6", " MODEL  ", bold);
  place(Label6, 24, 256, 56, 13);
  Label8 = label(canvas_, "Label8", "MONITOR", bold);
  place(Label8, 544, 216, 59, 13);
  Label9 = label(canvas_, "Label9", QString::fromUtf8(" PRECYZJA  ZAPISU WYNIKÓW"), bold);
  place(Label9, 48, 400, 187, 13);

  StaticText1 = label(canvas_, "StaticText1", QString::fromUtf8("  TRANSFORMACJA PŁASKA    "), arialFont(27, true));
  StaticText1->setCursor(Qt::CrossCursor);
  place(StaticText1, 256, 24, 418, 36);

  ComboBox1 = new QComboBox(canvas_);
  ComboBox1->setObjectName("ComboBox1");
  ComboBox1->setEditable(true);
  ComboBox1->setInsertPolicy(QComboBox::NoInsert);
  for (const std::string& item : degreeItems()) ComboBox1->addItem(q(item));
  ComboBox1->setMaxVisibleItems(9);
  // A typed text counts only when it equals an item: no completion.
  ComboBox1->setCompleter(nullptr);
  ComboBox1->setCursor(Qt::ArrowCursor);
  ComboBox1->setGeometry(240, 360, 97, 21);
  connect(ComboBox1, &QComboBox::currentTextChanged, this, guarded(this, &TForm2::ComboBox1Change));

  StaticText2 = new ClickableLabel(canvas_);
  StaticText2->setObjectName("StaticText2");
  StaticText2->setText(QString::fromUtf8("  Jak wybrać opcje ? "));
  StaticText2->setFont(sansSerifFont(16, true));
  StaticText2->setFrameStyle(QFrame::Box | QFrame::Plain);
  StaticText2->setLineWidth(1);
  setBackground(StaticText2, kAqua);
  StaticText2->setCursor(Qt::PointingHandCursor);
  place(StaticText2, 24, 224, 177, 24);
  connect(StaticText2, &ClickableLabel::clicked, this, guarded(this, &TForm2::StaticText2Click));

  StaticText3 = label(canvas_, "StaticText3", QString::fromUtf8("     STOPIEŃ WIELOMIANU"), bold);
  StaticText3->setCursor(Qt::CrossCursor);
  place(StaticText3, 72, 368, 162, 17);
  // The caption ends at the degree box.
  if (StaticText3->geometry().right() >= 240) StaticText3->move(240 - StaticText3->width() - 2, 368);

  Button2 = new QPushButton(" ZAMKNIJ", canvas_);
  Button2->setObjectName("Button2");
  Button2->setFont(sansSerifFont(13, true));
  Button2->setCursor(Qt::ArrowCursor);
  Button2->setGeometry(624, 464, 121, 41);
  connect(Button2, &QPushButton::clicked, this, guarded(this, &TForm2::Button2Click));

  // Beside WYKONAJ in the free part of the bottom bevel, in the style of
  // ZAMKNIJ.
  Button3 = new QPushButton(" ANALIZA", canvas_);
  Button3->setObjectName("Button3");
  Button3->setFont(sansSerifFont(13, true));
  Button3->setCursor(Qt::ArrowCursor);
  Button3->setToolTip(QString::fromUtf8("Analiza punktów dostosowania: testy, wyłączanie punktów, rysunek odchyłek"));
  Button3->setGeometry(216, 464, 121, 41);
  connect(Button3, &QPushButton::clicked, this, guarded(this, &TForm2::Button3Click));

  StaticText8 = label(canvas_, "StaticText8",
                      QString::fromUtf8("  Transformacja płaska współrzędnych na podstawie punktów dostosowania  "),
                      font());
  StaticText8->setAlignment(Qt::AlignCenter);
  place(StaticText8, 152, 8, 534, 17);

  StatusBar1 = new QStatusBar(canvas_);
  StatusBar1->setObjectName("StatusBar1");
  StatusBar1->setSizeGripEnabled(false);
  StatusBar1->setCursor(Qt::ArrowCursor);
  StatusPanel = new ClickableLabel(StatusBar1);
  StatusPanel->setObjectName("StatusPanel");
  StatusPanel->setCursor(Qt::PointingHandCursor);
  StatusPanel->setToolTip(QString::fromUtf8("Kliknij (albo Ctrl+O), aby wybrać folder roboczy"));
  connect(StatusPanel, &ClickableLabel::clicked, this, guarded(this, &TForm2::StatusBar1Click));
  StatusPanel->setTextFormat(Qt::PlainText);
  StatusPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  StatusBar1->addWidget(StatusPanel, 1);
  StatusBar1->setGeometry(0, 524, 769, 37);

  StaticText10 = label(canvas_, "StaticText10", QString::fromUtf8("   Zbiory  wejściowe:"), sansSerifFont(13, true));
  place(StaticText10, 16, 112, 143, 20);

  struct PanelSpec {
    const char* name;
    const char* caption;
    int left, top, width, height;
    bool navy;
    const char* hint;
  };
  static const PanelSpec kPanels[7] = {
      {"Panel1", "  XY1", 48, 152, 97, 33, false, "Wykaz współrzędnych pierwotnych"},
      {"Panel2", "XY2", 184, 152, 97, 33, false, "Wykaz współrzędnych wtórnych"},
      {"Panel3", "PROTOKOL.tra", 640, 112, 113, 33, true, "Protokół główny transformacji"},
      {"Panel4", "xy.tra", 384, 160, 113, 33, true, "XY po transformacji - bez korekt Hausbrandta"},
      {"Panel5", "xy_sk.tra", 512, 160, 113, 33, true, "XY po korektach Hausbrandta"},
      {"Panel6", "xy_sk1.tra", 640, 160, 113, 33, true, "po wyłączeniu punktów dostosowania"},
      {"Panel7", "Err.tra", 24, 464, 113, 41, true, nullptr},
  };
  for (int i = 0; i < 7; ++i) {
    const PanelSpec& s = kPanels[i];
    auto* p = new ClickableLabel(canvas_);
    p->setObjectName(s.name);
    p->setText(QString::fromUtf8(s.caption));
    p->setTextFormat(Qt::PlainText);
    p->setFont(bold);
    p->setAlignment(Qt::AlignCenter);
    p->setFrameStyle(QFrame::Panel | QFrame::Raised);
    p->setLineWidth(1);
    p->setAutoFillBackground(true);
    if (s.navy) setForeground(p, kNavy);
    if (s.hint) p->setToolTip(QString::fromUtf8(s.hint));
    p->setCursor(i == 5 ? Qt::ArrowCursor : i == 6 ? Qt::WhatsThisCursor : Qt::PointingHandCursor);
    p->setGeometry(s.left, s.top, s.width, s.height);
    static void (TForm2::*const kClick[7])() = {&TForm2::Panel1Click, &TForm2::Panel2Click, &TForm2::Panel3Click,
                                                  &TForm2::Panel4Click, &TForm2::Panel5Click, &TForm2::Panel6Click,
                                                  &TForm2::Panel7Click};
    connect(p, &ClickableLabel::clicked, this, guarded(this, kClick[i]));
    Panel[i] = p;
  }
  setBackground(Panel[6], kYellow);
  Panel[6]->hide();

  StaticText11 = label(canvas_, "StaticText11", QString::fromUtf8("Zbiory wynikowe: "), sansSerifFont(13, true));
  place(StaticText11, 432, 112, 126, 20);
  // The job's settings (the PROJ step, the tolerances) and the verdict of
  // the last run, under the result panels; a click opens their dialog.
  JobLabel = new ClickableLabel(canvas_);
  JobLabel->setObjectName("JobLabel");
  JobLabel->setCursor(Qt::PointingHandCursor);
  JobLabel->setFocusPolicy(Qt::NoFocus);  // Ctrl+J from the keyboard; the Tab order stays
  JobLabel->setGeometry(384, 196, 369, 18);

  RadioButton1 = new QRadioButton(QString::fromUtf8("  ogólno-wielomianowa  (lokalnie afiniczna)"), canvas_);
  RadioButton1->setObjectName("RadioButton1");
  RadioButton2 = new QRadioButton(QString::fromUtf8("  konforemna - wielomianowa   (domyślna)"), canvas_);
  RadioButton2->setObjectName("RadioButton2");
  RadioButton3 = new QRadioButton(QString::fromUtf8("  izometryczna  (3 - parametrowa)"), canvas_);
  RadioButton3->setObjectName("RadioButton3");
  // The three share this window, so selecting one deselects the others.
  for (QRadioButton* r : {RadioButton1, RadioButton2, RadioButton3}) {
    r->setFont(bold);
    r->setCursor(Qt::ArrowCursor);
  }
  place(RadioButton1, 32, 272, 289, 17);
  place(RadioButton2, 32, 296, 289, 17);
  place(RadioButton3, 32, 320, 265, 17);
  connect(RadioButton1, &QRadioButton::clicked, this, guarded(this, &TForm2::RadioButton1Click));
  connect(RadioButton2, &QRadioButton::clicked, this, guarded(this, &TForm2::RadioButton2Click));
  connect(RadioButton3, &QRadioButton::clicked, this, guarded(this, &TForm2::RadioButton3Click));

  BitBtn1 = new QPushButton("WYKONAJ", canvas_);
  BitBtn1->setObjectName("BitBtn1");
  BitBtn1->setFont(sansSerifFont(19, true));
  BitBtn1->setIcon(calculatorIcon());
  BitBtn1->setIconSize(QSize(26, 30));
  BitBtn1->setCursor(Qt::ArrowCursor);
  BitBtn1->setToolTip(QString::fromUtf8(
      "Transformacja punktów wykazu xy1 (Enter)\n"
      "Prawy przycisk myszy: Transformuj plik... (Ctrl+T), Zapisz transformację... (Ctrl+Shift+S),\n"
      "Folder roboczy... (Ctrl+O), Układy i tolerancje... (Ctrl+J), Raport PDF... (Ctrl+R),\n"
      "Klawisze i polecenia (F1)"));
  BitBtn1->setGeometry(384, 464, 169, 41);
  connect(BitBtn1, &QPushButton::clicked, this, guarded(this, &TForm2::BitBtn1Click));

  ComboBox2 = new QComboBox(canvas_);
  ComboBox2->setObjectName("ComboBox2");
  ComboBox2->setEditable(true);
  ComboBox2->setInsertPolicy(QComboBox::NoInsert);
  for (const std::string& item : decimalsItems()) ComboBox2->addItem(q(item));
  ComboBox2->setCompleter(nullptr);
  ComboBox2->setCursor(Qt::ArrowCursor);
  ComboBox2->setGeometry(240, 392, 97, 21);
  connect(ComboBox2, &QComboBox::currentTextChanged, this, guarded(this, &TForm2::ComboBox2Change));

  Memo1 = new QPlainTextEdit(canvas_);
  Memo1->setObjectName("Memo1");
  {
    QPalette pal = Memo1->palette();
    pal.setColor(QPalette::Base, kAqua);
    pal.setColor(QPalette::Text, kNavy);
    Memo1->setPalette(pal);
  }
  Memo1->setFont(bold);
  Memo1->setCursor(Qt::ArrowCursor);
  Memo1->setPlainText(QStringLiteral("INFORMACJE Z WYKONANIA PROGRAMU") + QString(13, QChar('\n')));
  Memo1->setGeometry(384, 240, 369, 193);

  // The boxes stay above the captions that a wider font may stretch
  // towards them.
  ComboBox1->raise();
  ComboBox2->raise();

  // The keyboard.  The monitor shows the run and takes no typing; Tab
  // passes it by.  Enter on a focused button presses it, as Space does.
  Memo1->setReadOnly(true);
  Memo1->setTabChangesFocus(true);
  Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  for (QPushButton* b : {Button3, BitBtn1, Button2}) b->setAutoDefault(true);
  // Tab walks the controls in the order of the window: the help picture,
  // the input and then the result panels, the settings group from its help
  // to the decimals, the monitor, the bottom row from the left, and the
  // working folder in the status line.
  const QList<QWidget*> order = {Image2,      Panel[0],     Panel[1],     Panel[2],     Panel[3],  Panel[4],
                                 Panel[5],    StaticText2,  RadioButton1, RadioButton2, RadioButton3, ComboBox1,
                                 ComboBox2,   Memo1,        Panel[6],     Button3,      BitBtn1,   Button2,
                                 StatusPanel};
  for (qsizetype i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
  // Tab enters the model group at the selected button (the arrows move
  // the selection), as it does in every dialog of the desktop.
  for (QRadioButton* r : {RadioButton1, RadioButton2, RadioButton3}) r->installEventFilter(this);
}

bool TForm2::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    const auto* focus = static_cast<QFocusEvent*>(event);
    auto* r = qobject_cast<QRadioButton*>(watched);
    if (r && !r->isChecked() && (focus->reason() == Qt::TabFocusReason || focus->reason() == Qt::BacktabFocusReason)) {
      for (QRadioButton* checked : {RadioButton1, RadioButton2, RadioButton3})
        if (checked->isChecked()) {
          checked->setFocus(focus->reason());
          return true;
        }
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace tp
