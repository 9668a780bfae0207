#include "shift_filter.h"

#include "core_test_support.h"

#include <gtest/gtest.h>

#include <acl/libacl.h>
#include <sys/acl.h>
#include <sys/xattr.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::string_literals;
using core_test::Entries;
using core_test::ReadBytes;
using core_test::WriteBytes;
using shift_filter::Request;

namespace {

// The shift worked out byte by byte on its own: encoding adds the password modulo 256, decoding
// takes it away, whatever the sign, as the dialog does.
std::string Shifted(const std::string& bytes, std::int64_t senha, bool encode) {
    const std::int64_t step = ((encode ? senha : -senha) % 256 + 256) % 256;
    std::string out = bytes;
    for (char& c : out)
        c = static_cast<char>((static_cast<unsigned char>(c) + step) % 256);
    return out;
}

// Bytes that are not all alike, so that a misplaced block shows.
std::string Pattern(std::size_t size) {
    std::string s(size, '\0');
    std::uint32_t x = 2463534242u;
    for (char& c : s) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }
    return s;
}

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

class FilterTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.valid()); }
    std::string Folder() const { return dir_.path(); }
    std::string Path(const std::string& name) const { return Folder() + "/" + name; }

    // Runs the request with the given descriptor as standard input; standard output and the error
    // stream go to files of their own, read back afterwards.
    Outcome RunWith(const Request& request, int in) {
        const int out = ::open(Path(".out").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(Path(".err").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        const int status = shift_filter::Run(request, in, out, err);
        ::close(out);
        ::close(err);
        Outcome o{status, ReadBytes(Path(".out")), ReadBytes(Path(".err"))};
        std::filesystem::remove(Path(".out"));
        std::filesystem::remove(Path(".err"));
        return o;
    }
    // The same with bytes as standard input, read from a file.
    Outcome RunOn(const Request& request, const std::string& stdinBytes = "") {
        WriteBytes(Path(".in"), stdinBytes);
        const int in = ::open(Path(".in").c_str(), O_RDONLY);
        Outcome o = RunWith(request, in);
        ::close(in);
        std::filesystem::remove(Path(".in"));
        return o;
    }

private:
    core_test::TempDir dir_;
};

Request Encode(std::int32_t senha) {
    Request r;
    r.encode = true;
    r.senha = senha;
    return r;
}
Request Decode(std::int32_t senha) {
    Request r;
    r.encode = false;
    r.senha = senha;
    return r;
}

// Every byte value under every residue, and the passwords the dialog treats alike: 0 and the
// multiples of 256 keep the text, negatives move the other way, the largest acts as 255.
TEST_F(FilterTest, everyByteValue_isShiftedAsTheByteArithmeticSays) {
    const std::string all = core_test::AllBytes();
    std::vector<std::int32_t> passwords;
    for (std::int32_t n = -1; n <= 256; ++n)
        passwords.push_back(n);
    for (const std::int32_t n : {-255, -256, -257, 512, 2147483647, -2147483647})
        passwords.push_back(n);
    WriteBytes(Path("all.bin"), all);
    for (const std::int32_t n : passwords)
        for (const bool encode : {true, false}) {
            SCOPED_TRACE(std::to_string(n) + (encode ? " encode" : " decode"));
            Request r = encode ? Encode(n) : Decode(n);
            r.input = Path("all.bin");
            const Outcome o = RunOn(r);
            ASSERT_EQ(o.status, 0) << o.err;
            EXPECT_EQ(o.out, Shifted(all, n, encode));
            EXPECT_EQ(o.err, "");
        }
}

// The edge cases of the cipher, through the filter.
TEST_F(FilterTest, cipherEdgeCases_comeOutAsTheCipherGivesThem) {
    const struct {
        const char* name;
        std::string in;
        Request request;
        std::string out;
    } cases[] = {
        {"0xFF plus one wraps to 0x00", "\xFF"s, Encode(1), "\x00"s},
        {"0x00 minus one wraps to 0xFF", "\x00"s, Decode(1), "\xFF"s},
        {"CR LF plus three: the LF becomes CR", "\r\n", Encode(3), "\x10\r"},
        {"257 shifts by one", "abc", Encode(257), "bcd"},
        {"empty stays empty", "", Encode(42), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = RunOn(c.request, c.in);
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.out, c.out);
    }
}

// Round trips at the sizes where a block ends, from standard input and from a named file, with
// "-" naming standard input.
TEST_F(FilterTest, roundTrip_atBlockEdges_givesTheBytesBack) {
    constexpr std::size_t k = shift_filter::kBlock;
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{63}, std::size_t{64}, std::size_t{65},
                                   k - 1, k, k + 1, 3 * k + 17}) {
        SCOPED_TRACE(size);
        const std::string bytes = Pattern(size);
        const Outcome fromStdin = RunOn(Encode(200), bytes);
        ASSERT_EQ(fromStdin.status, 0);
        ASSERT_EQ(fromStdin.out, Shifted(bytes, 200, true));
        Request dash = Decode(200);
        dash.input = "-";
        EXPECT_EQ(RunOn(dash, fromStdin.out).out, bytes);
        WriteBytes(Path("coded.bin"), fromStdin.out);
        Request named = Decode(200);
        named.input = Path("coded.bin");
        EXPECT_EQ(RunOn(named).out, bytes);
    }
}

