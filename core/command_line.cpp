/*
 * Turns the argument list into one Parsed value and carries out the outcomes that need no window.
 * Parse walks the arguments once, collecting files, a password and Qt's options, and checks how
 * they combine only after the walk, so options may come in any order. Its result goes to
 * RunWithoutWindow, which prints help or version, reports a refusal or runs the filter, and
 * returns an exit status. An empty return tells the caller to open the windows.
 */
#include "command_line.h"

#include "shift_cipher.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>
#include <tuple>
#include <unistd.h>

namespace command_line {

namespace {

// Qt's own options, which it takes from the command line itself: those followed by a value, and
// those that stand alone.
constexpr std::array<std::string_view, 14> kQtWithValue = {
    "-platform",    "-platformpluginpath", "-platformtheme", "-plugin",     "-qwindowgeometry",
    "-qwindowicon", "-qwindowtitle",       "-style",         "-stylesheet", "-session",
    "-display",     "-geometry",           "-title",         "-name"};
// Matched whole, so a value joined by '=' never matches here; Parse tests the '=' forms of -style
// and -stylesheet separately.
constexpr std::array<std::string_view, 5> kQtAlone = {"-reverse", "-widgetcount", "-nograb", "-dograb", "-sync"};

bool In(auto const& list, std::string_view arg) {
    return std::find(list.begin(), list.end(), arg) != list.end();
}

// Qt takes its options with one dash or two: the name with one.
std::string_view QtName(std::string_view arg) {
    // Keeps one dash because the two lists above are spelled with it: "--platform" becomes
    // "-platform". The view points into arg, so it must not outlive it.
    return arg.starts_with("--") ? arg.substr(1) : arg;
}

// A long option's value given with '=' (--saida=a.txt).
std::optional<std::string> ValueAfter(std::string_view arg, std::string_view option) {
    // The size test comes first so that indexing at option.size() stays inside arg. Requiring '='
    // there rejects longer names such as "--saidas=a". "--saida=" yields an empty string, which
    // counts as a value given, not as a missing one.
    if (arg.size() > option.size() && arg.starts_with(option) && arg[option.size()] == '=')
        return std::string(arg.substr(option.size() + 1));
    return std::nullopt;
}

const std::string kSeeHelp = "Use 'ardivo --help' para ver como usar.\n";

// For command lines that are badly formed; the message ends with the pointer to --help, unlike a
// password refusal.
Parsed Refuse(std::string message) {
    Parsed p;
    p.action = Action::Error;
    p.message = "ardivo: " + std::move(message) + "\n" + kSeeHelp;
    return p;
}

// The error box's full stop, for the conversion's message said on the error stream.
std::string WithFullStop(std::string message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        message += '.';
    return message;
}

// The password as the dialog takes it: the numeric check, then the conversion, each refusal in the
// dialog's own words.
Parsed RefusePassword(std::string message) {
    Parsed p;
    p.action = Action::Error;
    p.message = "ardivo: " + std::move(message) + "\n";
    return p;
}

} // namespace

Parsed Parse(const std::vector<std::string>& args) {
    Parsed parsed;
    std::vector<std::string> files;
    bool optionsEnded = false;
    std::optional<std::string> password;
    std::string transform;  // the option that asked for one, as written
    std::string filterOnly; // -o or -f, which need one
    bool force = false;
    std::optional<std::string> output;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // The value of an option that takes one, after '=' or as the next argument, whatever it
        // starts with: a password may be negative.
        enum class Took { No, Yes, Missing };
        // Tells three cases apart so the caller can move on to the next option on No but refuse on
        // Missing. The '=' form works with the long name only: "-c=5" matches nothing here and
        // ends as an unknown option.
        const auto take = [&](std::string_view shortName, std::string_view longName, std::string& into) {
            if (auto v = ValueAfter(arg, longName)) {
                into = std::move(*v);
                return Took::Yes;
            }
            if (arg != shortName && arg != longName)
                return Took::No;
            if (i + 1 == args.size())
                return Took::Missing;
            // Advancing i consumes the value, so the loop does not read it again as an option or a
            // file. With "-c -5" the password is "-5". arg still refers to the option itself, so
            // later messages name it correctly.
            into = args[++i];
            return Took::Yes;
        };
        // A lone '-' is a file name, as are all arguments after "--".
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            // An empty argument also lands here, since it is shorter than two characters.
            files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            // Returns at once, so nothing after it is checked. A mistake before it has already
            // been refused, and "-o --help" takes "--help" as the output name.
            parsed.action = Action::Help;
            return parsed;
        }
        if (arg == "--version" || arg == "-V") {
            parsed.action = Action::Version;
            return parsed;
        }
        bool transformOption = false;
        for (const auto& [shortName, longName, encode] :
             {std::tuple{"-c", "--codificar", true}, std::tuple{"-d", "--decodificar", false}}) {
            std::string senha;
            const Took took = take(shortName, longName, senha);
            if (took == Took::No)
                continue;
            if (took == Took::Missing)
                return Refuse("a opção '" + arg + "' precisa de uma senha");
            // One password slot serves both options, so this catches the same option twice as well
            // as one of each.
            if (password)
                return Refuse("escolha só uma vez entre --codificar e --decodificar");
            // Drops the password from what later messages quote: "--codificar=77" is kept as
            // "--codificar". Without '=', find returns npos and the whole argument is kept.
            transform = arg.substr(0, arg.find('='));
            parsed.filter.encode = encode;
            password = std::move(senha);
            transformOption = true;
            break;
        }
        // The break above leaves only the inner loop; this flag moves on to the next argument.
        if (transformOption)
            continue;
        std::string name;
        if (const Took took = take("-o", "--saida", name); took != Took::No) {
            if (took == Took::Missing)
                return Refuse("a opção '" + arg + "' precisa de um nome de arquivo");
            if (output)
                return Refuse("a saída só pode ser dada uma vez");
            output = std::move(name);
            filterOnly = arg.substr(0, arg.find('='));
            continue;
        }
        if (arg == "-f" || arg == "--forcar") {
            force = true;
            // Remembers the option as written, for the refusal when no password was given; with
            // both -o and -f the later one is named.
            filterOnly = arg;
            continue;
        }
        const std::string_view qt = QtName(arg);
        if (In(kQtWithValue, qt)) {
            if (i + 1 == args.size())
                return Refuse("a opção '" + arg + "' precisa de um valor");
            // Both positions are recorded, option first, then its value. They index args, which
            // lacks the program's name, so they are one less than in argv.
            parsed.qtArguments.push_back(i);
            parsed.qtArguments.push_back(++i);
        } else if (In(kQtAlone, qt) || qt.starts_with("-style=") || qt.starts_with("-stylesheet=")) {
            parsed.qtArguments.push_back(i);
        } else {
            return Refuse("opção desconhecida: '" + arg + "'");
        }
    }
    // No password means the window mode, where options that belong to the filter are refused
    // instead of being ignored.
    if (!password) {
        if (!filterOnly.empty())
            return Refuse("a opção '" + filterOnly + "' só vale com --codificar ou --decodificar");
        if (files.size() > 1)
            return Refuse("o Ardivo abre um arquivo por vez, mas recebeu " + std::to_string(files.size()));
        if (!files.empty())
            parsed.file = files.front();
        return parsed;
    }
    if (!parsed.qtArguments.empty())
        return Refuse("as opções do Qt não valem com '" + transform + "', que não abre janela");
    if (files.size() > 1)
        return Refuse("'" + transform + "' lê um arquivo por vez, mas recebeu " + std::to_string(files.size()));
    // Checked after the shape of the command line, so a wrong combination of options is reported
    // before a bad password.
    if (!EhNumero(*password))
        return RefusePassword("A senha necessáriamente precisa ser numérica. Tente novamente.");
    // A password that passes the numeric check can still be refused by the conversion, whose
    // exception becomes an ordinary refusal here.
    try {
        parsed.filter.senha = StrToInt(*password);
    } catch (const ConversionError& e) {
        return RefusePassword(WithFullStop(e.what()));
    }
    // Set only once everything has passed, so a Filter action always carries a converted password.
    parsed.action = Action::Filter;
    if (!files.empty())
        parsed.filter.input = files.front();
    parsed.filter.output = std::move(output);
    parsed.filter.force = force;
    return parsed;
}

