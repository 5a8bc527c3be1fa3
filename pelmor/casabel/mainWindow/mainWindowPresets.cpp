// Placeholder: the presets popup and About dialog of the main window, to be replaced whole by
// their own implementation.
#include "pelmor/casabel/mainWindow/mainWindow.hpp"

namespace pelmor::casabel {

void MainWindow::toggleManagePresetsPopup() {}
void MainWindow::showAbout() {}

}  // namespace pelmor::casabel