// A pipe delivers a stream in small pieces, and the input need not be a file.
TEST_F(FilterTest, inputFromAPipe_isReadToItsEnd) {
    const std::string bytes = Pattern(3 * shift_filter::kBlock + 1000);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::thread writer([&] {
        for (std::size_t at = 0; at < bytes.size(); at += 1000)
            if (::write(fds[1], bytes.data() + at, std::min<std::size_t>(1000, bytes.size() - at)) < 0)
                break;
        ::close(fds[1]);
    });
    const Outcome o = RunWith(Encode(7), fds[0]);
    writer.join();
    ::close(fds[0]);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, Shifted(bytes, 7, true));
}

TEST_F(FilterTest, inputThatCannotBeRead_saysWhyWithStatusOne) {
    std::filesystem::create_directory(Path("pasta"));
    const struct {
        std::string input;
        std::string err;
    } cases[] = {
        {Path("falta.txt"),
         "ardivo: não foi possível abrir o arquivo '" + Path("falta.txt") + "': arquivo ou pasta inexistente\n"},
        {Path("pasta"), "ardivo: erro de leitura em '" + Path("pasta") + "': é uma pasta\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        Request r = Encode(3);
        r.input = c.input;
        const Outcome o = RunOn(r);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, c.err);
    }
}

TEST_F(FilterTest, fullDisk_saysSoOnceWithStatusOne) {
    WriteBytes(Path("in.bin"), Pattern(5 * shift_filter::kBlock));
    const int in = ::open(Path("in.bin").c_str(), O_RDONLY);
    const int full = ::open("/dev/full", O_WRONLY);
    if (full < 0)
        GTEST_SKIP() << "no /dev/full here";
    const int err = ::open(Path("err").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    EXPECT_EQ(shift_filter::Run(Decode(9), in, full, err), 1);
    ::close(in);
    ::close(full);
    ::close(err);
    EXPECT_EQ(ReadBytes(Path("err")), "ardivo: erro de escrita na saída padrão: não há espaço no dispositivo\n");
}

// With SIGPIPE ignored, a reader that went away is one line and status 1, however much is left;
// with SIGPIPE as it comes, the program ends quietly by the signal, as cat does.
TEST_F(FilterTest, closedPipeDownstream_isOneLineOrTheSignal) {
    WriteBytes(Path("in.bin"), Pattern(8 * shift_filter::kBlock));
    for (const bool ignored : {true, false}) {
        SCOPED_TRACE(ignored ? "SIGPIPE ignored" : "SIGPIPE default");
        const std::string result = core_test::RunInChild([&]() -> std::string {
            std::signal(SIGPIPE, ignored ? SIG_IGN : SIG_DFL);
            int fds[2];
            if (::pipe(fds) != 0)
                return "pipe failed";
            ::close(fds[0]);
            const int in = ::open(Path("in.bin").c_str(), O_RDONLY);
            const int err = ::open(Path("err").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
            const int status = shift_filter::Run(Encode(1), in, fds[1], err);
            return "status " + std::to_string(status);
        });
        if (ignored) {
            EXPECT_EQ(result, "status 1");
            EXPECT_EQ(ReadBytes(Path("err")),
                      "ardivo: erro de escrita na saída padrão: quem lia a saída a fechou (pipe "
                      "quebrado)\n");
        } else {
            EXPECT_EQ(result, "child killed by signal " + std::to_string(SIGPIPE));
            EXPECT_EQ(ReadBytes(Path("err")), "");
        }
    }
}

// What reached the terminal's other end before the marker written after it: the terminal keeps
// the order of what was written to it.
std::string ReadUpToMarker(int master, int slave) {
    if (::write(slave, "#", 1) != 1)
        return "marker not written";
    std::string got;
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 5000) != 1)
            return got + " (then nothing more)";
        char c;
        if (::read(master, &c, 1) != 1)
            return got + " (read failed)";
        if (c == '#')
            return got;
        got += c;
    }
}

