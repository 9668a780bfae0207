#include "command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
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

} // namespace