std::string HelpText() {
    // Repeats by hand the option names and exit statuses used elsewhere, so a change to Parse or
    // kUsageError must be made here too.
    return "Uso: ardivo [OPÇÃO] [ARQUIVO]\n"
           "  ou: ardivo --codificar SENHA [-o SAÍDA] [ARQUIVO]\n"
           "  ou: ardivo --decodificar SENHA [-o SAÍDA] [ARQUIVO]\n"
           "Editor de texto que embaralha o texto inteiro com uma senha numérica.\n"
           "\n"
           "Com ARQUIVO, abre esse arquivo de texto assim que a janela aparece, como o comando\n"
           "Abrir faria. Sem ARQUIVO, começa com o texto vazio.\n"
           "\n"
           "Com --codificar ou --decodificar, não abre janela: lê ARQUIVO (ou a entrada padrão,\n"
           "sem ARQUIVO ou com '-'), desloca cada byte pela SENHA, como a janela da senha faz, e\n"
           "escreve o resultado na saída padrão. Qualquer tamanho, byte por byte.\n"
           "\n"
           "Opções:\n"
           "  -c, --codificar SENHA     codifica com a SENHA (só números, como na janela)\n"
           "  -d, --decodificar SENHA   decodifica com a SENHA\n"
           "  -o, --saida SAÍDA         grava em SAÍDA, como o Salvar grava: o arquivo antigo só\n"
           "                            sai do lugar quando o novo está inteiro (SAÍDA pode ser\n"
           "                            o próprio ARQUIVO)\n"
           "  -f, --forcar              escreve o texto codificado mesmo num terminal\n"
           "  -h, --help                mostra esta ajuda e sai\n"
           "  -V, --version             mostra a versão e sai\n"
           "  --                        o que vem depois é nome de arquivo, mesmo que comece com '-'\n"
           "\n"
           "Também aceita as opções do Qt, com um ou dois traços, como -platform, -style e\n"
           "-reverse.\n"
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
           "de comando está errada. Com --codificar ou --decodificar, sai com 0 quando tudo foi\n"
           "escrito, com 1 depois de um erro de leitura ou de escrita e com 2 quando a senha é\n"
           "recusada (e então nada é escrito).\n";
}