// Encoded bytes would scramble a terminal: refused unless forced. Decoded bytes are a text again.
TEST_F(FilterTest, terminal_refusesEncodedBytesUnlessForced) {
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        GTEST_SKIP() << "no pseudo-terminal here";
    // Bytes pass as they are, and nothing is echoed back.
    termios raw{};
    ASSERT_EQ(::tcgetattr(slave, &raw), 0);
    ::cfmakeraw(&raw);
    ASSERT_EQ(::tcsetattr(slave, TCSANOW, &raw), 0);
    Request forced = Encode(1);
    forced.force = true;
    const std::string refusal = "ardivo: o texto codificado não vai para o terminal, que ele bagunçaria; use -o "
                                "ARQUIVO, redirecione a saída (> arquivo) ou force com -f\n";
    const struct {
        const char* name;
        Request request;
        int status;
        std::string shown;
        std::string err;
    } cases[] = {
        {"encode", Encode(1), 1, "", refusal},
        {"encodeForced", forced, 0, "cde", ""},
        {"decode", Decode(1), 0, "abc", ""},
    };
    WriteBytes(Path("in.txt"), "bcd");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int in = ::open(Path("in.txt").c_str(), O_RDONLY);
        const int err = ::open(Path("err").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        EXPECT_EQ(shift_filter::Run(c.request, in, slave, err), c.status);
        ::close(in);
        ::close(err);
        EXPECT_EQ(ReadUpToMarker(master, slave), c.shown);
        EXPECT_EQ(ReadBytes(Path("err")), c.err);
    }
    ::close(master);
    ::close(slave);
}

// ---- -o: the safe save ----

using core_test::AclOf;
using core_test::AttributeOf;

ino_t InodeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// `ardivo -c 42 diario.txt -o diario.txt`: the file is read and replaced by its own encoding,
// keeping its mode, its ACL and its attributes; hard-linked, it is written in place instead.
TEST_F(FilterTest, outputOverTheInputItself_keepsModeAclAndAttributes) {
    const std::string acl = "user::rw-,user:61003:r--,group::r--,mask::r--,other::---";
    const std::string bytes = Pattern(2 * shift_filter::kBlock + 333);
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "hard-linked, in place" : "replaced");
        const std::string file = Path(linked ? "ligado.txt" : "diario.txt");
        WriteBytes(file, bytes);
        ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
        if (linked) {
            ASSERT_EQ(::link(file.c_str(), Path("outro nome.txt").c_str()), 0);
        }
        const bool hasAcl = [&] {
            acl_t a = ::acl_from_text(acl.c_str());
            const bool ok = a != nullptr && ::acl_set_file(file.c_str(), ACL_TYPE_ACCESS, a) == 0;
            ::acl_free(a);
            return ok;
        }();
        const bool hasAttribute = ::setxattr(file.c_str(), "user.comentario", "importante", 10, 0) == 0;
        const ino_t inode = InodeOf(file);

        Request r = Encode(42);
        r.input = file;
        r.output = file;
        const Outcome o = RunOn(r);
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(ReadBytes(file), Shifted(bytes, 42, true));
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode_t{0640});
        if (linked) {
            EXPECT_EQ(st.st_ino, inode);
            EXPECT_EQ(ReadBytes(Path("outro nome.txt")), Shifted(bytes, 42, true));
        } else {
            EXPECT_NE(st.st_ino, inode) << "a new file put in place was expected";
        }
        if (hasAcl) {
            EXPECT_EQ(AclOf(file), acl);
        }
        if (hasAttribute) {
            EXPECT_EQ(AttributeOf(file, "user.comentario"), std::optional<std::string>("importante"));
        }
        if (!hasAcl || !hasAttribute)
            std::cout << "note: the temporary folder takes " << (hasAcl ? "" : "no ACLs ")
                      << (hasAttribute ? "" : "no user attributes") << "; those checks did not run\n";
    }
    EXPECT_EQ(Entries(Folder()), (std::vector<std::string>{"diario.txt", "ligado.txt", "outro nome.txt"}));
}

