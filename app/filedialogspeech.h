#pragma once
// Qt's own open dialog as a screen reader and the keyboard need it: the
// sidebar's places reached and named one by one with the arrow keys, and
// the file a folder holds named when the file list gets the focus, even
// where it is the only one.

class QFileDialog;

namespace app {

// Does it once for a dialog; again for the same dialog, nothing. The
// system's own dialog, which has none of Qt's lists, is left as it is.
void makeFileDialogSpeak(QFileDialog& dialog);

} // namespace app
