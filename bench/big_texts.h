#pragma once

// What the big-text measures share: the texts, a folder for their files, and the main window and
// the encoder dialog driven as a user drives them, each action painted before it counts as done.

#include "fCode.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace big_texts {

// The password typed in every measure. No byte of sample_text::Lines() encodes to CR or LF with it, so an
// encoded text is one line, as most encoded texts are.
inline constexpr std::int32_t kSenha = 77;

constexpr std::size_t MiB(std::int64_t n) {
    return static_cast<std::size_t>(n) << 20;
}

// A fresh temporary folder, removed with everything in it.
class Folder {
public:
    Folder();
    ~Folder();
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    // Writes bytes to a file of this name in the folder, and gives its path.
    std::string Write(const std::string& name, const std::string& bytes) const;

private:
    std::string path_;
};

// The main window's editor painted now, then what the last action posted handled.
void Paint();

// Opens file through the main window's Open command, its dialog answered with the file. Returns
// the error box's text when one showed, which the measure reports.
std::optional<QString> Open(const std::string& file);

// Shows the encoder dialog for the action, types the password in its field and clicks its button.
// Returns the text of the box that showed, if one did.
std::optional<QString> Transform(TfCodificador::Acao acao, std::int32_t senha);

} // namespace big_texts