// A file read from a pipe has no size to reserve beforehand: a save that must go in place (a
// hard-linked file) is refused before a byte is written; one that replaces the file goes ahead.
TEST_F(FilterTest, outputOfUnknownSize_inPlaceIsRefusedAndReplacingWorks) {
    WriteBytes(Path("doc.txt"), "antigo");
    WriteBytes(Path("ligado.txt"), "antigo");
    ASSERT_EQ(::link(Path("ligado.txt").c_str(), Path("outro.txt").c_str()), 0);
    const struct {
        std::string output;
        int status;
        std::string holds;
        std::string err;
    } cases[] = {
        {Path("doc.txt"), 0, Shifted("novo", 5, true), ""},
        {Path("ligado.txt"), 1, "antigo",
         "ardivo: '" + Path("ligado.txt") +
             "': Este arquivo precisa ser gravado no lugar, por cima do antigo, e o tamanho do texto novo não é "
             "conhecido antes: não há como reservar o espaço. Nada foi gravado; o arquivo continua como estava.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        ASSERT_EQ(::write(fds[1], "novo", 4), 4);
        ::close(fds[1]);
        Request r = Encode(5);
        r.output = c.output;
        const Outcome o = RunWith(r, fds[0]);
        ::close(fds[0]);
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(o.err, c.err);
        EXPECT_EQ(ReadBytes(c.output), c.holds);
    }
    EXPECT_EQ(Entries(Folder()), (std::vector<std::string>{"doc.txt", "ligado.txt", "outro.txt"}));
}

// What cannot be saved is said in Portuguese, and the old file stays as it was.
TEST_F(FilterTest, outputThatCannotBeSaved_saysWhyAndKeepsTheOldFile) {
    std::filesystem::create_directory(Path("pasta"));
    WriteBytes(Path("in.txt"), "texto");
    const struct {
        std::string output;
        std::string err;
    } cases[] = {
        {Path("falta/doc.txt"),
         "ardivo: não foi possível criar o arquivo '" + Path("falta/doc.txt") + "': arquivo ou pasta inexistente\n"},
        {Path("pasta"), "ardivo: não foi possível criar o arquivo '" + Path("pasta") +
                            "': não é um arquivo comum (uma pasta, um pipe ou um dispositivo)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        Request r = Encode(5);
        r.input = Path("in.txt");
        r.output = c.output;
        const Outcome o = RunOn(r);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, c.err);
    }
    EXPECT_TRUE(std::filesystem::is_empty(Path("pasta")));
    EXPECT_EQ(Entries(Folder()), (std::vector<std::string>{"in.txt", "pasta"}));
}

// A read error part way leaves the output file as it was, with nothing beside it.
TEST_F(FilterTest, readErrorWithOutputFile_leavesTheOldFile) {
    std::filesystem::create_directory(Path("pasta"));
    WriteBytes(Path("doc.txt"), "antigo");
    Request r = Encode(5);
    r.input = Path("pasta");
    r.output = Path("doc.txt");
    const Outcome o = RunOn(r);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "ardivo: erro de leitura em '" + Path("pasta") + "': é uma pasta\n");
    EXPECT_EQ(ReadBytes(Path("doc.txt")), "antigo");
    EXPECT_EQ(Entries(Folder()), (std::vector<std::string>{"doc.txt", "pasta"}));
}

} // namespace
