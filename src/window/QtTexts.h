#pragma once

class QTranslator;

// Loads Qt's own Russian texts (the OK button, a text field's context menu) into `translator` and
// installs it; without the translation installed, Qt's texts stay in English.
void InstallRussianQtTexts(QTranslator& translator);
