/*
 * Feeds argument lists to command_line::Parse and compares the result field by field, then checks
 * the help text and how a failed write is reported. Tables drive the parsing and output checks: a
 * row passes through a parameterized fixture to a test body, and its name field ends up in the
 * test's name. Plain, filter and refused-password lines have separate tables because they are
 * judged by different fields of the result. A new case is one more row; a new expected field needs
 * the struct, its rows and the test body changed together.
 */
#include "command_line.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using command_line::Action;

// args leaves out the program name, so an empty list stands for a call without arguments.
struct CommandLineCase {
    const char* name;
    std::vector<std::string> args;
    Action action;
    // std::nullopt means that no file was named, which is not the same as an empty name: the
    // argument "" must come back as a file called "".
    std::optional<std::string> file;
    // Positions in args, not the option texts. A value given as a separate argument is listed with
    // its option: for -reverse a.txt -platform xcb the list is 0, 2, 3, and position 1 is the
    // file.
    std::vector<std::size_t> qt;
    const char* messageHas; // Error only
};

const CommandLineCase kCommandLines[] = {
    {"noArguments", {}, Action::Run, std::nullopt, {}, ""},
    {"oneFile", {"notas.txt"}, Action::Run, "notas.txt", {}, ""},
    {"fileWithSpaceAndAccent", {"minhas notas/açúcar.txt"}, Action::Run, "minhas notas/açúcar.txt", {}, ""},
    {"bytesNotUtf8", {"a\xE7\xFA.txt"}, Action::Run, "a\xE7\xFA.txt", {}, ""},
    {"emptyName", {""}, Action::Run, "", {}, ""},
    {"loneDashIsAFile", {"-"}, Action::Run, "-", {}, ""},
    {"dashNameAfterDoubleDash", {"--", "--help"}, Action::Run, "--help", {}, ""},
    {"help", {"--help"}, Action::Help, std::nullopt, {}, ""},
    {"shortHelp", {"-h"}, Action::Help, std::nullopt, {}, ""},
    {"helpWinsOverAFile", {"a.txt", "--help"}, Action::Help, std::nullopt, {}, ""},
    {"version", {"--version"}, Action::Version, std::nullopt, {}, ""},
    {"shortVersion", {"-V"}, Action::Version, std::nullopt, {}, ""},
    {"qtOptionWithValue", {"-style", "fusion", "a.txt"}, Action::Run, "a.txt", {0, 1}, ""},
    {"qtOptionsAroundFile", {"-reverse", "a.txt", "-platform", "xcb"}, Action::Run, "a.txt", {0, 2, 3}, ""},
    {"qtStyleWithEquals", {"-style=fusion"}, Action::Run, std::nullopt, {0}, ""},
    // Qt takes its options with two dashes too, and so they are handed on.
    {"qtTwoDashesWithValue", {"--platform", "offscreen"}, Action::Run, std::nullopt, {0, 1}, ""},
    {"qtTwoDashesAlone", {"a.txt", "--reverse"}, Action::Run, "a.txt", {1}, ""},
    {"qtTwoDashesStyleWithEquals", {"--style=fusion"}, Action::Run, std::nullopt, {0}, ""},
    {"qtTwoDashesMissingValue", {"--platform"}, Action::Error, std::nullopt, {}, "'--platform' precisa de um valor"},
    {"outputWithoutTransform", {"-o", "b.txt", "a.txt"}, Action::Error, std::nullopt, {}, "'-o' só vale com"},
    {"forceWithoutTransform", {"--forcar"}, Action::Error, std::nullopt, {}, "'--forcar' só vale com"},
    {"transformWithoutPassword",
     {"--codificar"},
     Action::Error,
     std::nullopt,
     {},
     "'--codificar' precisa de uma senha"},
    {"outputWithoutName", {"-c", "1", "-o"}, Action::Error, std::nullopt, {}, "'-o' precisa de um nome de arquivo"},
    {"twoTransforms", {"-c", "1", "-d", "1"}, Action::Error, std::nullopt, {}, "só uma vez"},
    {"twoOutputs", {"-c", "1", "-o", "a", "--saida=b"}, Action::Error, std::nullopt, {}, "só pode ser dada uma vez"},
    {"twoInputs", {"-c", "1", "a.txt", "b.txt"}, Action::Error, std::nullopt, {}, "um arquivo por vez, mas recebeu 2"},
    {"qtOptionWithFilter", {"-c", "1", "-platform", "xcb"}, Action::Error, std::nullopt, {}, "não abre janela"},
    {"unknownLong", {"--abrir", "a.txt"}, Action::Error, std::nullopt, {}, "opção desconhecida: '--abrir'"},
    {"unknownShort", {"-x"}, Action::Error, std::nullopt, {}, "opção desconhecida: '-x'"},
    {"qtOptionMissingValue", {"-style"}, Action::Error, std::nullopt, {}, "'-style' precisa de um valor"},
    {"twoFiles", {"a.txt", "b.txt"}, Action::Error, std::nullopt, {}, "um arquivo por vez, mas recebeu 2"},
    {"twoFilesAfterDoubleDash", {"a.txt", "--", "-b"}, Action::Error, std::nullopt, {}, "recebeu 2"},
};

