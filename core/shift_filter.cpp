/*
 * Streams bytes from a file or descriptor through the byte shift to another file or descriptor,
 * holding one block in memory at a time. Run opens the source, then repeats read, shift in place
 * and write until a read returns 0. Output goes either straight to a descriptor, where failures
 * come back as errno values, or to a FileWriter, which reports them as FileError and needs Finish
 * after the last block. Both kinds of failure end as one Portuguese line on the error descriptor
 * and status 1.
 */
#include "shift_filter.h"

#include "shift_cipher.h"
#include "text_files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace shift_filter {
namespace {

void Say(int err, const std::string& line) {
    const std::string text = "ardivo: " + line + "\n";
    std::string_view rest = text;
    while (!rest.empty()) {
        const ssize_t n = ::write(err, rest.data(), rest.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // nowhere left to say it
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
}

// A descriptor left non-blocking by whoever handed it over waits here instead of failing.
bool WaitFor(int fd, short event) {
    pollfd p{fd, event, 0};
    // Waits without a time limit. An interrupted poll counts as success because the callers then
    // retry their read or write, which shows the descriptor's real state.
    return ::poll(&p, 1, -1) >= 0 || errno == EINTR;
}

// 0, or the errno of the write that failed.
int WriteAll(int fd, std::string_view bytes) {
    // One write may take only part of the bytes: if a pipe takes 65536 of a 262144-byte block, the
    // loop goes on with the other 196608.
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        // If the wait itself fails, control falls to the return below, and errno is by then the
        // one poll set.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(fd, POLLOUT))
            continue;
        // A write of 0 sets no errno, so EIO stands for it; returning 0 would read as success.
        if (n <= 0)
            return n < 0 ? errno : EIO;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

std::string Quoted(const std::string& name) {
    return "'" + name + "'";
}

// Reads from a descriptor it opened or one it was lent. owned_ stays -1 for a lent one, so the
// destructor closes only what the constructor opened.
class Input {
public:
    Input(const std::optional<std::string>& name, int standard) {
        if (!name || *name == "-") {
            fd_ = standard;
            what_ = "a entrada padrão";
        } else {
            name_ = *name;
            what_ = Quoted(*name);
            // A failed open leaves fd_ at -1 for Run to check. O_NOCTTY keeps a terminal device
            // named as input from becoming the controlling terminal.
            owned_ = ::open(name->c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
            fd_ = owned_;
        }
    }
    ~Input() {
        if (owned_ >= 0)
            ::close(owned_);
    }
    // A copy would close the same descriptor twice.
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    int fd() const { return fd_; }
    const std::string& what() const { return what_; }
    // The size still to come where it is known: a regular file read from its start.
    std::optional<std::size_t> Size() const {
        struct stat st {};
        if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))
            return std::nullopt;
        // Asks for the offset without moving it, since a lent descriptor may be partly read: size
        // 1000 at offset 200 gives 800. An offset past the end is refused below, as the difference
        // would wrap to a huge size.
        const off_t at = ::lseek(fd_, 0, SEEK_CUR);
        if (at < 0 || at > st.st_size)
            return std::nullopt;
        return static_cast<std::size_t>(st.st_size - at);
    }
    // Up to size bytes into buffer; 0 at the end, -1 with errno on an error.
    ssize_t Read(char* buffer, std::size_t size) const {
        // A short count is not the end of the input, only 0 is; pipes often return less than was
        // asked.
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(fd_, POLLIN))
                continue;
            return n;
        }
    }

private:
    std::string name_;
    std::string what_;
    int owned_ = -1;
    int fd_ = -1;
};

// The safe save's failure, said for the command line.
std::string SaveFailure(const std::string& name, const text_files::FileError& e) {
    using text_files::Failure;
    // An error of 0 means there is no errno to explain, so nothing is appended.
    const std::string why = e.error() != 0 ? ": " + Reason(e.error()) : "";
    switch (e.failure()) {
    case Failure::Create:
        return "não foi possível criar o arquivo " + Quoted(name) +
               (e.error() != 0 ? why : ": não é um arquivo comum (uma pasta, um pipe ou um dispositivo)");
    case Failure::Write:
        return "erro de escrita em " + Quoted(name) + why;
    case Failure::InPlaceUnsafe:
        return Quoted(name) + ": " + e.what() + ".";
    case Failure::Open:
    case Failure::TooLarge:
        break;
    }
    return Quoted(name) + ": " + e.what();
}

} // namespace

