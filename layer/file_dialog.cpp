#include "file_dialog.h"

#include "boxes.h"
#include "test_hooks.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>

namespace {

// Centred across the screen, its top at a third of the free height (Qt's own dialog; the desktop
// places its own).
class PlacedFileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

protected:
    void showEvent(QShowEvent* e) override {
        QFileDialog::showEvent(e);
        if (const QScreen* s = screen()) {
            const QRect area = s->availableGeometry();
            const QSize size = frameGeometry().size();
            move(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 3);
        }
    }
};

} // namespace

FileDialog::FileDialog(Mode mode, const QString& filter) : mode_(mode), nameFilters_(NameFilters(filter)) {
    if (!nameFilters_.isEmpty())
        selectedFilter_ = nameFilters_.front();
}

QStringList FileDialog::NameFilters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& p : patterns)
            if (p == QLatin1String("*.*"))
                p = QStringLiteral("*");
        out << QStringLiteral("%1 (%2)").arg(parts[i], patterns.join(QLatin1Char(' ')));
    }
    return out;
}

bool FileDialog::Execute(const QWidget* over) {
    if (std::optional<QString> answer; test_hooks::TakeFileDialogAnswer(answer)) {
        if (!answer)
            return false;
        fileName_ = *answer;
        folder_ = QFileInfo(fileName_).absolutePath();
        return true;
    }

    QWidget* owner = boxes::Owner(over);
    PlacedFileDialog dialog(owner);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint, boxes::StaysOnTop(owner));
    dialog.setAcceptMode(mode_ == Mode::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // A name that does not exist is accepted by the open dialog too; the load reports it.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(nameFilters_);
    dialog.selectNameFilter(selectedFilter_);
    if (!folder_.isEmpty())
        dialog.setDirectory(folder_);
    if (!fileName_.isEmpty())
        dialog.selectFile(QFileInfo(fileName_).fileName());

    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    fileName_ = dialog.selectedFiles().front();
    // The chosen file's own folder: a path typed into the name field does not move the dialog.
    folder_ = QFileInfo(fileName_).absolutePath();
    selectedFilter_ = dialog.selectedNameFilter();
    return true;
}
