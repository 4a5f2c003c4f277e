// Where the progress window and the overwrite prompt open.
#pragma once

class QWidget;

// Centres `window` on the main window: outer sizes, halves rounded toward zero.
void CentreOnMainWindow(QWidget& window, const QWidget& mainWindow);
