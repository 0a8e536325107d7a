// The files of the document window: reading, the checks before saving,
// saving, and New, Open, Save and Save As.
#include <QFile>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTextCursor>

#include "run/work_files.h"
#include "text/output_file.h"
#include "text/text_files.h"
#include "ui/document_logic.h"
#include "ui/document_window.h"
#include "ui/message_boxes.h"
#include "ui/modal_dialogs.h"

namespace tp {

namespace {

const QString kAllFiles = QString::fromUtf8("Wszystkie pliki (*)");

// The folder of a caption's path for the file dialogs (Qt names files
// in UTF-8).
QString dialogFolder(const std::string& path) {
  const std::optional<std::string> p = fileSystemPath(path);
  if (!p) return QString();
  const std::size_t slash = p->rfind('/');
  return slash == std::string::npos ? QString() : QFile::decodeName(QByteArray::fromStdString(p->substr(0, slash + 1)));
}

std::string bytesOf(const QString& path) { return QFile::encodeName(path).toStdString(); }

const char* const kNoFile = "ta ścieżka nie wskazuje pliku w tym systemie";

}  // namespace

void TForm4::reportFileError(const QString& text) {
  QMessageBox box(QMessageBox::Critical, QString::fromUtf8(kProgramCaption), text, QMessageBox::Ok, this);
  box.setTextFormat(Qt::PlainText);
  execMessageBox(box);
}

bool TForm4::loadFile(const QString& path) { return loadPath(bytesOf(path)); }

bool TForm4::loadPath(const std::string& path) {
  // The run's own reader: a regular file only, opened without waiting.
  std::string bytes;
  try {
    InputFile in;
    in.open(path);
    char chunk[1 << 16];
    while (const std::size_t got = in.read(chunk, sizeof chunk)) bytes.append(chunk, got);
  } catch (const FileError& e) {
    reportFileError(shownQString(e.message()));
    return false;
  }
  DocumentText doc = decodeDocument(bytes);
  bytes = std::string();
  setText(QString::fromStdString(doc.utf8));
  doc.utf8 = std::string();  // the window holds the text
  file_ = std::move(doc);
  return true;
}

bool TForm4::confirmEncodable() {
  if (file_.encoding != TextEncoding::Windows1250) return true;
  const std::optional<Unencodable> bad = firstUnencodable(text());
  if (!bad) return true;
  QMessageBox box(QMessageBox::Warning, QString::fromUtf8(kProgramCaption),
                  QString::fromUtf8("Tekst zawiera znaki, których nie ma w kodowaniu Windows-1250 tego pliku "
                                    "(pierwszy: „%1” w wierszu %2). Zostaną zapisane jako „?”.\n\n"
                                    "Zapisać mimo to?")
                      .arg(bad->character)
                      .arg(bad->line),
                  QMessageBox::Yes | QMessageBox::No, this);
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(QMessageBox::No);
  return execMessageBox(box) == QMessageBox::Yes;
}

bool TForm4::writeFile(const QString& path) { return writePath(bytesOf(path)); }

bool TForm4::writePath(const std::string& path) {
  const std::string shown = shownText(path);
  const std::optional<std::string> file = fileSystemPath(path);
  if (!file) {
    reportFileError(shownQString(FileError(FileError::Operation::Write, shown, std::string(kNoFile)).message()));
    return false;
  }
  if (!confirmEncodable()) return false;
  try {
    std::string bytes = encodeDocument(text().toStdString(), file_);
    writeWholeFile(*file, shown, bytes, Naming::User);
    file_.bytes = std::move(bytes);
  } catch (const FileError& e) {
    reportFileError(shownQString(e.message()));
    return false;
  }
  return true;
}

void TForm4::fileNew() {
  // The text goes as one edit, so that Undo brings it back; the modified
  // flag stays as it was (the text on disk is what it was).
  const bool modified = Memo1->document()->isModified();
  QTextCursor all(Memo1->document());
  all.select(QTextCursor::Document);
  all.removeSelectedText();
  Memo1->document()->setModified(modified);
  file_ = DocumentText{};
  madeWithNew_ = true;
  // The folder keeps its own bytes; only the name is new.
  if (captionFilePart(caption_) != QStringLiteral("Nowy dokument")) path_ = pathFolderPart(path_) + "Nowy dokument";
  caption_ = captionAfterNew(caption_);
  setWindowTitle(caption_);
}

void TForm4::fileOpen() {
  const QString chosen = chooseOpenFile(this, QString::fromUtf8("Otwórz"), dialogFolder(path_), kAllFiles);
  if (chosen.isEmpty()) return;
  if (!loadFile(chosen)) return;
  madeWithNew_ = false;
  setCaption(chosen);
}

bool TForm4::fileSave() {
  if (madeWithNew_) return fileSaveAs();
  if (!writePath(path_)) return false;
  Memo1->document()->setModified(false);
  return true;
}

bool TForm4::fileSaveAs() {
  const QString chosen = chooseSaveFile(this, QString::fromUtf8("Zapisz jako"), dialogFolder(path_), kAllFiles,
                                        QFileDialog::DontConfirmOverwrite);
  if (chosen.isEmpty()) return false;
  if (!writeFile(chosen)) return false;
  Memo1->document()->setModified(false);
  madeWithNew_ = false;
  setCaption(chosen);
  return true;
}

}  // namespace tp
