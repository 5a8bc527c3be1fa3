// Placeholder: the sources panel of the main window, to be replaced whole by its implementation.
#include "pelmor/casabel/mainWindow/mainWindow.hpp"

#include "vistral/ui/widget.hpp"

namespace pelmor::casabel {

std::unique_ptr<vistral::ui::Widget> MainWindow::buildSourcesPanel() {
    auto panel = std::make_unique<vistral::ui::Widget>();
    sourcesPanel_ = panel.get();
    return panel;
}
std::unique_ptr<vistral::ui::Widget> MainWindow::buildSourceDropZone() { return std::make_unique<vistral::ui::Widget>(); }
void MainWindow::chooseSourceFolder() {}
void MainWindow::chooseSourceFiles() {}
void MainWindow::rebuildSourceCards() {}
void MainWindow::updateSourceCard(std::size_t) {}
std::size_t MainWindow::sourceCardIndex(SourceCard* card) {
    for (std::size_t i = 0; i < sourceCards_.size(); ++i)
        if (sourceCards_[i] == card) return i;
    return sourceCards_.size();
}
void MainWindow::updateSourcesPanelHeight() {}
void MainWindow::restyleSourceCards() {}

}  // namespace pelmor::casabel
