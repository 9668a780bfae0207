/*
 * Checks that files are loaded and saved byte for byte, that refusals carry the right message, and
 * that a failed save leaves the old file as it was. FileTest gives a test its own folder;
 * ContentTest adds a table of contents and PermissionTest a way to run as an ordinary user.
 * LoadError and SaveError turn a thrown FileError into a string, the form RunInChild can carry
 * back from a child process. Save tests typically look at the message, then the bytes on disk,
 * then the folder's entries, where a leftover temporary file would show.
 */
#include "editor_text.h"

#include "core_test_support.h"
#include "shift_cipher.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace std::string_literals;
using core_test::Entries;
using core_test::ReadBytes;
using core_test::WriteBytes;
using editor_text::Document;
using editor_text::FileError;
using editor_text::kMemoCapacity;
using editor_text::LoadFile;
using editor_text::SaveFile;

namespace {

// What a load or save threw, or "" when it did not.
template <typename F> std::string ErrorOf(F&& f) {
    // Other exception types pass through: in the test process GoogleTest reports them, and inside
    // RunInChild they come back as "uncaught exception: ..." and so match no expected message.
    try {
        f();
    } catch (const FileError& e) {
        return e.what();
    }
    return "";
}

// The loaded text is dropped; a load that works gives "".
std::string LoadError(const std::string& path) {
    return ErrorOf([&] { LoadFile(path); });
}
std::string SaveError(const std::string& path, std::string_view bytes) {
    return ErrorOf([&] { SaveFile(path, bytes); });
}

// The mask keeps the permission, setuid, setgid and sticky bits and drops the file type: a regular
// file's 0100644 becomes 0644. A failed stat gives 0, which matches none of the modes the tests
// expect.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

// A sparse file of the given size, with a few marked bytes at both ends.
void MakeSparseFile(const std::string& path, std::size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // An ASSERT returns from this helper only, which is why it must return void; the calling test
    // carries on and meets its own checks.
    ASSERT_GE(fd, 0);
    // Extending a file this way leaves a hole that reads as zeros and takes almost no disk space,
    // which is what makes a terabyte file practical.
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    ASSERT_EQ(::pwrite(fd, "AB", 2, 0), 2);
    // The size must be at least 2, or the subtraction wraps round.
    ASSERT_EQ(::pwrite(fd, "YZ", 2, static_cast<off_t>(size - 2)), 2);
    ::close(fd);
}

class FileTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test works with an empty
    // folder path.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    // Runs before dir_ is destroyed, which is when QTemporaryDir deletes the folder. Links are
    // passed over because chmod follows them and would change their target.
    void TearDown() override {
        // Tests may take rights away; give them back so the folder can go.
        for (const auto& e : std::filesystem::recursive_directory_iterator(Folder()))
            if (e.is_directory() && !e.is_symlink())
                ::chmod(e.path().c_str(), 0700);
        ::chmod(Folder().c_str(), 0700);
    }
    std::string Folder() const { return dir_.path().toStdString(); }
    std::string Path(const std::string& name) const { return Folder() + "/" + name; }

private:
    QTemporaryDir dir_;
};

// File contents that must survive a load and a save byte for byte.
struct Content {
    const char* name;
    // A std::string and not a C string, so that NUL bytes count. With the s suffix, "a\0b\0\0c"
    // keeps its 6 bytes; without it the text would end after the first.
    std::string bytes;
};

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const std::vector<Content>& Contents() {
    static const std::vector<Content> contents = {
        {"crLf", "linha um\r\nlinha dois\r\n"},
        {"loneCr", "a\rb\r"},
        {"loneLf", "a\nb\n"},
        {"lfCr", "a\n\rb"},
        {"crCrLf", "a\r\r\nb"},
        {"nul", "a\0b\0\0c"s},
        {"allBytes", core_test::AllBytes()},
        {"empty", ""},
        {"endsWithBreak", "fim\r\n"},
        {"endsWithoutBreak", "fim"},
        {"ctrlZAndBom", "\xEF\xBB\xBFtexto\x1A"},
        {"longLines", std::string(100000, 'x') + "\r\n" + std::string(70000, '\xE9')},
    };
    return contents;
}

// Uses WithParamInterface because TestWithParam is itself a testing::Test, and FileTest already
// brings that base in.
class ContentTest : public FileTest, public ::testing::WithParamInterface<Content> {};

TEST_P(ContentTest, load_givesTheFileBytesExactly) {
    WriteBytes(Path("in.txt"), GetParam().bytes);
    EXPECT_EQ(LoadFile(Path("in.txt")), GetParam().bytes);
}

