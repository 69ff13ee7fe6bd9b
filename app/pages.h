#pragma once
// The window's pages: the four characters', the companions' and the help
// page, built from the layout tables with every field placed in the sheet.

#include <array>

class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QWidget;

namespace app {

class EditorSheet;

struct Pages {
    // Abenteurer, Dieb, Moench and Zauberkundige: slots 1 to 4.
    std::array<QWidget*, 4> characters{};
    QWidget* Andere = nullptr;
    QWidget* Hilfe = nullptr;
    QPlainTextEdit* HilfeText = nullptr;
    // restButton1 to restButton6.
    std::array<QPushButton*, 6> rest{};
};

// Adds the pages to `tabs` in the window's order.
Pages buildPages(QTabWidget& tabs, EditorSheet& sheet);

} // namespace app
