// The peak resident memory of a fresh Ardivo process, in four cases run one per process:
//   peak_rss bare MIB     the windows shown, no text: what the program costs before any text
//   peak_rss open MIB     a file of MIB MiB of lines opened and shown
//   peak_rss encode MIB   the same file opened, then encoded through the dialog and shown
//   peak_rss decode MIB   that file encoded, opened, then decoded through the dialog and shown
//   peak_rss undo MIB     the file opened, encoded, and the encoding undone with Ctrl+Z
// Offscreen. Prints one JSON object: the case, the text's size and the peak (ru_maxrss).
#include "big_texts.h"
#include "sample_text.h"

#include "fCode.h"
#include "fVarnel.h"
#include "forms.h"

#include "shift_cipher.h"

#include <QApplication>
#include <QKeyEvent>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

long PeakKiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

int Fail(const std::string& why) {
    std::fprintf(stderr, "peak_rss: %s\n", why.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3)
        return Fail("usage: peak_rss bare|open|encode|decode|undo MIB");
    const std::string_view mode = argv[1];
    const bool encode = mode == "encode";
    const bool decode = mode == "decode";
    const bool undo = mode == "undo";
    const bool open = mode == "open" || encode || decode || undo;
    if (!open && mode != "bare")
        return Fail("unknown case " + std::string(mode));
    const std::size_t size = big_texts::MiB(std::atoi(argv[2]));
    if (size == 0)
        return Fail("the size is in MiB, at least 1");

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // Written, then dropped before the windows exist: the process holds the text only as the
    // program does.
    const big_texts::Folder folder;
    const std::string file = folder.Write(
        "lines.txt", decode ? CodificarTexto(sample_text::Lines(size), big_texts::kSenha) : sample_text::Lines(size));

    CreateForms();
    frmArdivo->show();
    big_texts::Paint();
    std::optional<QString> box;
    if (open)
        box = big_texts::Open(file);
    if ((encode || decode || undo) && !box)
        box = big_texts::Transform(decode ? TfCodificador::Acao::Decodificar : TfCodificador::Acao::Codificar,
                                   big_texts::kSenha);
    if (undo && !box) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
        QApplication::sendEvent(frmArdivo->txtTexto, &press);
        big_texts::Paint();
    }
    const long peak = PeakKiB();

    // Checked after the peak is read, since the check needs copies of its own.
    int status = 0;
    if (box) {
        status = Fail("a box showed: " + box->toStdString());
    } else if (open) {
        const std::string lines = sample_text::Lines(size);
        const std::string expected = encode ? CodificarTexto(lines, big_texts::kSenha) : lines;
        if (frmArdivo->txtTexto->Text() != expected)
            status = Fail("the editor does not hold the expected text");
    }
    DestroyForms();
    if (status == 0)
        std::printf("{\"case\": \"%s\", \"text_bytes\": %zu, \"peak_rss_bytes\": %ld}\n", argv[1], size, peak * 1024);
    return status;
}
