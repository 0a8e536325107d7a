// The open document windows of the program: creating one for a path, and
// what the end of the program does with all of them.
#pragma once

#include <QList>
#include <QString>
#include <string>

namespace tp {

class TForm4;

// Creates a document window for a path, loads the file if it exists
// (otherwise the text is one line holding one blank), shows the window and
// clears the modified flag.  A file that exists but cannot be read, or
// that is no regular file, opens no window (nullptr).
TForm4* OpenInDocumentWindow(const QString& path);
// The same for a path as the file system names it (its own bytes).
TForm4* openDocumentPath(const std::string& path);

// Every document window created so far and not destroyed.
QList<TForm4*> documentWindows();
// Runs the close prompt of each visible document window with unsaved
// changes; false when one of them stays open.
bool promptForUnsavedDocuments();
// Hides every document window (the program ends).
void hideAllDocumentWindows();
// Destroys every document window.
void destroyAllDocumentWindows();

// Kept by the windows themselves.
void registerDocumentWindow(TForm4* w);
void unregisterDocumentWindow(TForm4* w);

}  // namespace tp
