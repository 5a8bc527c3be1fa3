// Placeholder: the run control of the main window, to be replaced whole by its implementation.
#include "pelmor/casabel/mainWindow/mainWindow.hpp"

namespace pelmor::casabel {

void MainWindow::toggleRun() {}
bool MainWindow::canRun() const { return false; }
void MainWindow::startRun() {}
void MainWindow::confirmStopRun() {}
void MainWindow::onRunFinished(const pelmor::image::JobSummary&) {}
void MainWindow::updateRunButton() {}
void MainWindow::refreshIdleState() {}
void MainWindow::setStatus(std::string) {}

}  // namespace pelmor::casabel
