#include "pelmor/casabel/mainWindow/mainWindow.hpp"

namespace pelmor::casabel {

void MainWindow::setupMenuBar() {}
void MainWindow::keyPressDefault(vistral::ui::KeyPressEvent& event) { vistral::ui::Window::keyPressDefault(event); }
void MainWindow::toggleTheme() {}
void MainWindow::updateThemeButton() {}
void MainWindow::applyPreset(const boost::uuids::uuid&) {}
void MainWindow::updatePresetsButton() {}

}  // namespace pelmor::casabel