std::string Reason(int error) {
    switch (error) {
    case ENOENT:
        return "arquivo ou pasta inexistente";
    case EACCES:
        return "permissão negada";
    case EPERM:
        return "operação não permitida";
    case EISDIR:
        return "é uma pasta";
    case ENOTDIR:
        return "um dos nomes do caminho não é uma pasta";
    case ENOSPC:
        return "não há espaço no dispositivo";
    case EDQUOT:
        return "a cota de disco acabou";
    case EFBIG:
        return "o arquivo passou do tamanho permitido";
    case EIO:
        return "erro de entrada e saída do dispositivo";
    case EPIPE:
        return "quem lia a saída a fechou (pipe quebrado)";
    case EBADF:
        return "o descritor não está aberto (a saída ou a entrada foi fechada)";
    case EROFS:
        return "o sistema de arquivos é só de leitura";
    case ELOOP:
        return "links simbólicos demais";
    case ENAMETOOLONG:
        return "nome longo demais";
    case ENXIO:
    case ENODEV:
        return "o dispositivo não existe";
    case EINVAL:
        return "argumento inválido para esta entrada ou saída";
    default:
        return std::strerror(error);
    }
}

int Run(const Request& request, int in, int out, int err) {
    // Encoded bytes would scramble the terminal: refused, as compressors refuse, before anything is read.
    if (request.encode && !request.output && !request.force && ::isatty(out) == 1) {
        Say(err, "o texto codificado não vai para o terminal, que ele bagunçaria; use -o ARQUIVO, "
                 "redirecione a saída (> arquivo) ou force com -f");
        return 1;
    }
    const Input input(request.input, in);
    if (input.fd() < 0) {
        Say(err, "não foi possível abrir o arquivo " + input.what() + ": " + Reason(errno));
        return 1;
    }
    // The casts pick the pointer and length overloads. Each byte shifts independently of its
    // position, so blocks may be cut anywhere: senha 300 adds 44, turning 65 into 109, and
    // decoding adds 212, which wraps back to 65.
    const auto shift = request.encode ? static_cast<void (*)(char*, std::size_t, std::int32_t)>(&CodificarNoLugar)
                                      : static_cast<void (*)(char*, std::size_t, std::int32_t)>(&DecodificarNoLugar);
    // Left uninitialised, since only the bytes a read has just filled are used.
    const auto buffer = std::make_unique_for_overwrite<char[]>(kBlock);
    std::optional<text_files::FileWriter> file;
    try {
        if (request.output)
            file.emplace(*request.output, input.Size());
        for (;;) {
            const ssize_t got = input.Read(buffer.get(), kBlock);
            if (got < 0) {
                // Dropped unfinished, the writer leaves the old output file as it was.
                Say(err, "erro de leitura em " + input.what() + ": " + Reason(errno));
                return 1;
            }
            if (got == 0)
                break;
            const auto n = static_cast<std::size_t>(got);
            shift(buffer.get(), n, request.senha);
            if (file) {
                file->Write(std::string_view(buffer.get(), n));
            } else if (const int error = WriteAll(out, std::string_view(buffer.get(), n)); error != 0) {
                Say(err, "erro de escrita na saída padrão: " + Reason(error));
                return 1;
            }
        }
        if (file) {
            // Reached only at the end of the input, even an empty one. A notice is a warning and
            // leaves the status at 0.
            if (const std::string notice = file->Finish(); !notice.empty())
                Say(err, "aviso: " + Quoted(*request.output) + ": " + notice + ".");
        }
    } catch (const text_files::FileError& e) {
        // The output name is present here, because the writer is made only when there is one.
        Say(err, SaveFailure(*request.output, e));
        return 1;
    }
    return 0;
}

} // namespace shift_filter
