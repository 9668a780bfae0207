#include "command_line.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace command_line {

namespace {

// Qt's own options, which it takes from the command line itself: those followed by a value, and
// those that stand alone.
constexpr std::array<std::string_view, 14> kQtWithValue = {
    "-platform",    "-platformpluginpath", "-platformtheme", "-plugin",     "-qwindowgeometry",
    "-qwindowicon", "-qwindowtitle",       "-style",         "-stylesheet", "-session",
    "-display",     "-geometry",           "-title",         "-name"};
constexpr std::array<std::string_view, 5> kQtAlone = {"-reverse", "-widgetcount", "-nograb", "-dograb", "-sync"};

bool In(auto const& list, std::string_view arg) {
    return std::find(list.begin(), list.end(), arg) != list.end();
}

const std::string kSeeHelp = "Use 'ardivo --help' para ver como usar.\n";

Parsed Refuse(std::string message) {
    Parsed p;
    p.action = Action::Error;
    p.message = "ardivo: " + std::move(message) + "\n" + kSeeHelp;
    return p;
}

} // namespace

Parsed Parse(const std::vector<std::string>& args) {
    Parsed parsed;
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone '-' is a file name, as are all arguments after "--".
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            files.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help" || arg == "-h") {
            parsed.action = Action::Help;
            return parsed;
        } else if (arg == "--version" || arg == "-V") {
            parsed.action = Action::Version;
            return parsed;
        } else if (In(kQtWithValue, arg)) {
            if (i + 1 == args.size())
                return Refuse("a opção '" + arg + "' precisa de um valor");
            parsed.qtArguments.push_back(i);
            parsed.qtArguments.push_back(++i);
        } else if (In(kQtAlone, arg) || arg.starts_with("-style=") || arg.starts_with("-stylesheet=")) {
            parsed.qtArguments.push_back(i);
        } else {
            return Refuse("opção desconhecida: '" + arg + "'");
        }
    }
    if (files.size() > 1)
        return Refuse("o Ardivo abre um arquivo por vez, mas recebeu " + std::to_string(files.size()));
    if (!files.empty())
        parsed.file = files.front();
    return parsed;
}

std::string HelpText() {
    return "Uso: ardivo [OPÇÃO] [ARQUIVO]\n"
           "Editor de texto que embaralha o texto inteiro com uma senha numérica.\n"
           "\n"
           "Com ARQUIVO, abre esse arquivo de texto assim que a janela aparece, como o comando\n"
           "Abrir faria. Sem ARQUIVO, começa com o texto vazio.\n"
           "\n"
           "Opções:\n"
           "  -h, --help      mostra esta ajuda e sai\n"
           "  -V, --version   mostra a versão e sai\n"
           "  --              o que vem depois é nome de arquivo, mesmo que comece com '-'\n"
           "\n"
           "Também aceita as opções do Qt, como -platform, -style e -reverse.\n"
           "\n"
           "Teclas, na janela principal e na janela da senha:\n"
           "  Alt+N           Novo\n"
           "  Alt+A, Ctrl+O   Abrir\n"
           "  Alt+S, Ctrl+S   Salvar\n"
           "  Alt+C           Codificar\n"
           "  Alt+D           Decodificar\n"
           "  F1              mostra os créditos\n"
           "O comando Sair não tem tecla; Alt+F4 fecha a janela. No texto, Ctrl++ e Ctrl+-\n"
           "(ou Ctrl e a roda do mouse) aumentam e diminuem a letra, e Ctrl+0 a volta ao\n"
           "tamanho normal.\n"
           "\n"
           "Sai com 0 quando a janela é fechada, com 1 pelo comando Sair e com 2 quando a linha\n"
           "de comando está errada.\n";
}

int Answer(std::FILE* out, std::FILE* err, std::string_view text) {
    // The first failure says why; fwrite may only have filled the buffer, so fflush and fclose count too.
    int error = 0;
    const auto note = [&error](bool ok) {
        if (!ok && error == 0)
            error = errno != 0 ? errno : EIO;
    };
    errno = 0;
    note(std::fwrite(text.data(), 1, text.size(), out) == text.size());
    note(std::fflush(out) == 0);
    note(!std::ferror(out));
    note(std::fclose(out) == 0);
    if (error == 0)
        return 0;
    std::fprintf(err, "ardivo: erro de escrita: %s\n", std::strerror(error));
    std::fflush(err);
    return 1;
}

std::string VersionText() {
    return "ardivo " ARDIVO_VERSION "\n";
}

} // namespace command_line
