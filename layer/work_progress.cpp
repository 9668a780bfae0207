#include "work_progress.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

WorkProgress::WorkProgress(QWidget* over, const QString& what)
    : QWidget(over, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), over_(over) {
    setObjectName(QStringLiteral("WorkProgress"));
    setWindowTitle(QStringLiteral("Ardivo"));
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    auto* layout = new QVBoxLayout(this);
    what_ = new QLabel(what, this);
    bar_ = new QProgressBar(this);
    bar_->setRange(0, 1000);
    bar_->setValue(0);
    bar_->setAccessibleName(what);
    btnCancelar_ = new QPushButton(QStringLiteral("Cancelar"), this);
    btnCancelar_->setObjectName(QStringLiteral("btnCancelar"));
    layout->addWidget(what_);
    layout->addWidget(bar_);
    layout->addWidget(btnCancelar_, 0, Qt::AlignRight);
    connect(btnCancelar_, &QPushButton::clicked, this, &WorkProgress::cancelled);
    showTimer_ = new QTimer(this);
    showTimer_->setSingleShot(true);
    connect(showTimer_, &QTimer::timeout, this, &WorkProgress::ShowOver);
    showTimer_->start(kShowAfterMs);
}

void WorkProgress::SetProgress(int step, int steps) {
    bar_->setValue(steps > 0 ? static_cast<int>(static_cast<long long>(step) * 1000 / steps) : 0);
}

void WorkProgress::ShowOver() {
    adjustSize();
    resize(std::max(width(), fontMetrics().averageCharWidth() * 40), height());
    const QRect area = over_ && over_->isVisible() ? over_->frameGeometry()
                       : screen()                  ? screen()->availableGeometry()
                                                   : QRect();
    if (area.isValid())
        move(area.center() - rect().center());
    show();
    raise();
    btnCancelar_->setFocus();
}

// Closing the window asks for the cancel, as the button does.
void WorkProgress::closeEvent(QCloseEvent* e) {
    e->ignore();
    emit cancelled();
}

void WorkProgress::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        emit cancelled();
        return;
    }
    QWidget::keyPressEvent(e);
}
