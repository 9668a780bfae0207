#include "boxes.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

namespace boxes {
namespace {

Recorder* g_recorder = nullptr;

void Show(QMessageBox::Icon icon, const QString& text) {
    QMessageBox box(icon, QCoreApplication::applicationName(), text, QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    // Our secondary windows stay on top; the box must not open behind them.
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace

void Record(Kind kind, const QString& text) {
    g_recorder->shown_.push_back({kind, text});
}

Recorder::Recorder() {
    g_recorder = this;
}
Recorder::~Recorder() {
    g_recorder = nullptr;
}

QString WithFullStop(const QString& message) {
    if (message.isEmpty() || message.back() <= QLatin1Char('.'))
        return message;
    return message + QLatin1Char('.');
}

void ShowError(const QString& message) {
    const QString text = WithFullStop(message);
    if (g_recorder)
        return Record(Kind::Error, text);
    Show(QMessageBox::Critical, text);
}

void ShowMessage(const QString& text) {
    if (g_recorder)
        return Record(Kind::Message, text);
    Show(QMessageBox::NoIcon, text);
}

} // namespace boxes