class CommandLine : public testing::TestWithParam<CommandLineCase> {};

// One body serves successful and failed lines, so a row has to state the file and the Qt positions
// even when it expects an error.
TEST_P(CommandLine, parse) {
    const CommandLineCase& c = GetParam();
    const command_line::Parsed p = command_line::Parse(c.args);
    EXPECT_EQ(p.action, c.action);
    // A line that names a file does not always yield one: "a.txt --help" and "a.txt b.txt" must
    // both leave this empty.
    EXPECT_EQ(p.file, c.file);
    EXPECT_EQ(p.qtArguments, c.qt);
    // The error text is checked in pieces: program prefix, the row's fragment, the pointer to
    // --help and the final newline. The wording between them can change without touching the
    // table.
    if (c.action == Action::Error) {
        EXPECT_NE(p.message.find(c.messageHas), std::string::npos) << p.message;
        EXPECT_TRUE(p.message.starts_with("ardivo: ")) << p.message;
        EXPECT_NE(p.message.find("ardivo --help"), std::string::npos) << p.message;
        EXPECT_TRUE(p.message.ends_with("\n"));
    } else {
        EXPECT_EQ(p.message, "");
    }
}

// GoogleTest accepts only letters, digits and underscores in these names and wants them unique
// within the table, so a row called "two-files" or a repeated name would stop the test program.
INSTANTIATE_TEST_SUITE_P(Table, CommandLine, testing::ValuesIn(kCommandLines),
                         [](const testing::TestParamInfo<CommandLineCase>& info) {
                             return std::string(info.param.name);
                         });

// The filter's command lines: the password taken as the dialog takes it, whatever follows it.
struct FilterCase {
    const char* name;
    std::vector<std::string> args;
    bool encode;
    std::int32_t senha;
    // The name as typed: "-" stays "-" here and is not turned into std::nullopt, which is kept for
    // a line with no input name.
    std::optional<std::string> input;
    std::optional<std::string> output;
    bool force;
};

// The argument after -c or -d is taken as the password even when it starts with a dash, so "-d -5
// a.txt" gives -5 and the file a.txt. The accepted range is symmetric, from -2147483647 to
// 2147483647.
const FilterCase kFilterCases[] = {
    {"encodeStdin", {"--codificar", "42"}, true, 42, std::nullopt, std::nullopt, false},
    {"decodeFile", {"--decodificar", "42", "diario.txt"}, false, 42, "diario.txt", std::nullopt, false},
    {"shortForms", {"-c", "7", "-o", "saida.txt", "-f", "entrada.txt"}, true, 7, "entrada.txt", "saida.txt", true},
    {"longFormsWithEquals",
     {"--decodificar=300", "--saida=s.txt", "--forcar"},
     false,
     300,
     std::nullopt,
     "s.txt",
     true},
    {"outputOverTheInput", {"-c", "42", "diario.txt", "-o", "diario.txt"}, true, 42, "diario.txt", "diario.txt", false},
    {"negativePasswordIsAValue", {"-d", "-5", "a.txt"}, false, -5, "a.txt", std::nullopt, false},
    {"zeroAndLeadingZeros", {"-c", "-0000"}, true, 0, std::nullopt, std::nullopt, false},
    {"largest", {"-c", "2147483647"}, true, 2147483647, std::nullopt, std::nullopt, false},
    {"smallest", {"-c", "-2147483647"}, true, -2147483647, std::nullopt, std::nullopt, false},
    {"dashIsStandardInput", {"-c", "1", "-"}, true, 1, "-", std::nullopt, false},
    {"doubleDashThenDashName", {"-c", "1", "--", "-o"}, true, 1, "-o", std::nullopt, false},
    {"passwordAfterTheFile", {"a.txt", "-c", "9"}, true, 9, "a.txt", std::nullopt, false},
};