std::optional<int> RunWithoutWindow(const Parsed& parsed) {
    switch (parsed.action) {
    case Action::Help:
        // Answer closes stdout, so nothing can be printed there after this call.
        return Answer(stdout, stderr, HelpText());
    case Action::Version:
        return Answer(stdout, stderr, VersionText());
    case Action::Error:
        std::fputs(parsed.message.c_str(), stderr);
        std::fflush(stderr);
        return kUsageError;
    case Action::Filter:
        return shift_filter::Run(parsed.filter, STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO);
    case Action::Run:
        break;
    }
    // Reached only for Run; the empty result is distinct from status 0, which would mean the work
    // is done.
    return std::nullopt;
}

int Answer(std::FILE* out, std::FILE* err, std::string_view text) {
    // The first failure says why; fwrite may only have filled the buffer, so fflush and fclose count too.
    int error = 0;
    // Keeps the first error only, so a later step cannot replace the cause. EIO stands in when a
    // step failed without setting errno.
    const auto note = [&error](bool ok) {
        if (!ok && error == 0)
            error = errno != 0 ? errno : EIO;
    };
    // Clears any value left by earlier calls, which would otherwise be reported as the cause.
    errno = 0;
    note(std::fwrite(text.data(), 1, text.size(), out) == text.size());
    // On a full disk a short text may pass fwrite, as it only reaches the buffer; the flush then
    // fails with ENOSPC, and the function returns 1.
    note(std::fflush(out) == 0);
    // Must come before fclose, after which out may no longer be used. The flag also shows errors
    // from writes made before this call.
    note(!std::ferror(out));
    note(std::fclose(out) == 0);
    if (error == 0)
        return 0;
    std::fprintf(err, "ardivo: erro de escrita: %s\n", std::strerror(error));
    std::fflush(err);
    return 1;
}

std::string VersionText() {
    // Joined at compile time, so ARDIVO_VERSION must be defined as a string literal.
    return "ardivo " ARDIVO_VERSION "\n";
}

} // namespace command_line
