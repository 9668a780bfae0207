#include "big_texts.h"

#include "fVarnel.h"
#include "test_hooks.h"
#include "text_files.h"

#include <QApplication>
#include <QKeyEvent>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace big_texts {

Folder::Folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ardivo-big-texts-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        std::abort();
    path_ = pattern;
}

Folder::~Folder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string Folder::Write(const std::string& name, const std::string& bytes) const {
    const std::string file = path_ + "/" + name;
    text_files::SaveFile(file, bytes);
    return file;
}

void Paint() {
    // A large text goes in a part at a time, and the text it replaced is destroyed in a thread: the
    // measure ends once all of that has.
    while (!frmArdivo->txtTexto->Settled())
        QApplication::processEvents();
    frmArdivo->txtTexto->viewport()->repaint();
    QApplication::processEvents();
}

namespace {

// Runs action with the next box answered at once, so that an error cannot wait for a user who is
// not there; gives that box's text.
template <typename Action> std::optional<QString> Answering(Action action) {
    test_hooks::Reset();
    test_hooks::AnswerNextBox();
    action();
    std::optional<QString> shown;
    if (!test_hooks::Boxes().empty())
        shown = test_hooks::Boxes().front().text;
    test_hooks::Reset();
    return shown;
}

void Type(QWidget& field, const QString& text) {
    for (const QChar c : text) {
        // Qt's key codes for digits and '-' are their ASCII codes.
        const int key = c.unicode();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&field, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&field, &release);
    }
}

} // namespace

std::optional<QString> Open(const std::string& file) {
    return Answering([&file] {
        test_hooks::AnswerNextFileDialog(QString::fromLocal8Bit(file.data(), static_cast<qsizetype>(file.size())));
        frmArdivo->Panel5->click();
        Paint();
    });
}

std::optional<QString> Transform(TfCodificador::Acao acao, std::int32_t senha) {
    const bool codificar = acao == TfCodificador::Acao::Codificar;
    QLineEdit& field = codificar ? *fCodificador->txtCodificar : *fCodificador->txtDecodificar;
    fCodificador->Mostrar(acao);
    field.clear();
    Type(field, QString::number(senha));
    return Answering([codificar] {
        (codificar ? fCodificador->btnCodificar : fCodificador->btnDecodificar)->click();
        Paint();
    });
}

} // namespace big_texts
