#pragma once

class QCoreApplication;

// Installs Qt's own Brazilian Portuguese texts (standard buttons, file dialogs) whatever the user's locale, so no
// English creeps into a program whose windows are all in Portuguese. Without them installed, Qt stays in English.
void InstallQtTranslations(QCoreApplication& app);
