// Peak memory of one transform through the encoder dialog, in a fresh process: the main window
// shows a text of the given size, the dialog encodes (or decodes) it, and the new text is painted.
// Prints the peak resident size (getrusage ru_maxrss) after each step, in KiB and as a multiple of
// the text's size. Usage: transform_rss [MiB=32] [encode|decode]
#include "fCode.h"
#include "fVarnel.h"
#include "forms.h"

#include "shift_cipher.h"

#include <QApplication>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

long PeakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Lines of 62 letters and spaces, each ended by CR LF, as in transform_bench.
std::string Lines(std::size_t size) {
    const std::string letras = "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJ ";
    std::string t;
    t.reserve(size);
    unsigned x = 12345;
    while (t.size() + 64 <= size) {
        for (int i = 0; i < 62; ++i) {
            x = x * 1103515245u + 12345u;
            t += letras[(x >> 16) % letras.size()];
        }
        t += "\r\n";
    }
    t.append(size - t.size(), 'z');
    return t;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 32;
    const bool decode = argc > 2 && std::strcmp(argv[2], "decode") == 0;
    const std::size_t size = mib << 20;
    QApplication app(argc, argv);
    CreateForms();
    frmArdivo->show();
    const auto report = [size](const char* step) {
        const long kib = PeakKiB();
        std::printf("%-28s peak %8ld KiB  %5.1fx the text\n", step, kib, kib * 1024.0 / static_cast<double>(size));
    };
    report("started");
    {
        const std::string text = decode ? CodificarTexto(Lines(size), 77) : Lines(size);
        frmArdivo->txtTexto->SetText(text);
    }
    QApplication::processEvents();
    report(decode ? "encoded text shown" : "text shown");
    fCodificador->txtCodificar->setText(QStringLiteral("77"));
    fCodificador->txtDecodificar->setText(QStringLiteral("77"));
    if (decode)
        fCodificador->btnDecodificarClick();
    else
        fCodificador->btnCodificarClick();
    report(decode ? "decoded" : "encoded");
    QApplication::processEvents();
    report("new text shown");
    const std::string now = frmArdivo->txtTexto->Text();
    const std::string expected = decode ? Lines(size) : CodificarTexto(Lines(size), 77);
    DestroyForms();
    if (now != expected) {
        std::fprintf(stderr, "the editor does not hold the transformed text\n");
        return 1;
    }
    return 0;
}