TEST_P(ContentTest, saveThenLoad_keepsEveryByte) {
    SaveFile(Path("out.txt"), GetParam().bytes);
    // The disk is read without LoadFile first. A save that altered line breaks and a load that
    // altered them back would pass the next check but not this one.
    EXPECT_EQ(ReadBytes(Path("out.txt")), GetParam().bytes);
    EXPECT_EQ(LoadFile(Path("out.txt")), GetParam().bytes);
}

TEST_P(ContentTest, openThenSave_writesAnIdenticalFile) {
    WriteBytes(Path("in.txt"), GetParam().bytes);
    Document doc;
    doc.Load(Path("in.txt"));
    EXPECT_EQ(doc.Read(), GetParam().bytes);
    doc.Save(Path("in.txt"));
    EXPECT_EQ(ReadBytes(Path("in.txt")), GetParam().bytes);
    EXPECT_EQ(Entries(Folder()), std::vector<std::string>{"in.txt"});
}

TEST_P(ContentTest, saveOverALongerFile_leavesOnlyTheNewBytes) {
    // Longer than the largest row, which has 100000 + 2 + 70000 = 170002 bytes, so an old tail
    // would be left over if the file were not cut.
    WriteBytes(Path("doc.txt"), std::string(300000, 'o'));
    SaveFile(Path("doc.txt"), GetParam().bytes);
    EXPECT_EQ(ReadBytes(Path("doc.txt")), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Contents, ContentTest, ::testing::ValuesIn(Contents()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileTest, load_refusesWhatIsNotARegularFileWithItsName) {
    std::filesystem::create_directory(Path("folder"));
    // Opening a FIFO for reading normally blocks until a writer appears, and here none ever does.
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("fifo", Path("linkToFifo").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", Path("dangling").c_str()), 0);
    // Each in a child process: a FIFO or a device must not hang the load, nor read forever.
    for (const std::string& path : {Path("missing.txt"), Path("folder"), Path("fifo"), Path("linkToFifo"),
                                    Path("dangling"), Path("pasta inexistente/ação.txt"), "/dev/zero"s, "/dev/null"s}) {
        SCOPED_TRACE(path);
        const auto start = std::chrono::steady_clock::now();
        // The message must carry the path as it was given: for linkToFifo that is the link's name,
        // not its target's.
        EXPECT_EQ(core_test::RunInChild([&] { return LoadError(path); }, 5), "Cannot open file " + path);
        // Stricter than the child's 5 seconds: a load that stalls for a while and then gives the
        // right message still fails.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    }
}

TEST_F(FileTest, load_fileOfExactlyMemoCapacity_loads) {
    MakeSparseFile(Path("full.txt"), kMemoCapacity);
    const std::string text = LoadFile(Path("full.txt"));
    // Has to be an ASSERT: with a shorter text, the substr calls below could start past the end
    // and throw.
    ASSERT_EQ(text.size(), kMemoCapacity);
    // The third byte comes from the hole, so it must be NUL.
    EXPECT_EQ(text.substr(0, 3), "AB\0"s);
    EXPECT_EQ(text.substr(kMemoCapacity - 3), "\0YZ"s);
}

TEST_F(FileTest, load_fileOneByteOverMemoCapacity_isRefused) {
    MakeSparseFile(Path("big.txt"), kMemoCapacity + 1);
    EXPECT_EQ(LoadError(Path("big.txt")), "Text exceeds memo capacity");
}

TEST_F(FileTest, load_hugeFile_isRefusedWithoutReadingIt) {
    // A terabyte: reading or allocating it first would take far longer than the child is given.
    MakeSparseFile(Path("huge.txt"), std::size_t{1} << 40);
    EXPECT_EQ(core_test::RunInChild([&] { return LoadError(Path("huge.txt")); }, 5), "Text exceeds memo capacity");
}

TEST_F(FileTest, documentLoadFailure_leavesTheTextUnchanged) {
    MakeSparseFile(Path("big.txt"), kMemoCapacity + 1);
    Document doc;
    doc.Replace("texto atual\r\n");
    // Three refusals reached in different ways: no such file, not a regular file, and too large.
    for (const std::string& path : {Path("missing.txt"), Folder(), Path("big.txt")}) {
        SCOPED_TRACE(path);
        EXPECT_THROW(doc.Load(path), FileError);
        EXPECT_EQ(doc.Read(), "texto atual\r\n");
    }
}

TEST_F(FileTest, save_whereTheFileCannotBeCreated_namesTheFile) {
    std::filesystem::create_directory(Path("folder"));
    // A missing parent folder, a name that is already a folder, and the same with a trailing
    // slash, which must reappear in the message.
    for (const std::string& path : {Path("missing/doc.txt"), Path("folder"), Path("folder/")}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(SaveError(path, "texto"), "Cannot create file " + path);
    }
    EXPECT_TRUE(std::filesystem::is_directory(Path("folder")));
    EXPECT_TRUE(std::filesystem::is_empty(Path("folder")));
    EXPECT_EQ(Entries(Folder()), std::vector<std::string>{"folder"});
}

TEST_F(FileTest, save_shortWrite_reportsStreamErrorAndKeepsTheOldFile) {
    const std::string old = "conteúdo antigo\r\n";
    WriteBytes(Path("doc.txt"), old);
    // 1048576 bytes against a limit of 65536, so the write cannot finish.
    const std::string big(1 << 20, 'n');
    // The file size limit makes the write stop part way, as a full disk would.
    const std::string result = core_test::RunInChild([&]() -> std::string {
        // Set in the child only, because an ordinary process that lowers its hard limit cannot
        // raise it again.
        const rlimit limit{64 * 1024, 64 * 1024};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return "setrlimit failed";
        // By default SIGXFSZ kills the process; when it is ignored, the write fails with an error
        // that the save can report.
        std::signal(SIGXFSZ, SIG_IGN);
        return SaveError(Path("doc.txt"), big);
    });
    EXPECT_EQ(result, "Stream write error");
    EXPECT_EQ(ReadBytes(Path("doc.txt")), old);
    EXPECT_EQ(Entries(Folder()), std::vector<std::string>{"doc.txt"});
}

TEST_F(FileTest, save_failingFinalFlush_reportsStreamErrorAndKeepsTheOldFile) {
    WriteBytes(Path("doc.txt"), "antigo");
    std::string error;
    {
        // Lives only for this block, so that syncs work again before the results are examined.
        core_test::ScopedSyncFailure diskFails(EIO);
        error = SaveError(Path("doc.txt"), "novo texto");
        // Tells a save that never synced from one that synced and ignored the failure; the error
        // text alone would look the same.
        EXPECT_GT(diskFails.failed(), 0) << "the save never flushed to disk";
    }
    EXPECT_EQ(error, "Stream write error");
    EXPECT_EQ(ReadBytes(Path("doc.txt")), "antigo");
    EXPECT_EQ(Entries(Folder()), std::vector<std::string>{"doc.txt"});
}

TEST_F(FileTest, save_replacesTheFileWholeAndLeavesNoTemporaryFile) {
    WriteBytes(Path("doc.txt"), "antigo");
    // Taken before the save. A replacement is created while the old file still exists, so the two
    // cannot have the same inode number.
    const struct stat before = [&] {
        struct stat st {};
        ::stat(Path("doc.txt").c_str(), &st);
        return st;
    }();
    SaveFile(Path("doc.txt"), "novo");
    struct stat after {};
    ASSERT_EQ(::stat(Path("doc.txt").c_str(), &after), 0);
    // A new file put in place, not the old one rewritten: a reader never sees half a file.
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(ReadBytes(Path("doc.txt")), "novo");
    EXPECT_EQ(Entries(Folder()), std::vector<std::string>{"doc.txt"});
}

TEST_F(FileTest, save_emptyText_makesAZeroByteFile) {
    SaveFile(Path("new.txt"), "");
    WriteBytes(Path("old.txt"), "algo");
    // Empty text over an existing file must still replace it, not count as nothing to write.
    SaveFile(Path("old.txt"), "");
    EXPECT_EQ(std::filesystem::file_size(Path("new.txt")), 0u);
    EXPECT_EQ(std::filesystem::file_size(Path("old.txt")), 0u);
}

TEST_F(FileTest, save_nameWithSpacesAndAccents_isTheNameLoaded) {
    const std::string path = Path("meu arquivo ação.txt");
    SaveFile(path, "conteúdo");
    EXPECT_EQ(Entries(Folder()), std::vector<std::string>{"meu arquivo ação.txt"});
    EXPECT_EQ(LoadFile(path), "conteúdo");
}

TEST_F(FileTest, save_keepsTheTargetsPermissionBits) {
    // None of these is 0644, the mode a new file gets under the common umask 022, so a save that
    // did not carry the old mode over would show.
    for (const mode_t mode : {0600, 0640, 0604, 0660, 0755}) {
        SCOPED_TRACE(mode);
        WriteBytes(Path("doc.txt"), "antigo");
        ASSERT_EQ(::chmod(Path("doc.txt").c_str(), mode), 0);
        SaveFile(Path("doc.txt"), "novo");
        EXPECT_EQ(ModeOf(Path("doc.txt")), mode);
    }
}

TEST_F(FileTest, save_newFile_getsTheUsualPermissions) {
    // The umask belongs to the whole process, so it is fixed for one save and put back at once. A
    // request for 0666 under 022 gives 0644.
    const mode_t mask = ::umask(022);
    SaveFile(Path("new.txt"), "novo");
    ::umask(mask);
    EXPECT_EQ(ModeOf(Path("new.txt")), mode_t{0644});
}

TEST_F(FileTest, save_throughSymlink_keepsTheLinkAndWritesItsTarget) {
    std::filesystem::create_directory(Path("other"));
    WriteBytes(Path("real.txt"), "antigo");
    WriteBytes(Path("other/far.txt"), "antigo longe");
    // A relative target is resolved from the link's own folder, not the working directory. The
    // second link is absolute and leads to another folder, so both forms are covered.
    ASSERT_EQ(::symlink("real.txt", Path("near.lnk").c_str()), 0);
    ASSERT_EQ(::symlink(Path("other/far.txt").c_str(), Path("far.lnk").c_str()), 0);

    SaveFile(Path("near.lnk"), "novo");
    SaveFile(Path("far.lnk"), "novo longe");

    EXPECT_TRUE(std::filesystem::is_symlink(Path("near.lnk")));
    EXPECT_TRUE(std::filesystem::is_symlink(Path("far.lnk")));
    EXPECT_EQ(std::filesystem::read_symlink(Path("near.lnk")), "real.txt");
    EXPECT_EQ(std::filesystem::read_symlink(Path("far.lnk")), Path("other/far.txt"));
    EXPECT_EQ(ReadBytes(Path("real.txt")), "novo");
    EXPECT_EQ(ReadBytes(Path("other/far.txt")), "novo longe");
    // No temporary file may remain beside the links, nor, as checked next, beside the far target.
    EXPECT_EQ(Entries(Folder()), (std::vector<std::string>{"far.lnk", "near.lnk", "other", "real.txt"}));
    EXPECT_EQ(Entries(Path("other")), std::vector<std::string>{"far.txt"});
}

// The permission cases need an ordinary user: as root they run in a child that becomes "nobody".
class PermissionTest : public FileTest {
protected:
    // Root ignores permission bits, so its tests would prove nothing. The folder and its entries
    // are handed to the unprivileged user, who then owns them and is bound by their modes. Returns
    // what body returned, or a text starting with "skip: " when the switch is not possible. Set
    // the modes before calling this.
    std::string AsOrdinaryUser(const std::function<std::string()>& body) {
        if (::geteuid() != 0)
            return core_test::RunInChild(body);
        constexpr uid_t kNobody = 65534;
        if (::chown(Folder().c_str(), kNobody, kNobody) != 0)
            return "skip: chown failed";
        for (const auto& e : std::filesystem::recursive_directory_iterator(Folder()))
            if (::lchown(e.path().c_str(), kNobody, kNobody) != 0)
                return "skip: chown failed";
        return core_test::RunInChild([&]() -> std::string {
            // The order matters: after setuid the process no longer has the right to change its
            // groups.
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
                return "skip: cannot drop root";
            // Owning the folder is not enough if a folder above it, such as a private TMPDIR, bars
            // the way.
            if (::access(Folder().c_str(), R_OK | W_OK | X_OK) != 0)
                return "skip: the temporary folder is out of reach for nobody";
            return body();
        });
    }
};

// A macro because GTEST_SKIP returns from the function it stands in, which must be the test
// itself. The argument appears twice, so pass a variable and not a call.
#define SKIP_IF_NO_ORDINARY_USER(result)                                                                               \
    if ((result).starts_with("skip: "))                                                                                \
    GTEST_SKIP() << (result)

TEST_F(PermissionTest, save_readOnlyFile_cannotCreateAndKeepsIt) {
    WriteBytes(Path("ro.txt"), "antigo");
    // The folder stays writable, so putting a new file in place would be allowed; the save has to
    // respect the file's own mode.
    ASSERT_EQ(::chmod(Path("ro.txt").c_str(), 0444), 0);
    const std::string result = AsOrdinaryUser([&] { return SaveError(Path("ro.txt"), "novo"); });
    SKIP_IF_NO_ORDINARY_USER(result);
    EXPECT_EQ(result, "Cannot create file " + Path("ro.txt"));
    EXPECT_EQ(ReadBytes(Path("ro.txt")), "antigo");
    EXPECT_EQ(Entries(Folder()), std::vector<std::string>{"ro.txt"});
}

TEST_F(PermissionTest, save_newFileInUnwritableFolder_cannotCreate) {
    std::filesystem::create_directory(Path("locked"));
    ASSERT_EQ(::chmod(Path("locked").c_str(), 0555), 0);
    const std::string result = AsOrdinaryUser([&] { return SaveError(Path("locked/new.txt"), "novo"); });
    SKIP_IF_NO_ORDINARY_USER(result);
    EXPECT_EQ(result, "Cannot create file " + Path("locked/new.txt"));
    EXPECT_TRUE(std::filesystem::is_empty(Path("locked")));
}

// No temporary file can be created in a 0555 folder, so the existing file is rewritten directly.
// The old text is longer than "novo", which would expose a tail left behind.
TEST_F(PermissionTest, save_writableFileInUnwritableFolder_writesItInPlace) {
    std::filesystem::create_directory(Path("locked"));
    WriteBytes(Path("locked/doc.txt"), "antigo e mais longo");
    ASSERT_EQ(::chmod(Path("locked").c_str(), 0555), 0);
    const std::string result = AsOrdinaryUser([&] { return SaveError(Path("locked/doc.txt"), "novo"); });
    SKIP_IF_NO_ORDINARY_USER(result);
    EXPECT_EQ(result, "");
    EXPECT_EQ(ReadBytes(Path("locked/doc.txt")), "novo");
    EXPECT_EQ(Entries(Path("locked")), std::vector<std::string>{"doc.txt"});
}

TEST_F(PermissionTest, load_unreadableFile_cannotOpen) {
    WriteBytes(Path("secret.txt"), "segredo");
    ASSERT_EQ(::chmod(Path("secret.txt").c_str(), 0200), 0);
    const std::string result = AsOrdinaryUser([&] { return LoadError(Path("secret.txt")); });
    SKIP_IF_NO_ORDINARY_USER(result);
    EXPECT_EQ(result, "Cannot open file " + Path("secret.txt"));
}

// The return value tells whether the text changed; a new document is empty, so replacing it with
// "" changes nothing. The sample has 7 bytes with its NUL and the last one 5, so a comparison that
// stopped at the NUL would call them equal.
TEST(DocumentTest, replace_withEqualText_returnsFalseAndKeepsIt) {
    Document doc;
    EXPECT_FALSE(doc.Replace(""));
    EXPECT_TRUE(doc.Replace("a\rb\nc\0d"s));
    EXPECT_EQ(doc.Read(), "a\rb\nc\0d"s);
    EXPECT_FALSE(doc.Replace("a\rb\nc\0d"s));
    EXPECT_EQ(doc.Read(), "a\rb\nc\0d"s);
    // Equal up to the NUL is not equal.
    EXPECT_TRUE(doc.Replace("a\rb\nc"));
    EXPECT_EQ(doc.Read(), "a\rb\nc");
}

TEST(DocumentTest, clear_emptiesTheText) {
    Document doc;
    doc.Replace("algo\r\n");
    doc.Clear();
    EXPECT_EQ(doc.Read(), "");
}

TEST_F(FileTest, encodeSaveLoadDecode_givesBackTheTextForEveryPassword) {
    // Portuguese in Windows-1252 with CR LF breaks; encoding makes NULs, lone CRs and lone LFs.
    const std::string original = "Ol\xE1, voc\xEA est\xE1 bem?\r\n"
                                 "A a\xE7\xE3o \xE9 r\xE1pida; o cora\xE7\xE3o n\xE3o.\r\n"
                                 "Ma\xE7\xE3, p\xE3o, caf\xE9 e a\xE7\xFA"
                                 "car.\r\n"
                                 "\xC0 \xDAltima p\xE1gina \x96 fim";
    std::vector<std::int32_t> passwords;
    for (std::int32_t n = 1; n <= 255; ++n)
        passwords.push_back(n);
    // Negative values and both ends of the accepted range join 1 to 255, making 259 passwords.
    for (const std::int32_t n : {-1, -255, 2147483647, -2147483647})
        passwords.push_back(n);
    for (const std::int32_t n : passwords) {
        SCOPED_TRACE(n);
        SaveFile(Path("cifrado.txt"), CodificarTexto(original, n));
        // An ASSERT, so the first password that fails ends the loop instead of repeating a similar
        // failure for the rest; the trace names it.
        ASSERT_EQ(DecodificarTexto(LoadFile(Path("cifrado.txt")), n), original);
    }
}

} // namespace
