#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// An open or save file dialog that keeps, for the whole run, the last confirmed file name, folder
// and filter, and offers them the next time. It is the desktop's own dialog where Qt's platform
// theme offers one (GTK's, or the desktop portal's), and Qt's own otherwise. No default extension:
// a name typed without one is used exactly as typed. The save dialog asks before a file is
// replaced. Tests answer it through test_hooks.
class FileDialog {
public:
    enum class Mode { Open, Save };

    // filter in the "Description|pattern|Description|pattern" form; the first entry starts selected.
    FileDialog(Mode mode, const QString& filter);

    // Modal for the whole program, and owned by the window the user is in, or else over's (see
    // boxes::Owner), which it stays over. True when the user confirmed a name.
    bool Execute(const QWidget* over = nullptr);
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
