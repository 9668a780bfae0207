#pragma once

#include "boxes.h"

#include <QString>

#include <exception>
#include <utility>

// Every event handler runs inside this boundary. An error stops the handler where it happened and
// is shown in the error box, which belongs to the window the user is in, or else to window;
// nothing unwinds into Qt's event loop.
template <class F> void RunHandler(F&& handler, const QWidget* window = nullptr) noexcept {
    try {
        std::forward<F>(handler)();
    } catch (const std::exception& e) {
        boxes::ShowError(QString::fromUtf8(e.what()), window);
    } catch (...) {
        boxes::ShowError(QStringLiteral("Erro inesperado"), window);
    }
}

// A slot that runs a window's handler method inside the boundary.
template <class Window> auto Handler(Window* window, void (Window::*method)()) {
    return [window, method] { RunHandler([&] { (window->*method)(); }, window); };
}
