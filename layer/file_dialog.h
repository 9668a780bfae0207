#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// An open or save file dialog that keeps, for the whole run, the last confirmed file name, folder
// and filter, and offers them the next time. Always Qt's own dialog, so it behaves the same on
// every desktop. No default extension: a name typed without one is used exactly as typed. Tests
// answer it through test_hooks.
class FileDialog {
public:
    enum class Mode { Open, Save };

    // filter in the "Description|pattern|Description|pattern" form; the first entry starts selected.
    FileDialog(Mode mode, const QString& filter);

    // Modal for the whole program. True when the user confirmed a name.
    bool Execute();
    const QString& FileName() const { return fileName_; }

    // "Description|pattern|..." as Qt's name filters. "*.*" means every file: on Linux a name
    // needs no dot.
    static QStringList NameFilters(const QString& filter);

private:
    Mode mode_;
    QStringList nameFilters_;
    QString fileName_;
    QString folder_;
    QString selectedFilter_;
};
