#include "text_files.h"

#include "core_test_support.h"
#include "shift_cipher.h"

#include <gtest/gtest.h>

#include <acl/libacl.h>
#include <sys/acl.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <optional>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace std::string_literals;
using core_test::Entries;
using core_test::ReadBytes;
using core_test::WriteBytes;
using text_files::FileError;
using text_files::kMemoCapacity;
using text_files::LoadFile;
using text_files::SaveFile;

namespace {

// What a load or save threw, or "" when it did not.
template <typename F> std::string ErrorOf(F&& f) {
    try {
        f();
    } catch (const FileError& e) {
        return e.what();
    }
    return "";
}

std::string LoadError(const std::string& path) {
    return ErrorOf([&] { LoadFile(path); });
}
std::string SaveError(const std::string& path, std::string_view bytes) {
    return ErrorOf([&] { SaveFile(path, bytes); });
}

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

// A sparse file of the given size, with a few marked bytes at both ends.
void MakeSparseFile(const std::string& path, std::size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    ASSERT_EQ(::pwrite(fd, "AB", 2, 0), 2);
    ASSERT_EQ(::pwrite(fd, "YZ", 2, static_cast<off_t>(size - 2)), 2);
    ::close(fd);
}

class FileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.valid()); }
    void TearDown() override {
        // Tests may take rights away; give them back so the folder can go.
        for (const auto& e : std::filesystem::recursive_directory_iterator(Folder()))
            if (e.is_directory() && !e.is_symlink())
                ::chmod(e.path().c_str(), 0700);
        ::chmod(Folder().c_str(), 0700);
    }
    std::string Folder() const { return dir_.path(); }
    std::string Path(const std::string& name) const { return Folder() + "/" + name; }

private:
    core_test::TempDir dir_;
};

// File contents that must survive a load and a save byte for byte.
struct Content {
    const char* name;
    std::string bytes;
};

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
        {"longLines", core_test::Repeated(100000, 'x') + "\r\n" + core_test::Repeated(70000, '\xE9')},
    };
    return contents;
}

class ContentTest : public FileTest, public ::testing::WithParamInterface<Content> {};

TEST_P(ContentTest, load_givesTheFileBytesExactly) {
    WriteBytes(Path("in.txt"), GetParam().bytes);
    EXPECT_EQ(LoadFile(Path("in.txt")), GetParam().bytes);
}

// Read a part at a time, of any size, the file comes in whole and exactly once.
TEST_P(ContentTest, readInParts_givesTheFileBytesExactly) {
    WriteBytes(Path("in.txt"), GetParam().bytes);
    for (const std::size_t part : {std::size_t{1}, std::size_t{3}, std::size_t{4096}}) {
        text_files::FileReader reader(Path("in.txt"));
        EXPECT_EQ(reader.Expected(), GetParam().bytes.size());
        std::size_t steps = 0;
        while (!reader.Step(part))
            ASSERT_LE(++steps, GetParam().bytes.size() + 1);
        EXPECT_TRUE(reader.Step(part)); // stays done
        EXPECT_EQ(reader.Take(), GetParam().bytes) << part;
    }
}

TEST_P(ContentTest, saveThenLoad_keepsEveryByte) {
    SaveFile(Path("out.txt"), GetParam().bytes);
    EXPECT_EQ(ReadBytes(Path("out.txt")), GetParam().bytes);
    EXPECT_EQ(LoadFile(Path("out.txt")), GetParam().bytes);
}

TEST_P(ContentTest, openThenSave_writesAnIdenticalFile) {
    WriteBytes(Path("in.txt"), GetParam().bytes);
    const std::string text = LoadFile(Path("in.txt"));
    EXPECT_EQ(text, GetParam().bytes);
    SaveFile(Path("in.txt"), text);
    EXPECT_EQ(ReadBytes(Path("in.txt")), GetParam().bytes);
    EXPECT_EQ(Entries(Folder()), std::vector<std::string>{"in.txt"});
}

