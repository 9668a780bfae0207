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

struct Case {
    const char* name;
    std::vector<std::string> args;
    Action action;
    std::optional<std::string> file;
    std::vector<std::size_t> qt;
    const char* messageHas; // Error only
};

const Case kCases[] = {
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
    {"unknownLong", {"--abrir", "a.txt"}, Action::Error, std::nullopt, {}, "opção desconhecida: '--abrir'"},
    {"unknownShort", {"-x"}, Action::Error, std::nullopt, {}, "opção desconhecida: '-x'"},
    {"qtOptionMissingValue", {"-style"}, Action::Error, std::nullopt, {}, "'-style' precisa de um valor"},
    {"twoFiles", {"a.txt", "b.txt"}, Action::Error, std::nullopt, {}, "um arquivo por vez, mas recebeu 2"},
    {"twoFilesAfterDoubleDash", {"a.txt", "--", "-b"}, Action::Error, std::nullopt, {}, "recebeu 2"},
};

class CommandLine : public testing::TestWithParam<Case> {};

TEST_P(CommandLine, parse) {
    const Case& c = GetParam();
    const command_line::Parsed p = command_line::Parse(c.args);
    EXPECT_EQ(p.action, c.action);
    EXPECT_EQ(p.file, c.file);
    EXPECT_EQ(p.qtArguments, c.qt);
    if (c.action == Action::Error) {
        EXPECT_NE(p.message.find(c.messageHas), std::string::npos) << p.message;
        EXPECT_TRUE(p.message.starts_with("ardivo: ")) << p.message;
        EXPECT_NE(p.message.find("ardivo --help"), std::string::npos) << p.message;
        EXPECT_TRUE(p.message.ends_with("\n"));
    } else {
        EXPECT_EQ(p.message, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CommandLine, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(CommandLineTexts, helpShowsUsageAndEveryOptionInPortuguese) {
    const std::string help = command_line::HelpText();
    EXPECT_TRUE(help.starts_with("Uso: ardivo [OPÇÃO] [ARQUIVO]\n"));
    for (const char* option : {"--help", "--version", "-h", "-V", "--"})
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
        const std::size_t found = help.find(key, help.find("Teclas"));
        ASSERT_NE(found, std::string::npos);
        const std::size_t lineEnd = help.find('\n', found);
        const std::size_t lineStart = help.rfind('\n', found) + 1;
        EXPECT_NE(help.substr(lineStart, lineEnd - lineStart).find(command), std::string::npos);
    }
    for (const char* zoom : {"Ctrl++", "Ctrl+-", "Ctrl+0"})
        EXPECT_NE(help.find(zoom), std::string::npos) << zoom;
}

// --help and --version fail, and say why, when their text cannot be written, as the core utilities
// do: `ardivo --help >/dev/full`, `ardivo --version >&-`.
struct Sink {
    const char* name;
    const char* path; // opened for writing
    bool closed;      // the descriptor under the stream closed, as `>&-` leaves it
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
    std::FILE* err = std::tmpfile();
    ASSERT_NE(err, nullptr);
    std::FILE* out = std::fopen(s.path, "w");
    ASSERT_NE(out, nullptr);
    // Nothing opens a file between this and the write, so the number is not taken again meanwhile.
    if (s.closed)
        ::close(::fileno(out));

    EXPECT_EQ(command_line::Answer(out, err, std::string(s.bytes, 'x')), s.status);

    std::rewind(err);
    std::string said(4096, '\0');
    said.resize(std::fread(said.data(), 1, said.size(), err));
    std::fclose(err);
    if (s.error == 0) {
        EXPECT_EQ(said, "");
    } else {
        EXPECT_EQ(said, std::string("ardivo: erro de escrita: ") + std::strerror(s.error) + "\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Answer, testing::ValuesIn(kSinks),
                         [](const testing::TestParamInfo<Sink>& info) { return std::string(info.param.name); });

} // namespace
