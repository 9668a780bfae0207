#include "work_progress.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Where the window over stays above every other program, so must the work shown over it, or it
// would be out of sight under it.
Qt::WindowFlags FlagsOver(const QWidget* over) {
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    if (over && over->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        flags |= Qt::WindowStaysOnTopHint;
    return flags;
}

QString Title(const QString& doing) {
    QString title = doing;
    if (title.endsWith(u'…'))
        title.chop(1);
    return title;
}

} // namespace

WorkProgress::WorkProgress(QWidget* over, const QString& doing) : QDialog(over, FlagsOver(over)), over_(over) {
    setObjectName(QStringLiteral("WorkProgress"));
    setWindowTitle(Title(doing));
    setAccessibleName(Title(doing));
    setModal(false);
    // Its own window, which the main one does not take down when it closes: the work ends first.
    setAttribute(Qt::WA_QuitOnClose, false);
    auto* layout = new QVBoxLayout(this);
    what_ = new QLabel(doing, this);
    bar_ = new QProgressBar(this);
    bar_->setRange(0, 100);
    bar_->setValue(0);
    bar_->setAccessibleName(Title(doing));
    what_->setBuddy(bar_);
    btnCancelar_ = new QPushButton(QStringLiteral("Cancelar"), this);
    btnCancelar_->setObjectName(QStringLiteral("btnCancelar"));
    layout->addWidget(what_);
    layout->addWidget(bar_);
    layout->addWidget(btnCancelar_, 0, Qt::AlignRight);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(btnCancelar_, &QPushButton::clicked, this, &WorkProgress::cancelled);
    showTimer_ = new QTimer(this);
    showTimer_->setSingleShot(true);
    connect(showTimer_, &QTimer::timeout, this, &WorkProgress::ShowOver);
    showTimer_->start(kShowAfterMs);
}

void WorkProgress::SetProgress(int step, int steps) {
    bar_->setValue(steps > 0 ? static_cast<int>(static_cast<long long>(step) * 100 / steps) : 0);
}

void WorkProgress::ShowOver() {
    what_->setMinimumWidth(fontMetrics().averageCharWidth() * 40);
    adjustSize();
    const QRect area = over_ && over_->isVisible() ? over_->frameGeometry()
                       : screen()                  ? screen()->availableGeometry()
                                                   : QRect();
    if (area.isValid())
        move(area.center() - rect().center());
    show();
    raise();
    activateWindow();
    btnCancelar_->setFocus(Qt::TabFocusReason);
    // The focus mark on Cancelar shows from the start, as after a Tab: the dialog is for the keyboard.
    setAttribute(Qt::WA_KeyboardFocusChange);
    btnCancelar_->update();
}

void WorkProgress::reject() {
    emit cancelled();
}

// Closing the window asks for the cancel, as the button does.
void WorkProgress::closeEvent(QCloseEvent* e) {
    e->ignore();
    emit cancelled();
}