TEST_P(ContentTest, saveOverALongerFile_leavesOnlyTheNewBytes) {
    WriteBytes(Path("doc.txt"), std::string(300000, 'o'));
    SaveFile(Path("doc.txt"), GetParam().bytes);
    EXPECT_EQ(ReadBytes(Path("doc.txt")), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Contents, ContentTest, ::testing::ValuesIn(Contents()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileTest, load_refusesWhatIsNotARegularFileWithItsName) {
    std::filesystem::create_directory(Path("folder"));
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("fifo", Path("linkToFifo").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", Path("dangling").c_str()), 0);
    // Each in a child process: a FIFO or a device must not hang the load, nor read forever.
    for (const std::string& path : {Path("missing.txt"), Path("folder"), Path("fifo"), Path("linkToFifo"),
                                    Path("dangling"), Path("pasta inexistente/ação.txt"), "/dev/zero"s, "/dev/null"s}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(core_test::RunInChild([&] { return LoadError(path); }, 5), "Cannot open file " + path);
    }
}

// The reader refuses what LoadFile refuses before reading anything, with the same error.
TEST_F(FileTest, readInParts_refusesAsLoadDoes) {
    const std::string missing = Path("missing.txt");
    EXPECT_EQ(ErrorOf([&] { text_files::FileReader reader(missing); }), "Cannot open file " + missing);
    EXPECT_EQ(ErrorOf([&] { text_files::FileReader reader(Folder()); }), "Cannot open file " + Folder());
    WriteBytes(Path("big.txt"), "");
    ASSERT_EQ(::truncate(Path("big.txt").c_str(), static_cast<off_t>(kMemoCapacity + 1)), 0);
    EXPECT_EQ(ErrorOf([&] { text_files::FileReader reader(Path("big.txt")); }), "Text exceeds memo capacity");
}

// A file that grows while it is read is read on to its end, as LoadFile does.
TEST_F(FileTest, readInParts_fileThatGrows_isReadToItsEnd) {
    WriteBytes(Path("grows.txt"), "abc");
    text_files::FileReader reader(Path("grows.txt"));
    EXPECT_FALSE(reader.Step(2));
    {
        std::ofstream more(Path("grows.txt"), std::ios::binary | std::ios::app);
        more << "defghij";
    }
    while (!reader.Step(2)) {
    }
    EXPECT_EQ(reader.Take(), "abcdefghij");
}

TEST_F(FileTest, load_fileOfExactlyMemoCapacity_loads) {
    MakeSparseFile(Path("full.txt"), kMemoCapacity);
    const std::string text = LoadFile(Path("full.txt"));
    ASSERT_EQ(text.size(), kMemoCapacity);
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

TEST_F(FileTest, save_whereTheFileCannotBeCreated_namesTheFile) {
    std::filesystem::create_directory(Path("folder"));
    for (const std::string& path : {Path("missing/doc.txt"), Path("folder"), Path("folder/")}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(SaveError(path, "texto"), "Cannot create file " + path);
    }
    EXPECT_TRUE(std::filesystem::is_directory(Path("folder")));
    EXPECT_TRUE(std::filesystem::is_empty(Path("folder")));
    EXPECT_EQ(Entries(Folder()), std::vector<std::string>{"folder"});
}

TEST_F(FileTest, save_failingFinalFlush_reportsStreamErrorAndKeepsTheOldFile) {
    WriteBytes(Path("doc.txt"), "antigo");
    std::string error;
    {
        core_test::ScopedSyncFailure diskFails(EIO);
        error = SaveError(Path("doc.txt"), "novo texto");
        EXPECT_GT(diskFails.failed(), 0) << "the save never flushed to disk";
    }
    EXPECT_EQ(error, "Stream write error");
    EXPECT_EQ(ReadBytes(Path("doc.txt")), "antigo");
    EXPECT_EQ(Entries(Folder()), std::vector<std::string>{"doc.txt"});
}

TEST_F(FileTest, save_replacesTheFileWholeAndLeavesNoTemporaryFile) {
    WriteBytes(Path("doc.txt"), "antigo");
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
    for (const mode_t mode : {0600, 0640, 0604, 0660, 0755}) {
        SCOPED_TRACE(mode);
        WriteBytes(Path("doc.txt"), "antigo");
        ASSERT_EQ(::chmod(Path("doc.txt").c_str(), mode), 0);
        SaveFile(Path("doc.txt"), "novo");
        EXPECT_EQ(ModeOf(Path("doc.txt")), mode);
    }
}

TEST_F(FileTest, save_newFile_getsTheUsualPermissions) {
    const mode_t mask = ::umask(022);
    SaveFile(Path("new.txt"), "novo");
    ::umask(mask);
    EXPECT_EQ(ModeOf(Path("new.txt")), mode_t{0644});
}

TEST_F(FileTest, save_throughSymlink_keepsTheLinkAndWritesItsTarget) {
    std::filesystem::create_directory(Path("other"));
    WriteBytes(Path("real.txt"), "antigo");
    WriteBytes(Path("other/far.txt"), "antigo longe");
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
    EXPECT_EQ(Entries(Folder()), (std::vector<std::string>{"far.lnk", "near.lnk", "other", "real.txt"}));
    EXPECT_EQ(Entries(Path("other")), std::vector<std::string>{"far.txt"});
}

// The permission cases need an ordinary user: as root they run in a child that becomes "nobody".
class PermissionTest : public FileTest {
protected:
    // ownAll: nobody owns all that the test made, not only the test's folder.
    std::string AsOrdinaryUser(const std::function<std::string()>& body, bool ownAll = true) {
        if (::geteuid() != 0)
            return core_test::RunInChild(body);
        constexpr uid_t kNobody = 65534;
        if (::chown(Folder().c_str(), kNobody, kNobody) != 0)
            return "skip: chown failed";
        if (ownAll)
            for (const auto& e : std::filesystem::recursive_directory_iterator(Folder()))
                if (::lchown(e.path().c_str(), kNobody, kNobody) != 0)
                    return "skip: chown failed";
        return core_test::RunInChild([&]() -> std::string {
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
                return "skip: cannot drop root";
            if (::access(Folder().c_str(), R_OK | W_OK | X_OK) != 0)
                return "skip: the temporary folder is out of reach for nobody";
            return body();
        });
    }
};

#define SKIP_IF_NO_ORDINARY_USER(result)                                                                               \
    if ((result).starts_with("skip: "))                                                                                \
    GTEST_SKIP() << (result)

TEST_F(PermissionTest, save_readOnlyFile_cannotCreateAndKeepsIt) {
    WriteBytes(Path("ro.txt"), "antigo");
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

TEST_F(PermissionTest, save_writableFileInAStickyFolderNotOurs_writesItInPlace) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs a file of another user that we may write";
    // Like /tmp: anyone may create files, only a file's owner may replace it.
    std::filesystem::create_directory(Path("shared"));
    ASSERT_EQ(::chmod(Path("shared").c_str(), 01777), 0);
    WriteBytes(Path("shared/doc.txt"), "antigo e mais longo");
    ASSERT_EQ(::chmod(Path("shared/doc.txt").c_str(), 0666), 0);
    const std::string result =
        AsOrdinaryUser([&] { return SaveError(Path("shared/doc.txt"), "novo"); }, /*ownAll=*/false);
    SKIP_IF_NO_ORDINARY_USER(result);
    EXPECT_EQ(result, "");
    EXPECT_EQ(ReadBytes(Path("shared/doc.txt")), "novo");
    struct stat st {};
    ASSERT_EQ(::stat(Path("shared/doc.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, uid_t{0});
    EXPECT_EQ(Entries(Path("shared")), std::vector<std::string>{"doc.txt"});
}

TEST_F(PermissionTest, load_unreadableFile_cannotOpen) {
    WriteBytes(Path("secret.txt"), "segredo");
    ASSERT_EQ(::chmod(Path("secret.txt").c_str(), 0200), 0);
    const std::string result = AsOrdinaryUser([&] { return LoadError(Path("secret.txt")); });
    SKIP_IF_NO_ORDINARY_USER(result);
    EXPECT_EQ(result, "Cannot open file " + Path("secret.txt"));
}

const std::string kInPlaceUnmeasured =
    "Este sistema de arquivos não reserva espaço nem informa quanto há livre, e este arquivo precisa ser "
    "gravado no lugar, por cima do antigo: se o espaço acabasse no meio, ele ficaria pela metade. Nada foi "
    "gravado; o arquivo continua como estava";

// Where the old file stands when a save fails or succeeds.
enum class Place {
    WritableFolder, // the save replaces the file by a new one
    ReadOnlyFolder, // no new file can be made: the file is written in place
    HardLinked,     // written in place so that the other name sees the new text too
};

const char* NameOf(Place place) {
    switch (place) {
    case Place::WritableFolder:
        return "writableFolder";
    case Place::ReadOnlyFolder:
        return "readOnlyFolder";
    case Place::HardLinked:
        return "hardLinked";
    }
    return "";
}

// What stops the save.
enum class Fault {
    FullDisk,              // a small file system with too little room
    FullDiskNoReservation, // the same, where the file system cannot reserve space
    FullDiskUnreserved,    // the same, met by the write itself: nothing was reserved
    FileSizeLimit,         // RLIMIT_FSIZE below the new size, SIGXFSZ left at its default
    NoRoomReported,        // fallocate says ENOSPC
    NoRoomAfterGrowing,    // fallocate says ENOSPC after growing the file part way
    None,                  // nothing: the new text fits
    NoneNoReservation,     // nothing, on a file system that cannot reserve space
    NoSizeReported,        // a file system that can neither reserve space nor report it (ramfs, FUSE)
};

bool NeedsSmallDisk(Fault fault) {
    return fault == Fault::FullDisk || fault == Fault::FullDiskNoReservation || fault == Fault::FullDiskUnreserved ||
           fault == Fault::None || fault == Fault::NoneNoReservation;
}

// The old file and the disk are those of a hostile user's report: 260,000 bytes on a disk with
// about 140 KiB free; the new text is 540,000 bytes, or 300,000 where it fits.
constexpr std::size_t kSmallDisk = 400 * 1024;
const std::string& OldText() {
    static const std::string text = [] {
        std::string t = core_test::Repeated(260000, '\0');
        for (std::size_t i = 0; i < t.size(); ++i)
            t[i] = static_cast<char>('a' + i % 26);
        return t;
    }();
    return text;
}
const std::string& NewText(Fault fault) {
    static const std::string tooLarge = core_test::Repeated(540000, 'N');
    static const std::string fits = core_test::Repeated(300000, 'n');
    return fault == Fault::None || fault == Fault::NoneNoReservation ? fits : tooLarge;
}

struct SaveCase {
    std::string name;
    Place place;
    Fault fault;
};
void PrintTo(const SaveCase& c, std::ostream* os) {
    *os << c.name;
}

// How a save left things, in one line: the error, then what each name holds, then the folder.
std::string SaveOutcome(const std::string& folder, const std::string& error, const std::string& newText) {
    const auto holds = [&](const std::string& name) -> std::string {
        if (!std::filesystem::exists(folder + "/" + name))
            return "";
        const std::string bytes = ReadBytes(folder + "/" + name);
        if (bytes == OldText())
            return " " + name + "=old";
        if (bytes == newText)
            return " " + name + "=new";
        // A write in place that stopped part way.
        const auto cut = std::ranges::mismatch(bytes, newText).in1 - bytes.begin();
        if (bytes.substr(static_cast<std::size_t>(cut)) ==
            OldText().substr(std::min<std::size_t>(cut, OldText().size())))
            return " " + name + "=new up to " + std::to_string(cut) + ", then old";
        return " " + name + "=" + std::to_string(bytes.size()) + " other bytes";
    };
    std::string entries;
    for (const std::string& e : Entries(folder))
        entries += " " + e;
    return "error=" + error + ";" + holds("doc.txt") + holds("link.txt") + "; entries:" + entries;
}

class SaveFaultTest : public PermissionTest, public ::testing::WithParamInterface<SaveCase> {
protected:
    // Runs the save of the case as an ordinary user and describes the outcome, or says why it
    // cannot run here.
    std::string Run() {
        const SaveCase& c = GetParam();
        if (!NeedsSmallDisk(c.fault))
            return SetUpAndSave(Path("place"));
        // A tmpfs mounted in a private mount namespace: the full disk is gone when the child ends.
        const std::string disk = Path("disk");
        std::filesystem::create_directory(disk);
        return core_test::RunInChild(
            [&]() -> std::string {
                if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                    return "skip: no private mount namespace here (needs root)";
                const std::string options = "size=" + std::to_string(kSmallDisk);
                if (::mount("ardivo-test", disk.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
                    return "skip: cannot mount a tmpfs here";
                return SetUpAndSave(disk + "/place");
            },
            60);
    }
    // The outcome when the save says error, and each name of the file holds holds.
    std::string Expected(const std::string& error, const std::string& holds) const {
        const bool linked = GetParam().place == Place::HardLinked;
        return "error=" + error + "; doc.txt=" + holds + (linked ? " link.txt=" + holds : "") + "; entries: doc.txt" +
               (linked ? " link.txt" : "");
    }

private:
    std::string SetUpAndSave(const std::string& folder) {
        const SaveCase& c = GetParam();
        std::filesystem::create_directory(folder);
        WriteBytes(folder + "/doc.txt", OldText());
        if (c.place == Place::HardLinked && ::link((folder + "/doc.txt").c_str(), (folder + "/link.txt").c_str()) != 0)
            return "link failed";
        if (c.place == Place::ReadOnlyFolder && ::chmod(folder.c_str(), 0555) != 0)
            return "chmod failed";
        const std::string& newText = NewText(c.fault);
        const std::string error = AsOrdinaryUser([&]() -> std::string {
            const auto save = [&] { return SaveError(folder + "/doc.txt", newText); };
            switch (c.fault) {
            case Fault::FileSizeLimit: {
                const rlimit limit{64 * 1024, 64 * 1024};
                if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                    return "setrlimit failed";
                return save();
            }
            case Fault::NoRoomReported:
            case Fault::NoRoomAfterGrowing: {
                core_test::ScopedFallocateFailure full(ENOSPC, c.fault == Fault::NoRoomAfterGrowing);
                const std::string result = save();
                return full.failed() > 0 ? result : "the save reserved no space";
            }
            case Fault::FullDiskUnreserved: {
                core_test::ScopedFallocatePretends unreserved;
                return save();
            }
            case Fault::FullDiskNoReservation:
            case Fault::NoneNoReservation: {
                core_test::ScopedFallocateFailure unsupported(EOPNOTSUPP);
                return save();
            }
            case Fault::NoSizeReported: {
                core_test::ScopedSizelessFileSystem sizeless;
                return save();
            }
            case Fault::FullDisk:
            case Fault::None:
                return save();
            }
            return "unknown fault";
        });
        if (error.starts_with("skip: "))
            return error;
        return SaveOutcome(folder, error, newText);
    }
};

TEST_P(SaveFaultTest, save_keepsTheOldFileByteForByteUnlessAllOfTheNewTextFits) {
    const std::string outcome = Run();
    SKIP_IF_NO_ORDINARY_USER(outcome);
    const SaveCase& c = GetParam();
    if (c.fault == Fault::None || c.fault == Fault::NoneNoReservation ||
        (c.fault == Fault::NoSizeReported && c.place == Place::WritableFolder))
        EXPECT_EQ(outcome, Expected("", "new"));
    else if (c.fault == Fault::NoSizeReported)
        // Written in place with no way to know it fits: refused before a byte is written, saying why.
        EXPECT_EQ(outcome, Expected(kInPlaceUnmeasured, "old"));
    else if (c.fault == Fault::FullDiskUnreserved && c.place != Place::WritableFolder)
        // What the reservation guards against: a write in place that stops part way cuts the file,
        // and says so. The disk holds 400 KiB in all.
        EXPECT_EQ(outcome, Expected("Stream write error", "new up to 409600, then old"));
    else
        EXPECT_EQ(outcome, Expected("Stream write error", "old"));
}

std::vector<SaveCase> SaveCases() {
    const std::pair<Fault, const char*> faults[] = {
        {Fault::FullDisk, "fullDisk"},
        {Fault::FullDiskNoReservation, "fullDiskNoReservation"},
        {Fault::FullDiskUnreserved, "fullDiskUnreserved"},
        {Fault::FileSizeLimit, "fileSizeLimit"},
        {Fault::NoRoomReported, "noRoomReported"},
        {Fault::NoRoomAfterGrowing, "noRoomAfterGrowing"},
        {Fault::None, "fits"},
        {Fault::NoneNoReservation, "fitsNoReservation"},
        {Fault::NoSizeReported, "noSizeReported"},
    };
    std::vector<SaveCase> cases;
    for (const Place place : {Place::WritableFolder, Place::ReadOnlyFolder, Place::HardLinked})
        for (const auto& [fault, name] : faults) {
            // Replacing the file needs room for old and new at once: on the small disk it never fits.
            if (place == Place::WritableFolder && (fault == Fault::None || fault == Fault::NoneNoReservation))
                continue;
            cases.push_back({std::string(NameOf(place)) + "_" + name, place, fault});
        }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Faults, SaveFaultTest, ::testing::ValuesIn(SaveCases()),
                         [](const auto& info) { return info.param.name; });

// A real ramfs, where the test may mount one: no reservation and no size, as the shim above pretends.
TEST_F(FileTest, save_onRamfs_replacesOrRefusesInPlaceSayingWhy) {
    const std::string disk = Path("ram");
    std::filesystem::create_directory(disk);
    const std::string big(300000, 'n');
    const std::string result = core_test::RunInChild([&]() -> std::string {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return "skip: no private mount namespace here (needs root)";
        if (::mount("ardivo-test", disk.c_str(), "ramfs", MS_NOSUID | MS_NODEV, nullptr) != 0)
            return "skip: cannot mount a ramfs here";
        WriteBytes(disk + "/doc.txt", "antigo");
        WriteBytes(disk + "/linked.txt", "antigo");
        if (::link((disk + "/linked.txt").c_str(), (disk + "/other.txt").c_str()) != 0)
            return "link failed";
        std::string out;
        for (const char* name : {"new.txt", "doc.txt", "linked.txt"}) {
            const std::string error = SaveError(disk + "/" + name, big);
            const std::string bytes = ReadBytes(disk + "/" + name);
            out += std::string(name) + ": " + (error.empty() ? "saved" : error) + ", " +
                   (bytes == big        ? "new"
                    : bytes == "antigo" ? "old"
                                        : "other bytes") +
                   "\n";
        }
        for (const std::string& e : Entries(disk))
            out += e + " ";
        return out;
    });
    SKIP_IF_NO_ORDINARY_USER(result);
    EXPECT_EQ(result, "new.txt: saved, new\ndoc.txt: saved, new\nlinked.txt: " + kInPlaceUnmeasured +
                          ", old\ndoc.txt linked.txt new.txt other.txt ");
}

TEST_F(FileTest, save_hardLinkedFile_everyNameSeesTheNewText) {
    WriteBytes(Path("doc.txt"), "antigo e mais longo que o novo");
    ASSERT_EQ(::link(Path("doc.txt").c_str(), Path("outro nome.txt").c_str()), 0);
    struct stat before {};
    ASSERT_EQ(::stat(Path("doc.txt").c_str(), &before), 0);
    SaveFile(Path("doc.txt"), "novo");
    struct stat after {};
    ASSERT_EQ(::stat(Path("doc.txt").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, nlink_t{2});
    EXPECT_EQ(ReadBytes(Path("doc.txt")), "novo");
    EXPECT_EQ(ReadBytes(Path("outro nome.txt")), "novo");
    EXPECT_EQ(Entries(Folder()), (std::vector<std::string>{"doc.txt", "outro nome.txt"}));
}

// An unprivileged writer loses setgid and setuid on every write; the save puts them back.
TEST_F(PermissionTest, save_keepsEveryModeBitAsTheOwner) {
    std::filesystem::create_directory(Path("replaced"));
    std::filesystem::create_directory(Path("linked"));
    const mode_t modes[] = {0600, 0644, 0664, 02755, 04755, 06775, 01644};
    for (const mode_t mode : modes) {
        const std::string name = std::to_string(mode) + ".txt";
        WriteBytes(Path("replaced/" + name), "antigo");
        WriteBytes(Path("linked/" + name), "antigo");
        ASSERT_EQ(::link(Path("linked/" + name).c_str(), Path("linked/" + name + ".link").c_str()), 0);
    }
    // Chowned first: chown clears the set-id bits.
    const std::string result = AsOrdinaryUser([&]() -> std::string {
        for (const mode_t mode : modes)
            for (const char* folder : {"replaced/", "linked/"}) {
                const std::string path = Path(folder + std::to_string(mode) + ".txt");
                if (::chmod(path.c_str(), mode) != 0)
                    return "chmod failed";
                if (const std::string error = SaveError(path, "novo"); !error.empty())
                    return error;
            }
        return "";
    });
    SKIP_IF_NO_ORDINARY_USER(result);
    ASSERT_EQ(result, "");
    for (const mode_t mode : modes)
        for (const char* folder : {"replaced/", "linked/"}) {
            const std::string path = Path(folder + std::to_string(mode) + ".txt");
            SCOPED_TRACE(path);
            EXPECT_EQ(ModeOf(path), mode);
            EXPECT_EQ(ReadBytes(path), "novo");
        }
}

TEST_F(FileTest, save_asRoot_keepsAnotherUsersOwnerAndGroup) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may give a file to another user";
    constexpr uid_t kOwner = 65534;
    constexpr gid_t kGroup = 65533;
    WriteBytes(Path("doc.txt"), "antigo");
    ASSERT_EQ(::chown(Path("doc.txt").c_str(), kOwner, kGroup), 0);
    ASSERT_EQ(::chmod(Path("doc.txt").c_str(), 02640), 0);
    SaveFile(Path("doc.txt"), "novo");
    struct stat st {};
    ASSERT_EQ(::stat(Path("doc.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kOwner);
    EXPECT_EQ(st.st_gid, kGroup);
    EXPECT_EQ(st.st_mode & 07777, mode_t{02640});
    EXPECT_EQ(ReadBytes(Path("doc.txt")), "novo");
}

TEST_F(FileTest, save_overAFifoOrDevice_cannotCreateAndLeavesItAlone) {
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("fifo", Path("linkToFifo").c_str()), 0);
    std::vector<std::string> targets = {Path("fifo"), Path("linkToFifo")};
    std::vector<std::string> names = {"fifo", "linkToFifo"};
    // A null device of our own: a save that wrongly replaced it would harm only this folder.
    if (::mknod(Path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        targets.push_back(Path("null"));
        names.push_back("null");
    }
    // Each in a child process: opening a FIFO to write waits for a reader.
    for (const std::string& path : targets) {
        SCOPED_TRACE(path);
        EXPECT_EQ(core_test::RunInChild([&] { return SaveError(path, "novo"); }, 5), "Cannot create file " + path);
    }
    struct stat st {};
    ASSERT_EQ(::lstat(Path("fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    if (targets.size() == 3) {
        ASSERT_EQ(::lstat(Path("null").c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
    std::ranges::sort(names);
    EXPECT_EQ(Entries(Folder()), names);
}

// The real LoadFile in a program of its own, with read() made to stop part way by a preloaded
// library. Prints "loaded" (and writes what it got to out) or the error's message.
std::string LoadWithFailingRead(const std::string& path, const std::string& out, off_t after, const char* how) {
    int fds[2];
    if (::pipe(fds) != 0)
        return "pipe failed";
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        if (!std::string_view(*e).starts_with("ASAN_OPTIONS="))
            env.emplace_back(*e);
    const char* asan = std::getenv("ASAN_OPTIONS");
    // The preloaded library comes before the sanitizer runtime in an asan build.
    env.push_back("ASAN_OPTIONS="s + (asan != nullptr ? asan + ":"s : ""s) + "verify_asan_link_order=0");
    env.push_back("LD_PRELOAD="s + ARDIVO_FAILING_READ_SHIM);
    env.push_back("ARDIVO_FAIL_READ_PATH=" + path);
    env.push_back("ARDIVO_FAIL_READ_AFTER=" + std::to_string(after));
    env.push_back("ARDIVO_FAIL_READ_HOW="s + how);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string probe = ARDIVO_LOAD_PROBE;
    std::string in = path;
    std::string outName = out;
    char* argv[] = {probe.data(), in.data(), outName.data(), nullptr};
    const pid_t pid = ::fork();
    if (pid < 0)
        return "fork failed";
    if (pid == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
        ::execve(argv[0], argv, envp.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string printed;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            printed.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "the probe failed with status " + std::to_string(status);
    return printed;
}

struct ReadFault {
    const char* name;
    off_t after;     // bytes read before the fault
    const char* how; // "eio": read fails; "eof": the file ends there, as if it had shrunk
    bool loads;
};
void PrintTo(const ReadFault& f, std::ostream* os) {
    *os << f.name;
}

class ReadFaultTest : public FileTest, public ::testing::WithParamInterface<ReadFault> {};

TEST_P(ReadFaultTest, load_readErrorFails_shrunkFileIsTakenAsItEnds) {
    const ReadFault& f = GetParam();
    std::string bytes(280000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 256);
    WriteBytes(Path("doc.txt"), bytes);
    const std::string path = std::filesystem::canonical(Path("doc.txt")).string();
    const std::string printed = LoadWithFailingRead(path, Path("got"), f.after, f.how);
    if (!f.loads) {
        EXPECT_EQ(printed, "Cannot open file " + path);
        EXPECT_FALSE(std::filesystem::exists(Path("got")));
        return;
    }
    EXPECT_EQ(printed, "loaded");
    EXPECT_EQ(ReadBytes(Path("got")), bytes.substr(0, static_cast<std::size_t>(f.after)));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ReadFaultTest,
    ::testing::Values(ReadFault{"eioAtTheStart", 0, "eio", false}, ReadFault{"eioAfter64KiB", 65536, "eio", false},
                      ReadFault{"eioBeforeTheLastByte", 279999, "eio", false},
                      // Reading on to see the end is still a read.
                      ReadFault{"eioAtTheEnd", 280000, "eio", false}, ReadFault{"noFault", 280000, "eof", true},
                      ReadFault{"shrunkTo64KiB", 65536, "eof", true}, ReadFault{"shrunkToNothing", 0, "eof", true}),
    [](const auto& info) { return std::string(info.param.name); });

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
    for (const std::int32_t n : {-1, -255, 2147483647, -2147483647})
        passwords.push_back(n);
    for (const std::int32_t n : passwords) {
        SCOPED_TRACE(n);
        SaveFile(Path("cifrado.txt"), CodificarTexto(original, n));
        ASSERT_EQ(DecodificarTexto(LoadFile(Path("cifrado.txt")), n), original);
    }
}

// ---- Who may use a file: a save keeps its owner, group, mode, ACLs and extended attributes ----

namespace access {

using core_test::AclOf;
using core_test::AttributeOf;

bool SetAcl(const std::string& path, const char* text) {
    acl_t acl = ::acl_from_text(text);
    if (acl == nullptr)
        return false;
    const bool ok = ::acl_set_file(path.c_str(), ACL_TYPE_ACCESS, acl) == 0;
    ::acl_free(acl);
    return ok;
}

struct Stat {
    uid_t uid;
    gid_t gid;
    mode_t mode;
    ino_t inode;
};
Stat StatOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return {};
    return {st.st_uid, st.st_gid, static_cast<mode_t>(st.st_mode & 07777), st.st_ino};
}

constexpr uid_t kOwner = 61001;     // owns the file
constexpr uid_t kColleague = 61002; // another member of the file's group
constexpr gid_t kTeam = 61100;      // the file's group, shared by both

const std::string kAcl = "user::rw-,user:61003:rw-,group::rw-,group:61101:r--,mask::rw-,other::---";
const std::string kBinary = "\x00\x01\xfe\xff valor"s;

struct AccessCase {
    const char* name;
    uid_t saver;          // who saves: 0 for root
    mode_t mode;          // the file's mode bits
    bool acl;             // the file carries kAcl
    bool attributes;      // the file carries user.comentario and user.binario
    mode_t folderMode;    // the folder holding it, owned by root and the team
    bool sameInodeWanted; // written in place: whatever the rename could not carry stays
};

std::vector<AccessCase> AccessCases() {
    return {
        {"rootSaves_aclAndAttributesKept", 0, 0660, true, true, 0775, false},
        {"ownerSaves_aclAndAttributesKept", kOwner, 0660, true, true, 0777, false},
        {"ownerSaves_attributesWithoutAcl", kOwner, 0644, false, true, 0777, false},
        {"ownerSaves_setgidAndAcl", kOwner, 02660, true, false, 0777, false},
        // The colleague may not give a new file to the owner: the file is written in place.
        {"groupMemberSaves_ownerKept", kColleague, 0664, false, false, 0775, true},
        {"groupMemberSaves_aclAndAttributesKept", kColleague, 0660, true, true, 0775, true},
        // Writable but not readable: its attributes cannot be read to be copied.
        {"writeOnlyFile_attributesKept", kOwner, 0220, false, true, 0777, true},
    };
}

} // namespace access

class AccessKeptTest : public FileTest, public ::testing::WithParamInterface<access::AccessCase> {};

TEST_P(AccessKeptTest, save_keepsWhoMayUseTheFile) {
    using namespace access;
    const AccessCase& c = GetParam();
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make files of other users and ACLs naming them";
    const std::string folder = Path("equipe");
    const std::string file = folder + "/doc.txt";
    std::filesystem::create_directory(folder);
    ASSERT_EQ(::chmod(Folder().c_str(), 0755), 0);
    ASSERT_EQ(::chown(folder.c_str(), 0, kTeam), 0);
    ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
    WriteBytes(file, "texto antigo, mais longo que o novo");
    ASSERT_EQ(::chown(file.c_str(), kOwner, kTeam), 0);
    ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
    if (c.acl && !SetAcl(file, kAcl.c_str()))
        GTEST_SKIP() << "the temporary folder's file system takes no ACLs";
    if (c.attributes && (::setxattr(file.c_str(), "user.comentario", "importante", 10, 0) != 0 ||
                         ::setxattr(file.c_str(), "user.binario", kBinary.data(), kBinary.size(), 0) != 0))
        GTEST_SKIP() << "the temporary folder's file system takes no user attributes";
    const std::string aclBefore = AclOf(file);
    const Stat before = StatOf(file);

    const std::string result = core_test::RunInChild([&]() -> std::string {
        if (c.saver != 0) {
            const gid_t groups[] = {kTeam};
            if (::setgroups(1, groups) != 0 || ::setgid(c.saver) != 0 || ::setuid(c.saver) != 0)
                return "cannot become the saver";
        }
        return SaveError(file, "novo");
    });
    ASSERT_EQ(result, "");

    if (c.mode & 0444) {
        EXPECT_EQ(ReadBytes(file), "novo");
    } else {
        EXPECT_EQ(std::filesystem::file_size(file), 4u);
    }
    const Stat after = StatOf(file);
    EXPECT_EQ(after.uid, kOwner);
    EXPECT_EQ(after.gid, kTeam);
    EXPECT_EQ(after.mode, c.mode);
    if (c.sameInodeWanted) {
        EXPECT_EQ(after.inode, before.inode);
    } else {
        EXPECT_NE(after.inode, before.inode) << "saved in place where the new file could carry everything";
    }
    if (c.acl) {
        EXPECT_EQ(AclOf(file), kAcl);
    }
    EXPECT_EQ(AclOf(file), aclBefore);
    EXPECT_EQ(AttributeOf(file, "user.comentario"),
              c.attributes ? std::optional<std::string>("importante") : std::nullopt);
    EXPECT_EQ(AttributeOf(file, "user.binario"), c.attributes ? std::optional<std::string>(kBinary) : std::nullopt);
    EXPECT_EQ(Entries(folder), std::vector<std::string>{"doc.txt"});
}

INSTANTIATE_TEST_SUITE_P(Cases, AccessKeptTest, ::testing::ValuesIn(access::AccessCases()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// A group member saving a colleague's file writes it in place; a write by anyone but the owner
// drops setuid, and setgid where the group may run the file, and only the owner may set them again.
struct SetIdCase {
    const char* name;
    mode_t mode;
    mode_t after; // the mode the kernel leaves
    const char* notice;
};

class SetIdLostTest : public FileTest, public ::testing::WithParamInterface<SetIdCase> {};

TEST_P(SetIdLostTest, save_asGroupMember_saysWhichSetIdBitsTheSystemDropped) {
    using namespace access;
    const SetIdCase& c = GetParam();
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make a file of another user";
    const std::string folder = Path("equipe");
    const std::string file = folder + "/ferramenta";
    std::filesystem::create_directory(folder);
    ASSERT_EQ(::chmod(Folder().c_str(), 0755), 0);
    ASSERT_EQ(::chown(folder.c_str(), 0, kTeam), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0775), 0);
    WriteBytes(file, "antigo");
    ASSERT_EQ(::chown(file.c_str(), kOwner, kTeam), 0);
    ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
    const ino_t inode = StatOf(file).inode;

    const std::string result = core_test::RunInChild([&]() -> std::string {
        const gid_t groups[] = {kTeam};
        if (::setgroups(1, groups) != 0 || ::setgid(kColleague) != 0 || ::setuid(kColleague) != 0)
            return "cannot become the colleague";
        try {
            return "notice: " + SaveFile(file, "novo");
        } catch (const FileError& e) {
            return std::string("error: ") + e.what();
        }
    });
    EXPECT_EQ(result, "notice: "s + c.notice);
    EXPECT_EQ(ReadBytes(file), "novo");
    const Stat after = StatOf(file);
    EXPECT_EQ(after.inode, inode);
    EXPECT_EQ(after.uid, kOwner);
    EXPECT_EQ(after.mode, c.after);
}

// How the user is told, whatever the bits: the system drops both, only the owner may set them again.
#define LOST(bits)                                                                                                     \
    "O arquivo foi salvo, mas perdeu " bits ": o sistema apaga os bits setuid e setgid quando alguém que não é o "  \
    "dono grava no arquivo, e só o dono (ou o administrador) pode devolvê-los"
const char kLostBoth[] = LOST("os bits setuid e setgid");
const char kLostSetuid[] = LOST("o bit setuid");
const char kLostSetgid[] = LOST("o bit setgid");
#undef LOST

INSTANTIATE_TEST_SUITE_P(Modes, SetIdLostTest,
                         ::testing::Values(SetIdCase{"setuid", 04775, 0775, kLostSetuid},
                                           SetIdCase{"setgid", 02775, 0775, kLostSetgid},
                                           SetIdCase{"both", 06775, 0775, kLostBoth},
                                           // Without group execute, setgid marks locking and stays.
                                           SetIdCase{"setgidNotExecutable", 02664, 02664, ""},
                                           SetIdCase{"none", 0664, 0664, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
