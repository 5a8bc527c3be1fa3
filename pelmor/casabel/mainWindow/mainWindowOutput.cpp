// Placeholder: the output settings of the main window, to be replaced whole by their implementation.
#include "pelmor/casabel/mainWindow/mainWindow.hpp"

#include "vistral/ui/widget.hpp"

namespace pelmor::casabel {

bool isValidFilenamePattern(const std::string& pattern) { return !pattern.empty(); }

std::unique_ptr<vistral::ui::Widget> MainWindow::buildOutputSection() { return std::make_unique<vistral::ui::Widget>(); }
std::unique_ptr<vistral::ui::Widget> MainWindow::buildOutputOptionsRow() { return std::make_unique<vistral::ui::Widget>(); }
std::unique_ptr<vistral::ui::Widget> MainWindow::buildFolderRow(vistral::ui::TextField*&, const std::string&) {
    return std::make_unique<vistral::ui::Widget>();
}
void MainWindow::chooseFolderInto(vistral::ui::TextField*, const std::string&) {}
std::unique_ptr<vistral::ui::Widget> MainWindow::buildFilenamePatternColumn() { return std::make_unique<vistral::ui::Widget>(); }
std::unique_ptr<vistral::ui::Widget> MainWindow::buildOnConflictColumn() { return std::make_unique<vistral::ui::Widget>(); }
void MainWindow::onFilenamePatternChanged() {}
void MainWindow::saveFilenamePattern() { patternDirty_ = false; }
void MainWindow::toggleFilenameToken(const std::string&, bool) {}

}  // namespace pelmor::casabel
