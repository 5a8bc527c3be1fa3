// Placeholder: the thumbnail strip of the main window, to be replaced whole by its implementation.
#include "pelmor/casabel/mainWindow/mainWindow.hpp"

namespace pelmor::casabel {

void MainWindow::refreshThumbnails() {}
void MainWindow::showThumbnails(std::vector<std::filesystem::path>) {}
void MainWindow::loadThumbnailImage(const std::filesystem::path&) {}
void MainWindow::onThumbnailDecoded(const std::filesystem::path&, vistral::ui::Image) {}
void MainWindow::applyThumbnailImage(const std::filesystem::path&, vistral::ui::Image) {}
void MainWindow::updateMoreTile(std::uint64_t) {}
void MainWindow::updateThumbnailStripWidth() {}
void MainWindow::setThumbnailSize(std::int32_t) {}

}  // namespace pelmor::casabel