class FilterLine : public testing::TestWithParam<FilterCase> {};

TEST_P(FilterLine, parse) {
    const FilterCase& c = GetParam();
    const command_line::Parsed p = command_line::Parse(c.args);
    // Stops here on another action, because comparing the filter fields would then only add noise;
    // the parser's message says why the line was not accepted.
    ASSERT_EQ(p.action, Action::Filter) << p.message;
    EXPECT_EQ(p.filter.encode, c.encode);
    EXPECT_EQ(p.filter.senha, c.senha);
    EXPECT_EQ(p.filter.input, c.input);
    EXPECT_EQ(p.filter.output, c.output);
    EXPECT_EQ(p.filter.force, c.force);
    // A filter's input goes in filter.input, so the file field used by Action::Run must stay
    // empty.
    EXPECT_EQ(p.file, std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Table, FilterLine, testing::ValuesIn(kFilterCases),
                         [](const testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

// Each password the dialog refuses, refused in the dialog's own words (the conversion's with the
// error box's full stop), and nothing else: status 2 and no hint to --help.
struct RefusedPassword {
    const char* name;
    const char* password;
    // The whole message, compared for equality, unlike the fragment in CommandLineCase.
    const char* message;
};

const char kNotNumeric[] = "ardivo: A senha necessáriamente precisa ser numérica. Tente novamente.\n";

// Two refusals are told apart. Text without the shape of a number gets kNotNumeric: "1.2.3" has
// two dots and "1-2" a dash inside. Text with that shape but no accepted integer value is quoted
// back, as with "1.5", "-" and the empty string. 2147483648 is one above the 32-bit maximum, while
// -2147483648 would fit in 32 bits and is still refused.
const RefusedPassword kRefusedPasswords[] = {
    {"letter", "12a", kNotNumeric},
    {"twoDots", "1.2.3", kNotNumeric},
    {"dashInside", "1-2", kNotNumeric},
    {"doubleDash", "--5", kNotNumeric},
    {"plus", "+5", kNotNumeric},
    {"space", " 5", kNotNumeric},
    {"comma", "1,5", kNotNumeric},
    {"exponent", "1e3", kNotNumeric},
    {"nonAscii", "\xC2\xB9", kNotNumeric},
    {"empty", "", "ardivo: '' is not a valid integer value.\n"},
    {"loneDash", "-", "ardivo: '-' is not a valid integer value.\n"},
    {"loneDot", ".", "ardivo: '.' is not a valid integer value.\n"},
    {"decimal", "1.5", "ardivo: '1.5' is not a valid integer value.\n"},
    {"trailingDot", "5.", "ardivo: '5.' is not a valid integer value.\n"},
    {"tooLarge", "2147483648", "ardivo: '2147483648' is not a valid integer value.\n"},
    {"tooSmall", "-2147483648", "ardivo: '-2147483648' is not a valid integer value.\n"},
};

class RefusedPasswordLine : public testing::TestWithParam<RefusedPassword> {};

TEST_P(RefusedPasswordLine, saysTheDialogsWords) {
    const RefusedPassword& c = GetParam();
    // One short and one long spelling, one encoding and one decoding, so both directions must
    // refuse with the same words.
    for (const char* option : {"-c", "--decodificar"}) {
        SCOPED_TRACE(option);
        // The rest of the line is valid, so the password alone can cause the error. With "--5"
        // this also shows that the password is judged as a value and not reported as an unknown
        // option.
        const command_line::Parsed p = command_line::Parse({option, c.password, "a.txt", "-o", "b.txt"});
        EXPECT_EQ(p.action, Action::Error);
        EXPECT_EQ(p.message, c.message);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedPasswordLine, testing::ValuesIn(kRefusedPasswords),
                         [](const testing::TestParamInfo<RefusedPassword>& info) {
                             return std::string(info.param.name);
                         });

TEST(CommandLineTexts, helpShowsUsageAndEveryOptionInPortuguese) {
    const std::string help = command_line::HelpText();
    EXPECT_TRUE(help.starts_with("Uso: ardivo [OPÇÃO] [ARQUIVO]\n"));
    for (const char* option : {"--help", "--version", "-h", "-V", "--", "-c, --codificar SENHA",
                               "-d, --decodificar SENHA", "-o, --saida SAÍDA", "-f, --forcar"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
    EXPECT_TRUE(help.ends_with("\n"));
}

// Every command's key, each on the line of the command it runs.
TEST(CommandLineTexts, helpListsTheKeys) {
    const std::string help = command_line::HelpText();
    const std::pair<const char*, const char*> keys[] = {
        {"Alt+N", "Novo"},    {"Alt+A", "Abrir"},     {"Ctrl+O", "Abrir"},      {"Alt+S", "Salvar"},
        {"Ctrl+S", "Salvar"}, {"Alt+C", "Codificar"}, {"Alt+D", "Decodificar"}, {"F1", "créditos"},
    };
    for (const auto& [key, command] : keys) {
        SCOPED_TRACE(key);
        // The search starts at the "Teclas" heading so that a match earlier in the help does not
        // count. If the heading is gone, find returns npos, the search from there finds nothing,
        // and the assertion below fails.
        const std::size_t found = help.find(key, help.find("Teclas"));
        ASSERT_NE(found, std::string::npos);
        const std::size_t lineEnd = help.find('\n', found);
        // When no line break comes before the match, rfind gives npos and adding 1 wraps to 0, the
        // start of the text.
        const std::size_t lineStart = help.rfind('\n', found) + 1;
        EXPECT_NE(help.substr(lineStart, lineEnd - lineStart).find(command), std::string::npos);
    }
    // The zoom keys are looked up anywhere in the help and are not tied to a command name.
    for (const char* zoom : {"Ctrl++", "Ctrl+-", "Ctrl+0"})
        EXPECT_NE(help.find(zoom), std::string::npos) << zoom;
}

// --help and --version fail, and say why, when their text cannot be written, as the core utilities
// do: `ardivo --help >/dev/full`, `ardivo --version >&-`.
struct Sink {
    const char* name;
    const char* path; // opened for writing
    bool closed;      // the descriptor under the stream closed, as `>&-` leaves it
    // The size decides where the failure appears. 100 bytes fit in the stream's buffer, so
    // /dev/full refuses them at the flush; 1 << 20 bytes (1048576) overflow it, and the write
    // itself fails.
    std::size_t bytes;
    int status;
    int error; // what the message names; 0 for none
};

const Sink kSinks[] = {
    {"devNull_writes", "/dev/null", false, 1000, 0, 0},
    {"devFull_shortText_failsAtFlush", "/dev/full", false, 100, 1, ENOSPC},
    {"devFull_longText_failsAtWrite", "/dev/full", false, 1 << 20, 1, ENOSPC},
    {"closedDescriptor", "/dev/null", true, 100, 1, EBADF},
};

class Answer : public testing::TestWithParam<Sink> {};

TEST_P(Answer, statusAndMessage) {
    const Sink& s = GetParam();
    // A real stream is needed because Answer takes a FILE*; the temporary file lets the message be
    // read back afterwards.
    std::FILE* err = std::tmpfile();
    ASSERT_NE(err, nullptr);
    std::FILE* out = std::fopen(s.path, "w");
    ASSERT_NE(out, nullptr);
    // Nothing opens a file between this and the write, so the number is not taken again meanwhile.
    if (s.closed)
        ::close(::fileno(out));

    EXPECT_EQ(command_line::Answer(out, err, std::string(s.bytes, 'x')), s.status);

    // Goes back to the start, and also makes the switch from writing to reading legal: C requires
    // a flush or a repositioning between the two on one stream.
    std::rewind(err);
    std::string said(4096, '\0');
    // fread returns how many bytes it got, and the buffer is cut to that, so a silent run leaves
    // an empty string rather than 4096 NULs.
    said.resize(std::fread(said.data(), 1, said.size(), err));
    std::fclose(err);
    if (s.error == 0) {
        EXPECT_EQ(said, "");
    } else {
        // The expected reason comes from strerror in this same process, so the comparison does not
        // depend on the system's exact wording.
        EXPECT_EQ(said, std::string("ardivo: erro de escrita: ") + std::strerror(s.error) + "\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Answer, testing::ValuesIn(kSinks),
                         [](const testing::TestParamInfo<Sink>& info) { return std::string(info.param.name); });

} // namespace
