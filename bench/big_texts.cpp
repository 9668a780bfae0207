#include "big_texts.h"

#include "editor_text.h"
#include "fVarnel.h"
#include "test_hooks.h"

#include <QApplication>
#include <QKeyEvent>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace big_texts {

std::string Lines(std::size_t size) {
    constexpr std::string_view kVocabulary =
        "de que n\xE3o para uma com mais texto a o voc\xEA tamb\xE9m informa\xE7\xE3o "
        "j\xE1 senha arquivo est\xE1 \xE9 p\xE1gina codificar cora\xE7\xE3o os em linha";
    std::vector<std::string_view> words;
    for (std::size_t at = 0; at < kVocabulary.size();) {
        const std::size_t end = std::min(kVocabulary.find(' ', at), kVocabulary.size());
        words.push_back(kVocabulary.substr(at, end - at));
        at = end + 1;
    }
    std::string text;
    text.reserve(size + 100);
    std::uint32_t x = 7;
    const auto next = [&x] {
        x = x * 1103515245u + 12345u;
        return x >> 16;
    };
    while (text.size() < size) {
        const std::size_t lineStart = text.size();
        const std::size_t length = 60 + next() % 21;
        while (text.size() - lineStart < length) {
            if (text.size() > lineStart)
                text += ' ';
            text += words[next() % words.size()];
        }
        text += "\r\n";
    }
    text.resize(size);
    return text;
}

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
    editor_text::SaveFile(file, bytes);
    return file;
}

void Paint() {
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
